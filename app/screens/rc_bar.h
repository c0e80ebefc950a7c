#pragma once
// The right-click bar: a small panel centred on the right click with the score, the day and
// the time, the current item's picture and a row of buttons; the camera bar and the options
// bar open under it. A click outside, a key or any button closes it; its background drags it,
// always inside the screen.
#include "app/screens/camera_bar.h"
#include "app/screens/options_bar.h"
#include "app/screens/rc_bar_layout.h"
#include "app/ui/move_resize_util.h"
#include "app/ui/text_control.h"

#include <memory>
#include <vector>

class Layer;
class MouseTrap;

class RCBar : public ParentControl, public GNotifyTarget {
    G_DECLARE_RUNTIME_CLASS()
    // The current item's button code.
    static constexpr int kCurrentItem = 12;

    RCBar(RCBarDataHolder layout, GPoint center);
    // What a load makes: the layout, the owning layer, the buttons and the trap come from the
    // save; the popper closes the bar once everything is read.
    explicit RCBar(BroadcastTarget::LoadPath path);
    ~RCBar() override;

    // Score, day and time from the game.
    void UpdateTexts();
    void ToggleCameraBar();
    void ToggleOptionsBar();
    // Whether the button of that layout index was made.
    Button* FindButton(int index) const;

    void OnActivate(int time) override;
    void OnDeactivate(int time) override;
    void OnStateMessage(int state) override;
    bool OnLButtonDown(GPoint point) override;
    bool OnDragStart(GPoint point, GPoint pressPoint, int flags) override;
    bool OnDrag(GPoint point, GPoint movement, int flags) override;
    bool OnDragEnd(GPoint point, int flags) override;
    void SetRect(const GRect& rect) override;
    void Notify(int code) override;
    // The layout's record, the owning layer and its type by name, the buttons and the pointers
    // to them, whether the camera views are due for a refresh, and the trap. The texts, the
    // current item's button, the link and the camera bar save themselves; the options bars are
    // the layout's alone and stay out of saves.
    static bool PersistMembers(void* object, GPersistState& state, int version);
    // Whether a load made the bar: only such a bar takes its parts from the save.
    bool IsMadeByLoad() const { return mMadeByLoad; }

    OptionsBar mOptionsBar;
    RCBarDataHolder mLayout;
    Layer* mOwningLayer = nullptr;
    int mTopLayer = -1;
    TextControl mScoreText;
    TextControl mDayText;
    TextControl mTimeText;
    std::vector<std::unique_ptr<Button>> mButtons;
    Button* mCamBtn = nullptr;
    Button* mCinematicBtn = nullptr;
    Button* mGameHelpBtn = nullptr;
    Button* mInventoryBtn = nullptr;
    Button* mRadioBtn = nullptr;
    Button* mHintBtn = nullptr;
    Button* mOptionsBtn = nullptr;
    Button mCurrInvBtn;
    SpriteControl mCamLink;
    CameraBar mCameraBar;
    bool mCameraBarDirty = false;
    std::unique_ptr<MouseTrap> mTrap;
    MoveResizeUtil mMover;

    // How many times cinematics were toggled since the program started.
    static int sCinematicToggles;

private:
    bool mMadeByLoad = false;

    void KeepOptionsOutOfSaves();
    void MakeButtons();
    void MakeItemButton();
    Button* MakeButton(int index, bool enabled);
    void Close();
    // The bar's size: the background, plus an open sub-bar's height.
    void SizeTo(int extraHeight);
    int BackgroundHeight() const;
    void BringToTop();
    // The "free" rule and the hint rules.
    bool IsFree() const;
    bool IsHintAllowed() const;
    void ApplyHintRule();
    bool IsSceneView() const;
    void HideCameraBar();
    void HideOptionsBar();
    void OnActivityBegins(bool conversation);
    void OnActivityEnds();
};
