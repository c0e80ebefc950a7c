#pragma once
// The MPEG audio decoder library ("XAUDIO" 1.3.1): an instance with pluggable input and output
// modules, filter chains on both, a property list, and frame reading with synchronisation,
// header validation, read-ahead, Xing tables of contents, seeking, status and play time,
// channel, downsampling and equalizer options and 8-bit and mu-law output.
//
// The seam: this library finds, checks and frames the bitstream and decides everything around
// a frame; the audio mathematics of each frame it accepts (Huffman decoding, requantisation,
// stereo processing, the transforms and the polyphase synthesis) is the MPEG standard's and is
// done by libmpg123, which is fed exactly the frames accepted here.
#include "engine/audio/mpeg/mpeg_header.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class MpegAudioDecoder;

namespace mpeg {

constexpr int kOk = 0;
constexpr int kNothing = -1;
constexpr int kOutOfMemory = -100;
constexpr int kInvalidArgument = -101;
constexpr int kWrongState = -102;
constexpr int kStreamTooShort = -103;
constexpr int kNoSuchModule = -507;
constexpr int kNoInputModule = -508;
constexpr int kNoOutputModule = -509;
constexpr int kEndOfInput = -514;
constexpr int kBadFrame = -600;
constexpr int kNoProperty = -800;
constexpr int kWrongPropertyKind = -801;

// The text of a status code ("end of input"); "unknown error" for others.
const char* ErrorText(int code);

constexpr std::uint32_t kFormat16Bit = 0x20000;
constexpr std::uint32_t kFormatMuLaw = 0x10000;
constexpr std::uint32_t kFormatStatus = 0x400000;
constexpr std::uint32_t kDefaultFormatFlags = 0x8FBFFFFF;
constexpr int kMaxFrameBytes = 4608; // 1152 samples x 2 channels x 2 bytes

struct ModuleInfo {
    std::string name;
    std::string description;
};

struct InputModule {
    int (*probe)(const char* name) = nullptr;
    int (*query)(ModuleInfo* info, int device) = nullptr;
    int (*create)(void** instance, const char* name, int moduleId, MpegAudioDecoder* d) = nullptr;
    int (*destroy)(void* instance) = nullptr;
    int (*open)(void* instance) = nullptr;
    int (*close)(void* instance) = nullptr;
    long (*read)(void* instance, void* buffer, long count) = nullptr;
    int (*seek)(void* instance, long offset) = nullptr;
    unsigned (*capabilities)(void* instance) = nullptr;
    long (*size)(void* instance) = nullptr;
    int (*message)(void* instance, long a, long b, long c) = nullptr;
};

struct OutputFormat {
    int bytesPerSample = 2;
    int sampleRate = 0;
    bool stereo = false;
};

struct ControlBlock {
    int values[5] = {};
};

struct StreamInfo {
    int version = 0; // 1, 2, or 0 for MPEG-2.5
    int layer = 0;
    int mode = 0;
    int bitrate = 0; // kbit/s
    int sampleRate = 0;
};

struct Status {
    long frameCount = 0;
    float position = 0.0f; // fraction of the input
    bool infoChanged = false;
    StreamInfo info;
    int averageBitrate = 0;
    int hours = 0, minutes = 0, seconds = 0, hundredths = 0;
};

struct OutputModule {
    int (*probe)(const char* name) = nullptr;
    int (*query)(ModuleInfo* info, int device) = nullptr;
    int (*create)(void** instance, const char* name, int moduleId, MpegAudioDecoder* d) = nullptr;
    int (*destroy)(void* instance) = nullptr;
    int (*open)(void* instance) = nullptr;
    int (*close)(void* instance) = nullptr;
    int (*write)(void* instance, const void* pcm, long size, int bytesPerSample, bool stereo,
                 int sampleRate) = nullptr;
    void* (*getBuffer)(void* instance, long size) = nullptr;
    int (*setFormat)(void* instance, const OutputFormat& format, int changes) = nullptr;
    int (*control)(void* instance, ControlBlock* block, unsigned flags) = nullptr;
    int (*status)(void* instance, const Status& status) = nullptr;
    std::uint32_t (*getFormatFlags)(void* instance) = nullptr;
    int (*message)(void* instance, long a, long b, long c) = nullptr;
};

// The rest of a chain as a filter sees it: the links after the filter, down to the selected
// module. A call passes through every later filter that has that operation; where neither a
// filter nor the module has it, the chain answers the operation's default.
// Where a link stands: its decoder and the chain index of the link after the filter.
class ChainLink {
protected:
    ChainLink(MpegAudioDecoder& decoder, std::size_t link) : mDecoder(decoder), mLink(link) {}
    MpegAudioDecoder& mDecoder;
    std::size_t mLink;
};

class InputLink : ChainLink {
public:
    int open() const;
    int close() const;
    long read(void* buffer, long count) const;
    int seek(long offset) const;
    unsigned capabilities() const;
    long size() const;
    int message(long a, long b, long c) const;

private:
    friend class ::MpegAudioDecoder;
    using ChainLink::ChainLink;
};

class OutputLink : ChainLink {
public:
    int open() const;
    int close() const;
    int write(const void* pcm, long size, int bytesPerSample, bool stereo, int sampleRate) const;
    void* getBuffer(long size) const;
    int setFormat(const OutputFormat& format, int changes) const;
    int control(ControlBlock* block, unsigned flags) const;
    int status(const Status& status) const;
    std::uint32_t getFormatFlags() const;
    int message(long a, long b, long c) const;

private:
    friend class ::MpegAudioDecoder;
    using ChainLink::ChainLink;
};

// A filter's operations take its instance and the rest of the chain; an empty operation passes
// the call on to `next`.
struct InputFilter {
    const char* (*name)() = nullptr; // required
    int (*create)(void** instance, int filterId, MpegAudioDecoder* d) = nullptr;
    void (*release)(void* instance) = nullptr;
    int (*open)(void* instance, const InputLink& next) = nullptr;
    int (*close)(void* instance, const InputLink& next) = nullptr;
    long (*read)(void* instance, const InputLink& next, void* buffer, long count) = nullptr;
    int (*seek)(void* instance, const InputLink& next, long offset) = nullptr;
    unsigned (*capabilities)(void* instance, const InputLink& next) = nullptr;
    long (*size)(void* instance, const InputLink& next) = nullptr;
    int (*message)(void* instance, const InputLink& next, long a, long b, long c) = nullptr;
};

struct OutputFilter {
    const char* (*name)() = nullptr; // required
    int (*create)(void** instance, int filterId, MpegAudioDecoder* d) = nullptr;
    void (*release)(void* instance) = nullptr;
    int (*open)(void* instance, const OutputLink& next) = nullptr;
    int (*close)(void* instance, const OutputLink& next) = nullptr;
    int (*write)(void* instance, const OutputLink& next, const void* pcm, long size,
                 int bytesPerSample, bool stereo, int sampleRate) = nullptr;
    void* (*getBuffer)(void* instance, const OutputLink& next, long size) = nullptr;
    int (*setFormat)(void* instance, const OutputLink& next, const OutputFormat& format,
                     int changes) = nullptr;
    int (*control)(void* instance, const OutputLink& next, ControlBlock* block,
                   unsigned flags) = nullptr;
    int (*status)(void* instance, const OutputLink& next, const Status& status) = nullptr;
    std::uint32_t (*getFormatFlags)(void* instance, const OutputLink& next) = nullptr;
    int (*message)(void* instance, const OutputLink& next, long a, long b, long c) = nullptr;
};

using ErrorCallback = void (*)(void* user, int, int, const char* message, const char* detail);
using PropertyListener = void (*)(void* user, const char* name, long intValue,
                                  const char* stringValue);

} // namespace mpeg

class MpegAudioDecoder {
public:
    static void GetVersion(const char** major, const char** minor, const char** patch);
    static int Create(MpegAudioDecoder** out);
    static void Destroy(MpegAudioDecoder* decoder);

    // The library's memory input: "size@address" (hexadecimal) for a static block, an empty
    // name for a streaming ring of 65536 bytes fed through WriteMemoryInput.
    static const mpeg::InputModule& MemoryInputModule();
    static long WriteMemoryInput(void* instance, const void* bytes, long count);
    static int ResetMemoryInput(void* instance);

    int RegisterInputModule(const mpeg::InputModule* module);
    int RegisterOutputModule(const mpeg::OutputModule* module);
    int QueryInputModule(int moduleId, mpeg::ModuleInfo* info, int device);
    int SelectInput(const char* name, int moduleId);
    int OpenInput();
    int CloseInput();
    int ReleaseInput();
    int SelectOutput(const char* name, int moduleId);
    int OpenOutput();
    int CloseOutput();
    int ReleaseOutput();
    int OutputControl(mpeg::ControlBlock* block, unsigned flags);
    int SendOutputMessage(long a, long b, long c);
    int SendInputMessage(long a, long b, long c);
    int AddInputFilter(const mpeg::InputFilter* filter, int position);
    int RemoveInputFilter(const char* name, int selector);
    int AddOutputFilter(const mpeg::OutputFilter* filter, int position);
    int RemoveOutputFilter(const char* name, int selector);

    // Decodes the next frame into `pcm` (at least 4608 bytes) or the internal buffer.
    int DecodeFrame(void* pcm);
    int PlayFrame();
    int SeekToOffset(long offset);
    int SeekToFraction(double fraction);
    int SeekToTime(double seconds);
    // The time as the status gives it: hours, minutes, seconds and hundredths.
    int SeekToTime(int hours, int minutes, int seconds, int hundredths);

    void SetChannelOption(int option) { mChannelOption = option >= 0 && option <= 3 ? option : 0; }
    int GetChannelOption() const { return mChannelOption; }
    void SetDownsampleOption(int option) { mDownsample = option >= 0 && option <= 2 ? option : 0; }
    int GetDownsampleOption() const { return mDownsample; }
    int SetEqualizer(const signed char* gains);
    int GetEqualizer(signed char* gains) const;
    void SetErrorCallback(mpeg::ErrorCallback callback, void* user) {
        mErrorCallback = callback;
        mErrorUser = user;
    }

    int SetIntProperty(const char* name, long value);
    int GetIntProperty(const char* name, long* value) const;
    int SetStringProperty(const char* name, const char* value);
    int GetStringProperty(const char* name, std::string* value) const;
    int RemoveProperty(const char* name);
    int AddPropertyListener(const char* name, mpeg::PropertyListener listener, void* user);
    int RemovePropertyListener(const char* name, mpeg::PropertyListener listener);

    ~MpegAudioDecoder();

    const char* name = "XAUDIO";
    struct InputState {
        int state = -1; // -1 none, 0 selected, 1 open
        unsigned flags = 0;
        long position = 0;
        long size = 0;
        long duration = 0; // whole seconds
        std::string name;
    } input;
    struct OutputState {
        int state = -1;
        std::uint32_t formatFlags = mpeg::kDefaultFormatFlags;
        std::string name;
    } output;
    mpeg::Status status;
    struct OutputBuffer {
        void* pcm = nullptr;
        int size = 0;
        int bytesPerSample = 2;
        bool stereo = false;
        int sampleRate = 0;
        int changes = 0;
    } outputBuffer;

private:
    MpegAudioDecoder();
    struct Engine; // the libmpg123 side
    struct FilterEntry {
        int id;
        const void* descriptor;
        void* instance;
    };
    struct Property {
        // A listener can be added before the value is ever set; until then it reads as missing.
        bool hasValue = false;
        bool isString = false;
        long intValue = 0;
        std::string stringValue;
        std::vector<std::pair<mpeg::PropertyListener, void*>> listeners;
    };

    friend class mpeg::InputLink;
    friend class mpeg::OutputLink;

    int Fail(int code, const char* message);
    // The whole chains, from their first filter.
    mpeg::InputLink InputChain() { return mpeg::InputLink(*this, 0); }
    mpeg::OutputLink OutputChain() { return mpeg::OutputLink(*this, 0); }
    // Reads through the input chain and counts what arrived in the input's position.
    long ChainRead(void* buffer, long count);
    // The first filter from `link` on that has the operation `Op` gets the call with the rest
    // of the chain; without one, `module` answers.
    template <auto Op, class Link, class Module, class... Args>
    auto CallChain(const std::vector<FilterEntry>& chain, std::size_t link, Module module,
                   Args... args);
    // The selected modules, null when none.
    const mpeg::InputModule* InputModuleOrNull() const;
    const mpeg::OutputModule* OutputModuleOrNull() const;
    long ReadBytes(std::uint8_t* buffer, long count);
    void PushBack(const std::uint8_t* bytes, long count);
    int ReadFrame(MpegHeader& header);
    int CheckFrame(const MpegHeader& header) const;
    void ConvertOutput(const std::int16_t* pcm, int samplesPerChannel, int channels, int rate,
                       std::uint8_t* out);
    void ResetDecoding();
    void ProbeStart();
    void UpdateStatus(const MpegHeader& header);
    void SetPlayTime(double seconds);
    void Notify(Property& p, const char* name);
    static int AddFilter(std::vector<FilterEntry>& chain, const void* descriptor, int position,
                         int id);
    // Gives a filter the lowest free id of its chain, creates its instance and inserts it.
    template <class Filter>
    int AddToChain(std::vector<FilterEntry>& chain, const Filter* filter, int position);
    static int RemoveFilter(std::vector<FilterEntry>& chain, const char* name, int selector,
                            bool input);

    std::vector<const mpeg::InputModule*> mInputModules;
    std::vector<const mpeg::OutputModule*> mOutputModules;
    int mInputModule = -1;
    void* mInputInstance = nullptr;
    int mOutputModule = -1;
    void* mOutputInstance = nullptr;
    std::vector<FilterEntry> mInputFilters;
    std::vector<FilterEntry> mOutputFilters;
    std::map<std::string, Property> mProperties;
    mpeg::ErrorCallback mErrorCallback = nullptr;
    void* mErrorUser = nullptr;

    int mChannelOption = 0;
    int mDownsample = 0;
    bool mHasEqualizer = false;
    float mEqualizer[64] = {};

    std::unique_ptr<Engine> mEngine;
    std::vector<std::uint8_t> mPcm;     // the internal frame buffer
    std::vector<std::uint8_t> mFrame;   // the frame being read
    std::vector<std::int16_t> mSamples; // a frame's samples when they need joining or padding
    std::deque<std::uint8_t> mPushback; // bytes read and given back, read again first
    bool mHeld = false;                 // a read-ahead header waits
    std::uint8_t mHeldBytes[4] = {};
    bool mEnded = false;
    bool mXingFrames = false;
    long mXingFrameCount = 0;
    std::vector<std::uint8_t> mToc;
    struct {
        int bytesPerSample = 0;
        int channels = 0;
        int sampleRate = 0;
    } mLastFormat;
};
