// The laser room driven by untrusted names and saves: the input is split at NULs into
// scene-function names given to LaserScene::CallSceneFunction, with timer and animation ends
// and frames between them, on stand-in ray tests; the same bytes are also read as a saved
// room in either form, which is then updated and turned. Heads, turn positions and the
// rotating head must stay in range.
#include "app/world/demo/laser_scene.h"
#include "engine/core/ventrix.h"
#include "fuzz/persist_read.h"
#include "tests/support/test_engine.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

class NoWalls : public LaserRays {
public:
    bool HitScene(const GVector3&, const GVector3&, float& distance) override {
        distance = 400.0f;
        return true;
    }
    bool HitModel(std::uint32_t, const GVector3&, const GVector3&, float&) override {
        return false;
    }
};

void Check(const LaserScene& scene) {
    if (scene.currHead < -1 || scene.currHead >= LaserScene::kHeadCount)
        std::abort();
    for (int h = 0; h < LaserScene::kHeadCount; ++h)
        if (scene.GetHead(h).turn < 0 || scene.GetHead(h).turn >= LaserHead::kTurns)
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static TestEngine* engine = new TestEngine;
    if (size > 2048)
        return 0;
    {
        LaserScene scene;
        scene.SetRays(std::make_unique<NoWalls>());
        scene.BuildHeads();
        int time = 100;
        std::string name;
        for (std::size_t i = 0; i <= size; ++i) {
            if (i < size && data[i] != 0) {
                name += static_cast<char>(data[i]);
                continue;
            }
            scene.CallSceneFunction(name, GNotification());
            scene.Notify(LaserScene::kTimerCode);
            scene.OnUpdate(time += static_cast<int>(name.size()) * 97);
            if (name.size() % 2 == 1)
                scene.Notify(LaserScene::kTurnAnimCode);
            engine->DeliverNotifications();
            Check(scene);
            name.clear();
        }
    }
    for (bool text : {false, true}) {
        LaserScene loaded{Control::LoadPath{}};
        loaded.SetRays(std::make_unique<NoWalls>());
        // A read that fails part-way fails the whole load, which then drops the scene: only a
        // scene read to its end is used, as in the game.
        bool read = false;
        ReadSavedInstance(data, size, text, "LaserScene", [&](GPersistState& s) {
            LaserScene::PersistMembers(&loaded, s, 1);
            read = true;
        });
        if (!read)
            continue;
        Check(loaded);
        loaded.lasersOn = true;
        loaded.OnUpdate(1000);
        loaded.OnUpdate(900000);
        loaded.CallSceneFunction("turnR5", GNotification());
        loaded.Notify(LaserScene::kTimerCode);
        loaded.Notify(LaserScene::kTurnAnimCode);
        Check(loaded);
        engine->DeliverNotifications();
    }
    return 0;
}
