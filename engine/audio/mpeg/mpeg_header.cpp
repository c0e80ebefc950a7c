/*
 * Turns a 32-bit frame header into fields and derives bitrate, sample rate and frame sizes from
 * them. ParseMpegHeader must have accepted the header first, since the other methods use its
 * fields as table indexes without checking them.
 */
#include "engine/audio/mpeg/mpeg_header.h"

namespace {

constexpr int kBitrates[2][3][16] = {
    {// MPEG-1: Layer I, II, III
     {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}},
    {// MPEG-2 and 2.5
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}}};

// Rows follow the MpegVersion values; there is no column for index 3, which parsing rejects.
constexpr int kSampleRates[3][3] = {
    {44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};

} // namespace

int MpegHeader::BitrateKbps() const {
    return kBitrates[version == kMpeg1 ? 0 : 1][layer - 1][bitrateIndex];
}

int MpegHeader::SampleRate() const {
    return kSampleRates[version][sampleRateIndex];
}

int MpegHeader::SamplesPerFrame() const {
    if (layer == 1)
        return 384;
    if (layer == 2 || version == kMpeg1)
        return 1152;
    return 576;
}

int MpegHeader::FrameBytes() const {
    const long bits = static_cast<long>(BitrateKbps()) * 1000;
    const int rate = SampleRate();
    const int pad = padding ? 1 : 0;
    if (layer == 1)
        return static_cast<int>((12 * bits / rate + pad) * 4);
    if (layer == 3 && version != kMpeg1)
        return static_cast<int>(72 * bits / rate + pad);
    return static_cast<int>(144 * bits / rate + pad);
}

int MpegHeader::SideInfoBytes() const {
    if (version == kMpeg1)
        return Channels() == 1 ? 17 : 32;
    return Channels() == 1 ? 9 : 17;
}

// Fields are stored as they are checked, so after a false result the output may be partly
// overwritten.
bool ParseMpegHeader(std::uint32_t w, MpegHeader& h) {
    if (!HasSync(w))
        return false;
    h.raw = w;
    const int bit20 = (w >> 20) & 1;
    const int bit19 = (w >> 19) & 1;
    if (bit20)
        h.version = bit19 ? kMpeg1 : kMpeg2;
    else if (bit19)
        return false; // reserved version
    else
        h.version = kMpeg25;
    const int layerBits = (w >> 17) & 3;
    if (layerBits == 0)
        return false;
    h.layer = 4 - layerBits;
    // A cleared bit means that the check word is present.
    h.crc = ((w >> 16) & 1) == 0;
    h.bitrateIndex = (w >> 12) & 15;
    h.sampleRateIndex = (w >> 10) & 3;
    // Padding is legal at every sample rate.
    h.padding = ((w >> 9) & 1) != 0;
    h.mode = (w >> 6) & 3;
    h.modeExtension = (w >> 4) & 3;
    if (h.bitrateIndex == 0 || h.bitrateIndex == 15 || h.sampleRateIndex == 3)
        return false;
    if (h.version == kMpeg25 && h.layer != 3)
        return false;
    if (h.version == kMpeg1 && h.layer == 2) {
        const int b = h.bitrateIndex;
        const bool mono = h.mode == 3;
        // These indexes are 32, 48, 56 and 80 kbit/s, allowed for mono only; 11 to 14 below are
        // 224 to 384, barred for mono.
        if ((b == 1 || b == 2 || b == 3 || b == 5) && !mono)
            return false;
        if (b >= 11 && b <= 14 && mono)
            return false;
    }
    return true;
}
