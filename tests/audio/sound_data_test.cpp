// RIFF WAVE parsing, the sound-data cache, PCM sources, whole decodes and the bit stream.
#include "engine/audio/bit_stream.h"
#include "engine/audio/sound_data.h"
#include "engine/audio/sound_source.h"
#include "tests/audio/memory_file_mgr.h"
#include "tools/wave_writer/wave_writer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Puts an in-memory file manager behind the global gFileMgr for the length of a test. TearDown
// clears the global while `files` still exists, so it never points at a destroyed member.
class SoundData : public ::testing::Test {
protected:
    void SetUp() override { gFileMgr = &files; }
    void TearDown() override { gFileMgr = nullptr; }
    MemoryFileMgr files;
};

std::vector<std::uint8_t> Pcm(WaveFormat format, std::size_t bytes = 400) {
    return MakeWave(format, std::vector<std::uint8_t>(bytes, 0x22));
}

TEST_F(SoundData, ParseTable) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        bool ok;
        int extraSize;
        std::uint16_t tag;
    };
    WaveFormat plain;
    WaveFormat extra = plain;
    extra.formatExtra.assign(12, 1); // a 30-byte record
    WaveFormat dataFirst = plain;
    dataFirst.dataFirst = true;
    WaveFormat odd = plain;
    odd.chunksBefore.push_back({"LIST", std::vector<std::uint8_t>(3, 'x')}); // padded
    WaveFormat extensible = plain;
    extensible.formatTag = 0xFFFE;
    // The sub-format follows 2 bytes of valid bits and 4 of channel mask, so its first byte is at
    // offset 6. The case expects tag 1, the sub-format's, and not 0xFFFE.
    extensible.formatExtra.assign(22, 0);
    extensible.formatExtra[6] = 1; // sub-format PCM
    WaveFormat stereo8 = plain;
    stereo8.channels = 3; // no such PCM layout
    std::vector<std::uint8_t> notRiff = Pcm(plain);
    notRiff[0] = 'X';
    std::vector<std::uint8_t> hugeChunk = Pcm(odd);
    // The LIST size field starts at 40: 12 bytes of RIFF header, 8 of fmt chunk header, 16 of fmt
    // body and 4 of LIST id. Setting its lowest and highest bytes makes the size 0xFF0000F0, which
    // is negative as a signed 32-bit number and would move a signed offset backwards.
    hugeChunk[12 + 8 + 16 + 4] = 0xF0; // LIST size near 4 GiB: refused, no endless loop
    hugeChunk[12 + 8 + 16 + 7] = 0xFF;
    std::vector<std::uint8_t> longData = Pcm(plain);
    // Without a LIST chunk the data size sits at offset 40 instead: 400 (0x0190) becomes 0xFFFF,
    // 65535 bytes.
    longData[40] = 0xFF; // data size beyond the file: clamped
    longData[41] = 0xFF;
    const Case cases[] = {
        {"plain", Pcm(plain), true, 0, 1},
        {"30-byte fmt", Pcm(extra), true, 12, 1},
        {"data before fmt", Pcm(dataFirst), true, 0, 1},
        {"odd chunk padded", Pcm(odd), true, 0, 1},
        {"extensible PCM", Pcm(extensible), true, 22, 1},
        {"three channels", Pcm(stereo8), false, 0, 0},
        {"not RIFF", notRiff, false, 0, 0},
        {"empty data", MakeWave(plain, {}), false, 0, 0},
        {"huge chunk", hugeChunk, false, 0, 0},
        {"data past the end", longData, true, 0, 1},
    };
    for (const Case& c : cases) {
        GWaveData w;
        w.data = c.bytes.data();
        w.dataSize = static_cast<int>(c.bytes.size());
        EXPECT_EQ(w.ParseWave(), c.ok) << c.what;
        // The format is looked at only after a successful parse; the size and tag in the refused
        // rows are fillers.
        if (c.ok) {
            EXPECT_EQ(w.format->extraSize, c.extraSize) << c.what;
            EXPECT_EQ(w.format->formatTag, c.tag) << c.what;
            EXPECT_LE(w.dataOffset + w.dataLength, w.dataSize) << c.what;
        }
        w.data = nullptr; // not the entry's to free
        w.dataSize = 0;
    }
}

TEST_F(SoundData, CacheSharesEntriesAndSourcesReadToTheExactEnd) {
    WaveFormat format;
    files.Put("a.wav", Pcm(format, 400));
    SoundDataCache cache;
    {
        // The sources live in an inner scope and the cache outside it, so the cache outlives them
        // and can be checked once both have let go of the entry.
        GSoundSource one(&cache), two(&cache);
        ASSERT_TRUE(one.Open("a.wav"));
        // The other spelling has to reach the same entry: one entry, used twice, with a single
        // region open for both sources.
        ASSERT_TRUE(two.Open("A.WAV"));
        EXPECT_EQ(cache.Size(), 1u);
        EXPECT_EQ(cache.Find("a.wav")->useCount, 2);
        std::uint8_t buffer[400];
        int got = 0;
        EXPECT_FALSE(one.Read(buffer, 300, got));
        EXPECT_EQ(got, 300);
        EXPECT_TRUE(one.Read(buffer, 100, got)); // exactly the rest: the end at once
        EXPECT_EQ(got, 100);
        // 22050 / 1000 is 22.05 frames, rounded up to 23, and at 2 bytes a frame that is byte 46.
        // The reads through `one` have not moved this source's position.
        EXPECT_FALSE(two.Advance(1)); // 1 ms at 22050 Hz: 23 frames
        EXPECT_EQ(two.readPos, 46);
        EXPECT_EQ(files.OpenRegions(), 1);
    }
    EXPECT_EQ(cache.Size(), 0u);
    EXPECT_EQ(files.OpenRegions(), 0);
    EXPECT_EQ(files.OpenFiles(), 0);
    GSoundSource missing(&cache);
    EXPECT_FALSE(missing.Open("none.wav"));
    EXPECT_FALSE(missing.Open("a_name_that_is_much_too_long_for_it.wav"));
}

TEST(BitStream, BitsBytesAndCopies) {
    // As little-endian words these are 0x12345678 and 0x89ABCDEF, and bits are taken from a word's
    // low end first.
    std::uint8_t bytes[] = {0x78, 0x56, 0x34, 0x12, 0xEF, 0xCD, 0xAB, 0x89};
    GMemoryBitStream s;
    s.Attach(bytes, 8, false, 1);
    std::uint32_t v = 0;
    EXPECT_EQ(s.ReadBits(v, 12), 12);
    EXPECT_EQ(v, 0x678u);
    // This read crosses words: the 20 bits left of the first, 0x12345, go on top and the low 4
    // bits of the second, 0xF, below them. The second word's other 28 bits stay in the buffer.
    EXPECT_EQ(s.ReadBits(v, 24), 24);
    EXPECT_EQ(v, 0x12345Fu);
    EXPECT_EQ(s.bitCount, 28);
    EXPECT_EQ(s.bitBuffer, 0x089ABCDEu);
    EXPECT_EQ(s.ReadBits(v, 32), 0); // no third word
    // Seeking to the very end reports false, though the position then reads 8.
    EXPECT_FALSE(s.Seek(8));
    EXPECT_EQ(s.Tell(), 8);
    ASSERT_TRUE(s.Seek(3));
    std::uint8_t out[8];
    EXPECT_EQ(s.Read(out, 8), 5);

    // Bits written come back in the same order (whole words: the memory stream's close drops
    // bits still pending).
    std::uint8_t written[16] = {};
    GMemoryBitStream w;
    w.Attach(written, 16, false, 2);
    EXPECT_TRUE(w.WriteBits(0x678, 12));
    EXPECT_TRUE(w.WriteBits(0x12345F, 24));
    // 12 + 24 + 28 bits fill exactly two words, so nothing is pending at Close. Only the low 28
    // bits of the value count, which is why 0xBCDEF01 is read back below.
    EXPECT_TRUE(w.WriteBits(0xABCDEF01u, 28));
    EXPECT_EQ(w.Tell(), 8);
    w.Close();
    EXPECT_EQ(std::memcmp(written, bytes, 4), 0); // the same first word as the bytes above
    GMemoryBitStream r;
    r.Attach(written, 16, false, 1);
    EXPECT_EQ(r.ReadBits(v, 12), 12);
    EXPECT_EQ(v, 0x678u);
    EXPECT_EQ(r.ReadBits(v, 24), 24);
    EXPECT_EQ(v, 0x12345Fu);
    EXPECT_EQ(r.ReadBits(v, 28), 28);
    EXPECT_EQ(v, 0xBCDEF01u);
    GMemoryBitStream owned;
    // With no block given, the stream allocates its own, and Close has to leave the pointer null.
    owned.Attach(nullptr, 16, true, 2);
    owned.Close();
    EXPECT_EQ(owned.block, nullptr);

    // Copies carry the bytes.
    GMemoryBitStream from, to;
    from.Attach(nullptr, 10000, true, 1);
    for (int i = 0; i < 10000; ++i)
        from.block[i] = static_cast<std::uint8_t>(i * 7);
    to.Attach(nullptr, 10000, true, 2);
    EXPECT_EQ(from.CopyTo(to, 10000), 10000);
    EXPECT_EQ(std::memcmp(from.block, to.block, 10000), 0);
    GMemoryBitStream small;
    small.Attach(nullptr, 5000, true, 2);
    // The first copy left `from` at its end, so it is rewound. Of the 5000 bytes of room, 904 stay
    // unused after 4096 are copied.
    from.Seek(0);
    EXPECT_EQ(from.CopyTo(small, 10000), 4096); // the last piece does not fit whole
}

} // namespace
