#pragma once
// Movie sound into the sound device: the decoder writes interleaved 16-bit stereo at the
// device's output rate, and a stream added to the device hands it to the mixer as it plays.
// The stream holds a bounded queue, so a device that stops pulling (a frozen clock, a lost
// output) cannot make a long movie's sound pile up: the oldest sound makes room.
#include "platform/movie/movie_decoder.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace plat::audio {
class AudioDevice;
}

namespace plat {

class DeviceMovieAudioSink : public MovieAudioSink {
public:
    // Adds the sink's stream to `device`, which must stay alive until Detach or Forget.
    explicit DeviceMovieAudioSink(audio::AudioDevice& device);
    // Detaches.
    ~DeviceMovieAudioSink() override;
    DeviceMovieAudioSink(const DeviceMovieAudioSink&) = delete;
    DeviceMovieAudioSink& operator=(const DeviceMovieAudioSink&) = delete;

    int GetSampleRate() const override { return mRate; }
    int GetChannels() const override { return 2; }
    void Write(const std::int16_t* samples, int frames) override;

    // The device the stream was added to; null once detached or forgotten.
    audio::AudioDevice* GetDevice() const { return mDevice; }
    // Takes the stream off the device.
    void Detach();
    // Lets go of a device that is gone (its streams went with it) without touching it.
    void Forget() { mDevice = nullptr; }

    // Frames written but not yet mixed.
    std::size_t GetQueuedFrames() const;

    class Queue;

private:
    audio::AudioDevice* mDevice;
    int mRate;
    std::shared_ptr<Queue> mQueue;
};

} // namespace plat
