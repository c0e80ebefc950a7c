// Saved forms of layers, the layer manager and the interface manager's stack.
#include "app/ui/control_persist.h"
#include "app/ui/interface_mgr.h"
#include "app/ui/layer.h"
#include "app/ui/layer_mgr.h"
#include "app/ui/sound_pause_cookie.h"
#include "engine/core/ui_hooks.h"
#include "engine/storage/container_persist.h"
#include "engine/storage/engine_persist.h"
#include "engine/storage/member_persist.h"

#include <algorithm>
#include <string>
#include <vector>

bool LayerBorder::Persist(GPersistState& s, const char* name) {
    GPersistScope scope(s, name, GPersistScope::kMember);
    if (!s.IsSaving())
        mSprite.Release();
    std::uint32_t handle = mSprite.GetHandle();
    bool ok = s.PersistSpriteHandle("mSprite", handle);
    ok = PersistRect(s, "mRect", mRect, kUnsetRect) && ok;
    if (!s.IsSaving()) {
        // The saved picture came back with the engine's sprites, holding this strip's lock.
        mSprite.Attach(handle);
        if (handle == 0)
            mRect = kUnsetRect;
    }
    return ok;
}

bool Layer::PersistMembers(void* object, GPersistState& s, int) {
    auto* layer = static_cast<Layer*>(object);
    bool ok = PersistInt(s, "mTimeDelay", layer->mTimeDelay, 0);
    ok = PersistInt(s, "mSavedTime", layer->mSavedTime, 0) && ok;
    ok = layer->mLeft.Persist(s, "mLeft") && ok;
    ok = layer->mTop.Persist(s, "mTop") && ok;
    ok = layer->mRight.Persist(s, "mRight") && ok;
    ok = layer->mBottom.Persist(s, "mBottom") && ok;
    return ok;
}

namespace {

// What others put on a replaced layer and no save can hold (a key handler, a camera) goes on
// the loaded layer, whose lists keep it after their saved entries.
template <class T>
void CarryUnsaved(TDeferredPtrList<T>& from, TDeferredPtrList<T>& to,
                  void (ParentControl::*add)(T*, bool), ParentControl& onto) {
    std::vector<T*> carried;
    for (int i = 0; i < from.GetCount(); ++i)
        if (T* entry = from.GetAt(i); entry != nullptr && !HasSavedForm(entry))
            carried.push_back(entry);
    for (T* entry : carried) {
        bool listed = false;
        for (int i = 0; i < to.GetCount() && !listed; ++i)
            listed = to.GetAt(i) == entry;
        if (!listed)
            (onto.*add)(entry, false);
    }
}

void CarryUnsavedEntries(Layer& from, Layer& to) {
    CarryUnsaved(from.GetChildren(), to.GetChildren(), &ParentControl::AddChildBack, to);
    CarryUnsaved(from.GetEventHandlers(), to.GetEventHandlers(),
                 &ParentControl::AddEventHandlerBack, to);
    CarryUnsaved(from.GetBroadcastTargets(), to.GetBroadcastTargets(),
                 &ParentControl::AddBroadcastTargetBack, to);
}

} // namespace

bool LayerMgr::PersistMembers(void* object, GPersistState& s, int version) {
    auto* mgr = static_cast<LayerMgr*>(object);
    bool ok = PersistLayers(s, *mgr, version);
    // The caption manager lives as long as the layer manager and is found again by its serial
    // (it loads its own captions later): a load keeps ours. Version 1 did not save it.
    if ((s.IsSaving() || version >= 2) && GetLayerFactory().persistCaptionMgr != nullptr) {
        CaptionMgr* captions = mgr->mCaptionMgr;
        ok = GetLayerFactory().persistCaptionMgr(s, "mCaptionMgr", captions) && ok;
    }
    return ok;
}

bool LayerMgr::PersistLayers(GPersistState& s, LayerMgr& manager, int version) {
    LayerMgr* mgr = &manager;
    GPersistScope scope(s, "mLayers", GPersistScope::kGroup);
    GPersistLoader* loader = s.GetLoader();
    bool ok = true;
    for (int type = 0; type < kLayerTypeCount; ++type) {
        Layer* layer = mgr->mLayers[type];
        // The slots by index; version 1 named them by type (the same bytes in a binary save).
        const std::string name =
            s.IsSaving() || version >= 2 ? std::to_string(type) : LayerTypeName(type);
        ok = PersistPointer(s, name.c_str(), layer) && ok;
        if (s.IsSaving() || layer == mgr->mLayers[type])
            continue;
        Layer* old = mgr->mLayers[type];
        if (layer != nullptr) {
            // Only a layer this load made, and only once: it is the manager's from now on.
            if (loader == nullptr || !loader->Claim(layer))
                continue;
            mgr->mLayers[type] = layer;
        } else if (old == nullptr || !HasSavedForm(old)) {
            // A layer no save can hold stays: the save could not have named it.
            continue;
        } else {
            mgr->mLayers[type] = nullptr;
        }
        if (old != nullptr && layer != nullptr)
            CarryUnsavedEntries(*old, *layer);
        // Leaving, the old layer also leaves the interface manager's stack; what it owned
        // itself leaves the loaded layer's lists as it goes. The bar and status line the popper
        // may have put on it go first: the popper outlives every layer.
        if (old != nullptr && mgr->mRCBarPopper != nullptr &&
            GetLayerFactory().prepareOptionsBarForSave != nullptr)
            GetLayerFactory().prepareOptionsBarForSave(mgr->mRCBarPopper.get());
        delete old;
    }
    return ok;
}

namespace {

// Names of an entry's values carry its index: text saves find groups by name alone.
std::string EntryName(std::uint32_t index, const char* what) {
    return "stack" + std::to_string(index) + "-" + what;
}

// A cookie an entry may hold: a flag, then its contents when held.
template <class Cookie, class Contents>
bool PersistHeld(GPersistState& s, std::uint32_t index, const char* name,
                 std::shared_ptr<Cookie>& cookie, Contents&& contents) {
    bool held = cookie != nullptr;
    bool ok = PersistBool(s, EntryName(index, name).c_str(), held, false);
    if (!s.IsSaving())
        cookie = held ? std::make_shared<Cookie>() : nullptr;
    return held ? contents(*cookie) && ok : ok;
}

bool PersistPauseCookie(GPersistState& s, std::uint32_t index,
                        std::shared_ptr<PauseCookie>& cookie) {
    return PersistHeld(s, index, "mPauseCookie", cookie, [&](PauseCookie& held) {
        bool ok =
            PersistBool(s, EntryName(index, "mStopInstead").c_str(), held.mStopInstead, false);
        // The paused animations by name; the engine's animations came back paused with the save.
        return PersistAnimationArray(s, EntryName(index, "mAnims").c_str(), held.mAnims) && ok;
    });
}

bool PersistTrackCookie(GPersistState& s, std::uint32_t index,
                        std::shared_ptr<SoundTrackPauseCookie>& cookie) {
    return PersistHeld(s, index, "mSndPauseCookie", cookie, [&](SoundTrackPauseCookie& held) {
        return PersistSoundTrackCookie(s, held, EntryName(index, "").c_str());
    });
}

// One stack entry. A layer no save can hold (its pointer reads as none) is found again by its
// type in the layer manager; the entry keeps that layer's strips, which its own saved form would
// have kept (without them the strips' pictures would come back with nobody holding them).
bool PersistEntry(GPersistState& s, std::uint32_t index, LayerStackEntry& entry, int& type,
                  LayerMgr* layers) {
    bool ok = PersistPointer(s, EntryName(index, "mLayer").c_str(), entry.mLayer);
    ok = PersistInt(s, EntryName(index, "type").c_str(), type, -1) && ok;
    if (!s.IsSaving() && entry.mLayer == nullptr && layers != nullptr)
        entry.mLayer = layers->GetLayer(type, false);
    ok = PersistInt(s, EntryName(index, "mSaveAmbientSound").c_str(), entry.mSaveAmbientSound, 0) &&
         ok;
    ok = PersistPauseCookie(s, index, entry.mPauseCookie) && ok;
    ok = PersistTrackCookie(s, index, entry.mSndPauseCookie) && ok;
    bool strips = s.IsSaving() && entry.mLayer != nullptr && !HasSavedForm(entry.mLayer);
    ok = PersistBool(s, EntryName(index, "strips").c_str(), strips, false) && ok;
    if (strips) {
        Layer scratch{BroadcastTarget::LoadPath{}};
        Layer* owner =
            entry.mLayer != nullptr && !HasSavedForm(entry.mLayer) ? entry.mLayer : &scratch;
        ok = owner->mLeft.Persist(s, EntryName(index, "mLeft").c_str()) && ok;
        ok = owner->mTop.Persist(s, EntryName(index, "mTop").c_str()) && ok;
        ok = owner->mRight.Persist(s, EntryName(index, "mRight").c_str()) && ok;
        ok = owner->mBottom.Persist(s, EntryName(index, "mBottom").c_str()) && ok;
    }
    return ok;
}

bool MadeBy(GPersistState& s, const void* object) {
    const GPersistLoader* loader = s.GetLoader();
    if (loader == nullptr)
        return false;
    for (const auto& [made, cls] : loader->GetCreated())
        if (made == object)
            return true;
    return false;
}

// The kept layers are found again, never replaced.
bool PersistKeptLayer(GPersistState& s, const char* name, Layer* layer) {
    return PersistPointer(s, name, layer);
}

} // namespace

bool InterfaceMgr::PersistMembers(void* object, GPersistState& s, int) {
    auto* mgr = static_cast<InterfaceMgr*>(object);
    LayerMgr* layers = GetLayerMgr();
    bool ok = PersistKeptLayer(s, "mGlobalLayer", mgr->mGlobalLayer);
    ok = PersistKeptLayer(s, "mPausingGlobalLayer", mgr->mPausingGlobalLayer) && ok;
    ok = PersistKeptLayer(s, "mPrivateBottomLayer", mgr->mPrivateBottomLayer) && ok;
    ok = PersistBool(s, "mUpdateOnLayerChange", mgr->mUpdateOnLayerChange, true) && ok;
    ok = PersistPoint(s, "mLastMousePos", mgr->mLastMousePos, kUnsetPoint) && ok;

    std::uint32_t count = static_cast<std::uint32_t>(mgr->mLayerStack.size());
    ok = persist_detail::PersistCount(s, "mLayerStack-count", count, 0) && ok;
    if (s.IsSaving()) {
        for (std::uint32_t i = 0; i < count; ++i) {
            LayerStackEntry& entry = mgr->mLayerStack[i];
            int type = layers != nullptr ? layers->GetLayerType(entry.mLayer) : -1;
            ok = PersistEntry(s, i, entry, type, layers) && ok;
        }
        return ok;
    }
    // Nothing of the running game's interface is held on to: captures, the layer being pushed,
    // what the pointer and the tip showed.
    mgr->ReleaseMouseCapture();
    mgr->ReleaseKeyCapture();
    mgr->mPendingLayer = nullptr;
    mgr->mActivatePairPending = false;
    mgr->mLastCursor = nullptr;
    mgr->mShownCursor = nullptr;
    mgr->mRefreshCursor = true;
    mgr->mLastToolTip = nullptr;
    mgr->mRefreshToolTip = true;
    std::deque<LayerStackEntry> stack;
    for (std::uint32_t i = 0; i < count; ++i) {
        LayerStackEntry entry;
        int type = -1;
        ok = PersistEntry(s, i, entry, type, layers) && ok;
        // Only layers someone owns go on the stack: the layer manager's and those the load
        // found rather than made.
        if (entry.mLayer != nullptr && MadeBy(s, entry.mLayer) &&
            (layers == nullptr || layers->GetLayerType(entry.mLayer) < 0))
            entry.mLayer = nullptr;
        const bool listed = std::any_of(stack.begin(), stack.end(), [&](const LayerStackEntry& e) {
            return e.mLayer == entry.mLayer;
        });
        if (entry.mLayer != nullptr && !listed)
            stack.push_back(std::move(entry));
    }
    // The interface is never without its bottom screen.
    if (mgr->mPrivateBottomLayer != nullptr &&
        (stack.empty() || stack.front().mLayer != mgr->mPrivateBottomLayer)) {
        std::erase_if(
            stack, [&](const LayerStackEntry& e) { return e.mLayer == mgr->mPrivateBottomLayer; });
        stack.push_front(LayerStackEntry{mgr->mPrivateBottomLayer, nullptr, nullptr, 0});
    }
    mgr->mLayerStack = std::move(stack);
    // A layer the save could not hold kept the state it had; on the stack only the top one is
    // active.
    for (std::size_t i = 0; i < mgr->mLayerStack.size(); ++i) {
        Layer* layer = mgr->mLayerStack[i].mLayer;
        if (HasSavedForm(layer))
            continue;
        if (i + 1 == mgr->mLayerStack.size())
            layer->Activate();
        else
            layer->Deactivate();
    }
    UIHooks().InvalidateRect(GetScreenRect());
    return ok;
}
