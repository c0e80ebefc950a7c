// Looking a resource up by name in a table of 5,000 against a hash map of the same names.
#include "engine/core/resource.h"
#include "engine/core/resource_table.h"

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace {

class BenchResource : public GResource {
public:
    using GResource::GResource;
    const char* GetTypeName() const override { return "model"; }
};

constexpr int kEntries = 5000;

std::string NameOf(int i) {
    return "MODEL_" + std::to_string(i * 7919 % 100000);
}

void BM_ResourceTableFindByName(benchmark::State& state) {
    GOwningResourceTable table(20);
    table.m_AutoDelete = true;
    for (int i = 0; i < kEntries; ++i) {
        table.Add(new BenchResource(NameOf(i).c_str()));
    }
    std::vector<std::string> keys;
    for (int i = 0; i < 64; ++i) {
        keys.push_back(NameOf(i * 77 % kEntries));
    }
    std::size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(table.FindByName(keys[k++ % keys.size()].c_str()));
    }
}
BENCHMARK(BM_ResourceTableFindByName);

void BM_UnorderedMapFind(benchmark::State& state) {
    std::unordered_map<std::string, int> map;
    for (int i = 0; i < kEntries; ++i) {
        map.emplace(NameOf(i), i);
    }
    std::vector<std::string> keys;
    for (int i = 0; i < 64; ++i) {
        keys.push_back(NameOf(i * 77 % kEntries));
    }
    std::size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.find(keys[k++ % keys.size()]));
    }
}
BENCHMARK(BM_UnorderedMapFind);

} // namespace
