#include "engine/audio/mpeg/mpeg_frame_checks.h"

#include <cstdint>

namespace {

class BitReader {
public:
    BitReader(const std::uint8_t* data, int bytes, int start)
        : mData(data), mBytes(bytes), mBits(static_cast<long>(bytes) * 8),
          mPos(static_cast<long>(start) * 8) {}
    // -1 when the bits run out. Fields are at most 25 bits long, so with its offset into the
    // first byte a field lies within four bytes: one load and two shifts, as the side
    // information of every frame goes through here.
    long Read(int n) {
        if (mPos + n > mBits)
            return -1;
        // Zero must stop here, because the final shift would be by 32, which is undefined for a
        // 32-bit word.
        if (n <= 0)
            return 0;
        const long at = mPos >> 3;
        std::uint32_t w = 0;
        if (at + 4 <= mBytes) {
            const std::uint8_t* p = mData + at;
            w = (static_cast<std::uint32_t>(p[0]) << 24) |
                (static_cast<std::uint32_t>(p[1]) << 16) | (static_cast<std::uint32_t>(p[2]) << 8) |
                p[3];
        } else {
            // Near the end, absent bytes count as zeros so that nothing beyond the buffer is
            // loaded.
            for (long i = at; i < at + 4; ++i)
                w = (w << 8) | (i < mBytes ? mData[i] : 0u);
        }
        const int offset = static_cast<int>(mPos & 7);
        mPos += n;
        // At bit 13 with n = 9, loading starts at byte 1 with offset 5: the left shift drops the 5
        // used bits and the right shift by 23 leaves the 9 wanted.
        return static_cast<long>((w << offset) >> (32 - n));
    }

private:
    const std::uint8_t* mData;
    long mBytes;
    long mBits;
    long mPos;
};

// The field widths add up to SideInfoBytes: for MPEG-1 stereo 9 + 3 + 8 + 4 x 59 = 256 bits, or 32
// bytes.
bool CheckLayer3(const MpegHeader& h, BitReader& r) {
    const int nch = h.Channels();
    const bool mpeg1 = h.version == kMpeg1;
    if (r.Read(mpeg1 ? 9 : 8) < 0)
        return false;
    r.Read(mpeg1 ? (nch == 1 ? 5 : 3) : (nch == 1 ? 1 : 2));
    if (mpeg1)
        r.Read(4 * nch);
    const int granules = mpeg1 ? 2 : 1;
    for (int gr = 0; gr < granules; ++gr) {
        for (int ch = 0; ch < nch; ++ch) {
            r.Read(12);
            const long bigValues = r.Read(9);
            r.Read(8);
            r.Read(mpeg1 ? 4 : 9);
            const long windowSwitching = r.Read(1);
            if (bigValues < 0 || windowSwitching < 0)
                return false;
            // Each big value stands for a pair of lines, and a granule has 576.
            if (bigValues > 288)
                return false;
            // Both branches consume 22 bits, keeping later fields aligned.
            if (windowSwitching) {
                const long blockType = r.Read(2);
                if (blockType == 0)
                    return false;
                r.Read(1);
                r.Read(10);
                r.Read(9);
            } else {
                r.Read(15);
                r.Read(4);
                r.Read(3);
            }
            if (mpeg1)
                r.Read(1);
            if (r.Read(2) < 0)
                return false;
        }
    }
    return true;
}

bool CheckLayer2(const MpegHeader& h) {
    if (h.mode != 1)
        return true;
    // Joint stereo at 64 kbit/s and 44100 Hz gives 32 per channel and a limit of 8, so extension 1
    // (bound 8) passes and extension 2 (bound 12) fails.
    const int bound = (h.modeExtension + 1) * 4;
    int sblimit = 30;
    if (h.version == kMpeg1) {
        const int perChannel = h.BitrateKbps() / h.Channels();
        if (perChannel <= 48)
            sblimit = h.SampleRate() == 32000 ? 12 : 8;
        else if (perChannel <= 80)
            sblimit = 27;
        else
            sblimit = h.SampleRate() == 48000 ? 27 : 30;
    }
    return bound <= sblimit;
}

bool CheckLayer1(const MpegHeader& h, BitReader& r) {
    const int nch = h.Channels();
    const int bound = h.mode == 1 ? (h.modeExtension + 1) * 4 : 32;
    int allocation[2][32] = {};
    for (int sb = 0; sb < 32; ++sb) {
        for (int ch = 0; ch < (sb < bound ? nch : 1); ++ch) {
            const long a = r.Read(4);
            if (a < 0 || a == 15)
                return false;
            allocation[ch][sb] = static_cast<int>(a);
            // From the bound up one code serves both channels, yet each has its own scale factor,
            // so the loop below needs the copy.
            if (sb >= bound && nch == 2)
                allocation[1][sb] = static_cast<int>(a);
        }
    }
    for (int sb = 0; sb < 32; ++sb)
        for (int ch = 0; ch < nch; ++ch)
            if (allocation[ch][sb] != 0) {
                const long sf = r.Read(6);
                if (sf < 0 || sf == 63)
                    return false;
            }
    return true;
}

} // namespace

bool CheckForbiddenValues(const MpegHeader& header, const std::uint8_t* frame, int bytes) {
    // The optional check word takes 2 bytes after the 4-byte header.
    BitReader r(frame, bytes, header.crc ? 6 : 4);
    switch (header.layer) {
    case 3:
        return CheckLayer3(header, r);
    case 2:
        return CheckLayer2(header);
    default:
        return CheckLayer1(header, r);
    }
}
