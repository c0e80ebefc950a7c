// The changes the game makes to a voice between two mixes, and the voice as the game sees it.
#include "platform/audio/mixer.h"

namespace plat::audio {

namespace {

// Well beyond what a second of lag gathers (a fade steps every frame); past it the oldest are
// made at once rather than kept without end for an output that never mixes.
constexpr std::size_t kMaxWaitingChanges = 1024;

// The latest waiting change of a kind, or null: what the game last asked for.
const VoiceChange* Latest(const std::deque<VoiceChange>& changes, VoiceChange::Kind kind) {
    for (auto it = changes.rbegin(); it != changes.rend(); ++it)
        if (it->kind == kind)
            return &*it;
    return nullptr;
}

} // namespace

void Voice::Change(const VoiceChange& change) {
    if (changes.size() >= kMaxWaitingChanges) {
        Make(changes.front());
        changes.pop_front();
    }
    changes.push_back(change);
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
    case VoiceChange::kPan:
        pan = change.value;
        break;
    case VoiceChange::kFrequency:
        frequency = static_cast<std::uint32_t>(change.value);
        break;
    case VoiceChange::kPlace:
        position = change.place;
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
    const VoiceChange* latest = Latest(changes, VoiceChange::kVolume);
    return latest ? latest->value : volume;
}

std::uint32_t Voice::FrameForGame() const {
    const VoiceChange* latest = Latest(changes, VoiceChange::kPosition);
    return latest ? static_cast<std::uint32_t>(latest->value) : frame;
}

std::int32_t Voice::PanForGame() const {
    const VoiceChange* latest = Latest(changes, VoiceChange::kPan);
    return latest ? latest->value : pan;
}

std::uint32_t Voice::FrequencyForGame() const {
    const VoiceChange* latest = Latest(changes, VoiceChange::kFrequency);
    return latest ? static_cast<std::uint32_t>(latest->value) : frequency;
}

Vec3 Voice::PlaceForGame() const {
    const VoiceChange* latest = Latest(changes, VoiceChange::kPlace);
    return latest ? latest->place : position;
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
