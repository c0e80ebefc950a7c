// Reading a dialogue line's ".yak" text of 2,000 game events (captions, speakers and sound
// tracks in "[TQ5]"), with sorting and the lip-sync merge, beside the engine's reader on the
// same number of lines in its own "[NOTIFY]" section.
#include "app/anim/anim_base.h"
#include "bench/ratio_reporter.h"
#include "engine/core/line_reader.h"

#include <memory>
#include <string>

namespace {

constexpr int kEvents = 2000;

std::string Text(bool game) {
    std::string text = "[HEADER]\n" + std::to_string(kEvents) + "\n";
    text += game ? "[TQ5]\n" : "[NOTIFY]\n";
    text += std::to_string(kEvents) + "\n";
    const char* kinds[] = {"CAPTION,Where were you last night?", "SPEAKER,UNKNOWN",
                           "PlaySoundTrack,rain", "StopSoundTrack,rain"};
    for (int i = 0; i < kEvents; ++i) {
        // Frames out of order, so the sort has work to do.
        const int frame = (i * 7919) % kEvents;
        text += std::to_string(frame) + "," + (game ? kinds[i % 4] : "a note for the frame") + "\n";
    }
    return text;
}

void BM_YakLoad(benchmark::State& state) {
    const std::string text = Text(true);
    for (auto _ : state) {
        std::unique_ptr<AnimBase> yak(
            static_cast<AnimBase*>(AnimBase::Create("line", AnimBase::kTypeYak, 0, nullptr)));
        TextLineSource source(text);
        yak->ReadText(source, "line.yak");
        benchmark::DoNotOptimize(yak->GetEvents().data());
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_YakLoad);

void BM_EngineLoad(benchmark::State& state) {
    const std::string text = Text(false);
    for (auto _ : state) {
        render::GAnimation plain("line");
        TextLineSource source(text);
        plain.ReadFile(source, "line.anm");
        benchmark::DoNotOptimize(plain.GetEvents().data());
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_EngineLoad);

} // namespace

int main(int argc, char** argv) {
    return RunWithRatios(argc, argv, {{"BM_YakLoad", "BM_EngineLoad"}});
}
