/*
 * Turns a stream of MPEG audio frames into PCM, with libmpg123 decoding single frames and the code
 * here doing the framing, status, seeking and format conversion. Bytes come from the input module
 * through the input filters, ReadFrame cuts them into frames, Engine decodes one, ConvertOutput
 * shapes the samples, and PlayFrame writes them through the output filters to the output module.
 * Modules are registered, selected and then opened, with a state of -1 (none), 0 (selected) or 1
 * (open). The input position and the bytes read ahead describe one place in the stream, so a jump
 * resets them together.
 */
#include "engine/audio/mpeg/mpeg_audio_decoder.h"

#include "engine/audio/mpeg/mpeg_frame_checks.h"

#include <mpg123.h>

#include <algorithm>
#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>

using namespace mpeg;

// The strings are literals, so callers may keep the pointer and must not free it. A code outside
// the list gets the default text, never null.
const char* mpeg::ErrorText(int code) {
    switch (code) {
    case kOk:
        return "success";
    case kNothing:
        return "nothing to do";
    case kOutOfMemory:
        return "out of memory";
    case kInvalidArgument:
        return "invalid argument";
    case kWrongState:
        return "internal error";
    case kStreamTooShort:
        return "not enough data";
    case kNoSuchModule:
        return "no such module";
    case kNoInputModule:
        return "no input module for this name";
    case kNoOutputModule:
        return "no output module for this name";
    case kEndOfInput:
        return "end of input";
    case kBadFrame:
        return "invalid frame";
    case kNoProperty:
        return "no such property";
    case kWrongPropertyKind:
        return "property of the other kind";
    default:
        return "unknown error";
    }
}

// ---- the frame audio: libmpg123, fed one accepted frame at a time ----

struct MpegAudioDecoder::Engine {
    // Null when mpg123_new failed. The methods here test for that, and MpegAudioDecoder::Create
    // turns it into kOutOfMemory.
    mpg123_handle* handle = nullptr;

    Engine() {
        // mpg123_init is for the whole process, so it runs once however many decoders are made; a
        // second thread waits here until it is done.
        static std::once_flag once;
        std::call_once(once, [] { mpg123_init(); });
        int error = 0;
        handle = mpg123_new(nullptr, &error);
        if (!handle)
            return;
        // Whole frames are fed, so no read-ahead is needed to decode one; the info frame is
        // decoded as the frame it is; no gapless trimming: this library decides what is kept.
        mpg123_param(handle, MPG123_FLAGS,
                     MPG123_QUIET | MPG123_NO_READAHEAD | MPG123_IGNORE_INFOFRAME, 0);
        // ReadFrame has already found where the frame starts, so the library is given no bytes to
        // search through for a header.
        mpg123_param(handle, MPG123_RESYNC_LIMIT, 0, 0);
        // Drops the default output formats and allows signed 16-bit alone, at the library's own
        // rates. Decode relies on this when it reads the audio as int16 and halves the byte count.
        mpg123_format_none(handle);
        const long* rates = nullptr;
        std::size_t count = 0;
        mpg123_rates(&rates, &count);
        for (std::size_t i = 0; i < count; ++i)
            mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
        // The new handle has no stream yet; this opens the feed that Decode writes to.
        Reset();
    }
    ~Engine() {
        if (handle) {
            mpg123_close(handle);
            mpg123_delete(handle);
        }
    }
    // Forgets the reservoir and the synthesis state.
    void Reset() {
        if (!handle)
            return;
        // Reopening the feed also discards bytes fed but not yet used, so nothing from before a
        // seek or a damaged frame reaches the next one.
        mpg123_close(handle);
        mpg123_open_feed(handle);
    }
    // Takes 64 factors, the 32 bands of the left channel followed by the 32 of the right. Null
    // sets the bands to 1.0, which leaves the sound unchanged.
    void SetEqualizer(const float* gains) {
        if (!handle)
            return;
        for (int band = 0; band < 32; ++band) {
            mpg123_eq(handle, MPG123_LEFT, band, gains ? gains[band] : 1.0);
            mpg123_eq(handle, MPG123_RIGHT, band, gains ? gains[32 + band] : 1.0);
        }
    }
    // Decodes one frame. Its samples (interleaved when stereo) are left where `samples` and
    // `count` point: the library's own buffer when the frame came out in one piece, which is
    // every frame of a sound stream, so nothing is copied; `spill` otherwise. False when the
    // frame's data could not be decoded.
    bool Decode(const std::uint8_t* frame, std::size_t bytes, std::vector<std::int16_t>& spill,
                const std::int16_t*& samples, std::size_t& count, int& channels, int& rate) {
        samples = nullptr;
        count = 0;
        if (!handle || mpg123_feed(handle, frame, bytes) != MPG123_OK)
            return false;
        // One frame can take several calls: the library may first announce a format, then hand
        // over audio, and at last ask for more input, which ends the loop. Ending without audio is
        // still a success, with samples null and count 0; DecodeFrame then plays silence.
        for (;;) {
            off_t num = 0;
            unsigned char* audio = nullptr;
            std::size_t got = 0;
            const int rc = mpg123_decode_frame(handle, &num, &audio, &got);
            // The rate and channel count are written only when a format is announced, so the
            // caller has to set both beforehand.
            if (rc == MPG123_NEW_FORMAT) {
                long r = 0;
                int c = 0, enc = 0;
                mpg123_getformat(handle, &r, &c, &enc);
                rate = static_cast<int>(r);
                channels = c;
                continue;
            }
            if (rc == MPG123_OK) {
                const auto* s = reinterpret_cast<const std::int16_t*>(audio);
                if (!samples) {
                    samples = s;
                    count = got / 2;
                    continue;
                }
                // A second piece: the first moves out of the buffer the next call refills.
                if (samples != spill.data()) {
                    spill.assign(samples, samples + count);
                    samples = spill.data();
                }
                spill.insert(spill.end(), s, s + got / 2);
                // The insert may have moved the vector's storage, so the pointer is taken again.
                samples = spill.data();
                count = spill.size();
                continue;
            }
            // These two are the normal ends of a frame. Another code is an error, after which
            // DecodeFrame resets the engine.
            return rc == MPG123_NEED_MORE || rc == MPG123_DONE;
        }
    }
};

// ---- instance ----

void MpegAudioDecoder::GetVersion(const char** major, const char** minor, const char** patch) {
    if (major)
        *major = "1";
    if (minor)
        *minor = "3";
    if (patch)
        *patch = "1";
}

// mPcm is where DecodeFrame writes when the caller passes null, as PlayFrame does when the output
// offers no buffer.
MpegAudioDecoder::MpegAudioDecoder()
    : mEngine(std::make_unique<Engine>()), mPcm(kMaxFrameBytes * 2) {}

MpegAudioDecoder::~MpegAudioDecoder() {
    // Input and output go before the filters, because closing them runs through the filter chains
    // and needs the filter instances alive.
    ReleaseInput();
    ReleaseOutput();
    for (auto* chain : {&mInputFilters, &mOutputFilters}) {
        for (FilterEntry& f : *chain) {
            // Both chains store their descriptors as void pointers, so the chain being walked
            // decides which type to cast back to.
            const bool isInput = chain == &mInputFilters;
            void (*release)(void*) = isInput
                                         ? static_cast<const InputFilter*>(f.descriptor)->release
                                         : static_cast<const OutputFilter*>(f.descriptor)->release;
            if (release)
                release(f.instance);
        }
        chain->clear();
    }
}

int MpegAudioDecoder::Create(MpegAudioDecoder** out) {
    if (!out)
        return kInvalidArgument;
    *out = new (std::nothrow) MpegAudioDecoder();
    if (!*out)
        return kOutOfMemory;
    // A failed mpg123_new shows only as a null handle. The decoder is useless then, so it is
    // deleted and the caller gets null with kOutOfMemory.
    if (!(*out)->mEngine->handle) {
        delete *out;
        *out = nullptr;
        return kOutOfMemory;
    }
    return kOk;
}

void MpegAudioDecoder::Destroy(MpegAudioDecoder* decoder) {
    delete decoder;
}

// Reports to the error callback if one is set and hands the code back, so a caller can report and
// return in one statement.
int MpegAudioDecoder::Fail(int code, const char* message) {
    if (mErrorCallback)
        mErrorCallback(mErrorUser, 0, 0, message, "internal error");
    return code;
}

// ---- the memory input ----

namespace {

// State of one memory input. A static one uses bytes, size and position. A streaming one uses the
// ring: head is the oldest unread byte and filled the number of unread bytes, so the next write
// goes to (head + filled) modulo the ring size.
struct MemoryInput {
    bool streaming = false;
    const std::uint8_t* bytes = nullptr;
    long size = 0;
    long position = 0;
    std::vector<std::uint8_t> ring;
    long head = 0;
    long filled = 0;
};

// Both numbers are hexadecimal: "1000@7f0000" means 4096 bytes at address 0x7f0000. %n records
// where scanning stopped, and the name has to end there, so trailing text is refused. The results
// are written only on success.
bool ParseMemoryName(const char* name, long& size, std::uintptr_t& address) {
    unsigned long long s = 0, a = 0;
    int used = 0;
    if (std::sscanf(name, "%llx@%llx%n", &s, &a, &used) != 2 || name[used] != '\0')
        return false;
    // The size is kept in a long, which has 32 bits on some platforms.
    if (s > 0x7FFFFFFFull)
        return false;
    size = static_cast<long>(s);
    address = static_cast<std::uintptr_t>(a);
    return true;
}

// Answers 0 for a name this module takes, which is what SelectInput looks for: null or empty for a
// streaming buffer, size@address for a static one.
int MemProbe(const char* name) {
    long size = 0;
    std::uintptr_t address = 0;
    return !name || !*name || ParseMemoryName(name, size, address) ? 0 : -1;
}

// A negative device asks about the module itself; 0 and 1 describe its two kinds of buffer, static
// and streaming.
int MemQuery(ModuleInfo* info, int device) {
    if (!info)
        return kInvalidArgument;
    if (device < 0) {
        info->name = "Input From Memory";
        info->description = "Version 1.0";
    } else if (device == 0) {
        info->name = "static buffer";
        info->description = "size@address";
    } else if (device == 1) {
        info->name = "streaming buffer";
        info->description = "[null or empty string]";
    } else {
        return kInvalidArgument;
    }
    return kOk;
}

// A static buffer is read in place and not copied, so the caller's block has to stay valid as long
// as the input reads from it. The instance is handed out only on success; with a bad name the
// unique_ptr frees it.
int MemCreate(void** instance, const char* name, int, MpegAudioDecoder*) {
    auto input = std::make_unique<MemoryInput>();
    if (name && *name) {
        std::uintptr_t address = 0;
        if (!ParseMemoryName(name, input->size, address))
            return kWrongState;
        input->bytes = reinterpret_cast<const std::uint8_t*>(address);
    } else {
        input->streaming = true;
        input->ring.resize(65536);
    }
    *instance = input.release();
    return kOk;
}

int MemDestroy(void* instance) {
    delete static_cast<MemoryInput*>(instance);
    return kOk;
}

int MemOpen(void* instance) {
    auto* in = static_cast<MemoryInput*>(instance);
    // Only the ring is emptied. A static buffer keeps its position here and is rewound by
    // ProbeStart, which OpenInput runs for inputs that report they can seek.
    if (in->streaming)
        in->head = in->filled = 0;
    return kOk;
}

int MemClose(void*) {
    return kOk;
}

long MemRead(void* instance, void* buffer, long count) {
    auto* in = static_cast<MemoryInput*>(instance);
    if (count < 0)
        return kInvalidArgument;
    if (in->streaming) {
        // A request the ring cannot fill completely takes nothing, so the bytes waiting stay in
        // order for a later read.
        if (in->filled < count)
            return kStreamTooShort;
        auto* out = static_cast<std::uint8_t*>(buffer);
        const long ringSize = static_cast<long>(in->ring.size());
        // The index wraps at the ring's end. With head at 65530, a read of 10 takes six bytes from
        // the end and four from the start, and leaves head at 4.
        for (long i = 0; i < count; ++i)
            out[i] = in->ring[static_cast<std::size_t>((in->head + i) % ringSize)];
        in->head = (in->head + count) % ringSize;
        in->filled -= count;
        return count;
    }
    // Compares with what is left instead of adding count to the position, so a huge count cannot
    // overflow the sum.
    if (count > in->size - in->position)
        return kEndOfInput; // never a partial read
    std::memcpy(buffer, in->bytes + in->position, static_cast<std::size_t>(count));
    in->position += count;
    return count;
}

int MemSeek(void* instance, long offset) {
    auto* in = static_cast<MemoryInput*>(instance);
    if (in->streaming)
        return kWrongState;
    // An offset equal to the size is refused too. SeekToOffset handles the end of the input itself
    // and does not call seek for it.
    if (offset < 0 || offset >= in->size)
        return kInvalidArgument;
    in->position = offset;
    return kOk;
}

// Bit 0 says the input can seek. OpenInput probes the start of the stream, and SeekToOffset moves,
// only when it is set.
unsigned MemCapabilities(void* instance) {
    return static_cast<MemoryInput*>(instance)->streaming ? 0 : 1;
}

// 0 stands for an unknown size, which ReadFrame and UpdateStatus treat as a case of its own.
long MemSize(void* instance) {
    auto* in = static_cast<MemoryInput*>(instance);
    return in->streaming ? 0 : in->size;
}

} // namespace

// Registering a module keeps its address, so the table is a static that lives to the end of the
// run.
const InputModule& MpegAudioDecoder::MemoryInputModule() {
    static const InputModule module{&MemProbe,        &MemQuery, &MemCreate, &MemDestroy,
                                    &MemOpen,         &MemClose, &MemRead,   &MemSeek,
                                    &MemCapabilities, &MemSize,  nullptr};
    return module;
}

// Takes as much as fits and returns that count, so the caller has to offer the rest again later.
// With 65000 bytes waiting, a write of 1000 takes 536; a full ring takes 0. There is no lock
// between this and MemRead, so writing and decoding on different threads need one from the caller.
long MpegAudioDecoder::WriteMemoryInput(void* instance, const void* bytes, long count) {
    auto* in = static_cast<MemoryInput*>(instance);
    if (!in || !in->streaming || count < 0)
        return kInvalidArgument;
    const long ringSize = static_cast<long>(in->ring.size());
    const long take = std::min(count, ringSize - in->filled);
    const auto* src = static_cast<const std::uint8_t*>(bytes);
    for (long i = 0; i < take; ++i)
        in->ring[static_cast<std::size_t>((in->head + in->filled + i) % ringSize)] = src[i];
    in->filled += take;
    return take;
}

int MpegAudioDecoder::ResetMemoryInput(void* instance) {
    auto* in = static_cast<MemoryInput*>(instance);
    if (!in || !in->streaming)
        return kInvalidArgument;
    // Empties the ring alone. Bytes the decoder has already read ahead stay with it until
    // ResetDecoding.
    in->head = in->filled = 0;
    return kOk;
}

// ---- modules ----

namespace {
// Names the first required method that is null, or returns null when they are all there. The links
// and the select and release code call these methods without testing them, so a module must pass
// here before it is stored.
template <typename Module> const char* MissingMethod(const Module& m, bool output) {
    if (!m.create)
        return "null 'new' method in module";
    if (!m.open)
        return "null 'open' method in module";
    if (!m.close)
        return "null 'close' method in module";
    if constexpr (std::is_same_v<Module, InputModule>) {
        (void)output;
        if (!m.read)
            return "null 'read' method in module";
    } else {
        if (!m.write)
            return "null 'write' method in module";
    }
    if (!m.destroy)
        return "null 'delete' method in module";
    return nullptr;
}
} // namespace

int MpegAudioDecoder::RegisterInputModule(const InputModule* module) {
    if (!module)
        return kInvalidArgument;
    if (const char* missing = MissingMethod(*module, false))
        return Fail(kWrongState, missing);
    // The pointer is kept, not a copy, so the descriptor has to outlive the decoder, whose
    // destructor still calls through it. The id is the index in this list, so entries must not be
    // removed or reordered while ids are in use.
    mInputModules.push_back(module);
    return static_cast<int>(mInputModules.size()) - 1;
}

int MpegAudioDecoder::RegisterOutputModule(const OutputModule* module) {
    if (!module)
        return kInvalidArgument;
    if (const char* missing = MissingMethod(*module, true))
        return Fail(kWrongState, missing);
    mOutputModules.push_back(module);
    return static_cast<int>(mOutputModules.size()) - 1;
}

int MpegAudioDecoder::QueryInputModule(int moduleId, ModuleInfo* info, int device) {
    if (moduleId < 0 || moduleId >= static_cast<int>(mInputModules.size()))
        return kNoSuchModule;
    if (!info)
        return kInvalidArgument;
    if (mInputModules[static_cast<std::size_t>(moduleId)]->query)
        return mInputModules[static_cast<std::size_t>(moduleId)]->query(info, device);
    // Without a query method the module gets a generic name, and a description only for device 0;
    // for other devices the caller's description is left as it was.
    info->name = "unknown module name";
    if (device == 0)
        info->description = "unknown device name";
    return kOk;
}

// With -1 the first registered module whose probe answers 0 is chosen. A module without a probe
// accepts any name, so it hides those registered after it. A null name counts as an empty one.
int MpegAudioDecoder::SelectInput(const char* inputName, int moduleId) {
    const std::string n = inputName ? inputName : "";
    int chosen = moduleId;
    if (moduleId == -1) {
        chosen = -1;
        for (std::size_t i = 0; i < mInputModules.size(); ++i) {
            if (!mInputModules[i]->probe || mInputModules[i]->probe(n.c_str()) == 0) {
                chosen = static_cast<int>(i);
                break;
            }
        }
        if (chosen < 0)
            return kNoInputModule;
    } else if (moduleId < 0 || moduleId >= static_cast<int>(mInputModules.size())) {
        return kNoSuchModule;
    }
    // Selecting the same module and name again changes nothing: an open input stays open at its
    // position.
    if (input.state >= 0 && chosen == mInputModule && n == input.name)
        return kOk;
    // The old input is closed and destroyed before the new one is made, so a failing create leaves
    // no input selected.
    ReleaseInput();
    void* instance = nullptr;
    const int rc =
        mInputModules[static_cast<std::size_t>(chosen)]->create(&instance, n.c_str(), chosen, this);
    if (rc != kOk)
        return rc;
    mInputModule = chosen;
    mInputInstance = instance;
    input.name = n;
    input.state = 0;
    return kOk;
}

// Forgets what was read ahead and what the engine remembers. Each jump in the input needs this, or
// bytes and reservoir data from the old place would be joined to those of the new one.
void MpegAudioDecoder::ResetDecoding() {
    mEngine->Reset();
    mPushback.clear();
    mHeld = false;
    mEnded = false;
}

int MpegAudioDecoder::OpenInput() {
    if (input.state < 0)
        return Fail(kWrongState, "null input module");
    if (input.state == 1)
        return Fail(kWrongState, "input not closed");
    const InputLink chain = InputChain();
    const int rc = chain.open();
    if (rc != kOk)
        return rc;
    input.position = 0;
    // The chain is asked only when no size is known yet, and a negative answer becomes 0, meaning
    // unknown.
    if (input.size == 0)
        input.size = std::max(0L, chain.size());
    ResetDecoding();
    status = Status();
    // Cleared before the probe, which fills these from the new stream. An input that cannot seek
    // is not probed and goes without them.
    mXingFrames = false;
    mXingFrameCount = 0;
    mToc.clear();
    input.duration = 0;
    input.flags = chain.capabilities();
    input.state = 1;
    if (input.flags & 1)
        ProbeStart();
    return kOk;
}

namespace {
// The first byte is the highest: FF FB 90 00 gives 0xFFFB9000, the form ParseMpegHeader takes.
std::uint32_t Be32(const std::uint8_t* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}
} // namespace

// Reads the first header and a Xing tag, if there is one, so that duration, bitrate and seek table
// are known before a frame is decoded. Both ways out seek back to 0, so ReadFrame sees the same
// bytes again.
void MpegAudioDecoder::ProbeStart() {
    std::uint8_t first[196] = {};
    // 196 bytes reach past the seek table: with 32 bytes of side info the tag is at 36, its flags
    // at 40, the frame count at 44, the byte count at 48 and the table at 52 to 151. A shorter
    // input is read whole, and the checks against want skip fields that do not fit.
    long want = std::min<long>(196, input.size);
    if (want < 4 || ChainRead(first, want) != want) {
        InputChain().seek(0);
        input.position = 0;
        return;
    }
    MpegHeader h;
    if (ParseMpegHeader(Be32(first), h)) {
        status.info = {h.ReportedVersion(), h.layer, h.mode, h.BitrateKbps(), h.SampleRate()};
        status.averageBitrate = h.BitrateKbps();
        // Kilobits per second times 125 is bytes per second: 128 kbps is 16000, so 480000 bytes
        // last 30 seconds. A bitrate of 0 is skipped because it would divide by zero.
        if (h.BitrateKbps() > 0)
            input.duration = input.size / (h.BitrateKbps() * 125L);
        if (h.layer == 3) {
            const int offset = 4 + h.SideInfoBytes();
            if (offset + 8 <= want && std::memcmp(first + offset, "Xing", 4) == 0) {
                // The flags tell which fields follow, always in the same order, so the offset
                // moves on only for fields that are present: 1 for the frame count, 2 for the byte
                // count, 4 for the seek table.
                const std::uint32_t flags = Be32(first + offset + 4);
                int at = offset + 8;
                if ((flags & 1) && at + 4 <= want) {
                    // Without the top bit the count cannot turn negative where long has 32 bits.
                    mXingFrameCount = static_cast<long>(Be32(first + at) & 0x7FFFFFFF);
                    mXingFrames = true;
                    at += 4;
                    // Play time from the frame count, with the samples per frame of the
                    // stream's own version; files under a second keep a fractional duration.
                    const double seconds =
                        static_cast<double>(mXingFrameCount) * h.SamplesPerFrame() / h.SampleRate();
                    input.duration = static_cast<long>(seconds);
                    // A count of 0 frames gives no time to divide by. Otherwise the size over the
                    // play time is the true average: 480000 bytes in 30 seconds is 128 kbps.
                    if (seconds > 0.0)
                        status.averageBitrate =
                            static_cast<int>(static_cast<double>(input.size) * 8 / seconds / 1000);
                }
                if (flags & 2)
                    at += 4;
                if ((flags & 4) && at + 100 <= want)
                    mToc.assign(first + at, first + at + 100);
            }
        }
    }
    InputChain().seek(0);
    input.position = 0;
}

int MpegAudioDecoder::CloseInput() {
    if (input.state != 1)
        return Fail(kWrongState, "input not open");
    mEngine->Reset();
    // The size has to go back to 0 as well, since OpenInput asks for a new one only then.
    input.position = input.size = input.duration = 0;
    mToc.clear();
    InputChain().close();
    input.state = 0;
    return kOk;
}

// Does nothing without a selected input. An open one is closed first, while its instance still
// exists, and only then destroyed.
int MpegAudioDecoder::ReleaseInput() {
    if (input.state < 0)
        return kOk;
    if (input.state == 1)
        CloseInput();
    mInputModules[static_cast<std::size_t>(mInputModule)]->destroy(mInputInstance);
    mInputInstance = nullptr;
    mInputModule = -1;
    input.name.clear();
    input.state = -1;
    return kOk;
}

// Works as SelectInput does: -1 probes in order of registration, the same choice again is a no-op,
// and the old output is gone before the new one is created.
int MpegAudioDecoder::SelectOutput(const char* outputName, int moduleId) {
    const std::string n = outputName ? outputName : "";
    int chosen = moduleId;
    if (moduleId == -1) {
        chosen = -1;
        for (std::size_t i = 0; i < mOutputModules.size(); ++i)
            if (!mOutputModules[i]->probe || mOutputModules[i]->probe(n.c_str()) == 0) {
                chosen = static_cast<int>(i);
                break;
            }
        if (chosen < 0)
            return kNoOutputModule;
    } else if (moduleId < 0 || moduleId >= static_cast<int>(mOutputModules.size())) {
        return kNoSuchModule;
    }
    if (output.state >= 0 && chosen == mOutputModule && n == output.name)
        return kOk;
    ReleaseOutput();
    void* instance = nullptr;
    const int rc = mOutputModules[static_cast<std::size_t>(chosen)]->create(&instance, n.c_str(),
                                                                            chosen, this);
    if (rc != kOk)
        return rc;
    mOutputModule = chosen;
    mOutputInstance = instance;
    output.name = n;
    output.state = 0;
    return kOk;
}

int MpegAudioDecoder::OpenOutput() {
    if (output.state < 0)
        return Fail(kWrongState, "null output module");
    if (output.state == 1)
        return Fail(kWrongState, "output not closed");
    const OutputLink chain = OutputChain();
    const int rc = chain.open();
    if (rc != kOk)
        return rc;
    // The last format belongs to an earlier output. Clearing it makes the first frame compare with
    // a blank one, so the new output is told its format.
    mLastFormat = {};
    mEngine->Reset();
    // Asked once per opening and stored. ConvertOutput and DecodeFrame go by the stored flags, so
    // a module that changes its answer while open is not noticed.
    output.formatFlags = chain.getFormatFlags();
    output.state = 1;
    return kOk;
}

int MpegAudioDecoder::CloseOutput() {
    if (output.state != 1)
        return Fail(kWrongState, "output not open");
    OutputChain().close();
    output.state = 0;
    return kOk;
}

int MpegAudioDecoder::ReleaseOutput() {
    if (output.state < 0)
        return kOk;
    if (output.state == 1)
        CloseOutput();
    mOutputModules[static_cast<std::size_t>(mOutputModule)]->destroy(mOutputInstance);
    mOutputInstance = nullptr;
    mOutputModule = -1;
    output.name.clear();
    output.state = -1;
    return kOk;
}

int MpegAudioDecoder::OutputControl(ControlBlock* block, unsigned flags) {
    if (output.state != 1)
        return Fail(kWrongState, "output not open");
    // Null has to be refused here, because the fallback in OutputLink::control writes into the
    // block.
    if (!block)
        return Fail(kWrongState, "null control block");
    return OutputChain().control(block, flags);
}

// A message needs a selected output but not an open one.
int MpegAudioDecoder::SendOutputMessage(long a, long b, long c) {
    if (output.state < 0)
        return kNothing;
    return OutputChain().message(a, b, c);
}

int MpegAudioDecoder::SendInputMessage(long a, long b, long c) {
    if (input.state < 0)
        return kNothing;
    return InputChain().message(a, b, c);
}

// ---- filter chains ----

int MpegAudioDecoder::AddFilter(std::vector<FilterEntry>& chain, const void* descriptor,
                                int position, int id) {
    if (position < -1)
        return kInvalidArgument;
    FilterEntry entry{id, descriptor, nullptr};
    // The front of the chain is the first to see a call; the filters after it see what it passes
    // on.
    if (position == -1) {
        chain.insert(chain.begin(), entry);
    } else if (position <= 1) {
        chain.push_back(entry);
    } else {
        // A position above 1 is the id of the filter to insert in front of. When no filter has
        // that id, find_if gives the end and the new filter goes last.
        auto at = std::find_if(chain.begin(), chain.end(),
                               [position](const FilterEntry& f) { return f.id == position; });
        chain.insert(at, entry);
    }
    return id;
}

namespace {
// With ids 1 and 3 in use the answer is 2. An id is unique within its chain but is given out again
// after its filter is removed, so an old id may come to name another filter.
int LowestFreeId(const std::vector<int>& used) {
    int id = 1;
    while (std::find(used.begin(), used.end(), id) != used.end())
        ++id;
    return id;
}
} // namespace

template <class Filter>
int MpegAudioDecoder::AddToChain(std::vector<FilterEntry>& chain, const Filter* filter,
                                 int position) {
    // The name method is required because RemoveFilter calls it when it searches by name.
    if (!filter || !filter->name || position < -1)
        return kInvalidArgument;
    std::vector<int> used;
    for (const FilterEntry& f : chain)
        used.push_back(f.id);
    const int id = LowestFreeId(used);
    void* instance = nullptr;
    // create runs before the chain is touched, so a filter that refuses leaves the chain as it
    // was.
    if (filter->create)
        if (const int rc = filter->create(&instance, id, this); rc != kOk)
            return rc;
    AddFilter(chain, filter, position, id);
    // AddFilter stored the entry without an instance and at a place that depends on position, so
    // it is found again by its id.
    for (FilterEntry& f : chain)
        if (f.id == id)
            f.instance = instance;
    return id;
}

int MpegAudioDecoder::AddInputFilter(const InputFilter* filter, int position) {
    return AddToChain(mInputFilters, filter, position);
}

int MpegAudioDecoder::AddOutputFilter(const OutputFilter* filter, int position) {
    return AddToChain(mOutputFilters, filter, position);
}

// The selector decides what is removed: -2 the first filter with the given name, a positive number
// the filter with that id, 0 the last and -1 the first. The result is the id of the filter now in
// front, 0 for an empty chain, or kNothing when none matched.
int MpegAudioDecoder::RemoveFilter(std::vector<FilterEntry>& chain, const char* filterName,
                                   int selector, bool isInput) {
    auto nameOf = [isInput](const FilterEntry& f) {
        return isInput ? static_cast<const InputFilter*>(f.descriptor)->name()
                       : static_cast<const OutputFilter*>(f.descriptor)->name();
    };
    std::vector<FilterEntry>::iterator it = chain.end();
    if (selector == -2 && filterName) {
        it = std::find_if(chain.begin(), chain.end(), [&](const FilterEntry& f) {
            return std::strcmp(nameOf(f), filterName) == 0;
        });
    } else if (selector > 0) {
        it = std::find_if(chain.begin(), chain.end(),
                          [selector](const FilterEntry& f) { return f.id == selector; });
    } else if (selector == 0 && !chain.empty()) {
        it = chain.end() - 1;
    } else if (selector == -1 && !chain.empty()) {
        it = chain.begin();
    }
    if (it == chain.end())
        return kNothing;
    void (*release)(void*) = isInput ? static_cast<const InputFilter*>(it->descriptor)->release
                                     : static_cast<const OutputFilter*>(it->descriptor)->release;
    // The instance is released before the entry goes, since the entry holds the only pointer the
    // chain has to it.
    if (release)
        release(it->instance);
    chain.erase(it);
    return chain.empty() ? 0 : chain.front().id;
}

int MpegAudioDecoder::RemoveInputFilter(const char* filterName, int selector) {
    return RemoveFilter(mInputFilters, filterName, selector, true);
}

int MpegAudioDecoder::RemoveOutputFilter(const char* filterName, int selector) {
    return RemoveFilter(mOutputFilters, filterName, selector, false);
}

namespace {
template <class T> struct MemberOf;
// Takes the class out of a member pointer's type, so CallChain knows from the operation alone
// whether a descriptor is an InputFilter or an OutputFilter.
template <class C, class M> struct MemberOf<M C::*> { using type = C; };
} // namespace

// Runs one operation from a given link on: filters that do not implement it are skipped, the first
// that does is called, and past the end the module is. With filter 0 lacking read and filter 1
// having it, a read at link 0 goes to filter 1, whose next link is 2, the module.
template <auto Op, class Link, class Module, class... Args>
auto MpegAudioDecoder::CallChain(const std::vector<FilterEntry>& chain, std::size_t link,
                                 Module module, Args... args) {
    using Filter = typename MemberOf<decltype(Op)>::type;
    for (; link < chain.size(); ++link) {
        const auto* f = static_cast<const Filter*>(chain[link].descriptor);
        if (f->*Op) {
            // The filter gets the link behind itself. Calling the operation on it passes the call
            // on; not calling it ends the call here. A link holds an index, so adding or removing
            // filters during a call would make it name another filter.
            const Link next(*this, link + 1);
            return (f->*Op)(chain[link].instance, next, args...);
        }
    }
    return module(args...);
}

const InputModule* MpegAudioDecoder::InputModuleOrNull() const {
    return mInputModule < 0 ? nullptr : mInputModules[static_cast<std::size_t>(mInputModule)];
}

const OutputModule* MpegAudioDecoder::OutputModuleOrNull() const {
    return mOutputModule < 0 ? nullptr : mOutputModules[static_cast<std::size_t>(mOutputModule)];
}

namespace mpeg {

// The links share one pattern: the lambda is the end of the chain and calls the module. Methods
// that registration requires need only a test for a missing module; optional ones are tested as
// well and have a fallback.
int InputLink::open() const {
    MpegAudioDecoder& d = mDecoder;
    return d.CallChain<&InputFilter::open, InputLink>(d.mInputFilters, mLink, [&d]() -> int {
        const InputModule* m = d.InputModuleOrNull();
        return m ? m->open(d.mInputInstance) : kWrongState;
    });
}

int InputLink::close() const {
    MpegAudioDecoder& d = mDecoder;
    return d.CallChain<&InputFilter::close, InputLink>(d.mInputFilters, mLink, [&d]() -> int {
        const InputModule* m = d.InputModuleOrNull();
        return m ? m->close(d.mInputInstance) : kWrongState;
    });
}

long InputLink::read(void* buffer, long count) const {
    MpegAudioDecoder& d = mDecoder;
    return d.CallChain<&InputFilter::read, InputLink>(
        d.mInputFilters, mLink,
        [&d](void* b, long c) -> long {
            const InputModule* m = d.InputModuleOrNull();
            return m ? m->read(d.mInputInstance, b, c) : kWrongState;
        },
        buffer, count);
}

int InputLink::seek(long offset) const {
    MpegAudioDecoder& d = mDecoder;
    return d.CallChain<&InputFilter::seek, InputLink>(
        d.mInputFilters, mLink,
        [&d](long o) -> int {
            const InputModule* m = d.InputModuleOrNull();
            // Without a seek method the answer is kNothing, which SeekToOffset hands on to its
            // caller.
            return m && m->seek ? m->seek(d.mInputInstance, o) : kNothing;
        },
        offset);
}

unsigned InputLink::capabilities() const {
    MpegAudioDecoder& d = mDecoder;
    return d.CallChain<&InputFilter::capabilities, InputLink>(
        d.mInputFilters, mLink, [&d]() -> unsigned {
            const InputModule* m = d.InputModuleOrNull();
            // No capabilities means no seeking, so the input is played from where it stands and
            // never probed.
            return m && m->capabilities ? m->capabilities(d.mInputInstance) : 0u;
        });
}

long InputLink::size() const {
    MpegAudioDecoder& d = mDecoder;
    return d.CallChain<&InputFilter::size, InputLink>(d.mInputFilters, mLink, [&d]() -> long {
        const InputModule* m = d.InputModuleOrNull();
        return m && m->size ? m->size(d.mInputInstance) : 0L;
    });
}

int InputLink::message(long a, long b, long c) const {
    MpegAudioDecoder& d = mDecoder;
    return d.CallChain<&InputFilter::message, InputLink>(
        d.mInputFilters, mLink,
        [&d](long x, long y, long z) -> int {
            const InputModule* m = d.InputModuleOrNull();
            return m && m->message ? m->message(d.mInputInstance, x, y, z) : kNothing;
        },
        a, b, c);
}

int OutputLink::open() const {
    MpegAudioDecoder& d = mDecoder;
    return d.CallChain<&OutputFilter::open, OutputLink>(d.mOutputFilters, mLink, [&d]() -> int {
        const OutputModule* m = d.OutputModuleOrNull();
        return m ? m->open(d.mOutputInstance) : kWrongState;
    });
}

int OutputLink::close() const {
    MpegAudioDecoder& d = mDecoder;
    return d.CallChain<&OutputFilter::close, OutputLink>(d.mOutputFilters, mLink, [&d]() -> int {
        const OutputModule* m = d.OutputModuleOrNull();
        return m ? m->close(d.mOutputInstance) : kWrongState;
    });
}

int OutputLink::write(const void* pcm, long size, int bytesPerSample, bool stereo,
                      int sampleRate) const {
    MpegAudioDecoder& d = mDecoder;
    return d.CallChain<&OutputFilter::write, OutputLink>(
        d.mOutputFilters, mLink,
        [&d](const void* p, long n, int bps, bool st, int rate) -> int {
            const OutputModule* m = d.OutputModuleOrNull();
            return m ? m->write(d.mOutputInstance, p, n, bps, st, rate) : kWrongState;
        },
        pcm, size, bytesPerSample, stereo, sampleRate);
}

void* OutputLink::getBuffer(long size) const {
    MpegAudioDecoder& d = mDecoder;
    return d.CallChain<&OutputFilter::getBuffer, OutputLink>(
        d.mOutputFilters, mLink,
        [&d](long n) -> void* {
            const OutputModule* m = d.OutputModuleOrNull();
            // Null is a valid answer here: DecodeFrame then writes to the decoder's own buffer.
            return m && m->getBuffer ? m->getBuffer(d.mOutputInstance, n) : nullptr;
        },
        size);
}

int OutputLink::setFormat(const OutputFormat& format, int changes) const {
    MpegAudioDecoder& d = mDecoder;
    // CallChain takes its arguments by value, so the format goes in a reference wrapper, which
    // avoids a copy and converts back to a const reference at the filter or module.
    return d.CallChain<&OutputFilter::setFormat, OutputLink>(
        d.mOutputFilters, mLink,
        [&d](const OutputFormat& f, int c) -> int {
            const OutputModule* m = d.OutputModuleOrNull();
            return m && m->setFormat ? m->setFormat(d.mOutputInstance, f, c) : kOk;
        },
        std::cref(format), changes);
}

int OutputLink::control(ControlBlock* block, unsigned flags) const {
    MpegAudioDecoder& d = mDecoder;
    return d.CallChain<&OutputFilter::control, OutputLink>(
        d.mOutputFilters, mLink,
        [&d](ControlBlock* b, unsigned f) -> int {
            const OutputModule* m = d.OutputModuleOrNull();
            if (m && m->control)
                return m->control(d.mOutputInstance, b, f);
            // Without a control method the block gets these five values, whatever the flags ask,
            // and the call succeeds.
            const int defaults[5] = {1, 100, 100, 50, 1};
            std::copy(defaults, defaults + 5, b->values);
            return kOk;
        },
        block, flags);
}

int OutputLink::status(const Status& status) const {
    MpegAudioDecoder& d = mDecoder;
    // Wrapped in a reference for the same reason as in setFormat.
    return d.CallChain<&OutputFilter::status, OutputLink>(
        d.mOutputFilters, mLink,
        [&d](const Status& s) -> int {
            const OutputModule* m = d.OutputModuleOrNull();
            return m && m->status ? m->status(d.mOutputInstance, s) : kNothing;
        },
        std::cref(status));
}

std::uint32_t OutputLink::getFormatFlags() const {
    MpegAudioDecoder& d = mDecoder;
    return d.CallChain<&OutputFilter::getFormatFlags, OutputLink>(
        d.mOutputFilters, mLink, [&d]() -> std::uint32_t {
            const OutputModule* m = d.OutputModuleOrNull();
            return m && m->getFormatFlags ? m->getFormatFlags(d.mOutputInstance)
                                          : kDefaultFormatFlags;
        });
}

int OutputLink::message(long a, long b, long c) const {
    MpegAudioDecoder& d = mDecoder;
    return d.CallChain<&OutputFilter::message, OutputLink>(
        d.mOutputFilters, mLink,
        [&d](long x, long y, long z) -> int {
            const OutputModule* m = d.OutputModuleOrNull();
            return m && m->message ? m->message(d.mOutputInstance, x, y, z) : kNothing;
        },
        a, b, c);
}

} // namespace mpeg

// The one place where reading from the input moves the position forward. Bytes given back are
// taken off it by PushBack and added again by ReadBytes, so the input itself stands further on
// than the position by the number of bytes pushed back.
long MpegAudioDecoder::ChainRead(void* buffer, long count) {
    const long got = InputChain().read(buffer, count);
    if (got > 0)
        input.position += got;
    return got;
}

// ---- properties ----

void MpegAudioDecoder::Notify(Property& p, const char* propertyName) {
    // Listeners run inside the set call, in the order they were added, after the new value is
    // stored. They must not change this property's listener list or remove the property, since the
    // loop is walking that list.
    for (auto& [listener, user] : p.listeners)
        listener(user, propertyName, p.intValue, p.isString ? p.stringValue.c_str() : nullptr);
}

int MpegAudioDecoder::SetIntProperty(const char* propertyName, long value) {
    if (!propertyName)
        return kInvalidArgument;
    // The entry is made if it is new, and setting a number on a string property changes its kind.
    Property& p = mProperties[propertyName];
    p.hasValue = true;
    p.isString = false;
    p.intValue = value;
    Notify(p, propertyName);
    return kOk;
}

int MpegAudioDecoder::GetIntProperty(const char* propertyName, long* value) const {
    auto it = propertyName ? mProperties.find(propertyName) : mProperties.end();
    // An entry may exist only because a listener was added; without a value it counts as missing.
    if (it == mProperties.end() || !it->second.hasValue)
        return kNoProperty;
    if (it->second.isString)
        return kWrongPropertyKind;
    *value = it->second.intValue;
    return kOk;
}

int MpegAudioDecoder::SetStringProperty(const char* propertyName, const char* value) {
    if (!propertyName || !value)
        return kInvalidArgument;
    Property& p = mProperties[propertyName];
    p.hasValue = true;
    p.isString = true;
    p.stringValue = value;
    Notify(p, propertyName);
    return kOk;
}

int MpegAudioDecoder::GetStringProperty(const char* propertyName, std::string* value) const {
    auto it = propertyName ? mProperties.find(propertyName) : mProperties.end();
    if (it == mProperties.end() || !it->second.hasValue)
        return kNoProperty;
    if (!it->second.isString)
        return kWrongPropertyKind;
    *value = it->second.stringValue;
    return kOk;
}

int MpegAudioDecoder::RemoveProperty(const char* propertyName) {
    // The listeners are stored in the entry, so they go with it and have to be added again for a
    // later property of this name.
    return propertyName && mProperties.erase(propertyName) ? kOk : kNoProperty;
}

int MpegAudioDecoder::AddPropertyListener(const char* propertyName, PropertyListener listener,
                                          void* user) {
    if (!propertyName || !listener)
        return kInvalidArgument;
    // Listening to a property not set yet makes an entry without a value, so the listener hears
    // the first set.
    mProperties[propertyName].listeners.emplace_back(listener, user);
    return kOk;
}

int MpegAudioDecoder::RemovePropertyListener(const char* propertyName, PropertyListener listener) {
    auto it = propertyName ? mProperties.find(propertyName) : mProperties.end();
    if (it == mProperties.end())
        return kNoProperty;
    auto& l = it->second.listeners;
    // Only the function is compared, so each registration of it goes, whatever its user pointer.
    // Finding none still counts as success.
    l.erase(std::remove_if(l.begin(), l.end(),
                           [listener](const auto& p) { return p.first == listener; }),
            l.end());
    return kOk;
}

// ---- equalizer ----

int MpegAudioDecoder::SetEqualizer(const signed char* gains) {
    if (!gains) {
        mHasEqualizer = false;
        mEngine->SetEqualizer(nullptr);
        return kOk;
    }
    for (int i = 0; i < 64; ++i) {
        const float v = gains[i];
        // Equal steps up and down give inverse factors: 32 doubles a band, -32 halves it and 0
        // leaves it at 1.0. The divisor is at least 1 for a negative step, so the factor stays
        // above 0.
        mEqualizer[i] = v >= 0 ? 1.0f + v / 32.0f : 1.0f / (1.0f - v / 32.0f);
    }
    mHasEqualizer = true;
    mEngine->SetEqualizer(mEqualizer);
    return kOk;
}

int MpegAudioDecoder::GetEqualizer(signed char* gains) const {
    if (!mHasEqualizer)
        return kNothing;
    for (int i = 0; i < 64; ++i) {
        const float g = mEqualizer[i];
        // The inverse of the formula in SetEqualizer: 2.0 gives 32 and 0.5 gives -32. Rounding is
        // needed because a factor stored as float may come back slightly below the whole step.
        const float v = g >= 1.0f ? (g - 1.0f) * 32.0f : (1.0f - 1.0f / g) * 32.0f;
        gains[i] = static_cast<signed char>(std::lround(v));
    }
    return kOk;
}

// ---- frames ----

long MpegAudioDecoder::ReadBytes(std::uint8_t* buffer, long count) {
    // Pushed-back bytes come before the input, since they are the earlier ones in the stream.
    long taken = 0;
    while (taken < count && !mPushback.empty()) {
        buffer[taken++] = mPushback.front();
        mPushback.pop_front();
        input.position += 1;
    }
    if (taken == count)
        return count;
    const long rc = ChainRead(buffer + taken, count - taken);
    if (rc != count - taken) {
        // Whatever was taken goes back: reads are whole or nothing.
        for (long i = taken - 1; i >= 0; --i)
            mPushback.push_front(buffer[i]);
        input.position -= taken;
        // A count that is short without being negative becomes the end of the input, so callers
        // see either the full count or a code.
        return rc < 0 ? rc : kEndOfInput;
    }
    return count;
}

// Walks backwards because each byte goes to the front; afterwards the bytes are read again in
// their old order, ahead of those pushed back before.
void MpegAudioDecoder::PushBack(const std::uint8_t* bytes, long count) {
    for (long i = count - 1; i >= 0; --i)
        mPushback.push_front(bytes[i]);
    input.position -= count;
}

// Finds the next frame whose header is valid and is followed by another valid header (or by
// the end of the input, or by an ID3v1 tag that ends it), reading its bytes into mFrame. After
// a header that is not valid, or a frame not followed by one, the search goes on from the next
// byte, so a stray byte or something that looks like a header never swallows real frames.
int MpegAudioDecoder::ReadFrame(MpegHeader& header) {
    if (mEnded)
        return kEndOfInput;
    std::uint8_t window[4];
    // The header read ahead after the last frame is where the search starts, taken as it is
    // rather than given back and read again.
    bool held = mHeld;
    mHeld = false;
    // Every pass moves the search on by at least one byte, so the search ends at the end of
    // the input; the budget (the input's size when it is known) only guards a streaming input.
    const long budget = input.size > 0 ? input.size + 4 : 1L << 20;
    for (long left = budget; left > 0; --left) {
        if (held) {
            held = false;
            std::memcpy(window, mHeldBytes, 4);
        } else if (const long got = ReadBytes(window, 4); got != 4) {
            return static_cast<int>(got);
        }
        if (!ParseMpegHeader(Be32(window), header)) {
            // Only the first byte is given up; the other three may be the start of the real
            // header.
            PushBack(window + 1, 3);
            continue;
        }
        // The frame is given room for at least four bytes, so the header copy fits even when the
        // length comes out smaller.
        const int bytes = header.FrameBytes();
        // Sized before the header goes in: a frame as long as the last fills nothing twice.
        mFrame.resize(static_cast<std::size_t>(std::max(bytes, 4)));
        std::memcpy(mFrame.data(), window, 4);
        if (bytes > 4) {
            const long rc = ReadBytes(mFrame.data() + 4, bytes - 4);
            if (rc != bytes - 4)
                return static_cast<int>(rc); // a truncated last frame ends the stream
        }
        // These four bytes belong to the next frame. They confirm this one, and the position
        // counts them as read, so it stands four bytes past the frame after a normal return.
        std::uint8_t next[4];
        const long rc = ReadBytes(next, 4);
        if (rc == kEndOfInput) {
            // With no bytes after it the frame is taken as the last one, and the flag makes the
            // next call report the end.
            mEnded = true;
            return kOk;
        }
        if (rc != 4)
            return static_cast<int>(rc);
        if (std::memcmp(next, "TAG", 3) == 0) {
            mEnded = true; // a trailing ID3v1 tag ends the stream after this frame
            return kOk;
        }
        MpegHeader following;
        if (ParseMpegHeader(Be32(next), following)) {
            // Kept aside for the next call, which starts with this header; ResetDecoding has to
            // drop it when the input moves.
            std::memcpy(mHeldBytes, next, 4);
            mHeld = true;
            return kOk;
        }
        // Not followed by a header: this frame is dropped and the search resumes at the byte
        // after its first.
        PushBack(next, 4);
        // The frame goes back after the four bytes behind it, so it lands in front of them and the
        // stream is in order again. Its first byte is left out, which moves the search on.
        PushBack(mFrame.data() + 1, static_cast<long>(mFrame.size()) - 1);
    }
    return kEndOfInput;
}

int MpegAudioDecoder::CheckFrame(const MpegHeader& header) const {
    return CheckForbiddenValues(header, mFrame.data(), static_cast<int>(mFrame.size())) ? kOk
                                                                                        : kBadFrame;
}

namespace {
std::uint8_t MuLaw(int sample) {
    const int i = sample / 32; // toward zero: -1024..1023
    const int v = i >= 0 ? i : -i - 1;
    const int b = v + 17;
    int segment = 0;
    // Finds the segment whose range, from 16 << segment to just under twice that, holds b. A
    // sample of 1000 gives i = 31 and b = 48, which lies in 32..63, so the segment is 1 and the
    // mantissa 8.
    while (segment < 6 && (16 << (segment + 1)) <= b)
        ++segment;
    const int mantissa = (b >> segment) & 15;
    return static_cast<std::uint8_t>((i >= 0 ? 0x7F : 0xFF) - (segment * 16 + mantissa));
}
} // namespace

// Writes one frame to out in the form the output asked for and describes it in outputBuffer, which
// PlayFrame passes on. outputBuffer.pcm points at out, so it is good only as long as that buffer
// is.
void MpegAudioDecoder::ConvertOutput(const std::int16_t* pcm, int samples, int channels, int rate,
                                     std::uint8_t* out) {
    // Setting 1 halves rates from 32000 up. Setting 2 brings rates to a similar range: 44100 is
    // divided by 4 and 22050 by 2, both giving 11025, while 11025 stays.
    int factor = 1;
    if (mDownsample == 1 && rate >= 32000)
        factor = 2;
    else if (mDownsample == 2)
        factor = rate >= 32000 ? 4 : rate >= 16000 ? 2 : 1;
    // Stereo comes out only from a stereo stream with channel option 0. Otherwise one channel is
    // written: 1 takes the left, 2 the right, and other options the average.
    const bool stereoOut = channels == 2 && mChannelOption == 0;
    const int outChannels = stereoOut ? 2 : 1;
    const bool eightBit = (output.formatFlags & kFormat16Bit) == 0;
    const bool muLaw = eightBit && (output.formatFlags & kFormatMuLaw) != 0;
    int n = 0;
    if (factor == 1 && !eightBit && outChannels == channels &&
        std::endian::native == std::endian::little) {
        // Every sample as it came, low byte first: the decoder's own bytes.
        n = samples * channels * 2;
        std::memcpy(out, pcm, static_cast<std::size_t>(n));
    } else {
        // Downsampling keeps one sample in every factor and drops the rest: 1152 samples at factor
        // 4 leave 288 per channel.
        for (int s = 0; s < samples; s += factor) {
            for (int c = 0; c < outChannels; ++c) {
                int v = 0;
                if (channels == 1) {
                    v = pcm[s];
                } else if (stereoOut) {
                    v = pcm[2 * s + c];
                } else if (mChannelOption == 1) {
                    v = pcm[2 * s];
                } else if (mChannelOption == 2) {
                    v = pcm[2 * s + 1];
                } else {
                    // The sum is made in int, so two loud samples do not overflow; the half is cut
                    // toward zero.
                    v = static_cast<int>((pcm[2 * s] + pcm[2 * s + 1]) * 0.5);
                }
                if (muLaw) {
                    out[n++] = MuLaw(v);
                } else if (eightBit) {
                    // Eight-bit samples are unsigned with silence at 128: -32768 gives 0 and 32767
                    // gives 255.
                    out[n++] = static_cast<std::uint8_t>(v / 256 + 128);
                } else {
                    const auto u = static_cast<std::uint16_t>(static_cast<std::int16_t>(v));
                    out[n++] = static_cast<std::uint8_t>(u);
                    out[n++] = static_cast<std::uint8_t>(u >> 8);
                }
            }
        }
    }
    const int bps = eightBit ? 1 : 2;
    const int outRate = rate / factor;
    // Bit 1 marks a new sample size, 2 a new channel count and 4 a new rate; a new channel count
    // sets 4 as well. 0 tells PlayFrame that the output need not be set up again.
    int changes = 0;
    if (bps != mLastFormat.bytesPerSample)
        changes |= 1;
    if (outChannels != mLastFormat.channels)
        changes |= 2 | 4;
    if (outRate != mLastFormat.sampleRate)
        changes |= 4;
    mLastFormat = {bps, outChannels, outRate};
    outputBuffer.pcm = out;
    outputBuffer.size = n;
    outputBuffer.bytesPerSample = bps;
    outputBuffer.stereo = outChannels == 2;
    outputBuffer.sampleRate = outRate;
    outputBuffer.changes = changes;
}

void MpegAudioDecoder::SetPlayTime(double seconds) {
    // Written as a negated test so that a NaN also becomes 0, which a plain comparison with
    // less-than would let through.
    if (!(seconds >= 0.0))
        seconds = 0.0;
    // Works in hundredths: 3725.5 seconds are 372550, which splits into 1 hour, 2 minutes, 5
    // seconds and 50 hundredths.
    const long total = static_cast<long>(seconds * 100.0);
    status.hours = static_cast<int>(total / 360000);
    status.minutes = static_cast<int>(total / 6000 % 60);
    status.seconds = static_cast<int>(total / 100 % 60);
    status.hundredths = static_cast<int>(total % 100);
}

// Called for frames that decoded, so a damaged one neither counts nor changes the bitrate.
void MpegAudioDecoder::UpdateStatus(const MpegHeader& h) {
    status.frameCount += 1;
    // With a Xing frame count the duration and average from ProbeStart already cover the whole
    // file, so single frames do not change them.
    if (!mXingFrames) {
        StreamInfo& info = status.info;
        const int version = h.ReportedVersion();
        if (version != info.version || h.layer != info.layer || h.SampleRate() != info.sampleRate ||
            h.mode != info.mode) {
            info = {version, h.layer, h.mode, h.BitrateKbps(), h.SampleRate()};
            status.averageBitrate = h.BitrateKbps();
            status.infoChanged = true;
        } else if (h.BitrateKbps() != status.averageBitrate) {
            const int old = status.averageBitrate;
            // Each frame moves the average by a thirty-second of the difference, so a variable
            // bitrate does not make the duration jump. From 128, a 320 kbps frame gives (320 + 31
            // * 128) / 32 = 134.
            status.averageBitrate = old == 0 ? h.BitrateKbps() : (h.BitrateKbps() + 31 * old) / 32;
            if (status.averageBitrate != old)
                status.infoChanged = true;
        }
        if (status.averageBitrate > 0)
            input.duration = input.size / (status.averageBitrate * 125L);
    }
    if (input.size > 0) {
        // The play time follows from the share of bytes read, so it is exact only as far as the
        // bitrate is even.
        status.position = static_cast<float>(static_cast<double>(input.position) / input.size);
        SetPlayTime(static_cast<double>(input.duration) * status.position);
    } else if (status.averageBitrate > 0) {
        // Without a size the time is only an estimate from the average bitrate: whole seconds.
        SetPlayTime(static_cast<double>(input.position * 8 / (status.averageBitrate * 1000L)));
    }
}

// Decodes the next frame into pcm, or into the decoder's own buffer for null, without writing to
// an output. After kBadFrame the frame is already consumed, so the next call goes on with the one
// after it.
int MpegAudioDecoder::DecodeFrame(void* pcm) {
    if (input.state != 1)
        return Fail(kWrongState, "input not open");
    MpegHeader header;
    const int rc = ReadFrame(header);
    if (rc != kOk)
        return rc;
    auto* out = pcm ? static_cast<std::uint8_t*>(pcm) : mPcm.data();
    // A frame abandoned for a forbidden value leaves the status as it was.
    if (CheckFrame(header) != kOk)
        return kBadFrame;
    int channels = header.Channels();
    int rate = header.SampleRate();
    const std::int16_t* samples = nullptr;
    std::size_t count = 0;
    const bool ok =
        mEngine->Decode(mFrame.data(), mFrame.size(), mSamples, samples, count, channels, rate);
    if (!ok) {
        // Drops what the failed frame left in the library, so the next frame starts clean of it.
        mEngine->Reset();
        return kBadFrame;
    }
    UpdateStatus(header);
    // A frame the audio side gave nothing for (its reservoir reaches back beyond what it
    // holds) plays as silence of its length; a short one is made up to it with silence.
    const int perFrame = header.SamplesPerFrame();
    channels = header.Channels();
    // The header decides the length, 1152 * 2 = 2304 values for a stereo MPEG-1 Layer III frame,
    // so play time stays in step with the frames even when the engine gives less.
    const std::size_t want = static_cast<std::size_t>(perFrame * channels);
    if (count != want) {
        if (samples != mSamples.data())
            mSamples.assign(samples, samples + std::min(count, want));
        // Fills the missing end with zeros, or cuts off what is too much when the samples were
        // already in this vector.
        mSamples.resize(want, 0);
        samples = mSamples.data();
    }
    ConvertOutput(samples, perFrame, channels, header.SampleRate(), out);
    // The status goes out only to an open output that asked for it, and before PlayFrame writes
    // the samples of the same frame.
    if (output.state == 1 && (output.formatFlags & kFormatStatus))
        OutputChain().status(status);
    return kOk;
}

int MpegAudioDecoder::PlayFrame() {
    if (output.state != 1)
        return Fail(kWrongState, "output not open");
    const OutputLink chain = OutputChain();
    // Asked for before decoding, so the samples can go straight into the output's memory; the size
    // covers the largest frame.
    void* buffer = chain.getBuffer(kMaxFrameBytes);
    const int rc = DecodeFrame(buffer);
    if (rc != kOk)
        return rc;
    // The output has to know the new format before it gets samples in it, so this comes ahead of
    // the write.
    if (outputBuffer.changes) {
        const OutputFormat format{outputBuffer.bytesPerSample, outputBuffer.sampleRate,
                                  outputBuffer.stereo};
        chain.setFormat(format, outputBuffer.changes);
    }
    return chain.write(outputBuffer.pcm, outputBuffer.size, outputBuffer.bytesPerSample,
                       outputBuffer.stereo, outputBuffer.sampleRate);
}

int MpegAudioDecoder::SeekToOffset(long offset) {
    if (input.state != 1)
        return Fail(kWrongState, "input not open");
    // Needs an input that can seek and whose size is known; otherwise nothing is changed.
    if (!(input.flags & 1) || input.size <= 0)
        return kNothing;
    offset = std::clamp(offset, 0L, input.size);
    input.position = offset;
    status.position = static_cast<float>(static_cast<double>(offset) / input.size);
    SetPlayTime(static_cast<double>(input.duration) * status.position);
    // The new offset is rarely the start of a frame. With the old read-ahead gone, ReadFrame
    // searches from there for the next valid header.
    ResetDecoding();
    if (offset >= input.size) {
        // Set after ResetDecoding, which clears it. The input is not moved, and the next frame
        // read reports the end.
        mEnded = true;
        return kOk;
    }
    return InputChain().seek(offset);
}

int MpegAudioDecoder::SeekToFraction(double fraction) {
    // Catches NaN together with negative values.
    if (!(fraction >= 0.0))
        fraction = 0.0;
    fraction = std::min(fraction, 1.0);
    double f = fraction;
    // The table gives, for each percent of the play time, the place in the file in 256ths, and
    // values between are interpolated. For 0.505 with entries 50 and 51 at 100 and 104, the place
    // is 102 / 256, about 0.398 of the file. Without a table the fraction of time is taken as the
    // fraction of bytes.
    if (mToc.size() == 100) {
        const double p = fraction * 100.0;
        const int i = std::min(static_cast<int>(p), 99);
        // The table has no entry for 100 percent, so the last step runs up to 256, the end of the
        // file. The index stops at 99, so a fraction of 1.0 stays inside the table.
        const double next = i == 99 ? 256.0 : mToc[static_cast<std::size_t>(i + 1)];
        f = (mToc[static_cast<std::size_t>(i)] +
             (next - mToc[static_cast<std::size_t>(i)]) * (p - i)) /
            256.0;
    }
    return SeekToOffset(static_cast<long>(f * static_cast<double>(input.size)));
}

int MpegAudioDecoder::SeekToTime(double seconds) {
    // An unknown duration, or one under a second and so stored as 0, seeks to the start. Otherwise
    // 30 seconds of 120 is a fraction of 0.25.
    const double fraction = input.duration > 0 ? seconds / static_cast<double>(input.duration) : 0;
    return SeekToFraction(fraction);
}

// The parts are simply added up and need not be in their usual ranges: 0, 1, 30, 50 and 0, 0, 90,
// 50 both give 90.5 seconds.
int MpegAudioDecoder::SeekToTime(int hours, int minutes, int seconds, int hundredths) {
    return SeekToTime(hours * 3600.0 + minutes * 60.0 + seconds + hundredths / 100.0);
}
