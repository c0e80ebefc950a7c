// The accounted global operator new/delete and the small-object allocator against plain
// glibc malloc, for the block sizes the engine allocates most.
#include "bench/ratio_reporter.h"
#include "engine/core/small_object_allocator.h"

#include <cstdlib>
#include <new>
#include <vector>

namespace {

// Times two allocation patterns: one block taken and given back at once, and 1000 blocks of 64
// bytes held together before the first is freed. Each pattern runs the same loop over the engine's
// allocator and over malloc, and main pairs the results by name.
void BM_AccountedNewDelete(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        void* p = ::operator new(size);
        benchmark::DoNotOptimize(p);
        ::operator delete(p);
    }
}
BENCHMARK(BM_AccountedNewDelete)->Arg(16)->Arg(64)->Arg(256);

void BM_GlibcMallocFree(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        void* p = std::malloc(size);
        // Letting the pointer escape keeps the compiler from removing the malloc and free as a
        // pair without effect.
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
}
BENCHMARK(BM_GlibcMallocFree)->Arg(16)->Arg(64)->Arg(256);

// A batch of node-sized objects alive together, as the registry's maps hold them.
constexpr int kBatch = 1000;

void BM_SmallObjectBatch(benchmark::State& state) {
    // Built once, outside the loop, so its construction is not timed.
    GSmallObjectAllocator alloc(16);
    std::vector<void*> objects(kBatch);
    for (auto _ : state) {
        for (void*& p : objects) {
            p = alloc.Alloc(64);
        }
        benchmark::DoNotOptimize(objects.data());
        for (void* p : objects) {
            alloc.Free(p);
        }
    }
    // One item is an allocation with its free, so an iteration counts 1000.
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_SmallObjectBatch);

void BM_MallocBatch(benchmark::State& state) {
    std::vector<void*> objects(kBatch);
    for (auto _ : state) {
        for (void*& p : objects) {
            p = std::malloc(64);
        }
        benchmark::DoNotOptimize(objects.data());
        for (void* p : objects) {
            std::free(p);
        }
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_MallocBatch);

} // namespace

int main(int argc, char** argv) {
    // These names must match the registered ones, with the argument after the slash where there is
    // one.
    return RunWithRatios(argc, argv,
                         {{"BM_AccountedNewDelete/16", "BM_GlibcMallocFree/16"},
                          {"BM_AccountedNewDelete/64", "BM_GlibcMallocFree/64"},
                          {"BM_AccountedNewDelete/256", "BM_GlibcMallocFree/256"},
                          {"BM_SmallObjectBatch", "BM_MallocBatch"}});
}
