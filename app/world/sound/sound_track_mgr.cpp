/*
 * Owns the game's sound tracks in two lists, one of tracks put into play and one of tracks read
 * ahead of time. Playing a name looks in the first list, then moves a track over from the second,
 * and reads the file only as a last resort. Pausing turns tracks into texts in a cookie and
 * deletes them; resuming builds new tracks from those texts. The save messages drive this pair
 * through persistCookie. A track that has played out stays listed until a play, pause or update
 * sweeps it away.
 */
#include "app/world/sound/sound_track_mgr.h"

#include "app/ui/layer.h"
#include "app/world/sound/sound_track.h"
#include "engine/core/data_line_report.h"
#include "engine/core/report_mgr.h"
#include "engine/core/sound_services.h"
#include "engine/storage/g_config_file.h"

#include <algorithm>
#include <strings.h>

namespace {
GRuntimeClass* const kSoundTrackMgrBases[] = {&BroadcastTarget::sRuntimeClass};
} // namespace

GRuntimeClass SoundTrackMgr::sRuntimeClass("SoundTrackMgr", 3, sizeof(SoundTrackMgr), 200, nullptr,
                                           &SoundTrackMgr::PersistMembers, nullptr, 1,
                                           kSoundTrackMgrBases);

SoundTrackMgr::SoundTrackMgr(Layer* timeSource, Layer* messageSource)
    : mTimeSource(timeSource), mMessageSource(messageSource) {
    sRuntimeClass.AddInstance(this);
    if (mMessageSource != nullptr)
        mMessageSource->AddBroadcastTarget(this);
}

SoundTrackMgr::~SoundTrackMgr() {
    sRuntimeClass.RemoveInstance(this);
    StopAllSoundTracks();
    mLoaded.clear();
    // The search compares pointers without touching the layer, so the layer is called only while
    // it still lists this manager.
    if (mMessageSource != nullptr &&
        std::find(mListedBy.begin(), mListedBy.end(), mMessageSource) != mListedBy.end())
        mMessageSource->RemoveBroadcastTarget(this);
}

// A dot anywhere in the name counts as an extension: "forest" becomes "forest.stk", "forest.txt"
// stays as it is, and null gives ".stk".
std::string SoundTrackMgr::CompleteName(const char* name) {
    std::string full = name != nullptr ? name : "";
    if (full.find('.') == std::string::npos)
        full += ".stk";
    return full;
}

namespace {
// Case is ignored, so "Forest", once completed, finds "forest.stk". The first match wins, and
// every entry must be non-null because it is dereferenced.
template <class List> auto FindIn(List& list, const std::string& name) {
    return std::find_if(list.begin(), list.end(), [&](const auto& track) {
        return strcasecmp(track->GetName().c_str(), name.c_str()) == 0;
    });
}
} // namespace

SndTrack* SoundTrackMgr::FindRunningTrack(const char* name) {
    auto it = FindIn(mTracks, CompleteName(name));
    return it != mTracks.end() ? it->get() : nullptr;
}

SndTrack* SoundTrackMgr::FindLoadedTrack(const char* name) {
    auto it = FindIn(mLoaded, CompleteName(name));
    return it != mLoaded.end() ? it->get() : nullptr;
}

std::unique_ptr<SndTrack> SoundTrackMgr::LoadTrackFile(const std::string& file) {
    GConfigFile config(file.c_str());
    if (!config.Load()) {
        // A script names the track: its music or ambience would be missing without a word.
        Report(kStreamSeriousError, 0, "Sound track \"%s\" could not be loaded\n", file.c_str());
        return nullptr;
    }
    auto track = std::make_unique<SndTrack>(file, mTimeSource);
    track->ReadFromConfig(config);
    // A track without entries is reported but still returned; null means only that the file failed
    // to load.
    if (track->GetEntries().empty())
        ReportDataLine(file.c_str(), 1, "no sound or wait in the track, it plays nothing");
    return track;
}

std::unique_ptr<SndTrack> SoundTrackMgr::TakeOrLoadTrack(const char* name) {
    const std::string full = CompleteName(name);
    auto it = FindIn(mLoaded, full);
    if (it == mLoaded.end())
        return LoadTrackFile(full);
    std::unique_ptr<SndTrack> track = std::move(*it);
    // The move left a null pointer in the list, which the next search by name would dereference,
    // so the slot goes at once. A preloaded track thus serves one play.
    mLoaded.erase(it);
    return track;
}

void SoundTrackMgr::PlaySoundTrack(const char* name, bool start) {
    // Without this sweep, a track that has played out could be found by name and taken for a
    // running one.
    DeleteEndedTracks();
    SndTrack* track = FindRunningTrack(name);
    if (track == nullptr) {
        std::unique_ptr<SndTrack> loaded = TakeOrLoadTrack(name);
        if (!loaded)
            return;
        // Taken before the move empties `loaded`; the track itself stays put when the vector
        // grows.
        track = loaded.get();
        mTracks.push_back(std::move(loaded));
    }
    if (start)
        track->Start();
}

void SoundTrackMgr::PreloadSoundTrack(const char* name) {
    if (FindLoadedTrack(name) != nullptr)
        return;
    if (std::unique_ptr<SndTrack> track = LoadTrackFile(CompleteName(name)))
        mLoaded.push_back(std::move(track));
}

void SoundTrackMgr::StopSoundTrack(const char* name, GAutoNotification notification) {
    if (SndTrack* track = FindRunningTrack(name))
        track->Stop(notification);
    else
        notification.Send();
}

void SoundTrackMgr::StopEachTrack() {
    for (const auto& track : mTracks)
        track->Stop(GNotification());
}

void SoundTrackMgr::StopAllSoundTracks() {
    StopEachTrack();
    // Deleting a track leaves its sound alone: a fade-out finishes, a plain sound plays out.
    mTracks.clear();
    // Tracks paused for a save are dropped too, so a later end message resumes nothing. During a
    // load this also makes PersistMembers read into a fresh cookie.
    persistCookie.reset();
}

void SoundTrackMgr::StopTracksOfTypes(int typeMask, GNotification notification) {
    for (const auto& track : mTracks)
        if (!track->IsStopping() && (track->GetSoundType() & typeMask) != 0) {
            track->Stop(notification);
            // The first matching track takes the notification and later ones get the cleared one.
            // If none matched, it is still whole for the Send below.
            notification.Clear();
        }
    notification.Send();
}

void SoundTrackMgr::OnSceneEntered() {
    for (const auto& track : mTracks)
        track->OnSceneEntered();
}

void SoundTrackMgr::StartAllTracks() {
    for (const auto& track : mTracks)
        track->Start();
}

void SoundTrackMgr::FadeOutTrack(const char* name) {
    if (SndTrack* track = FindRunningTrack(name))
        track->SilenceSound(false);
}

void SoundTrackMgr::ResumeTrack(const char* name) {
    if (SndTrack* track = FindRunningTrack(name))
        track->Resume();
}

void SoundTrackMgr::PauseTracks(SoundTrackPauseCookie& cookie, int typeMask, int mode) {
    DeleteEndedTracks();
    std::vector<SndTrack*> handled;
    for (const auto& track : mTracks) {
        if (track->IsStopping() || (track->GetSoundType() & typeMask) == 0)
            continue;
        auto file = std::make_unique<GConfigFile>(track->GetName().c_str());
        // Written before the sound is silenced, so the text holds the track as it was while
        // playing.
        track->WriteState(*file);
        cookie.pausedSndTracksNames.push_back(track->GetName());
        cookie.pausedSndTracks.push_back(std::move(file));
        track->SilenceSound(mode != 0);
        handled.push_back(track.get());
    }
    // Removal waits until here because erasing from mTracks inside the loop would invalidate its
    // iterators.
    for (SndTrack* track : handled)
        RemoveTrack(track);
}

// The cookie is left unchanged, so resuming from it twice would start a second set of tracks.
void SoundTrackMgr::ResumeTracks(SoundTrackPauseCookie& cookie) {
    for (std::size_t i = 0; i < cookie.pausedSndTracks.size(); ++i) {
        GConfigFile& file = *cookie.pausedSndTracks[i];
        const std::string name = i < cookie.pausedSndTracksNames.size()
                                     ? cookie.pausedSndTracksNames[i]
                                     : file.GetFileName();
        auto track = std::make_unique<SndTrack>(name, mTimeSource);
        track->ReadFromConfig(file);
        SndTrack* started = track.get();
        mTracks.push_back(std::move(track));
        started->Start();
    }
}

// Deletes the track, so the caller's pointer is dead afterwards; a pointer that is not listed is
// ignored.
void SoundTrackMgr::RemoveTrack(SndTrack* track) {
    auto it = std::find_if(mTracks.begin(), mTracks.end(),
                           [&](const auto& held) { return held.get() == track; });
    if (it != mTracks.end())
        mTracks.erase(it);
}

void SoundTrackMgr::DeleteEndedTracks() {
    for (auto it = mTracks.begin(); it != mTracks.end();) {
        if ((*it)->HasEnded())
            it = mTracks.erase(it);
        else
            ++it;
    }
}

void SoundTrackMgr::OnMessage(int id) {
    if (id == kMsgSaveStarts) {
        persistCookie = std::make_unique<SoundTrackPauseCookie>();
        // 31 covers bits 0 to 4, so a track of the default type passes (4 & 31 = 4). Mode 0
        // silences without the immediate flag.
        PauseTracks(*persistCookie, 31, 0);
    } else if ((id == kMsgSaveEnded || id == kMsgLoadEnded) && persistCookie) {
        // Moved out first, so persistCookie is already empty while the tracks restart and a
        // repeated end message finds nothing to resume.
        std::unique_ptr<SoundTrackPauseCookie> cookie = std::move(persistCookie);
        ResumeTracks(*cookie);
    }
    // The loaded tracks have taken their sounds back; what the load brought back for nobody
    // would wait paused for ever.
    if (id == kMsgLoadEnded)
        if (GSoundMgr* sounds = GetTrackSounds())
            sounds->DropUnclaimedSounds();
}

void SoundTrackMgr::OnMessageData(int id, std::intptr_t, std::intptr_t) {
    OnMessage(id);
}

void SoundTrackMgr::OnUpdate(int) {
    DeleteEndedTracks();
}
