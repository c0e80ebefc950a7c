#include "platform/audio/sdl_audio_output.h"

#include "platform/backend/sdl/sdl_library.h"
#include "platform/os/clock.h"
#include "platform/os/crash_support.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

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

class SdlAudioOutput : public AudioOutput {
public:
    SdlAudioOutput() = default;
    ~SdlAudioOutput() override {
        Stop();
        Sdl().SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool Start(DeviceCore& core, std::uint32_t rate) override {
        Stop();
        SDL_AudioSpec want{};
        want.freq = static_cast<int>(rate);
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = 1024;
        want.callback = &SdlAudioOutput::Callback;
        want.userdata = this;
        mCore = &core;
        mRate = rate;
        mStopping = false;
        // On a virtual clock (a replayed run) the output follows the ticks instead of the
        // wall: its n-th frame is the tick count's n-th 1/rate of a second, so that what it
        // writes lines up with the run's moments however fast the run goes. The time before
        // it opened is silence.
        mPaced = IsClockReplaced();
        mFramesOut = 0;
        mSilentUntil = mPaced ? FramesAt(TimeGetTime()) : 0;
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

    void Stop() override {
        mStopping = true;
        if (mDevice != 0) {
            Sdl().SDL_CloseAudioDevice(mDevice); // waits for a running callback
            mDevice = 0;
        }
    }

private:
    std::uint64_t FramesAt(std::uint32_t tick) const { return FramesAtTick(tick, mRate); }

    static void Callback(void* user, Uint8* stream, int length) {
        auto* self = static_cast<SdlAudioOutput*>(user);
        auto* out = reinterpret_cast<std::int16_t*>(stream);
        std::size_t frames = static_cast<std::size_t>(length) / 4;
        if (!self->mPaced) {
            self->mCore->Mix(out, frames);
            return;
        }
        const std::uint64_t end = self->mFramesOut + frames;
        while (!self->mStopping && self->FramesAt(TimeGetTime()) < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        self->mFramesOut = end;
        if (end - frames < self->mSilentUntil) {
            const auto silent = static_cast<std::size_t>(
                std::min<std::uint64_t>(frames, self->mSilentUntil - (end - frames)));
            std::memset(out, 0, silent * 4);
            out += silent * 2;
            frames -= silent;
        }
        // The block is mixed once the ticks have passed its end, with what plays by then: a
        // sound started within it, or while the output lagged behind the ticks, is told where
        // its tick falls.
        self->mCore->Mix(out, frames, end - frames);
    }

    SDL_AudioDeviceID mDevice = 0;
    DeviceCore* mCore = nullptr;
    std::uint32_t mRate = 0;
    std::atomic<bool> mStopping{false};
    bool mPaced = false;
    std::uint64_t mFramesOut = 0;
    std::uint64_t mSilentUntil = 0;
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
