// The options bar, the advanced options bar and the game options bar.
#include "app/screens/options_bar.h"

#include "app/screens/graphics_bar_parts.h"
#include "app/screens/rc_bar_game.h"
#include "app/ui/layer_mgr.h"
#include "app/ui/ui_seams.h"
#include "engine/core/sound_services.h"
#include "engine/storage/registry.h"

// The pointer is read once, so all the buttons are tested against the same point.
void RefreshHover(const std::vector<std::unique_ptr<Button>>& buttons) {
    const GPoint mouse = CurrentMousePos();
    for (const auto& button : buttons)
        button->OnMouseOver(mouse);
}

// ---- the game options bar ----

GameOptionsBar::GameOptionsBar(RCBarDataHolder layout)
    : SubBar(layout, layout->mGameOptBackSprite) {
    // The casts below are unchecked: they hold only while MakeButtons makes toggle buttons for the
    // two codes in this list.
    MakeButtons(mLayout->mGameButtons, RCBarData::kGameButtonNames, {kGlide, kCaptions});
    mpGlide = static_cast<ToggleButton*>(GetButton(kGlide));
    mpCaptions = static_cast<ToggleButton*>(GetButton(kCaptions));
    RCBarGame& game = GetRCBarGame();
    // Toggled means on.
    if (game.IsGlideOn())
        mpGlide->Toggle();
    if (game.IsCaptionsOn())
        mpCaptions->Toggle();
}

GameOptionsBar::~GameOptionsBar() = default;

void GameOptionsBar::Notify(int code) {
    RCBarGame& game = GetRCBarGame();
    switch (code) {
    case kGlide:
        game.SetGlide(!mpGlide->mDown);
        break;
    case kCaptions:
        game.SetCaptions(!mpCaptions->mDown);
        break;
    case kControls:
        // The bar goes once this notification is over: this bar is part of it.
        CloseRCBar();
        game.OpenLayer(kLayerConfigControls, 1);
        break;
    default:
        break;
    }
}

// ---- the advanced options bar ----

AdvancedOptionsBar::AdvancedOptionsBar(RCBarDataHolder layout)
    : SubBar(layout, layout->mAdvOptBackSprite), mSoundBar(layout), mGraphicsBar(layout),
      mGameBar(layout) {
    // A virtual call in a constructor runs this class's own override, so the three bars are lined
    // up under this one from the start.
    MoveWithChildren(GPoint(mRect.left, mRect.top));
    AddChildBack(&mSoundBar);
    AddChildBack(&mGraphicsBar);
    AddChildBack(&mGameBar);
    MakeButtons(mLayout->mAdvButtons, RCBarData::kAdvButtonNames);
}

// The three bars are members, and members are destroyed before the base class. They are unhooked
// here so that the base destructor finds no dead children.
AdvancedOptionsBar::~AdvancedOptionsBar() {
    RemoveChild(&mSoundBar);
    RemoveChild(&mGraphicsBar);
    RemoveChild(&mGameBar);
}

// Any code but kSound and kGraphics gives the game bar, so callers keep to the range kSound to
// kGame; Notify checks it first.
SubBar& AdvancedOptionsBar::GetSubBar(int code) {
    if (code == kSound)
        return mSoundBar;
    if (code == kGraphics)
        return mGraphicsBar;
    return mGameBar;
}

void AdvancedOptionsBar::Hide() {
    for (int code = kSound; code <= kGame; ++code)
        GetSubBar(code).Hide();
    SubBar::Hide();
}

// This bar moves first because GetBottomLeft is read from its new place. The three bars share that
// one spot, which is why Notify shows only one at a time.
void AdvancedOptionsBar::MoveWithChildren(GPoint point) {
    SubBar::MoveWithChildren(point);
    for (int code = kSound; code <= kGame; ++code)
        GetSubBar(code).MoveWithChildren(GetBottomLeft());
}

// The button codes are also the numbers of the bars below. With the sound bar open, a click on
// kGraphics hides it and opens the graphics bar; a second click on kGraphics finds that bar
// visible and only hides it.
void AdvancedOptionsBar::Notify(int code) {
    if (code < kSound || code > kGame)
        return;
    for (int other = kSound; other <= kGame; ++other)
        if (other != code)
            GetSubBar(other).Hide();
    SubBar& chosen = GetSubBar(code);
    if (chosen.IsVisible()) {
        chosen.Hide();
        return;
    }
    if (code == kSound)
        mSoundBar.Refresh();
    chosen.Open();
    RefreshHover(mButtons);
}

// ---- the options bar ----

OptionsBar::OptionsBar(RCBarDataHolder layout)
    : SliderBar(layout, layout->mOptBackSprite), mAdvancedBar(layout) {
    // The other methods reach this slider as index 0, so it has to stay the first one added.
    const int volume =
        mSliders.Add(mLayout->mOptSliderSprite, mLayout->mOptSliderMin, mLayout->mOptSliderMax);
    // The thumb is the row's one control without a letter: its tip says what it sets.
    mSliders.GetThumb(volume).SetToolTipId("tb_optSlider");
    MoveWithChildren(GPoint(mRect.left, mRect.top));
    AddChildBack(&mAdvancedBar);
    MakeButtons(mLayout->mOptButtons, RCBarData::kOptButtonNames);
    mpRestore = GetButton(kRestore);
    GetButton(kSave)->SetEnabled(false);
    mpRestore->SetEnabled(false);
}

// As in the advanced bar, the member is unhooked before it is destroyed.
OptionsBar::~OptionsBar() {
    RemoveChild(&mAdvancedBar);
}

int OptionsBar::MoveSlider(int x) {
    return mSliders.MoveSlider(0, x);
}

void OptionsBar::SetSliderPercent(int percent) {
    mSliders.SetPercent(0, percent);
}

// Goes straight to the slider and not through OnSliderMoved, so showing the present volume does
// not write the setting.
void OptionsBar::Reset() {
    SetSliderPercent(GetRCBarGame().GetCategoryVolume(kSoundSystemBit));
}

// The drag is relative to the thumb's left edge: at 100, a dx of 15 asks for 115. MoveSlider
// clamps that and gives back the percentage to apply.
void OptionsBar::DragSlider(int dx) {
    OnSliderMoved(0, MoveSlider(GetThumb().GetRect().left + dx));
}

// The index is ignored because the bar has one slider. Without a registry the volume still changes
// but is not kept. The sound bar is refreshed last, so that it reads the new volume.
void OptionsBar::OnSliderMoved(int, int percent) {
    RCBarGame& game = GetRCBarGame();
    game.SetCategoryVolume(kSoundSystemBit, percent);
    if (Registry* settings = game.GetSettings())
        settings->SetVolume(Registry::kSoundAll, percent);
    mAdvancedBar.mSoundBar.Refresh();
}

void OptionsBar::Hide() {
    if (mAdvancedBar.IsVisible())
        mAdvancedBar.Hide();
    ParentControl::Hide();
}

// The move runs down the chain: the advanced bar's override places its own three bars in turn.
void OptionsBar::MoveWithChildren(GPoint point) {
    SubBar::MoveWithChildren(point);
    mAdvancedBar.MoveWithChildren(GetBottomLeft());
}

// Save and restore have no case here; the constructor disables both buttons.
void OptionsBar::Notify(int code) {
    switch (code) {
    case kAdvanced:
        if (mAdvancedBar.IsVisible()) {
            mAdvancedBar.Hide();
        } else {
            mAdvancedBar.Open();
            RefreshHover(mButtons);
        }
        break;
    case kQuit:
        GetRCBarGame().Quit();
        break;
    default:
        break;
    }
}
