#pragma once
// The application's interface manager: the layer stack, the two global layers above it and
// the private bottom layer, the mouse and key capture, cursor and tool tip in step with what
// lies under the mouse, input routing, pushing and popping layers with their pauses, and the
// drawing of the dirty part of the screen each frame.
#include "app/ui/layer.h"
#include "engine/core/pause_cookie.h"

#include <deque>
#include <memory>

class Cursor;
class CursorSpec;
class SoundTrackPauseCookie;
class ToolTip;
class UITranslator;

// What a push on top of a layer paused in the engine. Sounds of type 2 (ambient) and 4
// (music) play on; effects play on except over the game view; others pause when playing.
class PauseCookie : public GPauseCookie {
    G_DECLARE_RUNTIME_CLASS()
    PauseCookie();
    ~PauseCookie() override;
    bool ShouldPauseSound(int soundId) override;
};

struct LayerStackEntry {
    Layer* mLayer = nullptr;
    std::shared_ptr<PauseCookie> mPauseCookie;
    std::shared_ptr<SoundTrackPauseCookie> mSndPauseCookie;
    // The pause mode of the push that covered this layer.
    int mSaveAmbientSound = 0;
};

class InterfaceMgr {
    G_DECLARE_RUNTIME_CLASS()
    InterfaceMgr();
    ~InterfaceMgr();
    InterfaceMgr(const InterfaceMgr&) = delete;
    InterfaceMgr& operator=(const InterfaceMgr&) = delete;

    void Init();

    // ---- the stack ----
    Layer* GetCurrentLayer() const;
    bool IsInStack(const Layer* layer) const;
    // Erases the first entry (from the bottom) holding the layer, releasing its cookies.
    void RemoveLayer(Layer* layer);
    int GetTopLayerTime(int time) const;
    void Push(Layer* layer, int pauseMode);
    void Pop(bool resume);

    // ---- capture ----
    void SetMouseCapture(Control* control);
    void ReleaseMouseCapture();
    void ReleaseMouseCaptureOf(Control* control);
    void SetKeyCapture(EventHandler* handler);
    void ReleaseKeyCapture();
    void ReleaseKeyCaptureOf(EventHandler* handler);
    Control* GetMouseCapture() const { return mMouseCaptured; }
    EventHandler* GetKeyCapture() const { return mKeyCaptured; }

    // ---- input from the engine object ----
    void OnMouseMove(GPoint point);
    void OnLButtonDown(GPoint point);
    void OnMButtonDown(GPoint point);
    void OnRButtonDown(GPoint point);
    bool RouteMouse(GPoint point, bool (EventHandler::*operation)(GPoint));
    bool RouteMouseButton(GPoint point, int flags, bool (EventHandler::*operation)(GPoint, int));
    bool RouteDragStart(GPoint point, GPoint pressPoint, int flags,
                        bool (EventHandler::*operation)(GPoint, GPoint, int));
    bool RouteMouseMove(GPoint point, GPoint movement, int flags,
                        bool (EventHandler::*operation)(GPoint, GPoint, int));
    void OnKeyDown(int key, int flags);
    void OnChar(int character, int flags);
    bool RouteKey(int key, int flags, bool (EventHandler::*operation)(int, int));
    void SimulateEscape();
    bool RoutePollKeys();

    // ---- messages and drawing ----
    void DispatchMessage(const RefHolder<UIMessage>& message);
    void Draw(std::uint32_t target, const GRegion* clip);
    void InvalidateHover(Control* control);
    void UpdateCursor(GPoint point, bool ignoreCapture);
    void UpdateToolTip(GPoint point);
    void HideToolTip();
    void DeactivateLayer(Layer* incoming, Layer* outgoing);
    void ActivateLayer(Layer* layer);
    // A control going away: nothing here may keep pointing at it.
    void ForgetControl(Control* control);

    const std::deque<LayerStackEntry>& GetLayerStack() const { return mLayerStack; }
    Layer* GetGlobalLayer() const { return mGlobalLayer; }
    Layer* GetPausingGlobalLayer() const { return mPausingGlobalLayer; }
    Layer* GetPrivateBottomLayer() const { return mPrivateBottomLayer; }
    // The game's key bindings, made by the game (UIGameHooks::MakeKeyTranslator) and held here
    // as the control that hears the keys: the caller, which knows the game's class, names it.
    template <class Translator = UITranslator> Translator* GetUITranslator() const {
        return static_cast<Translator*>(mUITranslator);
    }
    bool IsActivatePairPending() const { return mActivatePairPending; }

    static bool PersistMembers(void* object, GPersistState& state, int version);

    CursorSpec* mLastCursor = nullptr;
    Cursor* mCursor = nullptr;
    // What the cursor was last given (the default cursor where no control names one).
    CursorSpec* mShownCursor = nullptr;
    bool mRefreshCursor = true;
    ToolTipSpec* mLastToolTip = nullptr;
    ToolTip* mToolTip = nullptr;
    bool mRefreshToolTip = true;
    Layer* mGlobalLayer = nullptr;
    Layer* mPausingGlobalLayer = nullptr;
    Layer* mPrivateBottomLayer = nullptr;
    std::deque<LayerStackEntry> mLayerStack;
    Layer* mPendingLayer = nullptr;
    bool mActivatePairPending = false;
    Control* mMouseCaptured = nullptr;
    EventHandler* mKeyCaptured = nullptr;
    bool mUpdateOnLayerChange = true;
    ParentControl* mUITranslator = nullptr;
    GPoint mLastMousePos = kUnsetPoint;

private:
    friend class LayerPushOperation;
    friend class LayerPopOperation;
    template <class Fn> bool RouteMouseTo(GPoint point, Fn&& fn);
    template <class Fn> bool RouteKeyTo(Fn&& fn, bool withCapture);
    Layer* TopStackLayer() const;
    bool PausingGlobalTakesPart() const;
};

// A push in four stages; each stage runs the earlier ones first when they have not run.
class LayerPushOperation {
public:
    LayerPushOperation(InterfaceMgr& mgr, Layer* layer, int pauseMode);
    void RunStage(int stage);

private:
    InterfaceMgr& mMgr;
    Layer* mLayer;
    int mPauseMode;
    Layer* mCovered;
    LayerStackEntry mCoveredEntry;
    int mDone = 0;
};

// A pop in three stages.
class LayerPopOperation {
public:
    LayerPopOperation(InterfaceMgr& mgr, bool resume);
    void RunStage(int stage);

private:
    InterfaceMgr& mMgr;
    bool mResume;
    Layer* mPopped;
    LayerStackEntry mBelow;
    int mDone = 0;
};

// The application's interface manager; null before the application exists.
InterfaceMgr* GetInterfaceMgr();
// The game's layer-manager seams the interface manager needs (set by the application).
class LayerMgr;
LayerMgr* GetLayerMgr();
