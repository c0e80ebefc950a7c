/*
 * Carries decoded movie sound to the mixer through a mutex-guarded ring that the sink and the
 * device both use. Write appends frames and the mixer takes them out with ReadFrames; a full ring
 * drops its oldest frames, so the writer does not wait for room. The constructor adds the ring to
 * the device, and Detach takes it off again.
 */
#include "platform/movie/device_movie_audio_sink.h"

#include "platform/audio/audio_device.h"
#include "platform/audio/mixer.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace plat {

// A ring of stereo frames shared by the decoding thread (Write) and the mixing thread
// (ReadFrames, called with the device's lock held).
class DeviceMovieAudioSink::Queue : public audio::StreamSource {
public:
    // At least one frame, because the capacity is used as a modulus.
    explicit Queue(std::size_t capacityFrames)
        : mRing(2 * std::max<std::size_t>(capacityFrames, 1)) {}

    void Push(const std::int16_t* samples, std::size_t frames) {
        std::lock_guard<std::mutex> guard(mMutex);
        const std::size_t capacity = mRing.size() / 2;
        if (frames > capacity) {
            // Only the newest part of an over-long write fits.
            samples += 2 * (frames - capacity);
            frames = capacity;
        }
        // With a capacity of 10, 8 frames queued and 5 arriving, overflow is 3: the start moves on
        // by 3, the count drops to 5, and the new frames bring it to 10.
        const std::size_t overflow = mCount + frames > capacity ? mCount + frames - capacity : 0;
        mStart = (mStart + overflow) % capacity;
        mCount -= overflow;
        for (std::size_t i = 0; i < frames; ++i) {
            const std::size_t at = (mStart + mCount + i) % capacity;
            mRing[2 * at] = samples[2 * i];
            mRing[2 * at + 1] = samples[2 * i + 1];
        }
        mCount += frames;
    }

    std::size_t ReadFrames(std::int16_t* stereo, std::size_t frames) override {
        std::lock_guard<std::mutex> guard(mMutex);
        const std::size_t capacity = mRing.size() / 2;
        // When too little is queued, the rest of the caller's buffer is left untouched and the
        // smaller count is returned.
        const std::size_t n = std::min(frames, mCount);
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t at = (mStart + i) % capacity;
            stereo[2 * i] = mRing[2 * at];
            stereo[2 * i + 1] = mRing[2 * at + 1];
        }
        mStart = (mStart + n) % capacity;
        mCount -= n;
        return n;
    }

    std::size_t Count() const {
        std::lock_guard<std::mutex> guard(mMutex);
        return mCount;
    }

private:
    mutable std::mutex mMutex;
    std::vector<std::int16_t> mRing;
    // The oldest frame's index, below the capacity; mCount never exceeds the capacity.
    std::size_t mStart = 0;
    std::size_t mCount = 0;
};

DeviceMovieAudioSink::DeviceMovieAudioSink(audio::AudioDevice& device)
    : mDevice(&device), mRate(static_cast<int>(device.GetOutputRate())) {
    // The fallback keeps the ring's size meaningful when the device reports no rate.
    if (mRate <= 0)
        mRate = 22050;
    // Two seconds: far more than a frame's sound, little memory.
    mQueue = std::make_shared<Queue>(static_cast<std::size_t>(mRate) * 2);
    device.AddStream(mQueue);
}

DeviceMovieAudioSink::~DeviceMovieAudioSink() {
    Detach();
}

void DeviceMovieAudioSink::Write(const std::int16_t* samples, int frames) {
    // A negative count would become huge in the cast, so it is dropped here.
    if (samples != nullptr && frames > 0)
        mQueue->Push(samples, static_cast<std::size_t>(frames));
}

void DeviceMovieAudioSink::Detach() {
    if (mDevice != nullptr)
        mDevice->RemoveStream(mQueue.get());
    // Clearing the pointer makes a second call, such as the destructor's, do nothing.
    mDevice = nullptr;
}

std::size_t DeviceMovieAudioSink::GetQueuedFrames() const {
    return mQueue->Count();
}

} // namespace plat
