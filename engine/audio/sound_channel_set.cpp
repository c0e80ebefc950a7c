/*
 * Owns the playing sounds and carries out the passes, searches and bulk operations over them.
 * Walks hold the gate shared, while a change to the lists takes it exclusively. Walks that remove
 * sounds therefore work in two stages: they collect pointer and id pairs, leave the gate, then
 * hand the pairs to RemoveEach. RemoveChecked moves a match from the set to the pending list, and
 * PurgeRemoved later stops and deletes it. LimitVoices instead suspends and resumes sounds that
 * stay in the set.
 */
#include "engine/audio/sound_channel_set.h"

#include "engine/audio/sound_buffer.h"
#include "engine/core/string_utils.h"

#include <algorithm>
#include <cmath>

GSoundChannelSet::~GSoundChannelSet() {
    // Sounds are gone after the manager's shut-down; any left are deleted without a stop.
    for (auto& p : pendingRemovals)
        delete p.sound;
    pendingRemovals.clear();
    sounds.clear();
}

void GSoundChannelSet::Add(GSoundBuffer* sound) {
    GExclusiveGate g(gate);
    sounds.emplace_back(sound);
}

// An id of 0 skips the id check, so the pointer alone decides; ids from the constructor's counter
// start at 1.
void GSoundChannelSet::Remove(GSoundBuffer* sound, bool post) {
    RemoveChecked({sound, 0}, post);
}

void GSoundChannelSet::RemoveChecked(const Collected& c, bool post) {
    GSoundBuffer* sound = c.sound;
    GExclusiveGate g(gate);
    auto it = std::find_if(sounds.begin(), sounds.end(), [&c](const auto& p) {
        return p.get() == c.sound && (c.id == 0 || p->id == c.id);
    });
    if (it == sounds.end())
        return;
    // Ownership is given up before the erase, which would otherwise delete a sound that
    // PurgeRemoved has still to stop.
    it->release();
    sounds.erase(it);
    const bool pending = std::any_of(pendingRemovals.begin(), pendingRemovals.end(),
                                     [sound](const PendingRemoval& p) { return p.sound == sound; });
    // One entry per sound keeps it from being deleted twice; the first caller's post choice
    // stands.
    if (!pending)
        pendingRemovals.push_back({sound, post});
}

void GSoundChannelSet::PurgeRemoved(bool discard) {
    std::vector<PendingRemoval> pending;
    {
        GExclusiveGate g(gate);
        pending.swap(pendingRemovals);
    }
    // Out of the lists already, so no walker can reach them: stop and delete outside the gate.
    for (const PendingRemoval& p : pending) {
        p.sound->Lock();
        p.sound->Stop(discard ? false : p.post);
        p.sound->Unlock();
        delete p.sound;
    }
}

void GSoundChannelSet::DeleteAll() {
    std::list<std::unique_ptr<GSoundBuffer>> gone;
    {
        GExclusiveGate g(gate);
        // The destructors run when gone leaves scope, after the gate is released. Stop is not
        // called here, and sounds on the pending list stay there.
        gone.swap(sounds);
    }
}

void GSoundChannelSet::RemoveEach(const std::vector<Collected>& list, bool post) {
    for (const Collected& c : list)
        RemoveChecked(c, post);
}

void GSoundChannelSet::RemoveAll(bool post) {
    std::vector<Collected> all;
    {
        // Only collected here: RemoveChecked erases from the list being walked and takes the same
        // gate exclusively.
        GSharedGate g(gate);
        for (auto& s : sounds)
            all.push_back({s.get(), s->id});
    }
    RemoveEach(all, post);
}

void GSoundChannelSet::RemoveType(int type) {
    std::vector<Collected> found;
    {
        GSharedGate g(gate);
        for (auto& s : sounds) {
            SoundHolder h(s.get());
            if (s->type == type)
                found.push_back({s.get(), s->id});
        }
    }
    RemoveEach(found, true);
}

void GSoundChannelSet::Update3D() {
    GSharedGate g(gate);
    for (auto& s : sounds) {
        SoundHolder h(s.get());
        // Emulated sounds are redone on each pass because the listener may have moved; the others
        // only when Dirty3D is set, which Apply3D clears.
        if (s->Has(GSoundBuffer::Emulated3D) || s->Has(GSoundBuffer::Dirty3D))
            s->Apply3D();
    }
}

void GSoundChannelSet::FadePass(std::uint32_t elapsedMs) {
    std::vector<Collected> done;
    {
        GSharedGate g(gate);
        for (auto& s : sounds) {
            SoundHolder h(s.get());
            // FadeStep is true only for a finished fade with end mode 1; a fade that ends in a
            // pause stays in the set.
            if (s->Has(GSoundBuffer::Fading) && s->FadeStep(elapsedMs))
                done.push_back({s.get(), s->id});
        }
    }
    RemoveEach(done, true);
}

void GSoundChannelSet::ServicePass() {
    std::vector<Collected> done;
    {
        GSharedGate g(gate);
        for (auto& s : sounds) {
            SoundHolder h(s.get());
            if (s->Service())
                done.push_back({s.get(), s->id});
        }
    }
    RemoveEach(done, true);
}

void GSoundChannelSet::SetFlagAll(std::uint32_t bit) {
    GSharedGate g(gate);
    for (auto& s : sounds) {
        SoundHolder h(s.get());
        s->SetFlag(bit);
    }
}

void GSoundChannelSet::ClearFlagAll(std::uint32_t bit) {
    GSharedGate g(gate);
    for (auto& s : sounds) {
        SoundHolder h(s.get());
        s->ClearFlag(bit);
    }
}

void GSoundChannelSet::ApplyVolumes() {
    GSharedGate g(gate);
    for (auto& s : sounds) {
        SoundHolder h(s.get());
        // Setting the level to itself reruns ApplyVolume, which picks up the current type and
        // master volumes.
        s->SetLevel(s->level);
    }
}

void GSoundChannelSet::Find(int id, SoundHolder& holder) {
    // Releasing first keeps the lock order, since a holder still locking a sound would otherwise
    // enter the gate after it. It also leaves the holder empty when the id is not found.
    holder.Release();
    GSharedGate g(gate);
    for (auto& s : sounds) {
        if (s->id == id) { // ids never change: read without the sound's lock
            // Locked while the gate is still held, so no removal can slip in between finding the
            // sound and locking it. PurgeRemoved must then wait for the holder before it stops the
            // sound.
            holder.Take(s.get());
            return;
        }
    }
}

int GSoundChannelSet::FindByName(const char* fileName) {
    GSharedGate g(gate);
    for (auto& s : sounds) {
        SoundHolder h(s.get());
        if (EqualNoCase(s->name, fileName ? fileName : ""))
            return s->id;
    }
    return 0;
}

int GSoundChannelSet::CountHw3D() {
    GSharedGate g(gate);
    int n = 0;
    for (auto& s : sounds) {
        SoundHolder h(s.get());
        if (s->Has(GSoundBuffer::Hw3D))
            ++n;
    }
    return n;
}

// The returned pointers may be stale, since sounds can be removed and deleted while the predicate
// runs. Callers must recheck pointer and id before touching one, as ForEachLive and RemoveChecked
// do.
std::vector<GSoundChannelSet::Collected> GSoundChannelSet::Matching(SoundPredicate predicate,
                                                                    long userValue) {
    std::vector<Collected> all;
    {
        GSharedGate g(gate);
        for (auto& s : sounds)
            all.push_back({s.get(), s->id});
    }
    // The predicate is the caller's code and may ask the manager about a sound, which enters
    // the gate: it runs with neither the gate nor a sound's lock held.
    std::vector<Collected> found;
    for (const Collected& c : all)
        if (predicate(c.id, userValue))
            found.push_back(c);
    return found;
}

void GSoundChannelSet::ForEachLive(const std::vector<Collected>& list,
                                   void (*apply)(GSoundBuffer&, const void*), const void* arg) {
    GSharedGate g(gate);
    for (const Collected& c : list) {
        // Only a sound still in the set: one removed meanwhile may be stopping already.
        const auto live = std::find_if(sounds.begin(), sounds.end(), [&c](const auto& p) {
            return p.get() == c.sound && p->id == c.id;
        });
        if (live == sounds.end())
            continue;
        // Locked, unlike a bare walk: the update thread may be stepping this sound's fade.
        SoundHolder h(live->get());
        apply(**live, arg);
    }
}

void GSoundChannelSet::FadeOutMatching(SoundPredicate predicate, long userValue, int durationMs) {
    // ForEachLive finishes before this returns, so the address of durationMs stays valid. End mode
    // 1 makes FadePass remove the sound once its fade ends.
    ForEachLive(
        Matching(predicate, userValue),
        [](GSoundBuffer& s, const void* ms) {
            s.FadeTo(0.0f, *static_cast<const int*>(ms), 1, nullptr);
        },
        &durationMs);
}

void GSoundChannelSet::PauseMatching(SoundPredicate predicate, long userValue) {
    ForEachLive(
        Matching(predicate, userValue),
        [](GSoundBuffer& s, const void*) { s.SetFlag(GSoundBuffer::Paused); }, nullptr);
}

void GSoundChannelSet::StopMatching(SoundPredicate predicate, long userValue, bool post) {
    RemoveEach(Matching(predicate, userValue), post);
}

// The voice limit bounds how many sounds decoded while they play are audible at once. Quiet
// sounds are suspended whatever their kind; decoded streams below priority 80 are ranked and
// the lowest-ranked beyond the limit suspended. The ranking works on a snapshot taken under
// each sound's lock, so the sort never sees state change under it; a suspended sound that is
// neither quiet nor ranked out any more plays again.
void GSoundChannelSet::LimitVoices(int limit) {
    struct Entry {
        float score;
        bool suspended;
        signed char first;
        std::size_t index;
        GSoundBuffer* sound;
    };
    std::vector<GSoundBuffer*> quiet;
    std::vector<GSoundBuffer*> others;
    std::vector<Entry> ranked;
    // Held to the end, so the collected pointers stay valid although each sound's lock is dropped
    // and taken again.
    GSharedGate g(gate);
    std::size_t index = 0;
    for (auto& s : sounds) {
        SoundHolder h(s.get());
        ++index;
        // Paused sounds are left as they are and take no place under the limit.
        if (s->Has(GSoundBuffer::Paused))
            continue;
        if (std::fabs(s->effectiveLevel - 0.1f) < 0.000001f) {
            quiet.push_back(s.get());
        } else if (s->NeedsDecoding() && s->priority < 80) {
            float score = static_cast<float>(s->priority);
            // A hardware 3D sound loses what its effective level lacks: priority 50 with level 100
            // and effective level 70 scores 20.
            if (s->Has(GSoundBuffer::Hw3D))
                score = static_cast<float>(s->priority) - (s->level - s->effectiveLevel);
            ranked.push_back({score, s->Has(GSoundBuffer::Suspended),
                              static_cast<signed char>(s->name[0]), index, s.get()});
        } else if (s->Has(GSoundBuffer::Suspended)) {
            others.push_back(s.get());
        }
    }
    // Lowest score first, because the front of the list is suspended. On a tie an already
    // suspended sound goes first, so equals do not swap places from pass to pass; full ties keep
    // the set's order.
    std::stable_sort(ranked.begin(), ranked.end(), [](const Entry& a, const Entry& b) {
        if (a.score != b.score)
            return a.score < b.score;
        if (a.suspended != b.suspended)
            return a.suspended;
        return a.first < b.first;
    });
    for (GSoundBuffer* s : quiet) {
        SoundHolder h(s);
        s->SetFlag(GSoundBuffer::Suspended);
    }
    for (GSoundBuffer* s : others) {
        SoundHolder h(s);
        // Checked again because the sound may have been paused since the first walk let go of its
        // lock.
        if (!s->Has(GSoundBuffer::Paused))
            s->ClearFlag(GSoundBuffer::Suspended);
    }
    std::size_t n = ranked.size();
    const std::size_t cap = limit < 0 ? 0 : static_cast<std::size_t>(limit);
    for (const Entry& e : ranked) {
        SoundHolder h(e.sound);
        // With 5 ranked and a cap of 3, n goes 5, 4, 3: two are suspended and the other three are
        // cleared to play. A negative limit gives a cap of 0 and suspends every ranked sound.
        if (n > cap) {
            --n;
            e.sound->SetFlag(GSoundBuffer::Suspended);
        } else {
            e.sound->ClearFlag(GSoundBuffer::Suspended);
        }
    }
}

std::vector<int> GSoundChannelSet::GetIds() {
    GSharedGate g(gate);
    std::vector<int> ids;
    for (auto& s : sounds)
        ids.push_back(s->id);
    return ids;
}

std::size_t GSoundChannelSet::PendingCount() {
    GSharedGate g(gate);
    return pendingRemovals.size();
}

bool GSoundChannelSet::Empty() {
    GSharedGate g(gate);
    return sounds.empty();
}
