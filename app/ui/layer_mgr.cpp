/*
 * Keeps one slot per layer type, filled on demand through the layer factory and emptied by
 * deleting the layer. Opening and closing by type ends in the layer's own Push and Pop, which
 * reach the interface manager's stack. The factory has to be set before a LayerMgr is built, since
 * the constructor already asks it for the options bar.
 */
#include "app/ui/layer_mgr.h"

#include "app/ui/cursor_scopes.h"
#include "app/ui/interface_mgr.h"
#include "engine/core/ventrix.h"

namespace {
// Indexed by layer type, so the order must match the kLayer constants. A list that is too short
// still compiles and leaves null names at the end.
constexpr const char* kTypeNames[kLayerTypeCount] = {
    "CloseUp", "ConfigControls", "ConfirmQuit", "Fingerprint", "GameHelp", "Inset",     "Inventory",
    "LSR",     "ModalMessage",   "Movie",       "Pause",       "Scene",    "TimeBlock", "Title",
    "Death",   "Finished"};

bool InRange(int type) {
    return type >= 0 && type < kLayerTypeCount;
}

LayerFactory gFactory;

// Nulls the caller's pointer as well, which lets the destructor call this twice and catch a
// caption manager made in between.
void DeleteCaptionMgr(CaptionMgr*& captions) {
    if (captions != nullptr && gFactory.deleteCaptionMgr != nullptr)
        gFactory.deleteCaptionMgr(captions);
    captions = nullptr;
}
} // namespace

// Version 2 saves the slots by index and the caption manager after them.
GRuntimeClass LayerMgr::sRuntimeClass("LayerMgr", 2, sizeof(LayerMgr), 200, nullptr,
                                      &LayerMgr::PersistMembers, nullptr, 0, nullptr);

void SetLayerFactory(const LayerFactory& factory) {
    gFactory = factory;
}

const LayerFactory& GetLayerFactory() {
    return gFactory;
}

const char* LayerTypeName(int type) {
    return InRange(type) ? kTypeNames[type] : nullptr;
}

LayerMgr::LayerMgr() {
    sRuntimeClass.AddInstance(this);
    if (gFactory.makeOptionsBar != nullptr)
        mRCBarPopper.reset(gFactory.makeOptionsBar());
}

LayerMgr::~LayerMgr() {
    mRCBarPopper.reset();
    DeleteCaptionMgr(mCaptionMgr);
    for (Layer*& layer : mLayers) {
        // A layer leaves the stack with itself (the interface manager forgets it).
        delete layer;
        // Cleared at once, so a lookup made while a later layer is deleted finds an empty slot,
        // not a dead pointer.
        layer = nullptr;
    }
    // A layer that goes may ask for the captions once more (the movie layer stopping its
    // subtitles); what that made goes too.
    DeleteCaptionMgr(mCaptionMgr);
    sRuntimeClass.RemoveInstance(this);
}

// Null for a type out of range, an empty slot without create, or a factory that makes nothing.
// Creating the inset makes sure the scene exists too.
Layer* LayerMgr::GetLayer(int type, bool create) {
    if (!InRange(type))
        return nullptr;
    if (mLayers[type] == nullptr && create) {
        mLayers[type] = gFactory.makeLayer != nullptr ? gFactory.makeLayer(type) : nullptr;
        if (type == kLayerInset)
            GetLayer(kLayerScene, true);
    }
    return mLayers[type];
}

bool LayerMgr::OpenLayer(int type, int pauseMode) {
    Layer* layer = GetLayer(type, true);
    if (layer == nullptr)
        return false;
    layer->Push(pauseMode);
    return true;
}

void LayerMgr::CloseLayer(int type) {
    // Passing false keeps a close from creating the layer it is meant to close.
    if (Layer* layer = GetLayer(type, false))
        layer->Pop();
}

void LayerMgr::CloseLayerNoResume(int type) {
    if (Layer* layer = GetLayer(type, false))
        layer->PopNoResume();
}

bool LayerMgr::HasLayer(int type) const {
    return InRange(type) && mLayers[type] != nullptr;
}

bool LayerMgr::IsLayerOnTop(int type) const {
    return HasLayer(type) && mLayers[type]->IsTopLayer();
}

bool LayerMgr::IsLayerInStack(int type) const {
    return HasLayer(type) && mLayers[type]->IsInStack();
}

int LayerMgr::GetLayerType(const Layer* layer) const {
    // Without this check a null layer would match the first empty slot.
    if (layer == nullptr)
        return -1;
    for (int type = 0; type < kLayerTypeCount; ++type)
        if (mLayers[type] == layer)
            return type;
    // Compares bare addresses, so a match needs the Layer part to sit at the very start of the
    // caption object.
    if (static_cast<const void*>(layer) == static_cast<const void*>(mCaptionMgr))
        return kLayerTypeCount;
    return -1;
}

int LayerMgr::GetCurrentLayerType() const {
    InterfaceMgr* mgr = GetInterfaceMgr();
    return mgr != nullptr ? GetLayerType(mgr->GetCurrentLayer()) : -1;
}

// With Title, Scene, Inset and Inventory stacked in that order, going to the scene pops Inventory,
// then Inset. If the type is not in the stack, the walk goes on until another check stops it.
void LayerMgr::PopToLayer(int type) {
    InterfaceMgr* mgr = GetInterfaceMgr();
    if (mgr == nullptr)
        return;
    // Time stands still and the wait cursor shows while the layers close.
    BusyScope busy;
    const bool keep = mgr->mUpdateOnLayerChange;
    mgr->mUpdateOnLayerChange = false;
    // At most as many pops as the stack had entries; the private bottom layer, which is not
    // one of ours, stops the walk.
    for (std::size_t pops = mgr->GetLayerStack().size(); pops > 0; --pops) {
        if (IsLayerOnTop(type))
            break;
        const int top = GetCurrentLayerType();
        // The caption manager yields kLayerTypeCount, which has no slot to close, so it ends the
        // walk as well.
        if (top < 0 || top >= kLayerTypeCount)
            break;
        const std::size_t before = mgr->GetLayerStack().size();
        CloseLayer(top);
        // A layer may stay on the stack after its Pop; trying it again would only repeat that.
        if (mgr->GetLayerStack().size() == before)
            break;
    }
    mgr->mUpdateOnLayerChange = keep;
}

void LayerMgr::DeleteTitleLayer() {
    Layer*& title = mLayers[kLayerTitle];
    if (title == nullptr)
        return;
    // Taken off the stack before the delete, so no entry keeps a dead pointer. Unlike Pop, this
    // does not need the title on top.
    if (InterfaceMgr* mgr = GetInterfaceMgr())
        mgr->RemoveLayer(title);
    delete title;
    title = nullptr;
}

// Made at first use and again after a delete; null when the factory has no maker for it.
CaptionMgr* LayerMgr::GetCaptionMgr() {
    if (mCaptionMgr == nullptr && gFactory.makeCaptionMgr != nullptr)
        mCaptionMgr = gFactory.makeCaptionMgr();
    return mCaptionMgr;
}
