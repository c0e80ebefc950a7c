// Volumes, the sound count and the sound switches, written to the settings as they change.
#include "app/screens/sound_options_bar.h"

#include "app/screens/options_bar.h"
#include "app/screens/rc_bar.h"
#include "app/screens/rc_bar_game.h"
#include "app/screens/rc_bar_popper.h"
#include "engine/core/sound_services.h"
#include "engine/storage/registry.h"

namespace {
// Per slider and toggle: the sound categories and the settings channels they drive.
struct Channel {
    int category;
    Registry::SoundChannel channel;
};
// Indexed by the slider and toggle numbers kMaster to kMusic. The count slider, 4, has no entry
// here and must be handled before any lookup.
constexpr Channel kChannels[4] = {{kSoundSystemBit, Registry::kSoundAll},
                                  {kSoundSFX, Registry::kSoundSFX},
                                  {kSoundDialogue, Registry::kSoundDialogue},
                                  {kSoundMusic, Registry::kSoundMusic}};
constexpr int kCountSlider = 4;
// What each slider tells the pointer: master, effects, dialogue, music, sounds at once.
constexpr const char* kSliderTips[5] = {"tb_soundSliderGlobal", "tb_soundSliderSfx",
                                        "tb_soundSliderDialogue", "tb_soundSliderMusic",
                                        "tb_soundSliderNum"};
constexpr int kFewestSounds = 2;
// Percent 0 to 100 covers 2 to 16 sounds.
constexpr int kSoundsRange = 14;

// The effects switch and slider carry the ambient sounds along.
void ForEachCategory(int i, auto&& fn) {
    // i must be below kCount. For kEffects fn runs twice, so whatever it does to the effects is
    // done to the ambient sounds too.
    fn(kChannels[i].category, kChannels[i].channel);
    if (i == SoundOptionsBar::kEffects)
        fn(kSoundAmbient, Registry::kSoundAmbient);
}
} // namespace

SoundOptionsBar::SoundOptionsBar(RCBarDataHolder layout)
    : SliderBar(layout, layout->mSoundOptBackSprite) {
    for (int i = 0; i < 5; ++i) {
        const int slider = mSliders.Add(mLayout->mOptSliderSprite, mLayout->mSoundSliderMin[i],
                                        mLayout->mSoundSliderMax[i]);
        mSliders.GetThumb(slider).SetToolTipId(kSliderTips[i]);
    }
    // The four listed indexes are made as ToggleButton, which the static_cast in GetToggle relies
    // on.
    MakeButtons(mLayout->mSoundButtons, RCBarData::kSoundButtonNames, {0, 1, 2, 3});
    Registry* settings = GetRCBarGame().GetSettings();
    // A button is toggled once if its channel is off in the settings and otherwise left as made;
    // without settings none is touched.
    for (int i = 0; i < kCount; ++i)
        if (settings != nullptr && !settings->GetSoundEnabled(kChannels[i].channel))
            GetToggle(i)->Toggle();
}

SoundOptionsBar::~SoundOptionsBar() = default;

// The sound count comes from the settings and the volumes from the game. Without settings the
// count is 16, which puts the slider at 100; a count of 9 gives 7 * 100 / 14 = 50.
void SoundOptionsBar::Refresh() {
    RCBarGame& game = GetRCBarGame();
    Registry* settings = game.GetSettings();
    const int max = settings != nullptr ? settings->GetSoundMax() : 16;
    mSliders.SetPercent(kCountSlider, (max - kFewestSounds) * 100 / kSoundsRange);
    for (int i = 0; i < kCount; ++i)
        mSliders.SetPercent(i, game.GetCategoryVolume(kChannels[i].category));
}

void SoundOptionsBar::ApplySlider(int i, int percent) {
    RCBarGame& game = GetRCBarGame();
    Registry* settings = game.GetSettings();
    if (i == kCountSlider) {
        // The reverse of the sum in Refresh, rounded down: 50 percent gives 7 + 2 = 9 sounds.
        const int count = percent * kSoundsRange / 100 + kFewestSounds;
        game.SetMaxSounds(count);
        if (settings != nullptr)
            settings->SetSoundMax(count);
        // Leaves before ForEachCategory, which has no channel for this slider.
        return;
    }
    ForEachCategory(i, [&](int category, Registry::SoundChannel channel) {
        game.SetCategoryVolume(category, percent);
        if (settings != nullptr)
            settings->SetVolume(channel, percent);
    });
    // The options bar has a slider of its own for the master volume, kept in step here. Exists is
    // asked before Get, and the bar may be null.
    if (i == kMaster) {
        RCBar* bar = RCBarPopper::Exists() ? RCBarPopper::Get()->GetRCBar() : nullptr;
        if (bar != nullptr)
            bar->mOptionsBar.SetSliderPercent(percent);
    }
}

// The codes are the toggles' indexes, and others are ignored. The button's down state means on.
// Refresh comes last so that the sliders show the volumes the game reports after the switch.
void SoundOptionsBar::Notify(int code) {
    if (code < 0 || code >= kCount)
        return;
    RCBarGame& game = GetRCBarGame();
    Registry* settings = game.GetSettings();
    const bool on = GetToggle(code)->mDown;
    ForEachCategory(code, [&](int category, Registry::SoundChannel channel) {
        if (settings != nullptr)
            settings->SetSoundEnabled(channel, on);
        game.EnableCategory(category, on);
    });
    Refresh();
}
