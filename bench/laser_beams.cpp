// A frame of the laser room with its lasers on: `LaserScene::OnUpdate`, whose five beams each
// make a ray test against the room and one pick of each of the six models a beam can stop at
// (the other heads and the second character). Beside it the same frame of the same game logic
// with Embree's rtcIntersect1 answering those tests on the same triangles: the room's faces in
// one scene, each model's triangles in a scene of its own (without Embree installed, ours
// alone). A frame's budget for the beams is 1% of 16.7 ms.
#include "app/world/demo/laser_scene.h"
#include "app/world/stage/scene_data.h"
#include "bench/demo_game.h"
#include "bench/ratio_reporter.h"
#include "engine/render/model_hull.h"
#include "engine/render/model_ops.h"
#include "engine/render/scene.h"
#include "engine/render/scene_ops.h"

#ifdef TQ5_EMBREE
#include <embree3/rtcore.h>
#endif

#include <array>
#include <chrono>
#include <memory>
#include <vector>

namespace {

struct Segment {
    GVector3 start, end;
    std::uint32_t model = 0; // 0: the room
};

// What the beams ask in one frame, answered the engine's way and written down.
class RecordingRays : public LaserRays {
public:
    RecordingRays(const LaserScene& scene, std::vector<Segment>& out) : mScene(scene), mOut(out) {}
    bool HitScene(const GVector3& start, const GVector3& end, float& distance) override {
        mOut.push_back({start, end, 0});
        GVector3 hit;
        if (!render::RayTestScene(*GetEngine(), mScene.GetSceneData()->mCurScene, start, end,
                                  nullptr, 0, &hit, nullptr, nullptr, nullptr, nullptr))
            return false;
        distance = (hit - start).Length();
        return true;
    }
    bool HitModel(std::uint32_t model, const GVector3& start, const GVector3& end,
                  float& distance) override {
        mOut.push_back({start, end, model});
        GVector3 hit;
        std::uint32_t picked = 0;
        if (render::PickModel(*GetEngine(), &picked, &model, 1, start, end, &hit) == 0)
            return false;
        distance = (hit - start).Length();
        return true;
    }

private:
    const LaserScene& mScene;
    std::vector<Segment>& mOut;
};

// The demo's laser room entered with its lasers on.
class LaserRoom {
public:
    LaserRoom() {
        mGame.Warp("lzr");
        mScene = dynamic_cast<LaserScene*>(Scene::mpCurrentScene);
        if (mGame.Error().empty() && mScene == nullptr)
            mGame.Fail("the warp did not reach the laser room");
        if (mScene != nullptr)
            mScene->lasersOn = true;
    }
    const std::string& Error() const { return mGame.Error(); }
    LaserScene& Scene() { return *mScene; }
    GameEngine& Engine() { return mGame.Engine(); }
    // One frame's segments, then the engine's own ray tests back in place.
    std::vector<Segment> Segments() {
        std::vector<Segment> out;
        mScene->SetRays(std::make_unique<RecordingRays>(*mScene, out));
        mScene->OnUpdate(static_cast<int>(mTime));
        mScene->SetRays(nullptr);
        return out;
    }
    int NextTime() { return static_cast<int>(mTime += 16); }

private:
    DemoGame mGame;
    LaserScene* mScene = nullptr;
    std::uint32_t mTime = 100000;
};

void BM_LaserSceneUpdate(benchmark::State& state) {
    LaserRoom room;
    if (!room.Error().empty()) {
        state.SkipWithError(room.Error().c_str());
        return;
    }
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state)
        room.Scene().OnUpdate(room.NextTime());
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - begin;
    // The share of the beams' budget, 1% of a 60 Hz frame, one frame takes.
    state.counters["of budget"] =
        spent.count() / static_cast<double>(state.iterations()) / (0.01 * 0.0167);
    state.counters["ray tests"] = static_cast<double>(room.Segments().size());
}

#ifdef TQ5_EMBREE

// One Embree scene of triangles.
RTCScene MakeScene(RTCDevice device, const std::vector<std::array<GVector3, 3>>& triangles) {
    RTCScene scene = rtcNewScene(device);
    RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
    auto* vertices = static_cast<float*>(
        rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                3 * sizeof(float), triangles.size() * 3));
    auto* indices = static_cast<unsigned*>(
        rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3,
                                3 * sizeof(unsigned), triangles.size()));
    for (std::size_t t = 0; t < triangles.size(); ++t)
        for (std::size_t c = 0; c < 3; ++c) {
            const GVector3& v = triangles[t][c];
            vertices[(t * 3 + c) * 3] = v.x;
            vertices[(t * 3 + c) * 3 + 1] = v.y;
            vertices[(t * 3 + c) * 3 + 2] = v.z;
            indices[t * 3 + c] = static_cast<unsigned>(t * 3 + c);
        }
    rtcCommitGeometry(geometry);
    rtcAttachGeometry(scene, geometry);
    rtcReleaseGeometry(geometry);
    rtcCommitScene(scene);
    return scene;
}

// The room's faces as fans of triangles.
std::vector<std::array<GVector3, 3>> RoomTriangles(render::GScene& scene) {
    const render::BspData& bsp = scene.GetBsp();
    std::vector<std::array<GVector3, 3>> out;
    for (const render::BspFace& face : bsp.faces) {
        const auto vertex = [&](int i) { return bsp.vertices[bsp.vertexList[face.first + i]]; };
        for (int t = 1; t + 1 < face.count; ++t)
            out.push_back({vertex(0), vertex(t), vertex(t + 1)});
    }
    return out;
}

// The beams' questions answered by Embree: the room's faces in one scene, each model a beam can
// stop at in a scene of its own.
class EmbreeRays : public LaserRays {
public:
    EmbreeRays(RTCScene room, std::vector<std::pair<std::uint32_t, RTCScene>> models)
        : mRoom(room), mModels(std::move(models)) {
        rtcInitIntersectContext(&mContext);
    }
    bool HitScene(const GVector3& start, const GVector3& end, float& distance) override {
        return Intersect(mRoom, start, end, distance);
    }
    bool HitModel(std::uint32_t model, const GVector3& start, const GVector3& end,
                  float& distance) override {
        for (const auto& [handle, scene] : mModels)
            if (handle == model)
                return Intersect(scene, start, end, distance);
        return false;
    }
    int Tests() const { return mTests; }

private:
    bool Intersect(RTCScene scene, const GVector3& start, const GVector3& end, float& distance) {
        ++mTests;
        const GVector3 d = end - start;
        const float length = d.Length();
        if (!(length > 0.0f))
            return false;
        const GVector3 direction = d * (1.0f / length);
        RTCRayHit hit{};
        hit.ray.org_x = start.x;
        hit.ray.org_y = start.y;
        hit.ray.org_z = start.z;
        hit.ray.dir_x = direction.x;
        hit.ray.dir_y = direction.y;
        hit.ray.dir_z = direction.z;
        hit.ray.tnear = 0.0f;
        hit.ray.tfar = length;
        hit.ray.mask = ~0u;
        hit.hit.geomID = RTC_INVALID_GEOMETRY_ID;
        rtcIntersect1(scene, &mContext, &hit);
        if (hit.hit.geomID == RTC_INVALID_GEOMETRY_ID)
            return false;
        distance = hit.ray.tfar;
        return true;
    }

    RTCScene mRoom;
    std::vector<std::pair<std::uint32_t, RTCScene>> mModels;
    RTCIntersectContext mContext;
    int mTests = 0;
};

// The same frame of the room, its beams' ray tests made by Embree.
void BM_EmbreeBeams(benchmark::State& state) {
    LaserRoom room;
    if (!room.Error().empty()) {
        state.SkipWithError(room.Error().c_str());
        return;
    }
    render::GScene* roomScene =
        render::GetScene(room.Engine(), room.Scene().GetSceneData()->mCurScene);
    if (roomScene == nullptr) {
        state.SkipWithError("the laser room has no scene");
        return;
    }
    RTCDevice device = rtcNewDevice(nullptr);
    const RTCScene roomRays = MakeScene(device, RoomTriangles(*roomScene));
    std::vector<std::pair<std::uint32_t, RTCScene>> models;
    for (std::uint32_t model : room.Scene().hitmodels) {
        // A model whose file the demo lacks (the beam's test of the player's figure) raises the
        // engine's file error; the game's own ray test misses it the same way.
        try {
            if (auto hull =
                    model != 0 ? render::CreateModelHull(room.Engine(), model, false) : nullptr)
                models.emplace_back(model, MakeScene(device, hull->m_Triangles));
        } catch (int) {
        }
    }
    std::vector<RTCScene> scenes{roomRays};
    for (const auto& entry : models)
        scenes.push_back(entry.second);
    auto rays = std::make_unique<EmbreeRays>(roomRays, std::move(models));
    EmbreeRays* counted = rays.get();
    room.Scene().SetRays(std::move(rays));
    for (auto _ : state)
        room.Scene().OnUpdate(room.NextTime());
    state.counters["ray tests"] =
        static_cast<double>(counted->Tests()) / static_cast<double>(state.iterations());
    room.Scene().SetRays(nullptr);
    for (RTCScene scene : scenes)
        rtcReleaseScene(scene);
    rtcReleaseDevice(device);
}

BENCHMARK(BM_EmbreeBeams)->Unit(benchmark::kMicrosecond);
#endif

BENCHMARK(BM_LaserSceneUpdate)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return RunWithRatios(argc, argv, {{"BM_LaserSceneUpdate", "BM_EmbreeBeams"}});
}
