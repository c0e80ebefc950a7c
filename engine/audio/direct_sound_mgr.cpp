/*
 * Starts, controls, saves and restores sounds by id, and owns the device, the listener and the
 * data cache they share. Play checks the type settings, opens the device on first need, has
 * CreateBuffer make a locked sound, sets it up and hands it to playingSet, which owns it from then
 * on. Later calls look up the id through a SoundHolder and do nothing, or return a default, when
 * the sound is gone. Notifications raised off the main thread wait in an outbox until Tick sends
 * them. After Shutdown the device cannot be opened again.
 */
#include "engine/audio/direct_sound_mgr.h"

#include "engine/audio/direct_sound_buffer.h"
#include "engine/audio/sound_source.h"
#include "engine/audio/sound_volume.h"
#include "engine/core/matrix.h"
#include "engine/core/ventrix.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/listener.h"
#include "platform/audio/sound_buffer.h"
#include "platform/os/clock.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

using namespace plat::audio;

namespace {
// Atomic because Instance reads it without a lock.
std::atomic<GDirectSoundMgr*> gInstance{nullptr};
constexpr int kMaxOpenAttempts = 25;
} // namespace

GDirectSoundMgr* GDirectSoundMgr::Instance() {
    return gInstance.load();
}

// The constructing thread is recorded as the main thread, so the manager has to be made on the
// thread that is to send notifications directly.
GDirectSoundMgr::GDirectSoundMgr()
    : updateThread(*this), playingSet(std::make_unique<GSoundChannelSet>()),
      cache(std::make_unique<SoundDataCache>()), mMainThread(std::this_thread::get_id()) {
    gInstance = this;
    if (GInstanceRecord* record = sRuntimeClass.AddInstance(static_cast<GSoundMgr*>(this)))
        record->mKind = kInstanceCore;
}

GDirectSoundMgr::~GDirectSoundMgr() {
    Shutdown();
    sRuntimeClass.RemoveInstance(static_cast<GSoundMgr*>(this));
    GDirectSoundMgr* self = this;
    // Clears the global pointer only if it still names this object, so a manager made later keeps
    // its place.
    gInstance.compare_exchange_strong(self, nullptr);
}

// ---- device ----

void GDirectSoundMgr::CheckResult(std::int32_t result, const char* what) {
    if (result == DS_OK)
        return;
    if (Ventrix* engine = GetEngine())
        engine->Log("Sound device: %s failed: %s (0x%08x)\n", what, ResultName(result),
                    static_cast<unsigned>(result));
}

std::uint32_t GDirectSoundMgr::RealTime() {
    if (Ventrix* engine = GetEngine())
        return static_cast<std::uint32_t>(engine->GetRealTime());
    return plat::TimeGetTime();
}

std::uint32_t GDirectSoundMgr::OutputPeriod() const {
    return device ? device->GetOutputPeriodMs() : 0;
}

// Suspended sounds measure their progress by this clock, so they follow the engine's game time.
// Without an engine the system clock stands in.
std::uint32_t GDirectSoundMgr::GameTime() {
    if (Ventrix* engine = GetEngine())
        return static_cast<std::uint32_t>(engine->GetGameTime());
    return plat::TimeGetTime();
}

bool GDirectSoundMgr::Open() {
    if (deviceOpen)
        return true;
    // Each call makes at most one attempt, and after 25 of them Open gives up without asking the
    // device again, so a machine without sound does not pay for a try at every sound.
    if (openAttempts < kMaxOpenAttempts) {
        ++openAttempts;
        deviceOpen = OpenDevice();
        if (deviceOpen) {
            // Rolloff and listener may have been set while no device existed, when the setters
            // could only store them. They are sent again now that there is a listener to take
            // them.
            SetRolloff(soundRolloff);
            const ListenerSnapshot l = GetListenerSnapshot();
            SetListener(l.position, l.heading, l.verticalAngle);
        }
    }
    mRunning = deviceOpen;
    return deviceOpen;
}

// Each failing path releases what was made so far, so a later attempt begins with nothing held.
// After Shutdown it refuses at once.
bool GDirectSoundMgr::OpenDevice() {
    if (mShutDown)
        return false;
    // The output starts at the rate the primary buffer is given below, so setting that
    // format does not restart it (each restart waits on the sound system).
    const std::uint32_t rate = static_cast<std::uint32_t>(dataRate);
    if (DirectSoundCreate(device, rate) != DS_OK || !device) {
        ReleaseDevice();
        return false;
    }
    void* window = nullptr;
    if (Ventrix* engine = GetEngine())
        window = reinterpret_cast<void*>(engine->m_Window);
    BufferDesc primaryDesc{DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D, 0, nullptr};
    if (device->SetCooperativeLevel(window, DSSCL_EXCLUSIVE) != DS_OK ||
        device->CreateSoundBuffer(primaryDesc, primaryBuffer) != DS_OK) {
        ReleaseDevice();
        return false;
    }
    // Stereo 16-bit takes 4 bytes per frame, so 44100 Hz makes 176400 bytes per second.
    const WaveFormat format{WAVE_FORMAT_PCM, 2, rate, rate * 4, 4, 16};
    CheckResult(primaryBuffer->SetFormat(format), "SetFormat");
    if (device->QueryListener(*primaryBuffer, &listener) != DS_OK) {
        ReleaseDevice();
        return false;
    }
    // DirectSound takes this factor as metres per unit, so one unit of position or distance is
    // 0.0254 m, an inch.
    CheckResult(listener->SetDistanceFactor(0.0254f, DS3D_IMMEDIATE), "SetDistanceFactor");
    DeviceCaps caps;
    if (device->GetCaps(caps) == DS_OK) {
        // The reported voice count can raise the limit on sounds but never lower it.
        maxSounds = std::max(maxSounds.load(), static_cast<int>(caps.freeHwMixingAllBuffers));
        freeHw3DVoices = static_cast<int>(caps.freeHw3DAllBuffers);
    }
    // The thread starts last, when no step that could still release the device is left.
    updateThread.Start();
    return true;
}

// The listener came from the primary buffer and the buffer from the device, so they go in the
// reverse order of their making.
void GDirectSoundMgr::ReleaseDevice() {
    listener = nullptr;
    primaryBuffer.reset();
    device.reset();
}

// The caller receives the sound locked and owns it; it has to unlock it before deleting it or
// giving it to playingSet. Null means failure with nothing left to free.
GSoundBuffer* GDirectSoundMgr::CreateBuffer(int type, const char* fileName, bool is3D, bool loop) {
    auto sound = std::make_unique<GDirectSoundBuffer>(type, this, cache.get());
    // Has to be set before Create, whose first fill of the ring reads past the end of a short
    // sound only when Loop is on.
    if (loop)
        sound->flags |= GSoundBuffer::Loop;
    if (!sound->SetNameAndLoad(fileName))
        return nullptr;
    // Hardware 3D lasts as long as voices are free: with 8 voices and 8 sounds using them, the
    // ninth gets an ordinary buffer and is switched to mode 2 below.
    const bool hardware = is3D && playingSet->CountHw3D() < freeHw3DVoices;
    if (!sound->Create(device.get(), hardware)) {
        sound->Unlock();
        return nullptr;
    }
    if (is3D && !hardware)
        sound->SetMode3D(2);
    return sound.release();
}

// SetListener leaves its position and orientation deferred, and this commit makes both take effect
// together.
void GDirectSoundMgr::Commit3D() {
    playingSet->Update3D();
    if (listener)
        CheckResult(listener->CommitDeferredSettings(), "CommitDeferredSettings");
}

void GDirectSoundMgr::LoadSoundData(const char* fileName, int, bool decode) {
    // The temporary source shares the cache with the real sounds; no sound buffer or device is
    // involved.
    GSoundSource source(cache.get());
    if (source.Open(fileName) && decode)
        source.DecodeAll();
}

// ---- life cycle ----

void GDirectSoundMgr::FlushOutbox() {
    std::vector<GNotification> pending;
    {
        std::lock_guard<std::mutex> lock(mOutboxMutex);
        // The list is taken out under the lock and sent without it, so a receiver may cause
        // further posts without blocking on the mutex.
        pending.swap(mOutbox);
    }
    for (GNotification& n : pending)
        n.Send();
}

void GDirectSoundMgr::PostSoundNotification(const GNotification& n) {
    if (n.m_Target == 0)
        return;
    // On the main thread the notification is sent at once, before this call returns. Other threads
    // only queue it, so receivers are not run on the update thread.
    if (OnMainThread()) {
        GNotification copy = n;
        copy.Send();
        return;
    }
    std::lock_guard<std::mutex> lock(mOutboxMutex);
    mOutbox.push_back(n);
}

void GDirectSoundMgr::Tick() {
    // Runs even without an open device, so queued notifications still go out.
    FlushOutbox();
    if (!deviceOpen)
        return;
    Commit3D();
    playingSet->PurgeRemoved(false);
}

void GDirectSoundMgr::Shutdown() {
    if (mShutDown)
        return;
    // The order matters. The flag comes first so the device cannot be reopened, then the thread
    // stops so it no longer services sounds being deleted, and the sounds go before the cache and
    // device they depend on.
    mShutDown = true;
    updateThread.Stop();
    StopAllSounds(false);
    soundEnabled = false;
    playingSet->PurgeRemoved(true);
    {
        // Fade notifications the thread left behind are dropped with everything else.
        std::lock_guard<std::mutex> lock(mOutboxMutex);
        mOutbox.clear();
    }
    cache->Clear();
    ReleaseDevice();
    deviceOpen = false;
    mRunning = false;
}

std::vector<int> GDirectSoundMgr::GetPlayingSounds() {
    return playingSet->GetIds();
}

std::vector<GSoundMgr::SavedSound> GDirectSoundMgr::SaveSounds() {
    std::vector<SavedSound> saved;
    for (const int id : playingSet->GetIds()) {
        SoundHolder h;
        playingSet->Find(id, h);
        // A sound may have gone since the ids were listed, which leaves the holder empty. Sounds
        // already played out or fading to a stop are not worth bringing back.
        if (!h || !h->IsAudible() || h->IsFadingToStop())
            continue;
        SavedSound& s = saved.emplace_back();
        s.id = id;
        s.name = h->name;
        s.type = h->type;
        // For a loop this counts all passes so far, not the place in the current one; StartAt
        // works out the rest when it can.
        if (auto* direct = dynamic_cast<GDirectSoundBuffer*>(h.Get()))
            s.positionMs = static_cast<int>(direct->PlayedMs());
        s.paused = h->Has(GSoundBuffer::Paused);
        s.loop = h->Has(GSoundBuffer::Loop);
        s.level = h->level;
        s.priority = h->priority;
        s.is3D = h->Has(GSoundBuffer::Hw3D) || h->Has(GSoundBuffer::Emulated3D);
        s.position = h->position;
        s.minDistance = h->minDistance;
        s.maxDistance = h->maxDistance;
    }
    return saved;
}

// Each saved sound is rebuilt under its old id and left paused. The ids go into mHeld, and
// DropUnclaimedSounds later stops those that are still paused. A sound that cannot be made is
// skipped, but a device that will not open ends the whole restore.
void GDirectSoundMgr::RestoreSounds(const std::vector<SavedSound>& saved) {
    StopAllSounds(false);
    mHeld.clear();
    for (const SavedSound& s : saved) {
        // A damaged save may name an id twice, or a sound of a type the game switched off.
        auto entry = typeSettings.find(s.type);
        if (s.id <= 0 || HasSound(s.id) || !soundEnabled || entry == typeSettings.end() ||
            !entry->second.enabled)
            continue;
        if (!deviceOpen && !Open())
            return;
        const std::string name = MakeSoundFileName(s.name.c_str());
        if (name.empty())
            continue;
        GSoundBuffer* made = CreateBuffer(s.type, name.c_str(), s.is3D, s.loop);
        auto* sound = dynamic_cast<GDirectSoundBuffer*>(made);
        if (!sound) {
            // Made locked, as every new sound is.
            if (made) {
                made->Unlock();
                delete made;
            }
            continue;
        }
        // The hold is let go before the sound is deleted on a failure.
        std::unique_ptr<GSoundBuffer> owned(sound);
        SoundHolder held;
        // CreateBuffer returned the sound locked, so the holder takes over that lock and does not
        // take a second one.
        held.Adopt(sound);
        // Held paused from the first moment: its owner resumes it when the load has ended.
        sound->SetFlag(GSoundBuffer::Paused);
        // A saved place past the end of a plain sound drops it here, before it has an id or is in
        // the set.
        if (!sound->StartAt(static_cast<std::uint32_t>(std::max(s.positionMs, 0))))
            continue;
        sound->id = s.id;
        GSoundBuffer::KeepIdsAbove(s.id);
        sound->flags |= GSoundBuffer::Started;
        sound->priority = s.priority;
        // Checked for finite first because clamp lets NaN through: 250 becomes 100, and NaN also
        // becomes 100.
        sound->SetLevel(std::isfinite(s.level) ? std::clamp(s.level, 0.0f, 100.0f) : 100.0f);
        if (s.is3D) {
            const bool finite = std::isfinite(s.position.x) && std::isfinite(s.position.y) &&
                                std::isfinite(s.position.z);
            sound->SetPosition(finite ? &s.position : &kOrigin);
            sound->SetDistances(s.minDistance, s.maxDistance);
            if (sound->Has(GSoundBuffer::Emulated3D))
                sound->Apply3D();
        }
        // The lock is given up before the set receives the sound, in the same order as in Play.
        held.Release();
        playingSet->Add(owned.release());
        mHeld.push_back(s.id);
    }
    updateThread.Wake();
}

void GDirectSoundMgr::DropUnclaimedSounds() {
    std::vector<int> held;
    // The list is emptied first, so a second call finds nothing. An id whose sound has gone counts
    // as not paused and is passed over.
    held.swap(mHeld);
    for (const int id : held)
        if (IsSoundPaused(id))
            StopSound(id, false);
}

void GDirectSoundMgr::SetIdle(bool on) {
    updateThread.SetIdle(on);
}

void GDirectSoundMgr::ServiceSounds() {
    playingSet->ServicePass();
}

void GDirectSoundMgr::StepFades(std::uint32_t elapsedMs) {
    playingSet->FadePass(elapsedMs);
}

void GDirectSoundMgr::LimitVoices() {
    playingSet->LimitVoices(maxSounds.load());
}

// ---- settings ----

void GDirectSoundMgr::SetSoundEnabled(bool on) {
    if (soundEnabled && !on)
        StopAllSounds(true);
    else if (!soundEnabled && on)
        Open();
    // Stored even when Open failed; Play then tries to open the device again.
    soundEnabled = on;
}

void GDirectSoundMgr::SetMasterVolume(float level) {
    masterVolume = level;
    playingSet->ApplyVolumes();
}

void GDirectSoundMgr::SetServiceInterval(int ms) {
    updateThread.SetServiceInterval(ms < 0 ? 0u : static_cast<std::uint32_t>(ms));
}

void GDirectSoundMgr::SetRolloff(float factor) {
    soundRolloff = factor;
    if (listener) {
        // Only the value for the device is limited, and NaN becomes 0: a factor of 12 is
        // remembered as 12 but sent as 10.
        const float f = !(factor >= 0.0f) ? 0.0f : factor > 10.0f ? 10.0f : factor;
        CheckResult(listener->SetRolloffFactor(f, DS3D_IMMEDIATE), "SetRolloffFactor");
    }
}

GDirectSoundMgr::ListenerSnapshot GDirectSoundMgr::GetListenerSnapshot() {
    std::lock_guard<std::mutex> lock(mListenerMutex);
    return {listenerPos, listenerHeading, listenerHeadingVertAngle};
}

void GDirectSoundMgr::SetListener(const GVector3& position, float heading, float verticalAngle) {
    {
        // Held just for the three values, so that GetListenerSnapshot never returns a new position
        // with an old heading.
        std::lock_guard<std::mutex> lock(mListenerMutex);
        listenerPos = position;
        listenerHeading = heading;
        listenerHeadingVertAngle = verticalAngle;
    }
    playingSet->Update3D();
    if (!listener)
        return;
    // Rotate about X by the vertical angle, then about Y by the heading.
    const float cx = std::cos(verticalAngle), sx = std::sin(verticalAngle);
    const float cy = std::cos(heading), sy = std::sin(heading);
    // With both angles 0 the front is (0, 0, 1). A heading of a quarter turn makes it (1, 0, 0),
    // and a vertical angle of a quarter turn alone makes it (0, -1, 0), so positive angles look
    // towards negative y.
    auto rotate = [&](float x, float y, float z) {
        const float y1 = y * cx - z * sx;
        const float z1 = y * sx + z * cx;
        return Vec3{x * cy + z1 * sy, y1, -x * sy + z1 * cy};
    };
    const Vec3 front = rotate(0, 0, 1);
    const Vec3 top = rotate(0, 1, 0);
    // Deferred, so nothing changes for the ear until Commit3D runs in the next Tick.
    CheckResult(listener->SetPosition(position.x, position.y, position.z, DS3D_DEFERRED),
                "SetPosition");
    CheckResult(listener->SetOrientation(front, top, DS3D_DEFERRED), "SetOrientation");
}

float GDirectSoundMgr::TypeVolume(int type) {
    // Entries exist from start-up on; later writes change values only, so a read needs no lock.
    auto it = typeSettings.find(type);
    return it == typeSettings.end() ? 100.0f : it->second.volume.load();
}

void GDirectSoundMgr::SetTypeEnabled(int type, bool on) {
    // The type must already have an entry: the index operator would insert one, and TypeVolume
    // reads the map without a lock.
    SoundTypeSettings& entry = typeSettings[type];
    const bool was = entry.enabled;
    entry.enabled = on;
    // Only the change from on to off stops sounds; switching a type on starts none.
    if (was && !on)
        StopType(type);
}

void GDirectSoundMgr::SetTypeVolume(int type, float level) {
    SoundTypeSettings& entry = typeSettings[type];
    // An unchanged level skips the pass over all sounds.
    if (entry.volume.load() == level)
        return;
    entry.volume = level;
    playingSet->ApplyVolumes();
}

// ---- starting ----

std::string GDirectSoundMgr::MakeSoundFileName(const char* name) {
    std::string out = name ? name : "";
    // "door" becomes "door.wav" while "door.mp3" stays as it is. A dot anywhere counts, also one
    // in a folder name. The length is tested afterwards, so the added extension counts towards the
    // limit, and an empty result means the name was refused.
    if (out.find('.') == std::string::npos)
        out += ".wav";
    if (out.empty() || out.size() > static_cast<std::size_t>(kSoundNameMax))
        return {};
    return out;
}

int GDirectSoundMgr::PlaySound(int type, const char* fileName, float loudness, bool loop,
                               int priority, const GNotification* notify) {
    return Play(type, fileName, loudness, loop, priority, notify, false, nullptr, 0.0f, 0.0f);
}

int GDirectSoundMgr::PlaySound3D(int type, const char* fileName, float loudness, bool loop,
                                 int priority, const GVector3* position, float minDistance,
                                 float maxDistance, const GNotification* notify) {
    return Play(type, fileName, loudness, loop, priority, notify, true, position, minDistance,
                maxDistance);
}

int GDirectSoundMgr::Play(int type, const char* fileName, float loudness, bool loop, int priority,
                          const GNotification* notify, bool is3D, const GVector3* position,
                          float minDistance, float maxDistance) {
    // Each failure goes through here, so the caller's notification is handed on even when no sound
    // starts, and the id returned is 0.
    auto fail = [notify]() {
        PostAtOnce(notify);
        return 0;
    };
    auto entry = typeSettings.find(type);
    if (!soundEnabled || entry == typeSettings.end() || !entry->second.enabled)
        return fail();
    if (!deviceOpen && !Open())
        return fail();
    const float level = LoudnessToPercent(loudness);
    const std::string name = MakeSoundFileName(fileName);
    if (name.empty()) {
        if (Ventrix* engine = GetEngine())
            engine->Log("Sound name too long: '%s'.\n", fileName ? fileName : "");
        return fail();
    }
    GSoundBuffer* sound = CreateBuffer(type, name.c_str(), is3D, loop);
    if (!sound)
        return fail();
    if (loop)
        sound->flags |= GSoundBuffer::Loop;
    else
        sound->flags &= ~GSoundBuffer::Loop;
    sound->priority = priority;
    // The sound starts at level 0 and gets its real level after Start, once its position and
    // distances are in place.
    sound->SetLevel(0.0f);
    if (is3D) {
        const GVector3 origin{};
        sound->SetPosition(position ? position : &origin);
        sound->SetDistances(minDistance, maxDistance);
    }
    sound->Start(notify);
    sound->SetLevel(level);
    if (sound->Has(GSoundBuffer::Emulated3D))
        sound->Apply3D();
    // The id is read while the sound is still locked and ours. After Add it belongs to the set and
    // may be removed by others, so the pointer is not used again.
    const int id = sound->id;
    sound->Unlock();
    playingSet->Add(sound);
    updateThread.Wake();
    return id;
}

void GDirectSoundMgr::PreloadSound(int type, const char* fileName, int reserved, bool decode) {
    // The same tests as in Play, so data is not loaded for sounds that would be refused; the
    // device is not opened for it.
    auto entry = typeSettings.find(type);
    if (!soundEnabled || entry == typeSettings.end() || !entry->second.enabled)
        return;
    const std::string name = MakeSoundFileName(fileName);
    if (!name.empty())
        LoadSoundData(name.c_str(), reserved, decode);
}

// ---- one sound by id ----

void GDirectSoundMgr::StopSound(int id, bool post) {
    GSoundBuffer* found = nullptr;
    {
        SoundHolder h;
        playingSet->Find(id, h);
        if (!h)
            return;
        h->Stop(post);
        found = h.Get();
    }
    // The sound's lock is let go before the gate is taken exclusively.
    playingSet->Remove(found, post);
}

// Loudness is converted to the percent scale that sounds use inside, as in Play and
// SetSoundVolume; GetSoundVolume converts back.
void GDirectSoundMgr::FadeSound(int id, float loudness, int durationMs, int endMode,
                                const GNotification* notify) {
    SoundHolder h;
    playingSet->Find(id, h);
    if (h)
        h->FadeTo(LoudnessToPercent(loudness), durationMs, endMode, notify);
}

void GDirectSoundMgr::PauseSound(int id) {
    SoundHolder h;
    playingSet->Find(id, h);
    if (h)
        h->SetFlag(GSoundBuffer::Paused);
}

void GDirectSoundMgr::ResumeSound(int id) {
    SoundHolder h;
    playingSet->Find(id, h);
    if (h)
        h->ClearFlag(GSoundBuffer::Paused);
}

void GDirectSoundMgr::SetSoundVolume(int id, float loudness) {
    SoundHolder h;
    playingSet->Find(id, h);
    if (h)
        h->SetLevel(LoudnessToPercent(loudness));
}

float GDirectSoundMgr::GetSoundVolume(int id) {
    SoundHolder h;
    playingSet->Find(id, h);
    return h ? PercentToLoudness(h->level) : 0.0f;
}

void GDirectSoundMgr::SetSoundPosition(int id, const GVector3* position) {
    SoundHolder h;
    playingSet->Find(id, h);
    if (h && position)
        h->SetPosition(position);
}

// The pointer leads into the sound itself, so it holds only as long as that sound exists and shows
// later moves. An unknown id gives the origin.
const GVector3* GDirectSoundMgr::GetSoundPosition(int id) {
    SoundHolder h;
    playingSet->Find(id, h);
    return h ? &h->position : &kOrigin;
}

void GDirectSoundMgr::SetSoundFrequency(int id, int hz) {
    SoundHolder h;
    playingSet->Find(id, h);
    if (h)
        h->SetFrequency(hz);
}

bool GDirectSoundMgr::IsSoundPaused(int id) {
    SoundHolder h;
    playingSet->Find(id, h);
    return h && h->Has(GSoundBuffer::Paused);
}

bool GDirectSoundMgr::IsSoundStarted(int id) {
    SoundHolder h;
    playingSet->Find(id, h);
    return h && h->Has(GSoundBuffer::Started);
}

bool GDirectSoundMgr::IsPlaying(int id) {
    SoundHolder h;
    playingSet->Find(id, h);
    // A sound fading out to its end already counts as not playing, while a paused one still
    // counts.
    return h && h->IsAudible() && !h->IsFadingToStop();
}

bool GDirectSoundMgr::HasSound(int id) {
    SoundHolder h;
    playingSet->Find(id, h);
    return static_cast<bool>(h);
}

int GDirectSoundMgr::GetSoundType(int id) {
    SoundHolder h;
    playingSet->Find(id, h);
    return h ? h->type : -1;
}

void GDirectSoundMgr::GetPlayPosition(int id, int& ms, int& level) {
    // Cleared first because an unknown id, a missing buffer or a failed lock leaves the outputs
    // untouched.
    ms = level = 0;
    SoundHolder h;
    playingSet->Find(id, h);
    if (h)
        h->GetPlayPosition(ms, level);
}

void GDirectSoundMgr::SetSoundNotification(int id, const GNotification* notify) {
    SoundHolder h;
    playingSet->Find(id, h);
    if (h) {
        // The old notification is cleared before the new one is set, so the two never stand side
        // by side; fades work the same way below.
        h->ClearNotify();
        h->SetNotify(notify);
    }
}

void GDirectSoundMgr::SetSoundFadeNotification(int id, const GNotification* notify) {
    SoundHolder h;
    playingSet->Find(id, h);
    if (h) {
        h->ClearFadeNotify();
        h->SetFadeNotify(notify);
    }
}

// ---- several sounds ----

int GDirectSoundMgr::FindSoundByName(const char* name) {
    // Completed just as when playing, so "door" finds a sound that was started as "door.wav".
    const std::string full = MakeSoundFileName(name);
    return full.empty() ? 0 : playingSet->FindByName(full.c_str());
}

void GDirectSoundMgr::StopAllSounds(bool post) {
    // Two steps: the sounds are first taken out as removed, with post passed on, and then deleted.
    playingSet->RemoveAll(post);
    playingSet->DeleteAll();
}

void GDirectSoundMgr::PauseAllSounds() {
    // Uses the same flag as PauseSound, so a single sound can be resumed afterwards, and
    // ResumeAllSounds also resumes sounds that were paused one by one.
    playingSet->SetFlagAll(GSoundBuffer::Paused);
}

void GDirectSoundMgr::ResumeAllSounds() {
    playingSet->ClearFlagAll(GSoundBuffer::Paused);
}

void GDirectSoundMgr::StopType(int type) {
    playingSet->RemoveType(type);
}

void GDirectSoundMgr::FadeOutMatching(SoundPredicate predicate, long userValue, int durationMs) {
    playingSet->FadeOutMatching(predicate, userValue, durationMs);
}

void GDirectSoundMgr::PauseMatching(SoundPredicate predicate, long userValue) {
    playingSet->PauseMatching(predicate, userValue);
}

void GDirectSoundMgr::StopMatching(SoundPredicate predicate, long userValue, bool post) {
    playingSet->StopMatching(predicate, userValue, post);
}

void GDirectSoundMgr::PurgeSoundData() {
    // May be called while sounds are in the set, unlike the Clear in Shutdown, which comes after
    // they are all gone.
    cache->Purge();
}
