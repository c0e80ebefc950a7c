// The static configuration's cookie path against the plain section-and-key lookup it saves
// (the reason the caches exist), and the scan of a large configuration text.
#include "engine/storage/static_config.h"

#include <benchmark/benchmark.h>

#include <string>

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
