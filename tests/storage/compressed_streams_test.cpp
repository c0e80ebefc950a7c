/*
 * Checks a pair of streams that compress on the way out and decompress on the way in, each wrapped
 * round another stream. Outside a Begin and End pair they hand the bytes through unchanged. The
 * tests write to memory or to a counting target and read the result back. EndCompression has to
 * come before the packed size is taken or the data is read, since it writes out what the
 * compressor still holds. Read and Write return a number of whole items, so 0 for a single large
 * item means that it failed.
 */
#include "engine/storage/compressed_streams.h"
#include "engine/storage/memory_input_stream.h"
#include "engine/storage/memory_output_stream.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

std::string Data(bool random) {
    std::string s(1 << 20, '\0');
    // The fixed seed gives the same bytes on every run.
    std::mt19937 rng(11);
    for (size_t i = 0; i < s.size(); ++i) {
        // The literal has exactly 16 characters, so i % 16 repeats it without reaching its closing
        // null.
        s[i] = random ? char(rng()) : char("repetitive data "[i % 16]);
    }
    return s;
}

// Counts the pieces a target receives.
class CountingOutput : public GOutputStream {
public:
    int32_t Write(const void* buffer, int32_t size, int32_t count) override {
        // The bytes are recorded before the result is decided, so a write reported as failed still
        // shows up in bytes and writes.
        bytes.append(static_cast<const char*>(buffer), size_t(size) * size_t(count));
        ++writes;
        // A negative failAfter never fails. With 0 the first write already does, since writes is 1
        // by then; with 2 the third would be the first to fail.
        return failAfter >= 0 && writes > failAfter ? 0 : count;
    }
    int32_t Seek(int32_t, int32_t) override { return 0; }
    int32_t Tell() override { return int32_t(bytes.size()); }
    std::string bytes;
    int writes = 0;
    int failAfter = -1;
};

TEST(CompressedStreams, RoundTripOfRandomAndRepetitiveData) {
    for (bool random : {true, false}) {
        const std::string data = Data(random);
        // Random data does not shrink, so the buffer leaves about one percent and 4096 bytes on
        // top of the 1 MiB.
        std::vector<char> packed(data.size() + data.size() / 100 + 4096);
        GMemoryOutputStream memory(packed.data(), int32_t(packed.size()));
        GDeflateOutputStream deflate(&memory);
        ASSERT_TRUE(deflate.BeginCompression());
        // Data goes in by 3000 bytes and comes out by 5000, so the reads do not line up with the
        // writes. The last write carries the remaining 1576 bytes.
        for (size_t at = 0; at < data.size(); at += 3000) {
            const auto n = int32_t(std::min<size_t>(3000, data.size() - at));
            ASSERT_EQ(deflate.Write(data.data() + at, n, 1), 1);
        }
        ASSERT_TRUE(deflate.EndCompression());
        const int32_t packedSize = memory.Tell();

        GMemoryInputStream input(packed.data(), packedSize);
        GInflateInputStream inflate(&input);
        ASSERT_TRUE(inflate.BeginDecompression());
        std::string out(data.size(), '\0');
        for (size_t at = 0; at < out.size(); at += 5000) {
            const auto n = int32_t(std::min<size_t>(5000, out.size() - at));
            ASSERT_EQ(inflate.Read(out.data() + at, n, 1), 1) << at;
        }
        EXPECT_EQ(out, data);
        // Past the end of the stream there is nothing more.
        char more;
        EXPECT_EQ(inflate.Read(&more, 1, 1), 0);
        EXPECT_TRUE(inflate.EndDecompression());
    }
}

TEST(CompressedStreams, PassThroughWhenNotCompressing) {
    CountingOutput target;
    GDeflateOutputStream deflate(&target);
    // Ending a compression that was not begun succeeds and writes nothing.
    EXPECT_TRUE(deflate.EndCompression());
    EXPECT_EQ(target.writes, 0);
    // Three items of one byte each, so the result is 3 and not 1.
    EXPECT_EQ(deflate.Write("abc", 1, 3), 3);
    EXPECT_EQ(target.bytes, "abc");

    const char text[] = "plain bytes";
    GMemoryInputStream input(text, sizeof text);
    GInflateInputStream inflate(&input);
    char out[5];
    EXPECT_EQ(inflate.Read(out, 5, 1), 1);
    EXPECT_EQ(std::string(out, 5), "plain");
}

TEST(CompressedStreams, OutputComesInPiecesOfAtMost1024Bytes) {
    CountingOutput target;
    GDeflateOutputStream deflate(&target);
    ASSERT_TRUE(deflate.BeginCompression());
    const std::string data = Data(true).substr(0, 3000);
    EXPECT_EQ(deflate.Write(data.data(), 3000, 1), 1);
    ASSERT_TRUE(deflate.EndCompression());
    // The 3000 random bytes do not shrink, and two pieces of 1024 hold only 2048, so at least
    // three writes are needed.
    EXPECT_GE(target.writes, 3);
    EXPECT_LE(target.bytes.size(), size_t(target.writes) * 1024);
}

TEST(CompressedStreams, AFailingTargetFailsTheWrite) {
    CountingOutput target;
    target.failAfter = 0;
    GDeflateOutputStream deflate(&target);
    ASSERT_TRUE(deflate.BeginCompression());
    // 5000 random bytes are more than one output piece holds, so the target is written to during
    // Write itself and the failure shows there, not just at the end.
    const std::string data = Data(true).substr(0, 5000);
    EXPECT_EQ(deflate.Write(data.data(), 5000, 1), 0);
}

TEST(CompressedStreams, TruncatedOrDamagedInputFailsWithoutHanging) {
    // A part that packs well is followed by one that does not, so the packed stream covers both
    // kinds.
    const std::string data = Data(false).substr(0, 100000) + Data(true).substr(0, 20000);
    std::vector<char> packed(200000);
    GMemoryOutputStream memory(packed.data(), int32_t(packed.size()));
    GDeflateOutputStream deflate(&memory);
    ASSERT_TRUE(deflate.BeginCompression());
    ASSERT_EQ(deflate.Write(data.data(), int32_t(data.size()), 1), 1);
    ASSERT_TRUE(deflate.EndCompression());
    const int32_t size = memory.Tell();

    // The cuts leave nothing, a single byte, a few bytes, and half of the stream. The whole output
    // is asked for as one item, so any shortage must give 0.
    for (int32_t cut : {0, 1, 10, size / 2}) {
        GMemoryInputStream input(packed.data(), cut);
        GInflateInputStream inflate(&input);
        ASSERT_TRUE(inflate.BeginDecompression());
        std::string out(data.size(), '\0');
        EXPECT_EQ(inflate.Read(out.data(), int32_t(out.size()), 1), 0) << cut;
    }
    std::vector<char> damaged(packed.begin(), packed.begin() + size);
    // XOR with a value other than zero is certain to change the byte.
    damaged[size_t(size / 3)] = char(damaged[size_t(size / 3)] ^ 0x5A);
    GMemoryInputStream input(damaged.data(), size);
    GInflateInputStream inflate(&input);
    ASSERT_TRUE(inflate.BeginDecompression());
    std::string out(data.size(), '\0');
    const int32_t read = inflate.Read(out.data(), int32_t(out.size()), 1);
    // A changed byte may still decode, only to other data, so either a failed read or a wrong
    // result is accepted; what must not happen is a full match.
    EXPECT_TRUE(read == 0 || out != data);
}

} // namespace
