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
    // The owning layer's type by name and whether the camera views are due for a refresh; the
    // buttons, texts and bars are the layout's and the game's, made again by the constructor.
    static bool PersistMembers(void* object, GPersistState& state, int version);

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
