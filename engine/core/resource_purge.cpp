/*
 * Frees memory by unloading resources that are loaded and not locked, and splits a byte total into
 * heap, surface and cache shares. The purge gathers the oldest candidates into a fixed batch,
 * unloads them one by one, and gathers again until the target is met or a batch yields nothing.
 * The unload by frame range makes a single pass and ignores age. Both hold the allocation lock
 * throughout; FindPurgeVictim takes no lock itself.
 */
#include "engine/core/resource_purge.h"

#include "engine/core/memory.h"
#include "engine/core/resource.h"
#include "engine/core/resource_table.h"

#include <algorithm>
#include <mutex>

namespace {

bool IsCandidate(const GResource* r, GResourceFilter filter) {
    // The filter is asked last, so it only ever sees a non-null, loaded, unlocked resource.
    return r != nullptr && r->m_Loaded && r->m_LockCount <= 0 && (filter == nullptr || filter(r));
}

} // namespace

GResource* FindPurgeVictim(std::initializer_list<GResourceTable*> tables, GResourceFilter filter) {
    GResource* victim = nullptr;
    // Starting at 0 with a strict comparison both skips resources used this frame and lets the
    // first met win among equal ages.
    int oldest = 0;
    for (GResourceTable* table : tables) {
        if (table == nullptr) {
            continue;
        }
        for (int i = 0; i < table->GetCount(); ++i) {
            GResource* r = table->GetAt(i);
            if (IsCandidate(r, filter) && r->GetAge() > oldest) {
                victim = r;
                oldest = r->GetAge();
            }
        }
    }
    return victim;
}

namespace {

// The candidates of greatest age above 0, oldest first and equal ages in the order met: the
// order in which FindPurgeVictim would pick them one by one. A fixed array, because the purge
// runs for a failed allocation and must not allocate itself.
constexpr int kBatch = 64;

struct Pick {
    GResource* resource;
    int age;
};

// An insertion sort bounded to kBatch entries: with ages 9 and 5 held, a 7 moves the 5 down and
// takes its place.
int GatherOldest(std::initializer_list<GResourceTable*> tables, GResourceFilter filter,
                 Pick (&picks)[kBatch]) {
    int count = 0;
    for (GResourceTable* table : tables) {
        if (table == nullptr) {
            continue;
        }
        for (int i = 0; i < table->GetCount(); ++i) {
            GResource* r = table->GetAt(i);
            if (!IsCandidate(r, filter)) {
                continue;
            }
            const int age = r->GetAge();
            // In a full batch the last pick is the youngest; an equal age loses to it because it
            // was met later.
            if (age <= 0 || (count == kBatch && age <= picks[kBatch - 1].age)) {
                continue;
            }
            // A full batch gives up its last pick to make room.
            int at = count < kBatch ? count++ : kBatch - 1;
            while (at > 0 && picks[at - 1].age < age) {
                picks[at] = picks[at - 1];
                --at;
            }
            picks[at] = Pick{r, age};
        }
    }
    return count;
}

} // namespace

bool PurgeResources(std::initializer_list<GResourceTable*> tables, std::size_t target,
                    GBytesInUseFn bytesInUse, GResourceFilter filter) {
    std::lock_guard<std::recursive_mutex> lock(AllocationLock());
    bool unloaded = false;
    // One walk of the tables yields a batch of victims in purge order, so a purge that frees
    // many resources walks the tables once per batch rather than once per resource.
    Pick picks[kBatch];
    while (target < bytesInUse()) {
        const int count = GatherOldest(tables, filter, picks);
        bool progress = false;
        // Usage is measured again before each unload, so the batch stops as soon as the target is
        // reached.
        for (int k = 0; k < count && target < bytesInUse(); ++k) {
            GResource* victim = picks[k].resource;
            if (!IsCandidate(victim, filter)) {
                continue; // an earlier unload of this batch changed it
            }
            victim->Unload();
            // The loaded flag decides, since Unload answers a lock count rather than success.
            if (!victim->m_Loaded) {
                unloaded = progress = true;
            }
        }
        if (!progress) {
            break; // nothing left that would unload
        }
    }
    return unloaded;
}

int UnloadResourcesUsedBetween(std::initializer_list<GResourceTable*> tables, int firstFrame,
                               int lastFrame, GResourceFilter filter) {
    std::lock_guard<std::recursive_mutex> lock(AllocationLock());
    int count = 0;
    for (GResourceTable* table : tables) {
        if (table == nullptr) {
            continue;
        }
        for (int i = 0; i < table->GetCount(); ++i) {
            GResource* r = table->GetAt(i);
            // Both ends are inclusive, and a resource used in the current frame goes too if the
            // range covers it.
            if (IsCandidate(r, filter) && r->m_LastUseFrame >= firstFrame &&
                r->m_LastUseFrame <= lastFrame) {
                r->Unload();
                count += r->m_Loaded ? 0 : 1;
            }
        }
    }
    return count;
}

GMemoryBudget ComputeMemoryBudget(std::int64_t maxBytes, int surfacePercent, int cachePercent,
                                  bool softwareRenderer) {
    constexpr std::int64_t kMiB = 1048576;
    constexpr std::int64_t kFloor = 1000000;
    const std::int64_t d = std::clamp<std::int64_t>(maxBytes, 16 * kMiB, 200 * kMiB);
    surfacePercent = std::clamp(surfacePercent, 0, 100);
    cachePercent = std::clamp(cachePercent, 0, 100);
    GMemoryBudget b;
    // Adding 0.5 rounds to the nearest byte: 10 percent of 64 MiB is 6710886.4 and gives 6710886.
    b.mCache = static_cast<std::int64_t>(static_cast<double>(d) * cachePercent * 0.01 + 0.5);
    b.mSurfaces = static_cast<std::int64_t>(static_cast<double>(d) * surfacePercent * 0.01 + 0.5);
    b.mHeap = d - b.mCache - b.mSurfaces;
    // Shares adding up to more than 100 percent make the heap negative, which also lands here.
    if (b.mHeap < kMiB) {
        if (softwareRenderer) {
            b.mCache = b.mSurfaces = d / 3;
        } else {
            b.mCache = 0;
            b.mSurfaces = d / 2;
        }
        // The heap takes the remainder of the division: 16 MiB in thirds gives 5592405 twice and
        // 5592406 for the heap.
        b.mHeap = d - b.mCache - b.mSurfaces;
    }
    if (b.mHeap != 0 && b.mHeap < kFloor) {
        b.mHeap = kFloor;
    }
    // A share of 0 stays 0. Raising a small one takes nothing from the others, so the sum may
    // exceed the total.
    if (b.mSurfaces != 0 && b.mSurfaces < kFloor) {
        b.mSurfaces = kFloor;
    }
    return b;
}
