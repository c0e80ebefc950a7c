// One frame of the game view over the demo's cellar with 50 models, 5 of which move every
// frame, through the software 3D device: drawn whole (mode 0) and incrementally (mode 3, the
// kept background put back only where the moving models were and are). Beside it a memcpy of
// as many bytes as the incremental frame puts back. The game runs in-process on the headless
// backend from the demo's own archive.
#include "app/actions/noun_table.h"
#include "app/anim/game_model.h"
#include "app/anim/model_object.h"
#include "app/world/game/app.h"
#include "app/world/game/game_engine.h"
#include "app/world/script/generics.h"
#include "app/world/stage/scene.h"
#include "app/world/stage/scene_data.h"
#include "app/world/stage/stage_mgr.h"
#include "app/world/stage/viewport.h"
#include "bench/demo_game.h"
#include "bench/ratio_reporter.h"
#include "engine/audio/direct_sound_mgr.h"
#include "engine/core/exit_object.h"
#include "engine/core/main_window.h"
#include "engine/core/region.h"
#include "engine/core/win_main.h"
#include "engine/display/display_setup.h"
#include "engine/render/anim_ops.h"
#include "engine/render/animation.h"
#include "engine/render/model_ops.h"
#include "engine/render/render_hooks.h"
#include "engine/render/scene_ops.h"
#include "engine/render/soft/soft_scene.h"
#include "engine/render/soft/triangle_raster.h"
#include "engine/render/texture_table.h"
#include "main/program_services.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/headless_audio.h"
#include "platform/device3d/seam/soft_device3d_seam.h"
#include "platform/os/message_queue.h"
#include "platform/os/process_paths.h"
#include "platform/os/window.h"
#include "tests/support/headless_session.h"
#include "tests/support/temp_dir.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kModels = 50;
constexpr int kMoving = 5;

// The demo game started in the cellar, with the crate cloned until the view holds 50 models.
class CellarGame : public DemoGame {
public:
    CellarGame() {
        if (!Error().empty())
            return;
        Scene* scene = Scene::mpCurrentScene;
        mView = scene != nullptr ? scene->GetViewport() : nullptr;
        ModelObject* crate = scene != nullptr
                                 ? scene->GetSceneData()->FindModelByNoun(NounTable::GetId("CRATE"))
                                 : nullptr;
        if (mView == nullptr || crate == nullptr) {
            Fail("the cellar has no view or no crate");
            return;
        }
        AddClones(*scene->GetSceneData(), crate->mHandle);
    }
    CellarGame(const CellarGame&) = delete;
    CellarGame& operator=(const CellarGame&) = delete;

    Viewport& View() { return *mView; }

    // The five movers step sideways and back, a frame at a time.
    void Move() {
        mPhase = !mPhase;
        for (int i = 0; i < kMoving && i < static_cast<int>(mClones.size()); ++i) {
            GMatrix m = mPlaces[static_cast<std::size_t>(i)];
            m.Translate(GVector3(mPhase ? 6.0f : 0.0f, 0.0f, 0.0f));
            render::SetModelTransform(Engine(), mClones[static_cast<std::size_t>(i)], m, -1);
        }
    }
    void Draw() {
        GRegion dirty;
        mView->Draw(0, &dirty);
    }
    // The bytes an incremental frame puts back: where the movers were and are, colour only.
    std::size_t RestoredBytes() {
        std::size_t bytes = 0;
        for (int i = 0; i < kMoving && i < static_cast<int>(mClones.size()); ++i)
            if (const auto* model = dynamic_cast<const GameModel*>(
                    render::GetModel(Engine(), mClones[static_cast<std::size_t>(i)])))
                for (int buffer = 0; buffer < 2; ++buffer) {
                    const GRect r = model->GetDrawnRect(buffer);
                    if (r.IsValid())
                        bytes += static_cast<std::size_t>(r.GetSize().cx) *
                                 static_cast<std::size_t>(r.GetSize().cy) * 2;
                }
        return bytes;
    }

private:
    void AddClones(SceneData& data, render::GModelHandle crate) {
        GMatrix base;
        render::GetModelTransform(Engine(), crate, base, -1);
        Generics& commands = *GetApp()->mGenerics;
        const int have = static_cast<int>(data.mModelObjects.size());
        for (int i = 0; have + i < kModels; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "crate_copy%02d", i);
            const render::GModelHandle clone = render::CloneModel(Engine(), crate, name);
            commands.AddModel(0, (std::string("model = ") + name + ", type = prop").c_str());
            GMatrix place = base;
            place.Translate(GVector3(static_cast<float>(i % 8 - 4) * 40.0f, 0.0f,
                                     static_cast<float>(i / 8 - 3) * 40.0f));
            render::SetModelTransform(Engine(), clone, place, -1);
            mClones.push_back(clone);
            mPlaces.push_back(place);
        }
    }

    Viewport* mView = nullptr;
    std::vector<render::GModelHandle> mClones;
    std::vector<GMatrix> mPlaces;
    bool mPhase = false;
};

// Three frames in the mode asked for, so that the incremental view has kept its background;
// false (the benchmark skipped) when the game or the mode is not there.
bool Warm(benchmark::State& state, CellarGame& game, bool incremental) {
    if (!game.Error().empty()) {
        state.SkipWithError(game.Error().c_str());
        return false;
    }
    GetGameEngine()->SetIncrementalRendering(incremental, false);
    for (int i = 0; i < 3; ++i) {
        game.Move();
        game.Draw();
    }
    if (game.View().GetMode() != (incremental ? Viewport::kModeIncremental : Viewport::kModeFull)) {
        state.SkipWithError("the view is not in the mode asked for");
        return false;
    }
    return true;
}

void Frames(benchmark::State& state, bool incremental) {
    CellarGame game;
    if (!Warm(state, game, incremental))
        return;
    for (auto _ : state) {
        game.Move();
        game.Draw();
    }
    state.counters["restored bytes"] = static_cast<double>(game.RestoredBytes());
}

void BM_ViewportFrameWhole(benchmark::State& state) {
    Frames(state, false);
}
void BM_ViewportFrameIncremental(benchmark::State& state) {
    Frames(state, true);
}

// The restored area of the incremental frame, copied.
void BM_MemcpyRestoredArea(benchmark::State& state) {
    std::size_t bytes = 0;
    {
        CellarGame game;
        if (!Warm(state, game, true))
            return;
        bytes = game.RestoredBytes();
    }
    std::vector<char> from(bytes + 1, 1), to(bytes + 1);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.counters["restored bytes"] = static_cast<double>(bytes);
}

BENCHMARK(BM_ViewportFrameWhole)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ViewportFrameIncremental)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyRestoredArea)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return RunWithRatios(argc, argv,
                         {{"BM_ViewportFrameWhole", "BM_MemcpyRestoredArea"},
                          {"BM_ViewportFrameIncremental", "BM_MemcpyRestoredArea"}});
}
