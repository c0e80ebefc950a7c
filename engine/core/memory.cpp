#include "engine/core/memory.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <thread>

namespace {

// Every block starts with a 16-byte header, so blocks keep malloc's 16-byte alignment.
struct alignas(16) Header {
    std::size_t mSize; // the top bit marks an over-aligned block
    void* mRaw;        // the malloc'd address of an over-aligned block
};
constexpr std::size_t kOverAligned = std::size_t{1} << 63;
static_assert(sizeof(Header) == 16);
constexpr std::size_t kHeader = sizeof(Header);

// Bytes in use are counted per thread, each thread writing only its own slot, so the
// common path takes no lock and no atomic read-modify-write. Threads beyond the slot
// table share one atomic counter.
struct alignas(64) Slot {
    std::atomic<std::int64_t> mBytes{0};
};
constexpr int kSlots = 128;
constinit Slot gSlots[kSlots];
constinit std::atomic<int> gNextSlot{0};
constinit std::atomic<std::int64_t> gSharedBytes{0};
constinit thread_local Slot* tSlot = nullptr;
constinit thread_local bool tSlotClaimed = false;

constinit std::atomic<MemoryPurgeFn> gPurge{nullptr};
constinit std::atomic<OutOfMemoryFn> gOutOfMemory{nullptr};
constinit std::atomic<bool> gPurgeRequested{false};
constinit std::atomic<int> gFailCount{0};
constinit thread_local bool tInPurge = false;
constinit thread_local bool tInOutOfMemory = false;

// A page the process touches for the first time costs a fault, some 15 microseconds on a
// virtual machine. glibc hands every block over 128 KB (a surface, a save's buffers) back to
// the system when it is freed, and the free top of the heap as well, so a game that saves or
// loads a room again pays for the same pages again. Blocks up to 4 MB come from the heap
// and up to 8 MB of free heap is kept for the next one. glibc compares the threshold with the
// block and its header, so the threshold sits a page above 4 MB: a block of 4 MB itself (a
// 1024 x 1024 surface, an archive entry of that size) is kept too.
#if defined(__GLIBC__)
[[maybe_unused]] const bool kHeapKept =
    (mallopt(M_MMAP_THRESHOLD, (4 << 20) + 4096), mallopt(M_TRIM_THRESHOLD, 8 << 20), true);
#endif

std::thread::id& MainThreadId() {
    static std::thread::id id = std::this_thread::get_id();
    return id;
}
// Taken during static initialisation, on the thread that runs main.
const bool kMainThreadKnown = (MainThreadId(), true);

[[gnu::noinline]] Slot* ClaimSlot() {
    if (tSlotClaimed) {
        return nullptr;
    }
    tSlotClaimed = true;
    const int index = gNextSlot.fetch_add(1, std::memory_order_relaxed);
    if (index < kSlots) {
        tSlot = &gSlots[index];
    }
    return tSlot;
}

inline void Account(std::int64_t delta) {
    Slot* slot = tSlot;
    if (slot == nullptr) [[unlikely]] {
        slot = ClaimSlot();
        if (slot == nullptr) {
            gSharedBytes.fetch_add(delta, std::memory_order_relaxed);
            return;
        }
    }
    slot->mBytes.store(slot->mBytes.load(std::memory_order_relaxed) + delta,
                       std::memory_order_relaxed);
}

bool ConsumeInjectedFailure() {
    int n = gFailCount.load(std::memory_order_relaxed);
    while (n > 0) {
        if (gFailCount.compare_exchange_weak(n, n - 1)) {
            return true;
        }
    }
    return false;
}

// One purge attempt for a failed allocation. Never runs on a thread other than the
// main one (it would unload what the main thread uses), and never inside itself: an
// allocation that fails during the purge goes straight on to the out-of-memory path.
bool TryPurge() {
    MemoryPurgeFn purge = gPurge.load();
    if (purge == nullptr || tInPurge) {
        return false;
    }
    if (!IsMainThread()) {
        gPurgeRequested.store(true);
        return false;
    }
    const std::size_t inUse = GetMemoryInUse();
    tInPurge = true;
    bool unloaded = false;
    try {
        unloaded = purge(inUse > kPurgeSlack ? inUse - kPurgeSlack : 0);
    } catch (...) {
        tInPurge = false;
        throw;
    }
    tInPurge = false;
    return unloaded;
}

[[noreturn]] void OutOfMemory() {
    if (!tInOutOfMemory) {
        tInOutOfMemory = true;
        if (OutOfMemoryFn fn = gOutOfMemory.load()) {
            try {
                fn();
            } catch (...) {
                tInOutOfMemory = false;
                throw;
            }
        }
        std::exit(1);
    }
    // Reporting the failure ran out of memory too.
    std::_Exit(1);
}

// Returns the raw block of total bytes, or null after the purge could not help.
void* RawAlloc(std::size_t total) {
    for (;;) {
        void* raw = ConsumeInjectedFailure() ? nullptr : std::malloc(total);
        if (raw != nullptr) {
            return raw;
        }
        if (!TryPurge()) {
            return nullptr;
        }
    }
}

void* Place(void* raw, std::size_t n, std::size_t align) {
    auto* header = static_cast<Header*>(raw);
    if (align > kHeader) {
        auto base = reinterpret_cast<std::uintptr_t>(raw) + kHeader;
        base = (base + align - 1) & ~(std::uintptr_t{align} - 1);
        header = reinterpret_cast<Header*>(base) - 1;
        header->mRaw = raw;
        header->mSize = n | kOverAligned;
    } else {
        header->mSize = n;
    }
    Account(static_cast<std::int64_t>(n));
    return header + 1;
}

[[gnu::noinline]] void* AllocateSlow(std::size_t n, std::size_t align, bool nothrow) {
    const std::size_t extra = kHeader + (align > kHeader ? align : 0);
    if (n < kOverAligned - extra) {
        if (gFailCount.load(std::memory_order_relaxed) == 0) {
            if (void* raw = std::malloc(n + extra)) {
                return Place(raw, n, align);
            }
        }
        if (void* raw = RawAlloc(n + extra)) {
            return Place(raw, n, align);
        }
    }
    if (nothrow) {
        return nullptr;
    }
    OutOfMemory();
}

inline void* Allocate(std::size_t n, std::size_t align, bool nothrow) {
    if (align <= kHeader && n < kOverAligned - kHeader &&
        gFailCount.load(std::memory_order_relaxed) == 0) [[likely]] {
        if (void* raw = std::malloc(n + kHeader)) [[likely]] {
            static_cast<Header*>(raw)->mSize = n;
            Account(static_cast<std::int64_t>(n));
            return static_cast<Header*>(raw) + 1;
        }
    }
    return AllocateSlow(n, align, nothrow);
}

inline void Deallocate(void* p) noexcept {
    if (p == nullptr) {
        return;
    }
    auto* header = static_cast<Header*>(p) - 1;
    const std::size_t size = header->mSize;
    Account(-static_cast<std::int64_t>(size & ~kOverAligned));
    std::free((size & kOverAligned) != 0 ? header->mRaw : header);
}

} // namespace

void* AllocateZeroed(std::size_t n) {
    if (n < kOverAligned - kHeader && gFailCount.load(std::memory_order_relaxed) == 0) {
        if (void* raw = std::calloc(1, n + kHeader)) {
            return Place(raw, n, kHeader);
        }
    }
    // The purge, the injected failures and the out-of-memory path as for operator new.
    void* p = Allocate(n, kHeader, false);
    std::memset(p, 0, n);
    return p;
}

std::size_t GetMemoryInUse() {
    std::int64_t total = gSharedBytes.load(std::memory_order_relaxed);
    for (const Slot& slot : gSlots) {
        total += slot.mBytes.load(std::memory_order_relaxed);
    }
    return total > 0 ? static_cast<std::size_t>(total) : 0;
}

void SetMemoryPurgeHandler(MemoryPurgeFn fn) {
    gPurge.store(fn);
}
void SetOutOfMemoryHandler(OutOfMemoryFn fn) {
    gOutOfMemory.store(fn);
}

void SetMainThread() {
    MainThreadId() = std::this_thread::get_id();
}
bool IsMainThread() {
    return (void)kMainThreadKnown, MainThreadId() == std::this_thread::get_id();
}

bool IsPurgeRequested() {
    return gPurgeRequested.load();
}

bool ServiceDeferredPurge() {
    if (!IsMainThread() || !gPurgeRequested.exchange(false)) {
        return false;
    }
    return TryPurge();
}

std::recursive_mutex& AllocationLock() {
    static std::recursive_mutex lock;
    return lock;
}

void FailNextAllocations(int n) {
    gFailCount.store(n < 0 ? 0 : n);
}

// The replaceable global allocation functions.
void* operator new(std::size_t n) {
    return Allocate(n, kHeader, false);
}
void* operator new[](std::size_t n) {
    return Allocate(n, kHeader, false);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    return Allocate(n, kHeader, true);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return Allocate(n, kHeader, true);
}
void* operator new(std::size_t n, std::align_val_t a) {
    return Allocate(n, static_cast<std::size_t>(a), false);
}
void* operator new[](std::size_t n, std::align_val_t a) {
    return Allocate(n, static_cast<std::size_t>(a), false);
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return Allocate(n, static_cast<std::size_t>(a), true);
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return Allocate(n, static_cast<std::size_t>(a), true);
}
void operator delete(void* p) noexcept {
    Deallocate(p);
}
void operator delete[](void* p) noexcept {
    Deallocate(p);
}
void operator delete(void* p, std::size_t) noexcept {
    Deallocate(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    Deallocate(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    Deallocate(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    Deallocate(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    Deallocate(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    Deallocate(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    Deallocate(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    Deallocate(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    Deallocate(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    Deallocate(p);
}
