// The decoder's filter chains: filters see every call of their chain before the module, pass
// on what they leave empty, are placed and removed by position, id or name, and the chain
// answers the defaults where neither a filter nor the module has an operation.
#include "engine/audio/mpeg/mpeg_audio_decoder.h"
#include "tests/audio/mpeg_fixture.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::vector<std::string>* gLog = nullptr;
void Log(const std::string& line) {
    if (gLog)
        gLog->push_back(line);
}

// A decoder over the library's memory input holding `bytes`; filters are added before opening.
struct Session {
    explicit Session(const std::vector<std::uint8_t>& data) : bytes(data) {
        MpegAudioDecoder::Create(&d);
        module = d->RegisterInputModule(&MpegAudioDecoder::MemoryInputModule());
    }
    ~Session() { MpegAudioDecoder::Destroy(d); }
    int Open() {
        char name[64];
        std::snprintf(name, sizeof name, "%zx@%" PRIxPTR, bytes.size(),
                      reinterpret_cast<std::uintptr_t>(bytes.data()));
        if (const int rc = d->SelectInput(name, module); rc != 0)
            return rc;
        return d->OpenInput();
    }
    std::vector<std::int16_t> DecodeAll() {
        std::vector<std::int16_t> pcm;
        for (int i = 0; i < 10000 && d->DecodeFrame(nullptr) == 0; ++i) {
            const auto* p = static_cast<const std::int16_t*>(d->outputBuffer.pcm);
            pcm.insert(pcm.end(), p, p + d->outputBuffer.size / 2);
        }
        return pcm;
    }
    std::vector<std::uint8_t> bytes;
    MpegAudioDecoder* d = nullptr;
    int module = -1;
};

constexpr std::uint8_t kScramble = 0x5A;

// Undoes the scrambling of everything read; every other call passes on untouched.
const mpeg::InputFilter kUnscramble = [] {
    mpeg::InputFilter f;
    f.name = [] { return "unscramble"; };
    f.read = [](void*, const mpeg::InputLink& next, void* buffer, long count) -> long {
        const long got = next.read(buffer, count);
        for (long i = 0; i < got; ++i)
            static_cast<std::uint8_t*>(buffer)[i] ^= kScramble;
        return got;
    };
    return f;
}();

// Logs every call and passes it on.
const mpeg::InputFilter kLogInput = [] {
    mpeg::InputFilter f;
    f.name = [] { return "log"; };
    f.open = [](void*, const mpeg::InputLink& next) {
        Log("open");
        return next.open();
    };
    f.close = [](void*, const mpeg::InputLink& next) {
        Log("close");
        return next.close();
    };
    f.seek = [](void*, const mpeg::InputLink& next, long offset) {
        Log("seek " + std::to_string(offset));
        return next.seek(offset);
    };
    f.capabilities = [](void*, const mpeg::InputLink& next) {
        Log("capabilities");
        return next.capabilities();
    };
    f.size = [](void*, const mpeg::InputLink& next) {
        Log("size");
        return next.size();
    };
    f.message = [](void*, const mpeg::InputLink& next, long a, long b, long c) {
        Log("message " + std::to_string(a + b + c));
        return next.message(a, b, c);
    };
    return f;
}();

// Hides the input's seeking from the decoder.
const mpeg::InputFilter kNoSeek = [] {
    mpeg::InputFilter f;
    f.name = [] { return "noseek"; };
    f.capabilities = [](void*, const mpeg::InputLink&) { return 0u; };
    return f;
}();

class MpegFilters : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveMpegTools())
            GTEST_SKIP() << "lame and mpg123 are needed";
        gLog = &log;
        mp3 = EncodeTone(dir, "cbr", 44100, 2, 300, "-t -b 128");
        ASSERT_FALSE(mp3.empty());
    }
    void TearDown() override { gLog = nullptr; }

    TempDir dir;
    std::vector<std::uint8_t> mp3;
    std::vector<std::string> log;
};

TEST_F(MpegFilters, InputFiltersSeeEveryCallAndPassOnWhatTheyLeaveEmpty) {
    Session plain(mp3);
    ASSERT_EQ(plain.Open(), 0);
    const std::vector<std::int16_t> expected = plain.DecodeAll();
    ASSERT_FALSE(expected.empty());

    std::vector<std::uint8_t> scrambled = mp3;
    for (std::uint8_t& b : scrambled)
        b ^= kScramble;
    Session s(scrambled);
    EXPECT_EQ(s.d->AddInputFilter(&kLogInput, 0), 1);
    EXPECT_EQ(s.d->AddInputFilter(&kUnscramble, -1), 2);
    ASSERT_EQ(s.Open(), 0);
    // Opening asks the chain for its size and abilities, reads the start and seeks back.
    EXPECT_EQ(log, (std::vector<std::string>{"open", "size", "capabilities", "seek 0"}));
    EXPECT_EQ(s.d->input.size, static_cast<long>(mp3.size()));
    EXPECT_EQ(s.d->input.flags & 1, 1u);
    EXPECT_EQ(s.DecodeAll(), expected);

    log.clear();
    EXPECT_EQ(s.d->SeekToOffset(1000), 0);
    // Neither the filter nor the memory input answers messages: the chain's default.
    EXPECT_EQ(s.d->SendInputMessage(1, 2, 3), mpeg::kNothing);
    EXPECT_EQ(s.d->CloseInput(), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"seek 1000", "message 6", "close"}));

    // A filter that hides seeking makes the input unseekable for the decoder.
    EXPECT_EQ(s.d->AddInputFilter(&kNoSeek, -1), 3);
    ASSERT_EQ(s.d->OpenInput(), 0);
    EXPECT_EQ(s.d->input.flags & 1, 0u);
    EXPECT_EQ(s.d->SeekToOffset(1000), mpeg::kNothing);
}

// Filters that log their name when opened, to show the chain's order.
template <int N> const char* Named() {
    static const std::string name(1, static_cast<char>('A' + N));
    return name.c_str();
}
int gReleased = 0;
template <int N>
const mpeg::InputFilter kNamed = [] {
    mpeg::InputFilter f;
    f.name = &Named<N>;
    f.create = [](void** instance, int id, MpegAudioDecoder*) {
        *instance = reinterpret_cast<void*>(static_cast<std::intptr_t>(id));
        return 0;
    };
    f.release = [](void*) { ++gReleased; };
    f.open = [](void*, const mpeg::InputLink& next) {
        Log(Named<N>());
        return next.open();
    };
    return f;
}();

TEST_F(MpegFilters, PositionsIdsAndRemoval) {
    Session s(mp3);
    gReleased = 0;
    EXPECT_EQ(s.d->AddInputFilter(&kNamed<0>, -1), 1); // A first
    EXPECT_EQ(s.d->AddInputFilter(&kNamed<1>, 0), 2);  // B last
    EXPECT_EQ(s.d->AddInputFilter(&kNamed<2>, 1), 3);  // C last
    EXPECT_EQ(s.d->AddInputFilter(&kNamed<3>, 2), 4);  // D before B
    EXPECT_EQ(s.d->AddInputFilter(&kNamed<4>, 9), 5);  // E last: no filter 9
    EXPECT_EQ(s.d->AddInputFilter(&kNamed<5>, -2), mpeg::kInvalidArgument);
    mpeg::InputFilter nameless;
    EXPECT_EQ(s.d->AddInputFilter(&nameless, 0), mpeg::kInvalidArgument);
    mpeg::InputFilter refusing = kNamed<5>;
    refusing.create = [](void**, int, MpegAudioDecoder*) { return -100; };
    EXPECT_EQ(s.d->AddInputFilter(&refusing, 0), -100);
    ASSERT_EQ(s.Open(), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"A", "D", "B", "C", "E"}));

    EXPECT_EQ(s.d->RemoveInputFilter("D", -2), 1);
    EXPECT_EQ(s.d->RemoveInputFilter(nullptr, -1), 2); // A goes: B leads
    EXPECT_EQ(s.d->RemoveInputFilter(nullptr, 0), 2);  // E, next to the module
    EXPECT_EQ(s.d->RemoveInputFilter(nullptr, 7), mpeg::kNothing);
    EXPECT_EQ(s.d->RemoveInputFilter("Z", -2), mpeg::kNothing);
    EXPECT_EQ(gReleased, 3);
    // The freed ids are given again, lowest first.
    EXPECT_EQ(s.d->AddInputFilter(&kNamed<0>, 0), 1);
    EXPECT_EQ(s.d->RemoveInputFilter(nullptr, 2), 3);
    EXPECT_EQ(gReleased, 4);
    s.d->CloseInput();
    log.clear();
    ASSERT_EQ(s.d->OpenInput(), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"C", "A"}));
}

// An output module that keeps what it is given and has only the required operations.
struct Sink {
    std::vector<std::int16_t> pcm;
    int opens = 0, closes = 0;
};
Sink* gSink = nullptr;
const mpeg::OutputModule kSinkModule = [] {
    mpeg::OutputModule m;
    m.create = [](void** instance, const char*, int, MpegAudioDecoder*) {
        *instance = gSink;
        return 0;
    };
    m.destroy = [](void*) { return 0; };
    m.open = [](void* instance) {
        ++static_cast<Sink*>(instance)->opens;
        return 0;
    };
    m.close = [](void* instance) {
        ++static_cast<Sink*>(instance)->closes;
        return 0;
    };
    m.write = [](void* instance, const void* pcm, long size, int, bool, int) {
        const auto* p = static_cast<const std::int16_t*>(pcm);
        auto& out = static_cast<Sink*>(instance)->pcm;
        out.insert(out.end(), p, p + size / 2);
        return 0;
    };
    return m;
}();

// Gives the decoder its own frame buffer, asks for the status after each frame, logs the
// format and the status, and halves every sample on its way to the module.
struct Tap {
    std::int16_t buffer[mpeg::kMaxFrameBytes / 2] = {};
    std::vector<std::int16_t> halved;
};
Tap* gTap = nullptr;
const mpeg::OutputFilter kTap = [] {
    mpeg::OutputFilter f;
    f.name = [] { return "tap"; };
    f.getBuffer = [](void*, const mpeg::OutputLink&, long size) -> void* {
        return size <= static_cast<long>(sizeof gTap->buffer) ? gTap->buffer : nullptr;
    };
    f.getFormatFlags = [](void*, const mpeg::OutputLink& next) {
        return next.getFormatFlags() | mpeg::kFormatStatus;
    };
    f.setFormat = [](void*, const mpeg::OutputLink& next, const mpeg::OutputFormat& format,
                     int changes) {
        Log("format " + std::to_string(format.bytesPerSample) + " " +
            std::to_string(format.sampleRate) + (format.stereo ? " stereo " : " mono ") +
            std::to_string(changes));
        return next.setFormat(format, changes);
    };
    f.status = [](void*, const mpeg::OutputLink& next, const mpeg::Status& status) {
        Log("status " + std::to_string(status.frameCount));
        return next.status(status);
    };
    f.write = [](void*, const mpeg::OutputLink& next, const void* pcm, long size, int bps,
                 bool stereo, int rate) {
        const auto* p = static_cast<const std::int16_t*>(pcm);
        gTap->halved.assign(p, p + size / 2);
        for (std::int16_t& v : gTap->halved)
            v = static_cast<std::int16_t>(v / 2);
        return next.write(gTap->halved.data(), size, bps, stereo, rate);
    };
    return f;
}();

TEST_F(MpegFilters, OutputFiltersShapeWhatTheModuleGetsAndTheChainGivesDefaults) {
    Session plain(mp3);
    ASSERT_EQ(plain.Open(), 0);
    ASSERT_EQ(plain.d->DecodeFrame(nullptr), 0);
    ASSERT_EQ(plain.d->DecodeFrame(nullptr), 0);
    const auto* second = static_cast<const std::int16_t*>(plain.d->outputBuffer.pcm);
    std::vector<std::int16_t> expected(second, second + plain.d->outputBuffer.size / 2);
    for (std::int16_t& v : expected)
        v = static_cast<std::int16_t>(v / 2);

    Sink sink;
    Tap tap;
    gSink = &sink;
    gTap = &tap;
    Session s(mp3);
    ASSERT_EQ(s.Open(), 0);
    ASSERT_EQ(s.d->RegisterOutputModule(&kSinkModule), 0);
    EXPECT_EQ(s.d->AddOutputFilter(&kTap, -1), 1);
    ASSERT_EQ(s.d->SelectOutput("", 0), 0);
    ASSERT_EQ(s.d->OpenOutput(), 0);
    EXPECT_EQ(sink.opens, 1);
    // The module has no format flags: the default, with the filter's status request added.
    EXPECT_EQ(s.d->output.formatFlags, mpeg::kDefaultFormatFlags | mpeg::kFormatStatus);

    ASSERT_EQ(s.d->PlayFrame(), 0);
    EXPECT_EQ(s.d->outputBuffer.pcm, static_cast<void*>(tap.buffer));
    ASSERT_EQ(s.d->PlayFrame(), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"status 1", "format 2 44100 stereo 7", "status 2"}));
    ASSERT_EQ(sink.pcm.size(), expected.size() * 2);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), sink.pcm.begin() + expected.size()));

    // Neither filter nor module controls or answers messages: the chain's defaults.
    mpeg::ControlBlock block;
    EXPECT_EQ(s.d->OutputControl(&block, 0), 0);
    EXPECT_EQ(std::vector<int>(block.values, block.values + 5),
              (std::vector<int>{1, 100, 100, 50, 1}));
    EXPECT_EQ(s.d->SendOutputMessage(1, 2, 3), mpeg::kNothing);
    EXPECT_EQ(s.d->CloseOutput(), 0);
    EXPECT_EQ(sink.closes, 1);

    // The same module under the same name is kept as it is; another name makes a new output.
    ASSERT_EQ(s.d->OpenOutput(), 0);
    EXPECT_EQ(s.d->SelectOutput("", 0), 0);
    EXPECT_EQ(s.d->output.state, 1);
    EXPECT_EQ(s.d->SelectOutput("speaker", 0), 0);
    EXPECT_EQ(sink.closes, 2); // the open output was released first
    EXPECT_EQ(s.d->output.state, 0);
    gSink = nullptr;
    gTap = nullptr;
}

// Hides the input's size from the decoder, as a stream of unknown length would.
const mpeg::InputFilter kNoSize = [] {
    mpeg::InputFilter f;
    f.name = [] { return "nosize"; };
    f.size = [](void*, const mpeg::InputLink&) { return 0L; };
    return f;
}();

TEST_F(MpegFilters, WithoutASizeThePlayTimeCountsWholeSeconds) {
    const auto longer = EncodeTone(dir, "long", 44100, 2, 2500, "-t -b 128");
    ASSERT_FALSE(longer.empty());
    Session s(longer);
    ASSERT_EQ(s.d->AddInputFilter(&kNoSize, 0), 1);
    ASSERT_EQ(s.Open(), 0);
    EXPECT_EQ(s.d->input.size, 0);
    int frames = 0;
    while (s.d->DecodeFrame(nullptr) == 0) {
        ++frames;
        const long expected = s.d->input.position * 8 / (s.d->status.averageBitrate * 1000L);
        ASSERT_EQ(s.d->status.seconds, expected) << frames;
        ASSERT_EQ(s.d->status.hundredths, 0) << frames;
    }
    EXPECT_GT(frames, 90);
    EXPECT_EQ(s.d->status.seconds, 2); // 2.5 seconds of sound
}

} // namespace
