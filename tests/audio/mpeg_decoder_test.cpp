// The MPEG audio decoder's shell: framing, validity, synchronisation, Xing seeking, options and
// the memory input, against files made by lame and decoded by the mpg123 program.
#include "engine/audio/mpeg/mpeg_audio_decoder.h"
#include "tests/audio/mpeg_fixture.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace {

// Plays encoded bytes through the decoder's memory input and compares the resulting frames, status
// and error codes with known values or with another decoder's output. Frames are copied out as
// 16-bit samples, so results outlive the decoder that made them. Header validity and the memory
// input's own reads are tested without any encoder; the tests on encoded tones share a fixture
// that skips them when the tools are absent. An input must be registered, selected and opened, in
// that order, before a frame can be decoded.
struct Decoded {
    std::vector<std::vector<std::int16_t>> frames;
    int rate = 0;
    bool stereo = false;
    int badFrames = 0;
};

// Owns both the decoder and a copy of its input. The memory input is told only an address and a
// size, so the copy has to stay in place while the decoder lives; the destructor's body destroys
// the decoder before the vector goes.
class Decoder {
public:
    explicit Decoder(const std::vector<std::uint8_t>& bytes) : mBytes(bytes) {
        MpegAudioDecoder::Create(&d);
        const int id = d->RegisterInputModule(&MpegAudioDecoder::MemoryInputModule());
        // The name is the size and the address, both in hexadecimal without a prefix: 1024 bytes
        // at address 0x1000 are named "400@1000".
        char name[64];
        std::snprintf(name, sizeof name, "%zx@%" PRIxPTR, mBytes.size(),
                      reinterpret_cast<std::uintptr_t>(mBytes.data()));
        EXPECT_EQ(d->SelectInput(name, id), 0);
        EXPECT_EQ(d->OpenInput(), 0);
    }
    ~Decoder() { MpegAudioDecoder::Destroy(d); }
    // Decodes until a result other than success or a bad frame. Bad frames are counted and passed
    // over, and the loop's bound keeps a decoder that never ends from hanging the test.
    Decoded All() {
        Decoded out;
        for (int i = 0; i < 100000; ++i) {
            const int rc = d->DecodeFrame(nullptr);
            if (rc == mpeg::kBadFrame) {
                ++out.badFrames;
                continue;
            }
            if (rc != 0)
                break;
            const auto* p = static_cast<const std::int16_t*>(d->outputBuffer.pcm);
            // The size is in bytes, so half of it is the number of 16-bit samples, both channels
            // together.
            out.frames.emplace_back(p, p + d->outputBuffer.size / 2);
            // Overwritten by each good frame, so the last one decides the rate and the stereo
            // flag.
            out.rate = d->outputBuffer.sampleRate;
            out.stereo = d->outputBuffer.stereo;
        }
        return out;
    }
    MpegAudioDecoder* d = nullptr;

private:
    std::vector<std::uint8_t> mBytes;
};

// Packs the fields into a header word without checking them, so that invalid combinations can be
// built too. Header(1, 3, 9, 0, false, 0) gives 0xFFFB9000.
std::uint32_t Header(int version, int layer, int bitrate, int rate, bool pad, int mode) {
    // version: 1 MPEG-1, 2 MPEG-2, 25 MPEG-2.5, 0 reserved
    std::uint32_t w = 0xFFE00000u;
    // Version 25 matches no branch: MPEG-2.5 is coded as two zero bits.
    if (version == 1)
        w |= 3u << 19;
    else if (version == 2)
        w |= 2u << 19;
    else if (version == 0)
        w |= 1u << 19;
    // The layer is stored counting down: Layer III as 1, Layer II as 2.
    w |= static_cast<std::uint32_t>(4 - layer) << 17;
    w |= 1u << 16; // no CRC
    w |= static_cast<std::uint32_t>(bitrate) << 12;
    w |= static_cast<std::uint32_t>(rate) << 10;
    w |= (pad ? 1u : 0u) << 9;
    w |= static_cast<std::uint32_t>(mode) << 6;
    return w;
}

TEST(MpegHeader, Validity) {
    struct Case {
        std::uint32_t word;
        bool valid;
        const char* what;
    };
    // Bitrate index and mode are judged together for Layer II, hence the same index with both
    // modes. The last two words are written by hand: one has zero layer bits, the other lacks the
    // top bit of the sync pattern.
    const Case cases[] = {
        {Header(1, 3, 9, 0, false, 0), true, "MPEG-1 Layer III 128 kbit/s"},
        {Header(1, 3, 0, 0, false, 0), false, "free format"},
        {Header(1, 3, 15, 0, false, 0), false, "bitrate index 15"},
        {Header(1, 3, 9, 3, false, 0), false, "sample-rate index 3"},
        {Header(1, 3, 9, 1, true, 0), true, "padded at 48 kHz"},
        {Header(1, 3, 9, 2, true, 0), true, "padded at 32 kHz"},
        {Header(0, 3, 9, 0, false, 0), false, "reserved version"},
        {Header(25, 2, 9, 0, false, 0), false, "MPEG-2.5 Layer II"},
        {Header(25, 3, 4, 0, false, 3), true, "MPEG-2.5 Layer III"},
        {Header(1, 2, 1, 0, false, 0), false, "Layer II 32 kbit/s stereo"},
        {Header(1, 2, 1, 0, false, 3), true, "Layer II 32 kbit/s mono"},
        {Header(1, 2, 12, 0, false, 3), false, "Layer II 256 kbit/s mono"},
        {0xFFE00000u | (1u << 16) | (9u << 12), false, "layer 0"},
        {0x7FE00000u, false, "no sync"},
    };
    for (const Case& c : cases) {
        MpegHeader h;
        EXPECT_EQ(ParseMpegHeader(c.word, h), c.valid) << c.what;
    }
    MpegHeader h;
    ASSERT_TRUE(ParseMpegHeader(Header(1, 3, 9, 0, true, 0), h));
    // 144 * 128000 / 44100 is 417 after truncation, and the padding byte makes it 418.
    EXPECT_EQ(h.FrameBytes(), 418);
    ASSERT_TRUE(ParseMpegHeader(Header(2, 3, 4, 0, false, 3), h));
    EXPECT_EQ(h.SamplesPerFrame(), 576);
    EXPECT_EQ(h.ReportedVersion(), 2);
}

class MpegFiles : public ::testing::Test {
protected:
    // A skip here also keeps the test's body from running, so the tests need not check for the
    // tools themselves.
    void SetUp() override {
        if (!HaveMpegTools())
            GTEST_SKIP() << "lame and mpg123 are needed";
    }
    TempDir dir;
};

TEST_F(MpegFiles, DecodesLikeTheReferenceDecoder) {
    struct Case {
        const char* name;
        std::uint32_t rate;
        std::uint16_t channels;
        const char* options;
        // Decoded bytes per frame: 1152 samples * 2 channels * 2 bytes is 4608, and 576 * 1 * 2 is
        // 1152 for the lower-rate mono files.
        int frameBytes;
        // Set when the first decoded frame has to be left out of the comparison, as the reference
        // has no samples for it.
        bool infoFrame;
    };
    const Case cases[] = {
        {"cbr", 44100, 2, "-t -b 128", 4608, false},
        {"vbr", 44100, 2, "-V 4", 4608, true},
        {"mpeg2", 22050, 1, "-t -b 32 -m m", 1152, false},
        {"mpeg25", 11025, 1, "-t -b 16 -m m", 1152, false},
        {"joint48", 48000, 2, "-t -b 160 -m j", 4608, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto mp3 = EncodeTone(dir, c.name, c.rate, c.channels, 700, c.options);
        ASSERT_FALSE(mp3.empty());
        Decoder decoder(mp3);
        const Decoded ours = decoder.All();
        EXPECT_EQ(ours.badFrames, 0);
        // Must stop the test on failure, since the next check indexes the second frame.
        ASSERT_GT(ours.frames.size(), 3u);
        EXPECT_EQ(static_cast<int>(ours.frames[1].size() * 2), c.frameBytes);
        EXPECT_EQ(ours.rate, static_cast<int>(c.rate));
        std::vector<std::int16_t> flat;
        for (std::size_t f = c.infoFrame ? 1 : 0; f < ours.frames.size(); ++f)
            flat.insert(flat.end(), ours.frames[f].begin(), ours.frames[f].end());
        const auto reference = ReferenceDecode(dir, mp3);
        // Lengths come first, so a missing or extra frame shows up as such; after that every
        // sample has to match exactly.
        ASSERT_EQ(flat.size(), reference.size());
        EXPECT_TRUE(flat == reference);
    }
}

TEST_F(MpegFiles, XingTableOfContentsSeeksAndGivesTheDuration) {
    const auto mp3 = EncodeTone(dir, "vbr", 22050, 1, 2500, "-V 2 -m m");
    ASSERT_FALSE(mp3.empty());
    Decoder decoder(mp3);
    // The table of contents as the file has it: after "Xing", flags, frames, bytes.
    const std::size_t xing = 4 + 9;
    // The tag follows the 4-byte header and the 9 bytes of side information of a mono MPEG-2
    // frame; another version or channel count would move it.
    ASSERT_EQ(std::memcmp(mp3.data() + xing, "Xing", 4), 0);
    const std::uint8_t* toc = mp3.data() + xing + 16;
    // Half way is entry 50 of the table's 100, and each entry is a position in 256ths of the file:
    // an entry of 128 in 20000 bytes would lead to 10000.
    ASSERT_EQ(decoder.d->SeekToFraction(0.5), 0);
    EXPECT_EQ(decoder.d->input.position, static_cast<long>(toc[50] / 256.0 * mp3.size()));
    // 2.5 s of MPEG-2 audio: 576 samples per frame, not 1152.
    EXPECT_EQ(decoder.d->input.duration, 2);
    // Known from opening alone: no frame has been decoded yet.
    EXPECT_GT(decoder.d->status.averageBitrate, 0);
    // A time in the status's own form is a fraction of the duration: 1 s of 2 is the middle.
    ASSERT_EQ(decoder.d->SeekToTime(0, 0, 1, 0), 0);
    // The duration is cut to 2, so one second is again entry 50; with the true 2.5 seconds it
    // would be entry 40.
    EXPECT_EQ(decoder.d->input.position, static_cast<long>(toc[50] / 256.0 * mp3.size()));
    // A file under a second has a duration of 0 and no division by it.
    const auto tiny = EncodeTone(dir, "tiny", 22050, 1, 200, "-V 2 -m m");
    Decoder small(tiny);
    EXPECT_EQ(small.d->input.duration, 0);
    EXPECT_EQ(small.d->SeekToTime(1.0), 0);
}

TEST_F(MpegFiles, SynchronisationSkipsGarbageButKeepsRealFrames) {
    const auto mp3 = EncodeTone(dir, "cbr", 44100, 2, 300, "-t -b 128");
    ASSERT_FALSE(mp3.empty());
    const int frame = 417; // 128 kbit/s at 44.1 kHz without padding; lame pads some
    MpegHeader h;
    ASSERT_TRUE(ParseMpegHeader((mp3[0] << 24) | (mp3[1] << 16) | (mp3[2] << 8) | mp3[3], h));
    // Read from the header, because a padded first frame is a byte longer and the cut below must
    // fall exactly between two frames.
    const int first = h.FrameBytes();
    const Decoded clean = Decoder(mp3).All();

    // Three stray bytes after the first frame: it is dropped (no header follows it), and
    // every later frame is still found.
    std::vector<std::uint8_t> stray(mp3.begin(), mp3.begin() + first);
    // These bytes carry the sync pattern but a bitrate index of 0, so finding the pattern alone is
    // not enough to resume.
    stray.insert(stray.end(), {0xFF, 0xFB, 0x00});
    stray.insert(stray.end(), mp3.begin() + first, mp3.end());
    const Decoded resynced = Decoder(stray).All();
    EXPECT_EQ(resynced.frames.size(), clean.frames.size() - 1);

    // A trailing ID3v1 tag ends the stream without costing the last frame.
    std::vector<std::uint8_t> tagged = mp3;
    std::vector<std::uint8_t> tag(128, ' ');
    std::memcpy(tag.data(), "TAG", 3);
    tagged.insert(tagged.end(), tag.begin(), tag.end());
    // What follows the last frame here is the tag, not a header, and the frame must still be
    // accepted.
    EXPECT_EQ(Decoder(tagged).All().frames.size(), clean.frames.size());

    // Free format: the same frames with bitrate index 0 give nothing.
    std::vector<std::uint8_t> free = mp3;
    // Clears the upper half of the third byte, the bitrate index, wherever the sync pattern
    // occurs, even inside frame data. The bound keeps the whole 4-byte word within the vector.
    for (std::size_t i = 0; i + 4 <= free.size(); ++i)
        if (free[i] == 0xFF && (free[i + 1] & 0xE0) == 0xE0)
            free[i + 2] &= 0x0F;
    EXPECT_TRUE(Decoder(free).All().frames.empty());

    // big_values above 288 is refused with -600.
    std::vector<std::uint8_t> bad = mp3;
    // Side information after the 4-byte header: main_data_begin (9), private (3), scfsi (8),
    // then part2_3_length (12) and big_values (9) of the first granule: set them all.
    bad[4 + 2] |= 0x0F;
    bad[4 + 3] = 0xFF;
    bad[4 + 4] = 0xFF;
    // The top bit is the last of big_values, which becomes 511; the other four bits set here
    // belong to the field after it.
    bad[4 + 5] |= 0xF8;
    Decoder badDecoder(bad);
    EXPECT_EQ(badDecoder.d->DecodeFrame(nullptr), mpeg::kBadFrame);
    // The abandoned frame is not counted; the next one is.
    EXPECT_EQ(badDecoder.d->status.frameCount, 0);
    EXPECT_EQ(badDecoder.d->DecodeFrame(nullptr), 0);
    EXPECT_EQ(badDecoder.d->status.frameCount, 1);
    (void)frame;

    // The search for the first header runs to the end of the input: more than a megabyte
    // of zeros before the frames costs nothing but time.
    std::vector<std::uint8_t> late(1100000, 0);
    late.insert(late.end(), mp3.begin(), mp3.end());
    EXPECT_EQ(Decoder(late).All().frames.size(), clean.frames.size());
}

// Each block opens a decoder of its own, so no option carries over to the next, and sets the
// option before decoding the first frame.
TEST_F(MpegFiles, OptionsAndOutputFormats) {
    const auto mp3 = EncodeTone(dir, "cbr", 44100, 2, 300, "-t -b 128");
    ASSERT_FALSE(mp3.empty());
    {
        Decoder decoder(mp3);
        decoder.d->SetDownsampleOption(2);
        ASSERT_EQ(decoder.d->DecodeFrame(nullptr), 0);
        // Option 2 quarters the rate, 44100 to 11025, and the bytes per frame with it.
        EXPECT_EQ(decoder.d->outputBuffer.sampleRate, 11025);
        EXPECT_EQ(decoder.d->outputBuffer.size, 4608 / 4);
    }
    {
        Decoder decoder(mp3);
        decoder.d->SetChannelOption(3);
        ASSERT_EQ(decoder.d->DecodeFrame(nullptr), 0);
        EXPECT_FALSE(decoder.d->outputBuffer.stereo);
        // One channel of 1152 samples at 2 bytes each, half of the stereo frame.
        EXPECT_EQ(decoder.d->outputBuffer.size, 2304);
        EXPECT_EQ(decoder.d->outputBuffer.changes & 2, 2);
    }
    {
        Decoder decoder(mp3);
        decoder.d->output.formatFlags = mpeg::kFormatMuLaw; // 8-bit, mu-law
        ASSERT_EQ(decoder.d->DecodeFrame(nullptr), 0);
        EXPECT_EQ(decoder.d->outputBuffer.bytesPerSample, 1);
        // Both channels are kept here; the halving comes from one byte per sample: 1152 * 2 * 1.
        EXPECT_EQ(decoder.d->outputBuffer.size, 2304);
        // The encoder's delay makes the first samples silence: code 0x7E.
        EXPECT_EQ(static_cast<const std::uint8_t*>(decoder.d->outputBuffer.pcm)[0], 0x7E);
    }
    {
        Decoder decoder(mp3);
        signed char gains[64];
        // Alternating signs make an exchange of neighbouring bands visible.
        for (int i = 0; i < 64; ++i)
            gains[i] = static_cast<signed char>(i % 2 ? -32 : 32);
        // Before any gains are set there is nothing to return, which is reported instead of a flat
        // curve.
        EXPECT_EQ(decoder.d->GetEqualizer(gains), mpeg::kNothing);
        decoder.d->SetEqualizer(gains);
        signed char back[64];
        ASSERT_EQ(decoder.d->GetEqualizer(back), 0);
        EXPECT_EQ(back[0], 32);
        EXPECT_EQ(back[1], -32);
    }
}

TEST(MpegMemoryInput, NamesReadsAndStreaming) {
    const mpeg::InputModule& m = MpegAudioDecoder::MemoryInputModule();
    // Probing judges only the form of a name; this address belongs to no buffer. The empty name is
    // accepted as well and is used below for streaming.
    EXPECT_EQ(m.probe("400@1000"), 0);
    EXPECT_EQ(m.probe(""), 0);
    EXPECT_EQ(m.probe("file.mp3"), -1);
    std::vector<std::uint8_t> bytes(16, 7);
    char name[64];
    // The "10" is hexadecimal, which is why the size reads back as 16.
    std::snprintf(name, sizeof name, "10@%" PRIxPTR,
                  reinterpret_cast<std::uintptr_t>(bytes.data()));
    void* instance = nullptr;
    ASSERT_EQ(m.create(&instance, name, 0, nullptr), 0);
    EXPECT_EQ(m.size(instance), 16);
    std::uint8_t out[32];
    EXPECT_EQ(m.read(instance, out, 10), 10);
    // Six bytes remain. The refused read must not move the position, or the read of 6 after it
    // would fail.
    EXPECT_EQ(m.read(instance, out, 7), mpeg::kEndOfInput); // never a partial read
    EXPECT_EQ(m.read(instance, out, 6), 6);
    // An offset equal to the size is already out of range.
    EXPECT_EQ(m.seek(instance, 16), mpeg::kInvalidArgument);
    m.destroy(instance);

    ASSERT_EQ(m.create(&instance, "", 0, nullptr), 0);
    // A streamed input offers no abilities, seeking included, as its bytes arrive through writes.
    EXPECT_EQ(m.capabilities(instance), 0u);
    EXPECT_EQ(MpegAudioDecoder::WriteMemoryInput(instance, bytes.data(), 16), 16);
    // Too few bytes is a different answer from the end of input, since more may still be written.
    // The 16 bytes stay queued for the next read.
    EXPECT_EQ(m.read(instance, out, 20), mpeg::kStreamTooShort);
    EXPECT_EQ(m.read(instance, out, 16), 16);
    m.destroy(instance);

    MpegAudioDecoder* d = nullptr;
    ASSERT_EQ(MpegAudioDecoder::Create(&d), 0);
    std::string message;
    // The lambda captures nothing, so the string reaches it through the user pointer and has to
    // outlive the decoder's use of it.
    d->SetErrorCallback([](void* user, int, int, const char* text,
                           const char*) { *static_cast<std::string*>(user) = text; },
                        &message);
    EXPECT_EQ(d->DecodeFrame(nullptr), mpeg::kWrongState);
    EXPECT_EQ(message, "input not open");
    // Left without operations, so registration refuses it and names the missing one.
    mpeg::InputModule broken;
    EXPECT_EQ(d->RegisterInputModule(&broken), mpeg::kWrongState);
    EXPECT_EQ(message, "null 'new' method in module");
    EXPECT_EQ(d->SelectInput("x", 3), mpeg::kNoSuchModule);
    EXPECT_EQ(d->SetIntProperty("rate", 5), 0);
    std::string s;
    // A property that exists with another type is told apart from one that does not exist.
    EXPECT_EQ(d->GetStringProperty("rate", &s), mpeg::kWrongPropertyKind);
    long v = 0;
    EXPECT_EQ(d->GetIntProperty("none", &v), mpeg::kNoProperty);
    // A listener alone gives no value: the property reads as missing until it is set.
    long heard = 0;
    ASSERT_EQ(d->AddPropertyListener(
                  "volume",
                  [](void* user, const char*, long value, const char*) {
                      *static_cast<long*>(user) = value;
                  },
                  &heard),
              0);
    EXPECT_EQ(d->GetIntProperty("volume", &v), mpeg::kNoProperty);
    EXPECT_EQ(d->GetStringProperty("volume", &s), mpeg::kNoProperty);
    EXPECT_EQ(d->SetIntProperty("volume", 9), 0);
    // The listener has run by the time the setter returns.
    EXPECT_EQ(heard, 9);
    EXPECT_EQ(d->GetIntProperty("volume", &v), 0);
    EXPECT_EQ(v, 9);
    MpegAudioDecoder::Destroy(d);
}

} // namespace
