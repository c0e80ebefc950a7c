/*
 * Checks the one-shot zlib and LZO functions and the incremental zlib compressor and decompressor.
 * Random data stands for input that does not shrink and a repeated sentence for input that does;
 * most tests pack one or both and compare the unpacked result. The functions return the number of
 * bytes produced, or -1 on failure, and an empty source gives 0. The incremental classes run from
 * Init through repeated Process calls to End, and Process reports the input it took through its
 * last argument.
 */
#include "engine/storage/compression.h"

#include "engine/core/memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

std::string RandomBytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (auto& c : s) {
        c = char(rng() & 0xFF);
    }
    return s;
}

// Whole sentences are added until there are at least n bytes, then the surplus is cut off.
std::string Repetitive(size_t n) {
    std::string s;
    while (s.size() < n) {
        s += "the quick brown fox jumps over the lazy dog ";
    }
    s.resize(n);
    return s;
}

// The bound exceeds the input even at size zero, and the margin grows with it: 13 to 18 bytes for
// zlib at 5000, and 19 to 20 for LZO at 64.
TEST(CompressionBounds, MatchTheFormulas) {
    EXPECT_EQ(ZlibCompressBound(0), 13);
    EXPECT_EQ(ZlibCompressBound(5000), 5018);
    EXPECT_EQ(LzoCompressBound(0), 19);
    EXPECT_EQ(LzoCompressBound(64), 84);
}

TEST(ZlibOneShot, EmptySourceGivesZeroWithoutTouchingTheDestination) {
    char dest = 'x';
    EXPECT_EQ(ZlibCompress(&dest, 1, "", 0, 6), 0);
    EXPECT_EQ(dest, 'x');
}

TEST(ZlibOneShot, RoundTripsThroughTheDecompressor) {
    for (const auto& data : {RandomBytes(70000, 1), Repetitive(100000)}) {
        // A buffer of the bound's size has to be enough even for the random data, which does not
        // shrink.
        std::vector<char> packed(size_t(ZlibCompressBound(int(data.size()))));
        const int n =
            ZlibCompress(packed.data(), int(packed.size()), data.data(), int(data.size()), 9);
        ASSERT_GT(n, 0);
        ZDecompressor z;
        ASSERT_EQ(z.Init(), 0);
        std::string out(data.size(), '\0');
        int consumed = 0;
        EXPECT_EQ(z.Process(out.data(), int(out.size()), packed.data(), n, consumed),
                  int(data.size()));
        EXPECT_EQ(consumed, n);
        EXPECT_TRUE(z.IsFinished());
        EXPECT_EQ(out, data);
        // End returns the total number of bytes produced, which here equals the result of the
        // single Process call.
        EXPECT_EQ(z.End(), int(data.size()));
    }
}

TEST(ZlibOneShot, TooSmallDestinationFails) {
    const auto data = RandomBytes(4000, 2);
    char small[100];
    // 4000 random bytes cannot be packed into 100, and the function says so instead of returning a
    // cut-off stream.
    EXPECT_EQ(ZlibCompress(small, sizeof small, data.data(), int(data.size()), 6), -1);
}

TEST(Lzo, RoundTripAndEdgeCases) {
    LzoInit();
    for (const auto& data : {RandomBytes(70000, 3), Repetitive(100000), std::string("a")}) {
        // Adds a sixteenth of the size and 64 bytes to the bound; for 70000 bytes that is 4439
        // more.
        std::vector<char> packed(size_t(LzoCompressBound(int(data.size()))) + data.size() / 16 +
                                 64);
        const int n = LzoCompress(packed.data(), int(packed.size()), data.data(), int(data.size()));
        ASSERT_GT(n, 0);
        std::string out(data.size(), '\0');
        EXPECT_EQ(LzoDecompress(out.data(), int(out.size()), packed.data(), n), int(data.size()));
        EXPECT_EQ(out, data);
        // A destination one byte short is an overrun, reported instead of written.
        if (data.size() > 1) {
            // The one-byte sample is left out because its shorter buffer would be empty.
            std::string shorter(data.size() - 1, '\0');
            EXPECT_EQ(LzoDecompress(shorter.data(), int(shorter.size()), packed.data(), n), -1);
        }
        // Truncated input fails.
        EXPECT_EQ(LzoDecompress(out.data(), int(out.size()), packed.data(), n / 2), -1);
    }
    LzoShutdown();
}

TEST(Lzo, IncompressibleDataThatDoesNotFitTheDestinationFails) {
    const auto data = RandomBytes(10000, 4);
    // The destination is just as large as the data, which leaves no room for the few bytes that
    // packing random data adds.
    std::vector<char> packed(size_t(data.size()));
    EXPECT_EQ(LzoCompress(packed.data(), int(packed.size()), data.data(), int(data.size())), -1);
    EXPECT_EQ(LzoCompress(packed.data(), 0, "", 0), 0);
}

TEST(Lzo, GarbageInputNeverOverrunsTheDestination) {
    std::mt19937 rng(5);
    for (int round = 0; round < 200; ++round) {
        // Each round takes between 64 and 575 bytes.
        auto junk = RandomBytes(64 + rng() % 512, rng());
        std::vector<char> out(64);
        const int n = LzoDecompress(out.data(), int(out.size()), junk.data(), int(junk.size()));
        // Some junk may happen to decode, so the result need not be -1; it must only stay within
        // the 64 bytes of the destination.
        EXPECT_LE(n, 64);
    }
}

TEST(ZCompressorTest, IncrementalRoundTrip) {
    const auto data = Repetitive(50000) + RandomBytes(20000, 6);
    ZCompressor c;
    ASSERT_EQ(c.Init(6), 0);
    std::string packed;
    char buffer[1024];
    size_t at = 0;
    while (at < data.size()) {
        const int piece = int(std::min<size_t>(3000, data.size() - at));
        int consumed = 0;
        // The output buffer is smaller than a piece, so one call may fill it before all 3000 bytes
        // are taken; consumed tells how many were.
        int n = c.Process(buffer, sizeof buffer, data.data() + at, piece, false, consumed);
        ASSERT_GE(n, 0);
        packed.append(buffer, size_t(n));
        // The rest of this piece continues on the next call with no new input.
        while (consumed < piece) {
            int more = 0;
            // Null with a size of 0 goes on with the input handed over before, and more counts
            // only what this call took. The next piece must wait until the sum reaches the size of
            // this one.
            n = c.Process(buffer, sizeof buffer, nullptr, 0, false, more);
            ASSERT_GE(n, 0);
            packed.append(buffer, size_t(n));
            consumed += more;
        }
        at += size_t(piece);
    }
    // With the finish flag set the compressor gives out what it still holds, one buffer at a time,
    // until a call produces nothing.
    for (;;) {
        int consumed = 0;
        const int n = c.Process(buffer, sizeof buffer, nullptr, 0, true, consumed);
        ASSERT_GE(n, 0);
        if (n == 0) {
            break;
        }
        packed.append(buffer, size_t(n));
    }
    EXPECT_EQ(c.End(), int(packed.size()));
    // The first End closed the stream, so a second has nothing to end and answers -1.
    EXPECT_EQ(c.End(), -1);

    ZDecompressor z;
    ASSERT_EQ(z.Init(), 0);
    std::string out(data.size(), '\0');
    int consumed = 0;
    EXPECT_EQ(z.Process(out.data(), int(out.size()), packed.data(), int(packed.size()), consumed),
              int(data.size()));
    EXPECT_EQ(out, data);
}

TEST(ZDecompressorTest, CorruptStreamFails) {
    ZDecompressor z;
    ASSERT_EQ(z.Init(), 0);
    // A zlib stream has 8, for deflate, in the low four bits of its first byte; the letter t is
    // 0x74 and has 4 there, so the header is already refused.
    const std::string junk = "this is not a zlib stream at all";
    char out[64];
    int consumed = 0;
    EXPECT_EQ(z.Process(out, sizeof out, junk.data(), int(junk.size()), consumed), -1);
    EXPECT_FALSE(z.IsFinished());
}

} // namespace

// zlib's state and window are the program's memory like any other: they count in the memory
// in use while a stream lives and are given back when it ends.
TEST(ZCompressorTest, ZlibStateCountsInTheMemoryInUse) {
    // Taken before either object exists; the last check compares with it exactly, so both must
    // have given everything back by then.
    const std::size_t before = GetMemoryInUse();
    {
        ZCompressor compressor;
        ASSERT_EQ(compressor.Init(6), 0);
        EXPECT_GT(GetMemoryInUse(), before + 200000); // deflate's state and window
        EXPECT_GE(compressor.End(), 0);
    }
    {
        ZDecompressor decompressor;
        ASSERT_EQ(decompressor.Init(), 0);
        EXPECT_GT(GetMemoryInUse(), before); // inflate's state; its window comes later
        EXPECT_GE(decompressor.End(), 0);
    }
    EXPECT_EQ(GetMemoryInUse(), before);
}
