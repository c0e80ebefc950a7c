#pragma once
// The sound options bar: master, effects, dialogue and music volume and the number of sounds
// played at once on five sliders, and four toggles that switch those sounds on and off.
#include "app/screens/sub_bar.h"

class SoundOptionsBar : public SliderBar {
public:
    // The sliders, in order.
    enum : int { kMaster = 0, kEffects = 1, kDialogue = 2, kMusic = 3, kCount = 4 };

    explicit SoundOptionsBar(RCBarDataHolder layout);
    ~SoundOptionsBar() override;

    // The sliders from the settings and the sound categories.
    void Refresh();
    // What dragging slider i to p does.
    void ApplySlider(int i, int percent);
    ToggleButton* GetToggle(int i) const { return static_cast<ToggleButton*>(GetButton(i)); }

    void Notify(int code) override;

protected:
    void OnSliderMoved(int i, int percent) override { ApplySlider(i, percent); }
};
