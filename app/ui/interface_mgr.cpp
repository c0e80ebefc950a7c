/*
 * Keeps the stack of layers and decides who gets input, messages, cursor and tool tip lookups, and
 * in what order things are drawn. Init builds the global layers and the bottom of the stack; Push
 * refuses layers until then. Push and Pop run staged operations that call DeactivateLayer and
 * later ActivateLayer as a pair, with pausing and resuming between them. Input tries the capture
 * holder, then the global layers, then the top of the stack, until one accepts. Changes to what
 * lies under the pointer mostly set refresh flags, which the next Draw acts on.
 */
#include "app/ui/interface_mgr.h"

#include "app/ui/cursor.h"
#include "app/ui/cursor_mgr.h"
#include "app/ui/layer_mgr.h"
#include "app/ui/sound_pause_cookie.h"
#include "app/ui/tool_tip.h"
#include "app/ui/ui_game_hooks.h"
#include "engine/core/report_mgr.h"
#include "engine/core/sound_services.h"
#include "engine/core/ui_hooks.h"
#include "engine/core/ventrix.h"
#include "engine/display/display_state.h"
#include "engine/display/mouse_painter.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {
GRuntimeClass* const kCookieBases[] = {&GPauseCookie::sRuntimeClass};
constexpr int kKeyF11 = 122;
constexpr int kKeyEscape = 27;
} // namespace

GRuntimeClass PauseCookie::sRuntimeClass("PauseCookie", 1, sizeof(PauseCookie),
                                         GRuntimeClass::kDefaultOrder, nullptr, nullptr, nullptr, 1,
                                         kCookieBases);

PauseCookie::PauseCookie() {
    sRuntimeClass.AddInstance(this);
}

PauseCookie::~PauseCookie() {
    sRuntimeClass.RemoveInstance(this);
}

// Answers for one sound at a time: ambient and music are left running, SFX are paused only while
// the layer manager reports a scene layer, and other types whenever they play. Without an engine
// or sound manager nothing is paused.
bool PauseCookie::ShouldPauseSound(int soundId) {
    Ventrix* engine = GetEngine();
    GSoundMgr* sounds = engine != nullptr ? engine->m_SoundMgr.get() : nullptr;
    if (sounds == nullptr)
        return false;
    const int type = sounds->GetSoundType(soundId);
    if (type == kSoundAmbient || type == kSoundMusic)
        return false;
    if (type == kSoundSFX) {
        LayerMgr* layers = GetLayerMgr();
        if (layers == nullptr || layers->GetCurrentLayerType() != kLayerScene)
            return false;
    }
    // Only what is playing needs pausing (and resuming afterwards).
    return sounds->IsPlaying(soundId);
}

InterfaceMgr* GetInterfaceMgr() {
    return UIGame().GetInterfaceMgr();
}

LayerMgr* GetLayerMgr() {
    return UIGame().GetLayerMgr();
}

// The manager lives as long as the application: a load finds it again and gives it the saved
// layer stack (after the layer manager has taken the saved layers).
GRuntimeClass InterfaceMgr::sRuntimeClass("InterfaceMgr", 3, sizeof(InterfaceMgr), 210, nullptr,
                                          &InterfaceMgr::PersistMembers, nullptr, 0, nullptr);

InterfaceMgr::InterfaceMgr() {
    if (GInstanceRecord* record = sRuntimeClass.AddInstance(this))
        record->mKind = kInstanceCore;
}

InterfaceMgr::~InterfaceMgr() {
    sRuntimeClass.RemoveInstance(this);
    // The stack holds plain pointers, so clearing it destroys no layer; of the layers, this
    // destructor deletes just the bottom one and the two global ones. The captures are reset
    // directly, so no capture-lost message goes out during teardown.
    mLayerStack.clear();
    mMouseCaptured = nullptr;
    mKeyCaptured = nullptr;
    // Out of reach first: its own destruction asks the manager to forget it.
    delete std::exchange(mToolTip, nullptr);
    delete mUITranslator;
    mUITranslator = nullptr;
    delete mPrivateBottomLayer;
    mPrivateBottomLayer = nullptr;
    delete mPausingGlobalLayer;
    mPausingGlobalLayer = nullptr;
    delete mGlobalLayer;
    mGlobalLayer = nullptr;
}

void InterfaceMgr::Init() {
    const GRect screen = GetScreenRect();
    // The global layers never join the stack, so they get here the activation and the 1031 and
    // 1032 messages that a pushed layer gets from LayerPushOperation.
    auto global = [&](Layer* layer) {
        layer->Activate();
        layer->Show(true);
        layer->HandleMessage(RefHolder<UIMessage>(new UILayerMessage(1031, nullptr, layer)));
        layer->HandleMessage(RefHolder<UIMessage>(new UILayerMessage(1032, nullptr, layer)));
    };
    mGlobalLayer = new Layer(screen);
    global(mGlobalLayer);
    mPausingGlobalLayer = new Layer(screen);
    global(mPausingGlobalLayer);
    auto* bottom = new PrivateBottomLayer();
    mPrivateBottomLayer = bottom;
    KeepAsCore(bottom);
    mPrivateBottomLayer->Activate();
    mPrivateBottomLayer->Show(true);
    // The bottom layer is put in directly because Push refuses an empty stack. Pop never removes
    // this last entry.
    mLayerStack.push_back(LayerStackEntry{mPrivateBottomLayer, nullptr, nullptr, 0});
    mPrivateBottomLayer->HandleMessage(
        RefHolder<UIMessage>(new UILayerMessage(1031, nullptr, mPrivateBottomLayer)));
    mPrivateBottomLayer->HandleMessage(
        RefHolder<UIMessage>(new UILayerMessage(1032, nullptr, mPrivateBottomLayer)));
    // Puts the pointer in the middle of the screen, so a screen from (0, 0) to (800, 600) gives
    // (400, 300).
    if (UIGame().IsForeground())
        UIGame().SetMousePos(
            GPoint((screen.left + screen.right) / 2, (screen.top + screen.bottom) / 2));
    mToolTip = new ToolTip();
    mToolTip->Activate();
    mUITranslator = UIGame().MakeKeyTranslator();
}

// ---- the stack ----

Layer* InterfaceMgr::TopStackLayer() const {
    return mLayerStack.empty() ? nullptr : mLayerStack.back().mLayer;
}

// During stage 3 of a push the incoming layer already counts as current although it is not in the
// stack yet. Input routing and drawing go by TopStackLayer instead.
Layer* InterfaceMgr::GetCurrentLayer() const {
    return mPendingLayer != nullptr ? mPendingLayer : TopStackLayer();
}

bool InterfaceMgr::IsInStack(const Layer* layer) const {
    return std::any_of(mLayerStack.begin(), mLayerStack.end(),
                       [&](const LayerStackEntry& e) { return e.mLayer == layer; });
}

// Takes out the first entry of the layer and nothing more: no messages, no activation of the layer
// below and no resuming, unlike Pop.
void InterfaceMgr::RemoveLayer(Layer* layer) {
    auto it = std::find_if(mLayerStack.begin(), mLayerStack.end(),
                           [&](const LayerStackEntry& e) { return e.mLayer == layer; });
    if (it != mLayerStack.end())
        mLayerStack.erase(it);
}

int InterfaceMgr::GetTopLayerTime(int time) const {
    const Layer* top = TopStackLayer();
    return top != nullptr ? top->GetTime(time) : time;
}

void InterfaceMgr::Push(Layer* layer, int pauseMode) {
    if (layer != nullptr && mLayerStack.empty()) {
        // Only the application's BuildInterface gives the stack its bottom screen.
        Report(kStreamSeriousError, 0,
               "InterfaceMgr::Push before the interface is built: the layer is not shown\n");
        return;
    }
    if (layer == nullptr)
        return;
    // Runs the four stages in one go. Pause mode 2 pauses nothing; mode 0 passes 15 to
    // PauseSoundTracks and any other mode passes 9.
    LayerPushOperation(*this, layer, pauseMode).RunStage(4);
}

void InterfaceMgr::Pop(bool resume) {
    // The private bottom layer stays: the interface is never without a screen.
    if (mLayerStack.size() <= 1)
        return;
    LayerPopOperation(*this, resume).RunStage(3);
}

// Takes a copy of the covered entry; stage 2 fills in the copy and writes it back to the stack.
LayerPushOperation::LayerPushOperation(InterfaceMgr& mgr, Layer* layer, int pauseMode)
    : mMgr(mgr), mLayer(layer), mPauseMode(pauseMode), mCovered(mgr.TopStackLayer()) {
    if (!mgr.mLayerStack.empty())
        mCoveredEntry = mgr.mLayerStack.back();
}

// Runs the stages not yet done, up to the one asked for: RunStage(2) followed by RunStage(4) runs
// 1 and 2, then 3 and 4. mDone moves on before the stage's work, so a nested call from a message
// handler does not repeat the stage.
void LayerPushOperation::RunStage(int stage) {
    while (mDone < stage) {
        const int next = ++mDone;
        if (next == 1) {
            // The covered layer hears 1033 while it is still active and on top; it is deactivated
            // after that.
            if (mCovered != nullptr)
                mCovered->HandleMessage(
                    RefHolder<UIMessage>(new UILayerMessage(1033, mCovered, mLayer)));
            mMgr.DeactivateLayer(mLayer, mCovered);
        } else if (next == 2) {
            // Both cookies are kept with the covered layer, because the pop that uncovers it needs
            // the same ones to resume what was paused here.
            mCoveredEntry.mPauseCookie.reset();
            mCoveredEntry.mSndPauseCookie.reset();
            if (mPauseMode != 2) {
                mCoveredEntry.mSndPauseCookie = std::make_shared<SoundTrackPauseCookie>();
                UIGame().PauseSoundTracks(*mCoveredEntry.mSndPauseCookie, mPauseMode == 0 ? 15 : 9,
                                          0);
                mCoveredEntry.mPauseCookie = std::make_shared<PauseCookie>();
                if (Ventrix* engine = GetEngine())
                    engine->PauseAnimations(mCoveredEntry.mPauseCookie.get());
            }
            // LayerPopOperation reads this mode back to decide whether the sound tracks are
            // stopped.
            mCoveredEntry.mSaveAmbientSound = mPauseMode;
            // Message handlers ran in stage 1, so the copy is written back only if the covered
            // layer is still the top entry.
            if (!mMgr.mLayerStack.empty() && mMgr.mLayerStack.back().mLayer == mCovered)
                mMgr.mLayerStack.back() = mCoveredEntry;
        } else if (next == 3) {
            // Lets GetCurrentLayer name the new layer while it handles 1031 and 1037, before it is
            // in the stack.
            mMgr.mPendingLayer = mLayer;
            mLayer->HandleMessage(RefHolder<UIMessage>(new UILayerMessage(1031, mCovered, mLayer)));
            mLayer->HandleMessage(RefHolder<UIMessage>(new UIMessage(1037)));
        } else if (next == 4) {
            // The entry must be in place before ActivateLayer, which looks up the cursor and the
            // tool tip through the top of the stack.
            mMgr.mLayerStack.push_back(LayerStackEntry{mLayer, nullptr, nullptr, 0});
            mMgr.mPendingLayer = nullptr;
            mMgr.ActivateLayer(mLayer);
            mLayer->HandleMessage(RefHolder<UIMessage>(new UILayerMessage(1032, mCovered, mLayer)));
            if (mLayer->GetRect().IsValid())
                UIHooks().InvalidateRect(mLayer->GetRect());
        }
    }
}

// The entry below is copied with its cookies and pause mode. With fewer than two entries mBelow
// keeps its default state.
LayerPopOperation::LayerPopOperation(InterfaceMgr& mgr, bool resume)
    : mMgr(mgr), mResume(resume), mPopped(mgr.TopStackLayer()) {
    if (mgr.mLayerStack.size() >= 2)
        mBelow = mgr.mLayerStack[mgr.mLayerStack.size() - 2];
}

void LayerPopOperation::RunStage(int stage) {
    while (mDone < stage) {
        const int next = ++mDone;
        if (next == 1) {
            if (mPopped != nullptr) {
                // The leaving layer gets 1038 and 1033 while it is still active and in the stack,
                // and the area it covered is marked for redrawing.
                mPopped->HandleMessage(RefHolder<UIMessage>(new UIMessage(1038)));
                mPopped->HandleMessage(
                    RefHolder<UIMessage>(new UILayerMessage(1033, mPopped, mBelow.mLayer)));
                if (mPopped->GetRect().IsValid())
                    UIHooks().InvalidateRect(mPopped->GetRect());
            }
            mMgr.DeactivateLayer(nullptr, mPopped);
            // The mode is the one the popped layer was pushed with, stored in the entry below by
            // push stage 2. Modes 0 and 2 stop the tracks, mode 1 does not; this comes before
            // stage 2 resumes the paused ones.
            if (mBelow.mSaveAmbientSound == 0 || mBelow.mSaveAmbientSound == 2)
                UIGame().StopAllSoundTracks();
            // The entry goes before stage 3, so that ActivateLayer finds the layer below on top.
            if (!mMgr.mLayerStack.empty())
                mMgr.mLayerStack.pop_back();
        } else if (next == 2) {
            // With mResume false no resume call is made here for either cookie.
            if (mResume && mBelow.mPauseCookie)
                if (Ventrix* engine = GetEngine())
                    engine->ResumeAnimations(mBelow.mPauseCookie.get());
            if (mResume && mBelow.mSndPauseCookie)
                UIGame().ResumeSoundTracks(*mBelow.mSndPauseCookie);
            // These resets drop the operation's own references; the stack's entry shares the
            // cookies and keeps them until another push over that layer replaces it.
            mBelow.mPauseCookie.reset();
            mBelow.mSndPauseCookie.reset();
        } else if (next == 3) {
            // The layer below is activated and told first; the popped layer gets 1034 last, when
            // it is no longer in use by the stack.
            mMgr.ActivateLayer(mBelow.mLayer);
            if (mBelow.mLayer != nullptr)
                mBelow.mLayer->HandleMessage(
                    RefHolder<UIMessage>(new UILayerMessage(1032, mPopped, mBelow.mLayer)));
            if (mPopped != nullptr)
                mPopped->HandleMessage(
                    RefHolder<UIMessage>(new UILayerMessage(1034, mPopped, mBelow.mLayer)));
        }
    }
}

void InterfaceMgr::DeactivateLayer(Layer* incoming, Layer* outgoing) {
    // From here until ActivateLayer clears the flag, DispatchMessage drops activate and deactivate
    // messages, so a call without its partner would leave them blocked.
    mActivatePairPending = true;
    ReleaseMouseCapture();
    ReleaseKeyCapture();
    if (mToolTip != nullptr)
        mToolTip->Deactivate();
    if (outgoing != nullptr)
        outgoing->Deactivate();
    // A layer smaller than the screen leaves part of the old one in view. The display is updated
    // first and the strips around the new rectangle are then captured from the screen sprite; Draw
    // shows them through DrawBorders, since the covered layer itself is not drawn.
    if (incoming != nullptr && outgoing != nullptr && incoming->GetRect() != GetScreenRect()) {
        UIGame().UpdateDisplay(0, false, false);
        if (GetEngine() != nullptr)
            outgoing->CaptureBorders(GetDisplayState().mScreenSprite, incoming->GetRect());
    }
}

void InterfaceMgr::ActivateLayer(Layer* layer) {
    mActivatePairPending = false;
    if (layer != nullptr)
        layer->Activate();
    if (mToolTip != nullptr)
        mToolTip->Activate();
    // The pointer has not moved but the layer under it has changed, so both lookups are repeated.
    // They are skipped while no pointer position is known.
    if (mLastMousePos != kUnsetPoint) {
        UpdateCursor(mLastMousePos, true);
        UpdateToolTip(mLastMousePos);
    }
    if (mUpdateOnLayerChange)
        UIHooks().InvalidateRect(GetScreenRect());
}

// ---- capture ----

void InterfaceMgr::SetMouseCapture(Control* control) {
    // The new holder is in place before the old one hears of its loss. CaptureMouse(true) is
    // called only when nobody held the capture, as a change of holder keeps it on.
    Control* before = mMouseCaptured;
    mMouseCaptured = control;
    if (before != nullptr)
        before->HandleMessage(RefHolder<UIMessage>(new UIMessage(kMsgMouseCaptureLost)));
    else
        UIGame().CaptureMouse(true);
}

void InterfaceMgr::ReleaseMouseCapture() {
    // The field is cleared before the message goes out, so a holder that releases again while
    // handling it finds nothing to release and the calls do not loop.
    Control* before = mMouseCaptured;
    mMouseCaptured = nullptr;
    if (before != nullptr) {
        before->HandleMessage(RefHolder<UIMessage>(new UIMessage(kMsgMouseCaptureLost)));
        UIGame().CaptureMouse(false);
        // The pointer was the holder's (a button lets go as the pointer leaves it, after the
        // move asked the holder): the next draw asks what lies under the pointer now, so that
        // a pointer that stops just off the button does not keep the button's look.
        mRefreshCursor = true;
    }
}

void InterfaceMgr::ReleaseMouseCaptureOf(Control* control) {
    // Callers need not check whether they hold the capture; a control that does not hold it
    // changes nothing.
    if (control != nullptr && control == mMouseCaptured)
        ReleaseMouseCapture();
}

void InterfaceMgr::SetKeyCapture(EventHandler* handler) {
    EventHandler* before = mKeyCaptured;
    mKeyCaptured = handler;
    if (before != nullptr)
        before->HandleMessage(RefHolder<UIMessage>(new UIMessage(kMsgKeyCaptureLost)));
}

void InterfaceMgr::ReleaseKeyCapture() {
    // Cleared before the message for the same reason as the mouse capture, but with no call to the
    // application, as key capture exists only inside the manager.
    EventHandler* before = mKeyCaptured;
    mKeyCaptured = nullptr;
    if (before != nullptr)
        before->HandleMessage(RefHolder<UIMessage>(new UIMessage(kMsgKeyCaptureLost)));
}

void InterfaceMgr::ReleaseKeyCaptureOf(EventHandler* handler) {
    if (handler != nullptr && handler == mKeyCaptured)
        ReleaseKeyCapture();
}

void InterfaceMgr::ForgetControl(Control* control) {
    // No message: the control is being destroyed.
    if (mMouseCaptured == control) {
        mMouseCaptured = nullptr;
        UIGame().CaptureMouse(false);
    }
    if (mKeyCaptured == control)
        mKeyCaptured = nullptr;
    if (control != nullptr && mToolTip != nullptr)
        mToolTip->ForgetTip(control->mToolTip.get());
    // UpdateToolTip compares tips by address. A stale address could match a new tip that was
    // allocated in the same place, which would then not be shown.
    if (control != nullptr && mLastToolTip != nullptr && mLastToolTip == control->mToolTip.get()) {
        mLastToolTip = nullptr;
        mRefreshToolTip = true;
    }
    // UpdateCursor falls back on mLastCursor while the mouse is captured, so it must not outlive
    // the control that supplied it.
    if (control != nullptr && mLastCursor != nullptr && mLastCursor == control->mCursor) {
        mLastCursor = nullptr;
        mRefreshCursor = true;
    }
    if (mPendingLayer == control)
        mPendingLayer = nullptr;
    // Removes each entry of the control, not just the first; erase returns the next position, so
    // the loop steps forward only when nothing was removed.
    for (auto it = mLayerStack.begin(); it != mLayerStack.end();)
        it = it->mLayer == control ? mLayerStack.erase(it) : it + 1;
}

// ---- routing ----

bool InterfaceMgr::PausingGlobalTakesPart() const {
    return mPausingGlobalLayer != nullptr && mPausingGlobalLayer->IsActive();
}

template <class Fn> bool InterfaceMgr::RouteMouseTo(GPoint point, Fn&& fn) {
    // A pointer that moved shows again after its fade.
    if (point != mLastMousePos) {
        mLastMousePos = point;
        if (mCursor != nullptr)
            mCursor->WakeUp();
    }
    // Handlers are asked in a fixed order and the first to return true ends the search. Holding
    // the capture gives the first say but not the last: a holder that returns false lets the
    // others have the event.
    if (mMouseCaptured != nullptr && fn(mMouseCaptured))
        return true;
    if (mGlobalLayer != nullptr && fn(mGlobalLayer))
        return true;
    if (PausingGlobalTakesPart() && fn(mPausingGlobalLayer))
        return true;
    // Looked up after the other handlers have run, so if one of them changed the stack and
    // returned false, the event goes to the new top layer.
    Layer* top = TopStackLayer();
    return top != nullptr && fn(top);
}

template <class Fn> bool InterfaceMgr::RouteKeyTo(Fn&& fn, bool withCapture) {
    if (withCapture && mKeyCaptured != nullptr && fn(mKeyCaptured))
        return true;
    if (mGlobalLayer != nullptr && fn(mGlobalLayer))
        return true;
    if (PausingGlobalTakesPart() && fn(mPausingGlobalLayer))
        return true;
    // The translator comes after the global layers and before the top layer, so it can take a key
    // that the layer would otherwise receive.
    if (mUITranslator != nullptr && fn(mUITranslator))
        return true;
    Layer* top = TopStackLayer();
    return top != nullptr && fn(top);
}

bool InterfaceMgr::RouteMouse(GPoint point, bool (EventHandler::*operation)(GPoint)) {
    // A call through a member pointer is still virtual, so each handler's own override runs.
    return RouteMouseTo(point, [&](EventHandler* h) { return (h->*operation)(point); });
}

bool InterfaceMgr::RouteMouseButton(GPoint point, int flags,
                                    bool (EventHandler::*operation)(GPoint, int)) {
    return RouteMouseTo(point, [&](EventHandler* h) { return (h->*operation)(point, flags); });
}

bool InterfaceMgr::RouteDragStart(GPoint point, GPoint pressPoint, int flags,
                                  bool (EventHandler::*operation)(GPoint, GPoint, int)) {
    return RouteMouseTo(point,
                        [&](EventHandler* h) { return (h->*operation)(point, pressPoint, flags); });
}

bool InterfaceMgr::RouteMouseMove(GPoint point, GPoint movement, int flags,
                                  bool (EventHandler::*operation)(GPoint, GPoint, int)) {
    return RouteMouseTo(point,
                        [&](EventHandler* h) { return (h->*operation)(point, movement, flags); });
}

bool InterfaceMgr::RouteKey(int key, int flags, bool (EventHandler::*operation)(int, int)) {
    // Every key, characters and releases too, brings the faded pointer back.
    if (mCursor != nullptr)
        mCursor->WakeUp();
    return RouteKeyTo([&](EventHandler* h) { return (h->*operation)(key, flags); }, true);
}

bool InterfaceMgr::RoutePollKeys() {
    // Polling passes by the key capture holder and, unlike RouteKey, does not wake the faded
    // pointer.
    return RouteKeyTo([](EventHandler* h) { return h->OnPollKeys(); }, false);
}

void InterfaceMgr::OnMouseMove(GPoint point) {
    // These lookups get the new point directly because mLastMousePos is not updated until
    // RouteMouse. They also run before the handlers, so a capture released during routing is
    // picked up through mRefreshCursor at the next draw.
    UpdateCursor(point, false);
    UpdateToolTip(point);
    if (mToolTip != nullptr)
        mToolTip->OnMouseOver(point);
    RouteMouse(point, &EventHandler::OnMouseOver);
}

void InterfaceMgr::OnLButtonDown(GPoint point) {
    HideToolTip();
    RouteMouse(point, &EventHandler::OnLButtonDown);
}

void InterfaceMgr::OnMButtonDown(GPoint point) {
    HideToolTip();
    RouteMouse(point, &EventHandler::OnMButtonDown);
}

void InterfaceMgr::OnRButtonDown(GPoint point) {
    HideToolTip();
    RouteMouse(point, &EventHandler::OnRButtonDown);
}

void InterfaceMgr::OnKeyDown(int key, int flags) {
    // F11 ends here: no handler sees the key press, and a tool tip that is up stays up.
    if (key == kKeyF11) {
        UIGame().TakeScreenShot();
        return;
    }
    HideToolTip();
    RouteKey(key, flags, &EventHandler::OnKeyDown);
}

void InterfaceMgr::OnChar(int character, int flags) {
    RouteKey(character, flags, &EventHandler::OnChar);
}

void InterfaceMgr::SimulateEscape() {
    // Takes the path of a real key press, so it hides the tool tip, wakes the pointer and reaches
    // the key capture holder first.
    OnKeyDown(kKeyEscape, 0);
}

// ---- messages and drawing ----

void InterfaceMgr::DispatchMessage(const RefHolder<UIMessage>& message) {
    if (!message)
        return;
    const int id = message->mId;
    // The kind is tested before the cast, which is valid for state messages alone. Captures are
    // released first, so their holders hear of the loss before this message arrives.
    if (message->mKind == 6 && static_cast<const UIStateMessage&>(*message).mState == 3) {
        ReleaseMouseCapture();
        ReleaseKeyCapture();
        UIGame().ResetInputState();
    }
    if ((id == kMsgActivate || id == kMsgDeactivate) && mActivatePairPending)
        return;
    if (mToolTip != nullptr)
        mToolTip->HandleMessage(message);
    if (mGlobalLayer != nullptr)
        mGlobalLayer->HandleMessage(message);
    // The pausing global layer is passed over while inactive, except for the activate message and
    // for ids in the broadcast range.
    if (mPausingGlobalLayer != nullptr &&
        (mPausingGlobalLayer->IsActive() || id == kMsgActivate || id > kMsgLastLayerLocal))
        mPausingGlobalLayer->HandleMessage(message);
    if (id > kMsgLastLayerLocal) {
        // A layer may be both in the stack and in the layer manager's list, and must hear the
        // message once. Collecting the layers first also lets a handler push or pop without
        // disturbing the loop that delivers.
        std::vector<Layer*> reached;
        auto reach = [&](Layer* layer) {
            if (layer == nullptr ||
                std::find(reached.begin(), reached.end(), layer) != reached.end())
                return;
            reached.push_back(layer);
        };
        for (const LayerStackEntry& entry : mLayerStack)
            reach(entry.mLayer);
        if (LayerMgr* layers = GetLayerMgr())
            for (Layer* layer : layers->mLayers)
                reach(layer);
        for (Layer* layer : reached)
            layer->HandleMessage(message);
        return;
    }
    // Ids up to kMsgLastLayerLocal concern the top layer alone; the layers under it do not hear
    // them.
    if (Layer* top = TopStackLayer())
        top->HandleMessage(message);
}

void InterfaceMgr::Draw(std::uint32_t target, const GRegion* clip) {
    // The painter thread only flags that the pointer was shown or hidden; the tool tip
    // follows here, on this thread.
    if (mCursor != nullptr && mCursor->TakeVisibilityChange()) {
        // Forgetting the last tip makes UpdateToolTip act even if the same tip is still under the
        // pointer.
        mLastToolTip = nullptr;
        mRefreshToolTip = true;
    }
    if (mRefreshCursor) {
        // The flag is cleared before the update, so a request raised during the update is kept for
        // the next draw.
        mRefreshCursor = false;
        if (mLastMousePos != kUnsetPoint)
            UpdateCursor(mLastMousePos, false);
    }
    if (mRefreshToolTip) {
        mRefreshToolTip = false;
        if (mLastMousePos != kUnsetPoint)
            UpdateToolTip(mLastMousePos);
    }
    // Of the covered layers only the one directly under the top is asked for its border strips.
    // After them come the top layer, the pausing global layer, the global layer and the tool tip,
    // so the layers asked first for input are painted last.
    if (mLayerStack.size() > 1)
        mLayerStack[mLayerStack.size() - 2].mLayer->DrawBorders(target, clip);
    if (Layer* top = TopStackLayer())
        top->Draw(target, clip);
    if (PausingGlobalTakesPart())
        mPausingGlobalLayer->Draw(target, clip);
    if (mGlobalLayer != nullptr)
        mGlobalLayer->Draw(target, clip);
    if (mToolTip != nullptr)
        mToolTip->Draw(target, clip);
}

void InterfaceMgr::HideToolTip() {
    // mLastToolTip is left alone, so a tip hidden by a press does not come back while the pointer
    // stays over the same tip.
    if (mToolTip != nullptr)
        mToolTip->HideTip();
}

void InterfaceMgr::InvalidateHover(Control* control) {
    mRefreshCursor = true;
    // A change of the tool tip itself refreshes the cursor only. Clearing mLastToolTip for it
    // would make UpdateToolTip show the tip that is already up again.
    if (control == nullptr || control == static_cast<Control*>(mToolTip))
        return;
    mLastToolTip = nullptr;
    mRefreshToolTip = true;
}

void InterfaceMgr::UpdateCursor(GPoint point, bool ignoreCapture) {
    CursorSpec* cursor = nullptr;
    // The capture holder decides alone, and if it names no cursor the last one stays.
    // ActivateLayer passes ignoreCapture to ask the layers regardless.
    if (mMouseCaptured != nullptr && !ignoreCapture) {
        cursor = mMouseCaptured->GetCursorAt(point);
        if (cursor == nullptr)
            cursor = mLastCursor;
    } else {
        if (mGlobalLayer != nullptr)
            cursor = mGlobalLayer->GetCursorAt(point);
        if (cursor == nullptr && PausingGlobalTakesPart())
            cursor = mPausingGlobalLayer->GetCursorAt(point);
        if (cursor == nullptr)
            if (Layer* top = TopStackLayer())
                cursor = top->GetCursorAt(point);
    }
    if (mCursor != nullptr) {
        CursorMgr* cursors = UIGame().GetCursorMgr();
        // With no cursor found, the cursor manager's answer for a null name is shown instead.
        // mShownCursor remembers what was handed over, so SetCursorSpec is called on a change
        // only.
        CursorSpec* shown = cursor;
        if (shown == nullptr && cursors != nullptr)
            shown = cursors->GetCursorSpec(nullptr, true);
        if (shown != mShownCursor) {
            mShownCursor = shown;
            mCursor->SetCursorSpec(shown);
        }
    }
    // Stores the lookup's own answer, which may be null, and not the substitute; ForgetControl
    // compares it with a control's mCursor.
    mLastCursor = cursor;
}

void InterfaceMgr::UpdateToolTip(GPoint point) {
    ToolTipSpec* tip = nullptr;
    // A hidden pointer has nothing under it to explain.
    if (GMouse::Get().GetShowCount() > 0) {
        if (mGlobalLayer != nullptr)
            tip = mGlobalLayer->GetToolTipAt(point);
        if (tip == nullptr && PausingGlobalTakesPart())
            tip = mPausingGlobalLayer->GetToolTipAt(point);
        if (tip == nullptr)
            if (Layer* top = TopStackLayer())
                tip = top->GetToolTipAt(point);
    }
    // The same tip again is left as it is. A null result goes on, so that HideTip is called when
    // nothing is under the pointer.
    if (tip != nullptr && tip == mLastToolTip)
        return;
    mLastToolTip = tip;
    if (mToolTip == nullptr)
        return;
    if (tip != nullptr)
        mToolTip->ShowTip(*tip);
    else
        mToolTip->HideTip();
}
