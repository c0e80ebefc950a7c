#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

class GResource;
class GResourceTable;

// The unload logic shared by the memory purge, the surface purge and the unloading of a
// finished stage. A candidate is loaded and unlocked (lock count 0 or less); its age is
// the current frame minus the frame of its last use.

using GResourceFilter = bool (*)(const GResource* resource); // false: never a candidate
using GBytesInUseFn = std::size_t (*)();

// The candidate of greatest age above 0 (resources used this frame are never picked);
// among equal ages the first met, tables in the order given.
GResource* FindPurgeVictim(std::initializer_list<GResourceTable*> tables,
                           GResourceFilter filter = nullptr);

// Unloads victims, in the order FindPurgeVictim would pick them, while the bytes in use
// exceed the target; a resource that stays loaded is passed over. True when anything was
// unloaded. Runs under the allocation lock and allocates nothing.
bool PurgeResources(std::initializer_list<GResourceTable*> tables, std::size_t target,
                    GBytesInUseFn bytesInUse, GResourceFilter filter = nullptr);

// Unloads every candidate whose last use lies in [firstFrame, lastFrame]; answers how
// many were unloaded.
int UnloadResourcesUsedBetween(std::initializer_list<GResourceTable*> tables, int firstFrame,
                               int lastFrame, GResourceFilter filter = nullptr);

// The memory budget split between the heap, the sprite and texture surfaces and the
// software renderer's surface cache.
struct GMemoryBudget {
    std::int64_t mHeap = 0;
    std::int64_t mSurfaces = 0;
    std::int64_t mCache = 0;
};

// Clamps the total to 16..200 MiB; when the shares leave the heap less than 1 MiB, falls
// back to thirds (software renderer) or half for surfaces and nothing for the cache; a
// non-zero heap or surface share below 1,000,000 is raised to it. Percentages outside
// 0..100 are clamped, so the heap share can never wrap.
GMemoryBudget ComputeMemoryBudget(std::int64_t maxBytes, int surfacePercent, int cachePercent,
                                  bool softwareRenderer);
