/*
 * Carries out the game's calls on one sound buffer by working on the voice it shares with the
 * mixer. Setters check their arguments, take the voice's mutex and either queue a change stamped
 * with the current tick or make it at once; getters read the voice with the queued changes already
 * counted, so the game sees its own settings before they are mixed. Lock is the exception to the
 * short locking: it keeps the mutex held until Unlock. The primary buffer has no sound to play
 * here, and its format calls set and report the device's output rate instead.
 */
#include "platform/audio/sound_buffer.h"

#include "platform/audio/device_core.h"
#include "platform/audio/headless_audio.h"
#include "platform/os/clock.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace plat::audio {

namespace {

// A voice that sounds, or has changes waiting, takes the change at its tick like those; a silent
// one takes it at once.
void ChangeOrMake(Voice& voice, VoiceChange change) {
    // Callers leave the tick at 0 and must already hold the voice's mutex.
    change.tick = plat::TimeGetTime();
    // A silent voice with changes waiting must still queue, or the order breaks: with -500
    // waiting, a volume of -1000 made at once would be overwritten by the older -500 at the next
    // mix.
    if (voice.playing || !voice.changes.empty())
        voice.Change(change);
    else
        voice.Make(change);
}

} // namespace

SoundBuffer::SoundBuffer(std::shared_ptr<DeviceCore> core, std::shared_ptr<Voice> voice,
                         bool primary)
    : mCore(std::move(core)), mVoice(std::move(voice)), mPrimary(primary) {
    if (!mPrimary && (mVoice->flags & DSBCAPS_CTRL3D))
        m3D = std::make_unique<Buffer3D>(mVoice);
}

SoundBuffer::~SoundBuffer() {
    // The voice is shared and can outlive this buffer; if its mutex stayed held, whoever next
    // wanted the voice would wait forever.
    if (mLocked.exchange(false))
        mVoice->mutex.unlock();
    if (!mPrimary)
        mCore->RemoveVoice(mVoice.get());
}

// Takes no lock, because GetCurrentPosition calls it with the mutex held and a std::mutex cannot
// be taken twice by one thread.
std::uint32_t SoundBuffer::GetSize() const {
    return static_cast<std::uint32_t>(mVoice->ring.size());
}

std::int32_t SoundBuffer::Lock(std::uint32_t offset, std::uint32_t bytes, void** region1,
                               std::uint32_t* bytes1, void** region2, std::uint32_t* bytes2) {
    if (mPrimary || !region1 || !bytes1)
        return DSERR_INVALIDCALL;
    const std::uint32_t size = GetSize();
    if (bytes == 0 || bytes > size || offset >= size)
        return DSERR_INVALIDPARAM;
    // A second Lock would wait for a mutex this buffer already holds, so it is refused first.
    if (mLocked.load())
        return DSERR_INVALIDCALL;
    // On success the mutex stays held past the return. Until Unlock, which must come from the same
    // thread, that thread must not make another call here that takes it.
    mVoice->mutex.lock();
    if (mVoice->lost) {
        mVoice->mutex.unlock();
        return DSERR_BUFFERLOST;
    }
    // Set only once the lost check has passed, so that true means the mutex is held; Unlock and
    // the destructor rely on that.
    mLocked.store(true);
    // With a ring of 1000 bytes, offset 900 and 300 bytes asked for, the first region is the last
    // 100 bytes and the second the 200 at the start.
    const std::uint32_t first = std::min(bytes, size - offset);
    *region1 = mVoice->ring.data() + offset;
    *bytes1 = first;
    if (region2 && bytes2) {
        *region2 = first < bytes ? mVoice->ring.data() : nullptr;
        *bytes2 = bytes - first;
    }
    return DS_OK;
}

std::int32_t SoundBuffer::Unlock(void*, std::uint32_t, void*, std::uint32_t) {
    // Clearing the flag in one step makes a repeated Unlock fail instead of releasing the mutex
    // twice. The regions are ignored, since the game wrote straight into the ring.
    if (!mLocked.exchange(false))
        return DSERR_INVALIDCALL;
    mVoice->mutex.unlock();
    return DS_OK;
}

std::int32_t SoundBuffer::Play(std::uint32_t flags) {
    if (mPrimary)
        return DS_OK;
    std::lock_guard<std::mutex> guard(mVoice->mutex);
    if (mVoice->lost)
        return DSERR_BUFFERLOST;
    // Judged with waiting changes counted: Play after a Stop not yet mixed queues a new start,
    // while Play on a sounding buffer leaves the cursor alone.
    if (!mVoice->IsPlayingForGame())
        mVoice->Change({VoiceChange::kPlay, plat::TimeGetTime()});
    // Looping is not a queued change: it applies from the next mix, also to a sound already
    // playing.
    mVoice->looping = (flags & DSBPLAY_LOOPING) != 0;
    return DS_OK;
}

std::int32_t SoundBuffer::Stop() {
    std::lock_guard<std::mutex> guard(mVoice->mutex);
    if (mVoice->IsPlayingForGame())
        mVoice->Change({VoiceChange::kStop, plat::TimeGetTime()});
    return DS_OK;
}

std::int32_t SoundBuffer::GetCurrentPosition(std::uint32_t* play, std::uint32_t* write) {
    if (mPrimary)
        return DSERR_INVALIDCALL;
    mCore->Pump();
    std::lock_guard<std::mutex> guard(mVoice->mutex);
    const std::uint32_t block = mVoice->format.blockAlign;
    const std::uint32_t p = mVoice->FrameForGame() * block;
    if (play)
        *play = p;
    if (write) {
        // The write cursor wraps: with 4-byte blocks and a 1000-byte ring, play at 996 gives write
        // at 0. An empty ring gives 0 and avoids a division by zero.
        const std::uint32_t size = GetSize();
        *write = size ? (p + block) % size : 0;
    }
    return DS_OK;
}

std::int32_t SoundBuffer::SetCurrentPosition(std::uint32_t offset) {
    if (mPrimary)
        return DSERR_INVALIDCALL;
    std::lock_guard<std::mutex> guard(mVoice->mutex);
    const std::uint32_t count = mVoice->FrameCount();
    // The count is also 0 when blockAlign is 0, so this guards both the division and the remainder
    // below.
    if (count == 0)
        return DSERR_INVALIDCALL;
    // An offset past the end wraps: with 4-byte blocks and 250 frames, offset 1006 is frame 251,
    // which becomes frame 1.
    ChangeOrMake(*mVoice,
                 {VoiceChange::kPosition, 0,
                  static_cast<std::int32_t>((offset / mVoice->format.blockAlign) % count)});
    return DS_OK;
}

std::int32_t SoundBuffer::SetVolume(std::int32_t millibels) {
    if (millibels < DSBVOLUME_MIN || millibels > DSBVOLUME_MAX)
        return DSERR_INVALIDPARAM;
    if (!mPrimary && !(mVoice->flags & DSBCAPS_CTRLVOLUME))
        return DSERR_CONTROLUNAVAIL;
    std::lock_guard<std::mutex> guard(mVoice->mutex);
    ChangeOrMake(*mVoice, {VoiceChange::kVolume, 0, millibels});
    return DS_OK;
}

std::int32_t SoundBuffer::GetVolume(std::int32_t* millibels) {
    std::lock_guard<std::mutex> guard(mVoice->mutex);
    *millibels = mVoice->VolumeForGame();
    return DS_OK;
}

std::int32_t SoundBuffer::SetPan(std::int32_t pan) {
    if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT)
        return DSERR_INVALIDPARAM;
    if (!(mVoice->flags & DSBCAPS_CTRLPAN))
        return DSERR_CONTROLUNAVAIL;
    std::lock_guard<std::mutex> guard(mVoice->mutex);
    ChangeOrMake(*mVoice, {VoiceChange::kPan, 0, pan});
    return DS_OK;
}

std::int32_t SoundBuffer::GetPan(std::int32_t* pan) {
    std::lock_guard<std::mutex> guard(mVoice->mutex);
    *pan = mVoice->PanForGame();
    return DS_OK;
}

std::int32_t SoundBuffer::SetFrequency(std::uint32_t hz) {
    if (hz != 0 && (hz < DSBFREQUENCY_MIN || hz > DSBFREQUENCY_MAX))
        return DSERR_INVALIDPARAM;
    if (!(mVoice->flags & DSBCAPS_CTRLFREQUENCY))
        return DSERR_CONTROLUNAVAIL;
    std::lock_guard<std::mutex> guard(mVoice->mutex);
    ChangeOrMake(*mVoice, {VoiceChange::kFrequency, 0, static_cast<std::int32_t>(hz)});
    return DS_OK;
}

std::int32_t SoundBuffer::GetFrequency(std::uint32_t* hz) {
    std::lock_guard<std::mutex> guard(mVoice->mutex);
    // The voice keeps 0 for the format's own rate; the game is given the real number.
    const std::uint32_t frequency = mVoice->FrequencyForGame();
    *hz = frequency ? frequency : mVoice->format.samplesPerSec;
    return DS_OK;
}

std::int32_t SoundBuffer::GetStatus(std::uint32_t* status) {
    mCore->Pump();
    std::lock_guard<std::mutex> guard(mVoice->mutex);
    std::uint32_t s = 0;
    if (mVoice->IsPlayingForGame())
        s |= DSBSTATUS_PLAYING | (mVoice->looping ? DSBSTATUS_LOOPING : 0);
    if (mVoice->lost)
        s |= DSBSTATUS_BUFFERLOST;
    *status = s;
    return DS_OK;
}

std::int32_t SoundBuffer::Restore() {
    std::lock_guard<std::mutex> guard(mVoice->mutex);
    if (mVoice->lost) {
        mVoice->lost = false;
        // Silence is the midpoint 0x80 in unsigned 8-bit samples and zero in signed 16-bit ones.
        // The buffer stays stopped until Play is called again.
        std::fill(mVoice->ring.begin(), mVoice->ring.end(),
                  mVoice->format.bitsPerSample == 8 ? std::uint8_t{0x80} : std::uint8_t{0});
    }
    return DS_OK;
}

std::int32_t SoundBuffer::SetFormat(const WaveFormat& format) {
    if (!mPrimary)
        return DSERR_INVALIDCALL;
    if (!IsPlayableFormat(format))
        return DSERR_BADFORMAT;
    if (GetHeadlessAudioConfig().refuseFormat.load())
        return DSERR_BADFORMAT;
    const std::uint32_t rate = format.samplesPerSec;
    {
        std::lock_guard<std::mutex> guard(mCore->mutex);
        if (rate == mCore->outRate)
            return DS_OK;
    }
    // The output restarts at the new rate (outside the lock: it may wait for its thread).
    if (mCore->output) {
        // The rate changes only after the output has stopped, so no block is mixed across the
        // change.
        mCore->output->Stop();
        std::lock_guard<std::mutex> guard(mCore->mutex);
        mCore->outRate = rate;
    }
    if (mCore->output && !mCore->output->Start(*mCore, rate))
        return DSERR_GENERIC;
    return DS_OK;
}

std::int32_t SoundBuffer::GetFormat(WaveFormat* format) {
    if (mPrimary) {
        std::lock_guard<std::mutex> guard(mCore->mutex);
        *format = {WAVE_FORMAT_PCM, 2, mCore->outRate, mCore->outRate * 4, 4, 16};
        return DS_OK;
    }
    std::lock_guard<std::mutex> guard(mVoice->mutex);
    *format = mVoice->format;
    return DS_OK;
}

std::int32_t SoundBuffer::Query3D(Buffer3D** out) {
    *out = nullptr;
    // The interface belongs to this buffer and must not be used after it is destroyed.
    if (!m3D || GetHeadlessAudioConfig().fail3DBuffer.load())
        return DSERR_NOINTERFACE;
    *out = m3D.get();
    return DS_OK;
}

void SoundBuffer::MarkLost() {
    std::lock_guard<std::mutex> guard(mVoice->mutex);
    mVoice->Lose();
}

namespace {
bool ValidDistance(float d) {
    return std::isfinite(d) && d >= 0.0f;
}
} // namespace

std::int32_t Buffer3D::SetPosition(float x, float y, float z, std::uint32_t) {
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
        return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> guard(mVoice->mutex);
    VoiceChange change{VoiceChange::kPlace};
    change.place = {x, y, z};
    ChangeOrMake(*mVoice, change);
    return DS_OK;
}

std::int32_t Buffer3D::GetPosition(Vec3* position) {
    std::lock_guard<std::mutex> guard(mVoice->mutex);
    *position = mVoice->PlaceForGame();
    return DS_OK;
}

std::int32_t Buffer3D::SetMinDistance(float distance, std::uint32_t) {
    if (!ValidDistance(distance))
        return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> guard(mVoice->mutex);
    // Distances have no kind of queued change, so they apply from the next mix, even one still
    // behind the ticks.
    mVoice->minDistance = distance;
    return DS_OK;
}

std::int32_t Buffer3D::SetMaxDistance(float distance, std::uint32_t) {
    if (!ValidDistance(distance))
        return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> guard(mVoice->mutex);
    mVoice->maxDistance = distance;
    return DS_OK;
}

std::int32_t Buffer3D::GetDistances(float* minimum, float* maximum) {
    std::lock_guard<std::mutex> guard(mVoice->mutex);
    *minimum = mVoice->minDistance;
    *maximum = mVoice->maxDistance;
    return DS_OK;
}

} // namespace plat::audio
