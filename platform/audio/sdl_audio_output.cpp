#include "platform/audio/sdl_audio_output.h"

#include <SDL.h>

#include <cstdio>

namespace plat::audio {

namespace {

class SdlAudioOutput : public AudioOutput {
public:
    SdlAudioOutput() = default;
    ~SdlAudioOutput() override {
        Stop();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool Start(DeviceCore& core, std::uint32_t rate) override {
        Stop();
        SDL_AudioSpec want{};
        want.freq = static_cast<int>(rate);
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = 1024;
        want.callback = &SdlAudioOutput::Callback;
        want.userdata = &core;
        SDL_AudioSpec have{};
        mDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (mDevice == 0) {
            std::fprintf(stderr, "tq5: cannot open the sound output: %s\n", SDL_GetError());
            return false;
        }
        if (have.freq > 0)
            core.periodMs = static_cast<std::uint32_t>(have.samples) * 1000u /
                            static_cast<std::uint32_t>(have.freq);
        SDL_PauseAudioDevice(mDevice, 0);
        return true;
    }

    void Stop() override {
        if (mDevice != 0) {
            SDL_CloseAudioDevice(mDevice); // waits for a running callback
            mDevice = 0;
        }
    }

private:
    static void Callback(void* user, Uint8* stream, int length) {
        auto* core = static_cast<DeviceCore*>(user);
        core->Mix(reinterpret_cast<std::int16_t*>(stream), static_cast<std::size_t>(length) / 4);
    }

    SDL_AudioDeviceID mDevice = 0;
};

} // namespace

std::unique_ptr<AudioOutput> CreateSdlAudioOutput() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "tq5: no sound output: %s\n", SDL_GetError());
        return nullptr;
    }
    return std::make_unique<SdlAudioOutput>();
}

} // namespace plat::audio
