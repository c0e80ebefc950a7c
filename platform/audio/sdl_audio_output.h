#pragma once
// The sound card through SDL's audio: SDL's callback thread pulls mixed 16-bit stereo frames.
#include "platform/audio/device_core.h"

#include <memory>

namespace plat::audio {

// Null when SDL's audio cannot be started at all.
std::unique_ptr<AudioOutput> CreateSdlAudioOutput();

} // namespace plat::audio
