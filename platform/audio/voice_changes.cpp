// The changes the game makes to a voice between two mixes, and the voice as the game sees it.
#include "platform/audio/mixer.h"

namespace plat::audio {

namespace {

// Well beyond what a second of lag gathers (a fade steps every frame); past it the oldest are
// made at once rather than kept without end for an output that never mixes.
constexpr std::size_t kMaxWaitingChanges = 1024;

} // namespace

void Voice::Change(VoiceChange::Kind kind, std::uint32_t tick, std::int32_t value) {
    if (changes.size() >= kMaxWaitingChanges) {
        Make(changes.front());
        changes.pop_front();
    }
    changes.push_back({kind, tick, value});
}

void Voice::Make(const VoiceChange& change) {
    switch (change.kind) {
    case VoiceChange::kPlay:
        playing = true;
        break;
    case VoiceChange::kStop:
        playing = false;
        break;
    case VoiceChange::kVolume:
        volume = change.value;
        break;
    case VoiceChange::kPosition:
        frame = static_cast<std::uint32_t>(change.value);
        frac = 0;
        break;
    }
}

bool Voice::IsPlayingForGame() const {
    for (auto it = changes.rbegin(); it != changes.rend(); ++it)
        if (it->kind == VoiceChange::kPlay || it->kind == VoiceChange::kStop)
            return it->kind == VoiceChange::kPlay;
    return playing;
}

std::int32_t Voice::VolumeForGame() const {
    for (auto it = changes.rbegin(); it != changes.rend(); ++it)
        if (it->kind == VoiceChange::kVolume)
            return it->value;
    return volume;
}

std::uint32_t Voice::FrameForGame() const {
    for (auto it = changes.rbegin(); it != changes.rend(); ++it)
        if (it->kind == VoiceChange::kPosition)
            return static_cast<std::uint32_t>(it->value);
    return frame;
}

void Voice::Lose() {
    // What the game set stays set; only the sound ends.
    for (const VoiceChange& change : changes)
        Make(change);
    changes.clear();
    lost = true;
    playing = false;
}

} // namespace plat::audio
