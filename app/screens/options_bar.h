#pragma once
// The options bar under the right-click bar (save and restore shown disabled, advanced, quit
// and the master volume), the advanced options bar under it that opens one of the sound,
// graphics and game bars at a time, and the game options bar (camera glide, captions and the
// key configuration).
#include "app/screens/graphics_options_bar.h"
#include "app/screens/sound_options_bar.h"
#include "app/screens/sub_bar.h"

class GameOptionsBar : public SubBar {
public:
    enum : int { kGlide = 0, kCaptions = 1, kControls = 2 };
    explicit GameOptionsBar(RCBarDataHolder layout);
    ~GameOptionsBar() override;
    void Notify(int code) override;

    ToggleButton* mpGlide = nullptr;
    ToggleButton* mpCaptions = nullptr;
};

class AdvancedOptionsBar : public SubBar {
public:
    enum : int { kSound = 0, kGraphics = 1, kGame = 2 };
    explicit AdvancedOptionsBar(RCBarDataHolder layout);
    ~AdvancedOptionsBar() override;
    // Hides whichever of the three bars below is shown.
    void Hide() override;
    void MoveWithChildren(GPoint point) override;
    void Notify(int code) override;
    SubBar& GetSubBar(int code);

    SoundOptionsBar mSoundBar;
    GraphicsOptionsBar mGraphicsBar;
    GameOptionsBar mGameBar;
};

class OptionsBar : public SliderBar {
public:
    enum : int { kSave = 0, kRestore = 1, kAdvanced = 2, kQuit = 3 };
    explicit OptionsBar(RCBarDataHolder layout);
    ~OptionsBar() override;

    // Clamps x to the track and puts the thumb there: the master volume it stands for.
    int MoveSlider(int x);
    void SetSliderPercent(int percent);
    // The slider from the master volume, before the bar is shown.
    void Reset();
    // The thumb dragged by dx: the master volume and its setting follow.
    void DragSlider(int dx);
    SpriteControl& GetThumb() { return mSliders.GetThumb(0); }

    // The right-click bar shows and sizes it; hiding it hides the advanced bar.
    void Hide() override;
    void MoveWithChildren(GPoint point) override;
    void Notify(int code) override;

    AdvancedOptionsBar mAdvancedBar;
    Button* mpRestore = nullptr;

protected:
    void OnSliderMoved(int i, int percent) override;
};

// Gives every button a mouse-over at the pointer, so hover looks are right at once.
void RefreshHover(const std::vector<std::unique_ptr<Button>>& buttons);
