#include "platform/audio/sdl_audio_output.h"

#include "platform/backend/sdl/sdl_library.h"
#include "platform/os/clock.h"
#include "platform/os/crash_support.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace plat::audio {

namespace {

extern "C" void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// Without a sound card ALSA's own handler prints a screenful of configuration errors (its
// card, its plugins, its default device) before SDL hands back its one-line reason; the
// reason alone is said. The library stays open: SDL opens the same one, or already has.
void QuietAlsa() {
    void* alsa = LoadDynamicLibrary("libasound.so.2", true);
    if (alsa == nullptr)
        return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set =
            reinterpret_cast<SetHandler>(FindDynamicSymbol(alsa, "snd_lib_error_set_handler")))
        set(&IgnoreAlsaMessage);
}

// The one line a machine without a sound card gets. The output is opened on a thread that ends
// after the failure, and SDL keeps the error's text in that thread's own storage: it is let go
// with the thread's other SDL data, or the thread's end would leak it.
void SayNoSoundOutput(const char* reason) {
    std::fprintf(stderr, "tq5: no sound output: %s\n", reason);
    Sdl().SDL_TLSCleanup();
}

// SDL's disk driver, which a replay's sound is written with, writes silence for as long as the
// device it opened stays paused, and a device opens paused: before the first block the output is
// asked for, the file already holds as many blocks as the driver's thread wrote while the opener
// went on to unpause it, many on a busy machine. Counted from the file, they are the output's first
// frames. The driver writes through the C library's buffered files: flushed, the file holds all of
// it. Other drivers play to a speaker, where such blocks only delay the sound.
std::uint64_t FramesWrittenWhilePaused() {
    const char* driver = Sdl().SDL_GetCurrentAudioDriver();
    if (driver == nullptr || std::strcmp(driver, "disk") != 0)
        return 0;
    std::fflush(nullptr);
    const char* path = std::getenv("SDL_DISKAUDIOFILE");
    struct stat file {};
    if (::stat(path != nullptr && *path != '\0' ? path : "sdlaudio.raw", &file) != 0)
        return 0;
    return static_cast<std::uint64_t>(file.st_size) / 4;
}

class SdlAudioOutput : public AudioOutput {
public:
    SdlAudioOutput() = default;
    ~SdlAudioOutput() override {
        Stop();
        Sdl().SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool Start(DeviceCore& core, std::uint32_t rate) override {
        Stop();
        mCore = &core;
        mRate = rate;
        // On a virtual clock (a replayed run) the output follows the ticks instead of the
        // wall: its n-th frame is the tick count's n-th 1/rate of a second, so that what it
        // writes lines up with the run's moments however fast the run goes. The time before
        // it opened is silence.
        mPaced = IsClockReplaced();
        const std::uint64_t silentUntil = mPaced ? FramesAt(TimeGetTime()) : 0;
        // Where the driver wrote more silence while paused than the time before the opening
        // holds, the sound from the opening on would come late: the device is opened again (the
        // driver starts its file anew). The last try keeps what it gets.
        for (int attempt = 1;; ++attempt) {
            mStopping = false;
            mFramesOut = 0;
            mMixedUntil = silentUntil;
            mLastTry = !mPaced || attempt == kOpenings;
            {
                std::lock_guard<std::mutex> guard(mPlacing);
                mPlace = Place::Unknown;
            }
            if (!Open(core, rate))
                return false;
            if (mLastTry || WaitPlaced())
                return true;
            Stop();
        }
    }

    void Stop() override {
        mStopping = true;
        if (mDevice != 0) {
            Sdl().SDL_CloseAudioDevice(mDevice); // waits for a running callback
            mDevice = 0;
        }
    }

private:
    // Where the first block of an opening lies against the ticks.
    enum class Place { Unknown, OnTime, Late };
    static constexpr int kOpenings = 10;

    bool Open(DeviceCore& core, std::uint32_t rate) {
        SDL_AudioSpec want{};
        want.freq = static_cast<int>(rate);
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = 1024;
        want.callback = &SdlAudioOutput::Callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        mDevice = Sdl().SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (mDevice == 0) {
            SayNoSoundOutput(Sdl().SDL_GetError());
            return false;
        }
        if (have.freq > 0)
            core.periodMs = static_cast<std::uint32_t>(have.samples) * 1000u /
                            static_cast<std::uint32_t>(have.freq);
        Sdl().SDL_PauseAudioDevice(mDevice, 0);
        return true;
    }

    // True once the first block lies in time; also when none comes within a few seconds (a
    // driver that does not pull is no better opened again).
    bool WaitPlaced() {
        std::unique_lock<std::mutex> lock(mPlacing);
        mPlaced.wait_for(lock, std::chrono::seconds(5),
                         [this] { return mPlace != Place::Unknown; });
        return mPlace != Place::Late;
    }

    std::uint64_t FramesAt(std::uint32_t tick) const { return FramesAtTick(tick, mRate); }

    static void Callback(void* user, Uint8* stream, int length) {
        auto* self = static_cast<SdlAudioOutput*>(user);
        auto* out = reinterpret_cast<std::int16_t*>(stream);
        const std::size_t frames = static_cast<std::size_t>(length) / 4;
        if (self->mPaced)
            self->MixPaced(out, frames);
        else
            self->mCore->Mix(out, frames);
    }

    void MixPaced(std::int16_t* out, std::size_t frames) {
        if (TakePlace() == Place::Late) {
            std::memset(out, 0, frames * 4); // the device is being closed
            return;
        }
        const std::uint64_t start = mFramesOut;
        const std::uint64_t end = start + frames;
        while (!mStopping && FramesAt(TimeGetTime()) < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        mFramesOut = end;
        // The driver's own silence reaching past the time before the opening (a last try) stands
        // for what played then: it is mixed and dropped, so that every sound goes on from where
        // its ticks have it.
        while (mMixedUntil < start) {
            const auto n =
                static_cast<std::size_t>(std::min<std::uint64_t>(start - mMixedUntil, frames));
            mDropped.resize(2 * n);
            mCore->Mix(mDropped.data(), n, mMixedUntil);
            mMixedUntil += n;
        }
        const auto silent =
            static_cast<std::size_t>(std::min<std::uint64_t>(frames, mMixedUntil - start));
        std::memset(out, 0, silent * 4);
        if (silent == frames)
            return;
        // The block is mixed once the ticks have passed its end, with what plays by then: a
        // sound started within it, or while the output lagged behind the ticks, is told where
        // its tick falls.
        mCore->Mix(out + 2 * silent, frames - silent, start + silent);
        mMixedUntil = end;
    }

    // The first block of an opening finds where it lies, from what the driver wrote before it.
    Place TakePlace() {
        std::lock_guard<std::mutex> guard(mPlacing);
        if (mPlace == Place::Unknown) {
            mFramesOut = FramesWrittenWhilePaused();
            mPlace = mFramesOut > mMixedUntil && !mLastTry ? Place::Late : Place::OnTime;
            mPlaced.notify_all();
        }
        return mPlace;
    }

    SDL_AudioDeviceID mDevice = 0;
    DeviceCore* mCore = nullptr;
    std::uint32_t mRate = 0;
    std::atomic<bool> mStopping{false};
    bool mPaced = false;
    bool mLastTry = true;
    // The frames written to the output so far, and up to where on the ticks the sounds have been
    // mixed (the silence before the opening counts as mixed).
    std::uint64_t mFramesOut = 0;
    std::uint64_t mMixedUntil = 0;
    std::vector<std::int16_t> mDropped;
    std::mutex mPlacing; // guards mPlace
    std::condition_variable mPlaced;
    Place mPlace = Place::Unknown;
};

} // namespace

std::unique_ptr<AudioOutput> CreateSdlAudioOutput() {
    std::string error;
    if (LoadSdlLibrary(&error) == nullptr) {
        std::fprintf(stderr, "tq5: no sound output: %s\n", error.c_str());
        return nullptr;
    }
    QuietAlsa();
    if (Sdl().SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        SayNoSoundOutput(Sdl().SDL_GetError());
        return nullptr;
    }
    return std::make_unique<SdlAudioOutput>();
}

} // namespace plat::audio
