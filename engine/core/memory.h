#pragma once

#include <cstddef>
#include <mutex>

// The program's global allocator: every operator new and delete goes through it, so the
// bytes in use are known. When an allocation fails on the main thread the engine's purge
// unloads cached resources and the allocation is tried again; on any other thread the
// purge is only requested, and the main thread runs it at its next frame.

// A block of n zero bytes, freed with operator delete. Memory the heap takes fresh from the
// system is zero already and is not written, so pages nobody draws on are never faulted in.
void* AllocateZeroed(std::size_t n);

// Sum of the requested sizes of all live blocks (headers not counted).
std::size_t GetMemoryInUse();

// The purge the engine installs: unload until the bytes in use are at most the target;
// true when anything was unloaded.
using MemoryPurgeFn = bool (*)(std::size_t targetInUse);
// The engine's out-of-memory path (the fatal error "Out of memory."). When it returns,
// the process ends with exit code 1.
using OutOfMemoryFn = void (*)();
void SetMemoryPurgeHandler(MemoryPurgeFn fn);
void SetOutOfMemoryHandler(OutOfMemoryFn fn);

// The thread allowed to purge: the one that ran the static initialisers, unless moved.
void SetMainThread();
bool IsMainThread();

// True when another thread asked for a purge since the last call; the main thread calls
// ServiceDeferredPurge once a frame, which runs the requested purge.
bool IsPurgeRequested();
bool ServiceDeferredPurge();

// Serialises purges and the resource tables' array changes. Allocation itself does not
// take it (glibc's heap is thread-safe), so a thread holding another lock may allocate
// without ordering against it.
std::recursive_mutex& AllocationLock();

// Test hook: the next n allocations fail as if the heap were exhausted.
void FailNextAllocations(int n);

// How much a failed allocation asks the purge to give back.
inline constexpr std::size_t kPurgeSlack = 1000000;
