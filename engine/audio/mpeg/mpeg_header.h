#pragma once
// MPEG audio frame headers: the 32-bit big-endian word split into its fields, the validity
// rules the decoder applies, and the sizes that follow from a header.
#include <cstdint>

enum MpegVersion { kMpeg1 = 0, kMpeg2 = 1, kMpeg25 = 2 };

struct MpegHeader {
    std::uint32_t raw = 0;
    int version = kMpeg1; // kMpeg1, kMpeg2, kMpeg25
    int layer = 3;        // 1, 2 or 3
    bool crc = false;     // a 16-bit check word follows the header
    int bitrateIndex = 0;
    int sampleRateIndex = 0;
    bool padding = false;
    int mode = 0; // 0 stereo, 1 joint stereo, 2 dual channel, 3 mono
    int modeExtension = 0;

    int Channels() const { return mode == 3 ? 1 : 2; }
    int BitrateKbps() const;
    int SampleRate() const;
    int SamplesPerFrame() const;
    // Bytes of the whole frame, header included.
    int FrameBytes() const;
    // Bytes of the Layer III side information.
    int SideInfoBytes() const;
    // The version number the stream information reports: 1, 2, or 0 for MPEG-2.5.
    int ReportedVersion() const { return version == kMpeg1 ? 1 : version == kMpeg2 ? 2 : 0; }
};

// True when the 11 sync bits are set.
inline bool HasSync(std::uint32_t word) {
    return (word & 0xFFE00000u) == 0xFFE00000u;
}

// Splits a header; false when it is not a header this decoder accepts: free format (bitrate
// index 0) and index 15, layer 0, sample-rate index 3, the reserved version, MPEG-2.5 other
// than Layer III, and the MPEG-1 Layer II bitrates not allowed in the frame's channel mode.
bool ParseMpegHeader(std::uint32_t word, MpegHeader& out);
