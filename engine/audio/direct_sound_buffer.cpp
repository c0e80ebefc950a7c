/*
 * Plays one sound through a looping device ring that holds two seconds of PCM. Create makes the
 * ring and fills it whole; after that Service has to be called regularly, so that StreamService
 * can refill the part already played from the sound's source. writePos and lastPlayPos are places
 * in the ring, while bytesWritten counts the sound data put in and bytesPlayed the bytes passed.
 * The sound has finished once the source has ended and bytesPlayed has caught up with
 * bytesWritten. A suspended sound moves on by game time instead of the device cursor.
 */
#include "engine/audio/direct_sound_buffer.h"

#include "engine/audio/direct_sound_mgr.h"
#include "engine/core/ventrix.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/sound_buffer.h"

#include <algorithm>
#include <cstring>

using namespace plat::audio;

GDirectSoundBuffer::GDirectSoundBuffer(int soundType, GDirectSoundMgr* manager,
                                       SoundDataCache* cache)
    : GSoundBuffer(soundType, manager), source(cache) {}

GDirectSoundBuffer::~GDirectSoundBuffer() {
    if (dsBuffer) {
        ClearNotify();
        ClearFadeNotify();
        StopDevice();
    }
    // This pointer was obtained from dsBuffer, so it is dropped before the buffer that gave it.
    ds3DBuffer = nullptr;
    dsBuffer.reset();
    // From here on Lock and Unlock do nothing while the rest of the object is torn down.
    mLockEnabled = false;
}

void GDirectSoundBuffer::Lock() {
    if (mLockEnabled)
        mLock.lock();
}

void GDirectSoundBuffer::Unlock() {
    if (mLockEnabled)
        mLock.unlock();
}

// Falls back to 1 and never returns 0, because SuspendedService divides by it.
std::uint32_t GDirectSoundBuffer::Block() const {
    const GWaveFormat* f = source.GetFormat();
    return f && f->blockAlign ? f->blockAlign : 1;
}

std::uint32_t GDirectSoundBuffer::Rate() const {
    const GWaveFormat* f = source.GetFormat();
    return f ? f->avgBytesPerSec : 0;
}

// A failed device call is only reported to the manager; playback goes on with whatever state the
// device has.
void GDirectSoundBuffer::Check(std::int32_t result, const char* what) {
    if (result != DS_OK && mManager)
        mManager->CheckResult(result, what);
}

bool GDirectSoundBuffer::LoadData() {
    if (source.HasData())
        return true;
    return source.Open(name);
}

void GDirectSoundBuffer::PlayDevice() {
    if (!dsBuffer)
        return;
    // A lost buffer is restored and played once more; any other result, good or bad, ends the
    // loop.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::int32_t rc = dsBuffer->Play(DSBPLAY_LOOPING);
        if (rc != DSERR_BUFFERLOST)
            return;
        dsBuffer->Restore();
    }
}

void GDirectSoundBuffer::StopDevice() {
    if (dsBuffer) {
        dsBuffer->Stop();
        dsBuffer->SetCurrentPosition(0);
    }
    writePos = lastPlayPos = 0;
    bytesWritten = bytesPlayed = 0;
}

void GDirectSoundBuffer::PauseDevice(std::uint32_t bit) {
    if (dsBuffer)
        Check(dsBuffer->Stop(), "Stop");
    // SuspendedService measures the time that passed from this moment. A plain pause needs no such
    // mark, as its position stands still.
    if (bit == Suspended)
        suspendTime = mManager ? mManager->GameTime() : 0;
}

void GDirectSoundBuffer::ResumeDevice(std::uint32_t bit) {
    if (bit == Suspended) {
        // While suspended the sound has run past everything in the ring, so nothing there is still
        // to be heard and the positions start over at 0.
        if (bytesPlayed >= bytesWritten) {
            if (dsBuffer)
                dsBuffer->SetCurrentPosition(0);
            writePos = lastPlayPos = 0;
        }
        StreamService();
    }
    if (!Has(Paused) && !Has(Suspended) && dsBuffer)
        Check(dsBuffer->Play(DSBPLAY_LOOPING), "Play");
}

// True tells the caller that the sound has finished; a sound that is only paused never reports
// this.
bool GDirectSoundBuffer::Service() {
    if (Has(Suspended))
        return SuspendedService();
    if (Has(Paused))
        return false;
    return StreamService();
}

void GDirectSoundBuffer::SetDeviceFrequency(int hz) {
    if (!dsBuffer)
        return;
    // A rate outside 100 to 100000 is passed as 0, which in DirectSound means the buffer's
    // original frequency.
    dsBuffer->SetFrequency(hz >= 100 && hz <= 100000 ? static_cast<std::uint32_t>(hz) : 0);
}

void GDirectSoundBuffer::SetDeviceVolume(int millibels) {
    if (dsBuffer)
        Check(dsBuffer->SetVolume(millibels), "SetVolume");
}

void GDirectSoundBuffer::SetDevicePosition(const GVector3* p) {
    // Without a device 3D buffer the position is not sent on; the flag records that volume and pan
    // have to be worked out anew.
    if (Has(Emulated3D)) {
        flags |= Dirty3D;
        return;
    }
    if (ds3DBuffer && p)
        Check(ds3DBuffer->SetPosition(p->x, p->y, p->z, DS3D_IMMEDIATE), "SetPosition");
}

void GDirectSoundBuffer::SetDevicePan(int pan) {
    if (dsBuffer)
        Check(dsBuffer->SetPan(pan), "SetPan");
}

void GDirectSoundBuffer::SetDeviceDistances(float minimum, float maximum) {
    if (!ds3DBuffer)
        return;
    // The comparison is negated so that NaN also becomes 1: 0.5 and NaN both give 1, and infinity
    // gives 1.0e9.
    auto clampDistance = [](float d) { return !(d >= 1.0f) ? 1.0f : d > 1.0e9f ? 1.0e9f : d; };
    Check(ds3DBuffer->SetMinDistance(clampDistance(minimum), DS3D_IMMEDIATE), "SetMinDistance");
    Check(ds3DBuffer->SetMaxDistance(clampDistance(maximum), DS3D_IMMEDIATE), "SetMaxDistance");
}

bool GDirectSoundBuffer::NeedsDecoding() {
    const GWaveData* w = source.waveData;
    return !w || !w->format || !w->format->IsPcm();
}

// The source ending is not enough for silence, since up to two seconds of its data may still wait
// in the ring.
bool GDirectSoundBuffer::IsAudible() {
    return Has(Loop) || !Has(SourceEnded) || bytesPlayed < bytesWritten;
}

bool GDirectSoundBuffer::Create(AudioDevice* device, bool hardware) {
    const GWaveFormat* format = source.GetFormat();
    Lock(); // stays locked whatever the result
    if (!format || !device)
        return false;
    if (!CreateDeviceBuffer(device, *format, hardware))
        return false;
    SetMode3D(hardware ? 1 : 0);
    source.Rewind();
    writePos = lastPlayPos = 0;
    bytesWritten = bytesPlayed = 0;
    // writePos is 0 here, so this target asks for the whole ring, after which writePos has wrapped
    // to 0 again.
    Refill(ringSize);
    return true;
}

bool GDirectSoundBuffer::StartAt(std::uint32_t ms) {
    const GWaveFormat* f = source.GetFormat();
    const GWaveData* w = source.waveData;
    if (!f || !w || !dsBuffer)
        return false;
    StopDevice();
    // The first fill in Create may already have reached the end of a short sound and set this
    // flag.
    flags &= ~SourceEnded;
    source.Rewind();
    std::uint32_t skip = ms;
    // Only the place within one pass matters for a loop. A pass of 176400 bytes at 88200 bytes per
    // second lasts 2000 ms, so a start at 5000 ms skips 1000 ms.
    if (Has(Loop) && w->format && w->format->IsPcm() && f->avgBytesPerSec != 0) {
        const std::uint64_t passMs =
            static_cast<std::uint64_t>(w->dataLength) * 1000 / f->avgBytesPerSec;
        if (passMs != 0)
            skip = static_cast<std::uint32_t>(skip % passMs);
    }
    if (skip != 0 && source.Advance(skip)) {
        if (!Has(Loop))
            return false;
        // A compressed loop whose length is not known here: its next pass from the start.
        source.Rewind();
    }
    // The sound's own count of played bytes goes on from the saved place, so that its play
    // position reads on where it was.
    const std::uint64_t frames = (static_cast<std::uint64_t>(f->samplesPerSec) * ms + 999) / 1000;
    // Rounding the frames up keeps PlayedMs from falling below ms: 1 ms at 44100 Hz mono 16-bit
    // makes 45 frames or 90 bytes, which reads back as 1, where 44 frames would read as 0. Both
    // counts start equal, so only the data filled in next counts as unplayed.
    bytesPlayed = bytesWritten = frames * Block();
    Refill(ringSize);
    return true;
}

std::uint32_t GDirectSoundBuffer::PlayedMs() const {
    const std::uint32_t rate = Rate();
    return rate ? static_cast<std::uint32_t>(bytesPlayed * 1000 / rate) : 0;
}

bool GDirectSoundBuffer::CreateDeviceBuffer(AudioDevice* device, const GWaveFormat& f,
                                            bool hardware) {
    ds3DBuffer = nullptr;
    dsBuffer.reset();
    WaveFormat wave{WAVE_FORMAT_PCM, f.channels, f.samplesPerSec, 0, 0, f.bitsPerSample};
    wave.blockAlign = static_cast<std::uint16_t>(f.bitsPerSample * f.channels / 8);
    wave.avgBytesPerSec = wave.blockAlign * f.samplesPerSec;
    // Two seconds of sound: 44100 Hz stereo 16-bit has 176400 bytes per second and so a ring of
    // 352800.
    ringSize = 2 * wave.avgBytesPerSec;
    BufferDesc desc;
    desc.flags = hardware ? 0x300B0u : 0x100E8u;
    desc.bufferBytes = ringSize;
    desc.format = &wave;
    std::int32_t rc = device->CreateSoundBuffer(desc, dsBuffer);
    // When the device cannot give a requested control, one more try goes without muting at the
    // maximum distance.
    if (rc == DSERR_CONTROLUNAVAIL) {
        desc.flags &= ~DSBCAPS_MUTE3DATMAXDISTANCE;
        rc = device->CreateSoundBuffer(desc, dsBuffer);
    }
    if (rc != DS_OK || !dsBuffer) {
        dsBuffer.reset();
        return false;
    }
    if (desc.flags & DSBCAPS_CTRL3D) {
        if (dsBuffer->Query3D(&ds3DBuffer) != DS_OK) {
            ds3DBuffer = nullptr;
            dsBuffer.reset();
            return false;
        }
    }
    return true;
}

void GDirectSoundBuffer::Refill(std::uint32_t target) {
    if (!dsBuffer || ringSize == 0)
        return;
    // Fills from writePos forward to target, across the end of the ring if need be. In a ring of
    // 352800, going from 350000 to 1000 gives -349000 + 352800 = 3800 bytes, locked as parts of
    // 2800 and 1000. Equal positions mean nothing to do, not a full ring.
    std::int64_t n = static_cast<std::int64_t>(target) - writePos;
    if (n < 0)
        n += ringSize;
    if (n < Block())
        return;
    if (n > ringSize)
        n = ringSize;
    void* p1 = nullptr;
    void* p2 = nullptr;
    std::uint32_t n1 = 0, n2 = 0;
    std::int32_t rc = DSERR_BUFFERLOST;
    for (int attempt = 0; attempt < 2 && rc == DSERR_BUFFERLOST; ++attempt) {
        rc = dsBuffer->Lock(writePos, static_cast<std::uint32_t>(n), &p1, &n1, &p2, &n2);
        if (rc == DSERR_BUFFERLOST)
            dsBuffer->Restore();
    }
    if (rc != DS_OK) {
        if (rc != DSERR_BUFFERLOST)
            if (Ventrix* engine = GetEngine())
                engine->Log("DirectSound lock failed. rc=%d\n", rc);
        return;
    }
    // The first part must be filled first, because the source is read in sequence and writePos
    // follows it.
    FillRegion(static_cast<std::uint8_t*>(p1), n1);
    if (p2 && n2)
        FillRegion(static_cast<std::uint8_t*>(p2), n2);
    dsBuffer->Unlock(p1, n1, p2, n2);
}

void GDirectSoundBuffer::FillRegion(std::uint8_t* pointer, std::uint32_t length) {
    std::uint32_t got = 0;
    const bool ended = ReadLooping(pointer, length, got);
    // Silence moves writePos but not bytesWritten, and that is how the end of the sound is found.
    // A region of 1000 bytes with 300 of data adds 1000 to the one and 300 to the other.
    writePos += got;
    bytesWritten += got;
    if (got < length) {
        // Silence: 0x80 for unsigned 8-bit data, zero for 16-bit.
        const GWaveFormat* f = source.GetFormat();
        std::memset(pointer + got, f && f->bitsPerSample == 8 ? 0x80 : 0, length - got);
        writePos += length - got;
    }
    if (writePos >= ringSize)
        writePos -= ringSize;
    if (ended)
        flags |= SourceEnded;
}

bool GDirectSoundBuffer::ReadLooping(std::uint8_t* pointer, std::uint32_t length,
                                     std::uint32_t& got) {
    int n = 0;
    const bool ended = source.Read(pointer, static_cast<int>(length), n);
    got = static_cast<std::uint32_t>(n);
    if (!ended || !Has(Loop))
        return ended;
    // Loops iterate rather than recurse, and stop when a whole pass gives nothing (empty
    // data, or a decoder that ends without output).
    while (got < length) {
        source.Rewind();
        int more = 0;
        source.Read(pointer + got, static_cast<int>(length - got), more);
        if (more <= 0)
            break;
        got += static_cast<std::uint32_t>(more);
    }
    // This stays true for a loop that was refilled from its start, so SourceEnded can be set on a
    // sound that still plays; IsAudible therefore looks at Loop first.
    return ended;
}

bool GDirectSoundBuffer::StreamService() {
    if (!dsBuffer || ringSize == 0)
        return Has(SourceEnded);
    std::uint32_t play = 0;
    dsBuffer->GetCurrentPosition(&play, nullptr);
    if (Has(SourceEnded) && bytesPlayed >= bytesWritten)
        return true;
    const std::uint32_t block = Block();
    // Filling stops one block short of the play cursor, so the block before it is left alone.
    const std::uint32_t target = play > block ? play - block : 0;
    Refill(target);
    // Only the distance within one lap can be seen: from 352000 to 996 in a ring of 352800 is 1796
    // bytes. A gap between calls longer than the ring would lose whole laps from bytesPlayed.
    std::int64_t advance = static_cast<std::int64_t>(target) - lastPlayPos;
    if (advance < 0)
        advance += ringSize;
    bytesPlayed += static_cast<std::uint64_t>(advance);
    lastPlayPos = target;
    return false;
}

bool GDirectSoundBuffer::SuspendedService() {
    const std::uint32_t now = mManager ? mManager->GameTime() : 0;
    // Unsigned subtraction gives the right interval even when the millisecond clock wraps around.
    const std::uint32_t dt = now - suspendTime;
    suspendTime = now;
    const std::uint32_t block = Block();
    // Whole blocks only, so resumed data never plays shifted by part of a frame.
    std::uint64_t bytes = (static_cast<std::uint64_t>(Rate()) * dt + 999) / 1000;
    // At 44100 bytes per second with 2-byte blocks, 1 ms is 44.1 bytes, rounded up to 45 and then
    // to 46.
    bytes = (bytes + block - 1) / block * block;
    if (ringSize)
        lastPlayPos = static_cast<std::uint32_t>((lastPlayPos + bytes) % ringSize);
    bytesPlayed += bytes;
    if (bytesPlayed < bytesWritten) {
        if (dsBuffer && ringSize) {
            std::uint32_t play = 0;
            dsBuffer->GetCurrentPosition(&play, nullptr);
            // Data still in the ring stays usable, so the device cursor jumps over what would have
            // been heard in the meantime.
            dsBuffer->SetCurrentPosition(static_cast<std::uint32_t>((play + bytes) % ringSize));
        }
        return false;
    }
    // The ring has run dry: the source itself moves on by the time that passed.
    bytesWritten = bytesPlayed;
    // With the ring overtaken, the counts are set equal and the source skips dt directly. Passing
    // its end finishes a plain sound, while a loop begins again.
    const bool passedEnd = source.Advance(dt);
    if (!Has(Loop))
        return passedEnd;
    if (passedEnd)
        source.Rewind();
    return false;
}

void GDirectSoundBuffer::GetDevicePlayPosition(int& ms, int& level) {
    const GWaveFormat* f = source.GetFormat();
    if (!f || !dsBuffer || ringSize == 0)
        return;
    std::uint32_t play = 0;
    dsBuffer->GetCurrentPosition(&play, nullptr);
    if (play >= ringSize)
        play = 0;
    void* p1 = nullptr;
    void* p2 = nullptr;
    std::uint32_t n1 = 0, n2 = 0;
    const std::uint32_t block = std::min<std::uint32_t>(Block(), 4);
    if (dsBuffer->Lock(play, block, &p1, &n1, &p2, &n2) == DS_OK) {
        std::uint8_t b[4] = {};
        std::memcpy(b, p1, std::min<std::uint32_t>(n1, 4));
        if (p2 && n1 < 4)
            std::memcpy(b + n1, p2, std::min<std::uint32_t>(n2, 4 - n1));
        dsBuffer->Unlock(p1, n1, p2, n2);
        // The loudness of the sample at the cursor, 0..32767 or so, for lip sync.
        if (f->bitsPerSample == 8) {
            // Stereo data is judged by its second channel. An 8-bit sample is centred on 128 and
            // scaled to the 16-bit range: 64 gives -64 and a level of 16384.
            const int s = (f->channels >= 2 ? b[1] : b[0]) - 128;
            level = (s < 0 ? -s : s) << 8;
        } else {
            const int at = f->channels >= 2 ? 2 : 0;
            const int s = static_cast<std::int16_t>(b[at] | (b[at + 1] << 8));
            level = s < 0 ? -s : s;
        }
    }
    // bytesPlayed reaches only to lastPlayPos, so the way from there to the cursor is added. From
    // 352000 to 1000 in a ring of 352800 that is 800 + 1000 bytes.
    std::uint64_t played = bytesPlayed;
    if (play >= lastPlayPos)
        played += play - lastPlayPos;
    else
        played += ringSize - lastPlayPos + play;
    const std::uint32_t rate = Rate();
    ms = rate ? static_cast<int>(static_cast<double>(played) / rate * 1000.0 + 0.5) : 0;
}
