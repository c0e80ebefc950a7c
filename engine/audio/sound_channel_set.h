#pragma once
// The set of playing sounds. The main thread adds, removes and purges; the update thread walks
// it to feed the devices, advance fades and apply the voice limit. A sound that leaves the set
// waits on the pending-removal list until the main thread stops and deletes it, so a walker
// never meets a deleted sound. Lock order: the gate, then one sound's lock. Nothing outside the
// set runs while the gate is held: a predicate is asked before it is taken.
#include "engine/audio/wait_gate.h"
#include "engine/core/sound_services.h"

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

class GSoundBuffer;
class SoundHolder;

class GSoundChannelSet {
public:
    struct PendingRemoval {
        GSoundBuffer* sound;
        bool post;
    };

    GSoundChannelSet() = default;
    virtual ~GSoundChannelSet();
    GSoundChannelSet(const GSoundChannelSet&) = delete;
    GSoundChannelSet& operator=(const GSoundChannelSet&) = delete;

    void Add(GSoundBuffer* sound);
    void Remove(GSoundBuffer* sound, bool post);
    // Main thread: stops (posting unless `discard`) and deletes every pending sound.
    void PurgeRemoved(bool discard);
    void DeleteAll();
    void RemoveAll(bool post);
    void RemoveType(int type);
    void Update3D();
    void FadePass(std::uint32_t elapsedMs);
    void ServicePass();
    void SetFlagAll(std::uint32_t bit);
    void ClearFlagAll(std::uint32_t bit);
    void ApplyVolumes();
    void Find(int id, SoundHolder& holder);
    int FindByName(const char* fileName);
    int CountHw3D();
    void FadeOutMatching(SoundPredicate predicate, long userValue, int durationMs);
    void PauseMatching(SoundPredicate predicate, long userValue);
    void StopMatching(SoundPredicate predicate, long userValue, bool post);
    // Keeps at most `limit` decoded streams audible (see the .cpp).
    void LimitVoices(int limit);
    std::vector<int> GetIds();
    std::size_t PendingCount();
    bool Empty();

private:
    struct Collected {
        GSoundBuffer* sound;
        int id;
    };
    // Removes what a walk collected. The id is checked against the live entry, so a sound that
    // was removed and deleted meanwhile (its address perhaps reused) is never mistaken.
    void RemoveEach(const std::vector<Collected>& sounds, bool post);
    void RemoveChecked(const Collected& c, bool post);
    // The sounds the predicate picks, asked of each with no lock held.
    std::vector<Collected> Matching(SoundPredicate predicate, long userValue);
    // Runs `apply` on each of the list still in the set, under the gate and the sound's lock.
    void ForEachLive(const std::vector<Collected>& list, void (*apply)(GSoundBuffer&, const void*),
                     const void* arg);

    std::list<std::unique_ptr<GSoundBuffer>> sounds;
    std::vector<PendingRemoval> pendingRemovals;
    GWaitGate gate;
};
