// The static configuration's cookie path and its plain section-and-key lookup, each against a
// hash map of sections holding hash maps of parsed values (what a program without the caches
// would keep), and the scan of a large configuration text.
#include "bench/ratio_reporter.h"
#include "engine/storage/static_config.h"

#include <string>
#include <unordered_map>

namespace {

std::string MakeText(int sections, int keys) {
    std::string text;
    for (int s = 0; s < sections; ++s) {
        text += "[Section " + std::to_string(s) + "] ; comment\n";
        for (int k = 0; k < keys; ++k)
            text += "Some Key Name " + std::to_string(k) + " = " + std::to_string(k * 1.5) +
                    " // note\n";
    }
    return text;
}

void BM_CookieRead(benchmark::State& state) {
    StaticConfig config{StaticConfig::Unparsed{}};
    config.Scan(MakeText(50, 40));
    uint32_t cookie = 0;
    for (auto _ : state) {
        config.SelectSectionUnlessCached(cookie, "Section 25");
        benchmark::DoNotOptimize(config.GetFloatCached(cookie, "Some Key Name 20", 0.0f));
    }
}
BENCHMARK(BM_CookieRead);

void BM_LookupRead(benchmark::State& state) {
    StaticConfig config{StaticConfig::Unparsed{}};
    config.Scan(MakeText(50, 40));
    for (auto _ : state) {
        config.SetSection("Section 25");
        benchmark::DoNotOptimize(config.GetFloat("Some Key Name 20", 0.0f));
        config.SetSection("Section 24"); // so the next SetSection has to search
    }
}
BENCHMARK(BM_LookupRead);

// The peers: section and key found by hash, the value parsed once when the text was read. The
// second, like the plain look-up above, selects another section after each read.
void RunHashMapRead(benchmark::State& state, bool switchSection) {
    std::unordered_map<std::string, std::unordered_map<std::string, float>> sections;
    for (int s = 0; s < 50; ++s) {
        auto& keys = sections["section " + std::to_string(s)];
        for (int k = 0; k < 40; ++k)
            keys["some key name " + std::to_string(k)] = static_cast<float>(k * 1.5);
    }
    const std::string section = "section 25", other = "section 24", key = "some key name 20";
    for (auto _ : state) {
        auto found = sections.find(section);
        float value = 0.0f;
        if (found != sections.end()) {
            auto entry = found->second.find(key);
            value = entry != found->second.end() ? entry->second : 0.0f;
        }
        benchmark::DoNotOptimize(value);
        if (switchSection) {
            auto current = sections.find(other);
            benchmark::DoNotOptimize(current);
        }
    }
}

void BM_HashMapRead(benchmark::State& state) {
    RunHashMapRead(state, false);
}
BENCHMARK(BM_HashMapRead);

void BM_HashMapSwitchRead(benchmark::State& state) {
    RunHashMapRead(state, true);
}
BENCHMARK(BM_HashMapSwitchRead);

void BM_ScanOneMegabyte(benchmark::State& state) {
    const std::string text = MakeText(400, 60);
    for (auto _ : state) {
        ConfigFile file;
        file.Scan(text);
        benchmark::DoNotOptimize(file.GetSections().size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ScanOneMegabyte);

} // namespace

int main(int argc, char** argv) {
    return RunWithRatios(
        argc, argv,
        {{"BM_CookieRead", "BM_HashMapRead"}, {"BM_LookupRead", "BM_HashMapSwitchRead"}});
}
