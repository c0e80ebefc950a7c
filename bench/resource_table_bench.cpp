// Looking a resource up by name in a table of 5,000 against a hash map of the same names. Both
// sides do what a look-up ignoring case needs: the peer upper-cases the name into a key first.
#include "bench/ratio_reporter.h"
#include "engine/core/resource.h"
#include "engine/core/resource_table.h"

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
    std::string key;
    for (auto _ : state) {
        const std::string& name = keys[k++ % keys.size()];
        key.assign(name, 0, GResourceName::kMaxLength);
        for (char& c : key)
            c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        benchmark::DoNotOptimize(map.find(key));
    }
}
BENCHMARK(BM_UnorderedMapFind);

} // namespace

int main(int argc, char** argv) {
    return RunWithRatios(argc, argv, {{"BM_ResourceTableFindByName", "BM_UnorderedMapFind"}});
}
