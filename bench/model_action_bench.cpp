// A model action posing a 5,000-vertex model: each frame moves every vertex by a packed
// byte delta (SetFrame), then half a frame more (Interpolate), against the memory bound of
// touching the same vertices (adding a constant to each); and the same action played by an
// animation, whose updates of half a frame alternate interpolating and completing a frame.
#include "bench/ratio_reporter.h"
#include "engine/render/animation.h"
#include "engine/render/model.h"
#include "engine/render/model_action.h"
#include "tools/model_tools/act_writer.h"
#include "tools/model_tools/mod_writer.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// Sizes the grid, the deltas of every frame and the item counts alike, so the figures stay in step
// when it changes.
constexpr int kVertices = 5000;
constexpr int kFrames = 16;

// Builds model and action in memory through the file writers, so no file on disk is needed. The
// actions below are given the address of model, so a Posed is declared before them and outlives
// them.
struct Posed {
    Posed() : model("grid") {
        tools::GroupDesc g;
        // Rows of 100 along x: vertex 250 lands at (50, 0, 2), and 5,000 vertices fill 50 rows.
        for (int i = 0; i < kVertices; ++i)
            g.positions.push_back({float(i % 100), 0.0f, float(i / 100)});
        tools::ModelDesc desc;
        desc.faceLists = false;
        desc.meshes.resize(1);
        desc.meshes[0].groups = {g};
        const std::string mod = tools::WriteModFile(desc);
        model.LoadFromMemory(reinterpret_cast<const std::uint8_t*>(mod.data()), mod.size(),
                             "grid.mod");
        tools::ActionDesc action;
        action.modelName = "grid";
        // One delta per vertex, the same in all frames; BM_TouchVertices adds this same offset.
        const std::vector<tools::ActDelta> deltas(kVertices, {1, {0.03125f, 0.0625f, -0.03125f}});
        for (int f = 0; f < kFrames; ++f)
            action.frames.push_back({{0, {tools::DeltaRecord(0, deltas)}}});
        const std::string act = tools::WriteActFile(action);
        image.assign(act.begin(), act.end());
    }
    render::GModel model;
    std::vector<std::uint8_t> image;
};

void BM_ActionFrames(benchmark::State& state) {
    Posed posed;
    render::GModelAction action("walk", posed.image, &posed.model);
    int frame = 0;
    for (auto _ : state) {
        action.SetFrame(frame);
        action.Interpolate(0.5f);
        // Wraps 15 back to 0, so SetFrame gets only the frames the action holds.
        frame = (frame + 1) % kFrames;
        benchmark::DoNotOptimize(posed.model.m_Meshes[0].m_Groups[0].m_Positions.data());
    }
    // Two passes an iteration, SetFrame and Interpolate, make 10,000 vertices.
    state.SetItemsProcessed(state.iterations() * kVertices * 2);
}
BENCHMARK(BM_ActionFrames);

void BM_AnimationUpdate(benchmark::State& state) {
    Posed posed;
    render::GAnimation animation("walk");
    animation.AddLoadedEvent(new render::GModelActionEvent(
        0, std::make_unique<render::GModelAction>("walk", posed.image, &posed.model), nullptr,
        false));
    animation.m_NumFrames = kFrames;
    // The loop's step of 5 is half a frame at this rate; changing either alone changes what is
    // measured.
    animation.m_FrameRate = 10;
    animation.Play(true, nullptr);
    // Takes the first update after Play out of the timing.
    animation.Update(0, 0);
    for (auto _ : state) {
        animation.Update(5, 0);
        benchmark::DoNotOptimize(posed.model.m_Meshes[0].m_Groups[0].m_Positions.data());
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_AnimationUpdate);

void BM_TouchVertices(benchmark::State& state) {
    Posed posed;
    std::vector<GVector3>& points = posed.model.m_Meshes[0].m_Groups[0].m_Positions;
    const GVector3 d(0.03125f, 0.0625f, -0.03125f);
    for (auto _ : state) {
        // Two passes match the two moves of BM_ActionFrames. Positions are never reset and simply
        // drift.
        for (int pass = 0; pass < 2; ++pass)
            for (GVector3& p : points)
                p = p + d;
        benchmark::DoNotOptimize(points.data());
        // Makes the compiler carry out the stores in each iteration instead of dropping them as
        // unread.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices * 2);
}
BENCHMARK(BM_TouchVertices);

} // namespace

int main(int argc, char** argv) {
    // Each pair names a benchmark and then its bound; the strings must match the registered
    // function names.
    return RunWithRatios(
        argc, argv,
        {{"BM_ActionFrames", "BM_TouchVertices"}, {"BM_AnimationUpdate", "BM_TouchVertices"}});
}
