#pragma once
// Types, result codes and flags of the sound device layer. The codes keep the numeric values
// the engine branches on (a lost buffer, a control the device cannot offer) so its retry
// paths and logs read the same on every backend.
#include <cstdint>

namespace plat::audio {

constexpr std::int32_t DS_OK = 0;
constexpr std::int32_t DSERR_ALLOCATED = static_cast<std::int32_t>(0x8878000A);
constexpr std::int32_t DSERR_CONTROLUNAVAIL = static_cast<std::int32_t>(0x8878001E);
constexpr std::int32_t DSERR_INVALIDPARAM = static_cast<std::int32_t>(0x80070057);
constexpr std::int32_t DSERR_INVALIDCALL = static_cast<std::int32_t>(0x88780032);
constexpr std::int32_t DSERR_GENERIC = static_cast<std::int32_t>(0x80004005);
constexpr std::int32_t DSERR_OUTOFMEMORY = static_cast<std::int32_t>(0x8007000E);
constexpr std::int32_t DSERR_BADFORMAT = static_cast<std::int32_t>(0x88780064);
constexpr std::int32_t DSERR_NODRIVER = static_cast<std::int32_t>(0x88780078);
constexpr std::int32_t DSERR_BUFFERLOST = static_cast<std::int32_t>(0x88780096);
constexpr std::int32_t DSERR_NOINTERFACE = static_cast<std::int32_t>(0x80004002);

// The name of a result code for logs ("DSERR_BUFFERLOST"); "unknown" for others.
const char* ResultName(std::int32_t code);

// Buffer description flags.
constexpr std::uint32_t DSBCAPS_PRIMARYBUFFER = 0x1;
constexpr std::uint32_t DSBCAPS_LOCSOFTWARE = 0x8;
constexpr std::uint32_t DSBCAPS_CTRL3D = 0x10;
constexpr std::uint32_t DSBCAPS_CTRLFREQUENCY = 0x20;
constexpr std::uint32_t DSBCAPS_CTRLPAN = 0x40;
constexpr std::uint32_t DSBCAPS_CTRLVOLUME = 0x80;
constexpr std::uint32_t DSBCAPS_GETCURRENTPOSITION2 = 0x10000;
constexpr std::uint32_t DSBCAPS_MUTE3DATMAXDISTANCE = 0x20000;

constexpr std::uint32_t DSBPLAY_LOOPING = 0x1;
constexpr std::uint32_t DSBSTATUS_PLAYING = 0x1;
constexpr std::uint32_t DSBSTATUS_BUFFERLOST = 0x2;
constexpr std::uint32_t DSBSTATUS_LOOPING = 0x4;

constexpr int DSSCL_EXCLUSIVE = 3;
constexpr std::uint32_t DS3D_IMMEDIATE = 0;
constexpr std::uint32_t DS3D_DEFERRED = 1;

constexpr std::int32_t DSBVOLUME_MIN = -10000;
constexpr std::int32_t DSBVOLUME_MAX = 0;
constexpr std::int32_t DSBPAN_LEFT = -10000;
constexpr std::int32_t DSBPAN_RIGHT = 10000;
constexpr std::uint32_t DSBFREQUENCY_MIN = 100;
constexpr std::uint32_t DSBFREQUENCY_MAX = 100000;

constexpr std::uint16_t WAVE_FORMAT_PCM = 1;

struct WaveFormat {
    std::uint16_t formatTag = 0;
    std::uint16_t channels = 0;
    std::uint32_t samplesPerSec = 0;
    std::uint32_t avgBytesPerSec = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;
};

struct BufferDesc {
    std::uint32_t flags = 0;
    std::uint32_t bufferBytes = 0;
    const WaveFormat* format = nullptr;
};

struct DeviceCaps {
    std::uint32_t freeHwMixingAllBuffers = 0;
    std::uint32_t freeHw3DAllBuffers = 0;
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
};

// True for a PCM format the mixer plays: 1 or 2 channels, 8 or 16 bits, a rate the frequency
// control could also ask for, and a block align and byte rate that agree with them.
bool IsPlayableFormat(const WaveFormat& format);

} // namespace plat::audio
