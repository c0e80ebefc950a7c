// A camera walk with its boundaries on, the same whole turn of 210 frames from the same start at
// each iteration: each frame walks the camera forward and turns it a
// little (the sweep through the boundary hulls) and asks whether a point ahead is inside the
// boundaries (the region test's picks), in a two-sided box room with a pillar. The peer is
// Bullet over the same triangles: a sphere sweep, then the region test's rays: the nearest hit
// down and up through the point, and every hit between it and the eye each way, counted.
#include "app/world/camera/camera.h"
#include "bench/ratio_reporter.h"
#include "engine/render/model_ops.h"
#include "engine/storage/path_file_mgr.h"
#include "tests/support/test_engine.h"
#include "tools/model_tools/mod_writer.h"

#include <btBulletCollisionCommon.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

namespace {

constexpr float kRadius = 16.0f;
constexpr float kStep = 8.0f;
constexpr float kTurn = 0.03f;
constexpr int kMaxCrossings = 64;
constexpr float kRayMargin = 50.0f;

void AddBox(tools::GroupDesc& g, tools::Vec3 lo, tools::Vec3 hi) {
    const tools::Vec3 c[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z},
                              {lo.x, hi.y, lo.z}, {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z},
                              {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
    const int quads[6][4] = {{0, 1, 2, 3}, {5, 4, 7, 6}, {4, 0, 3, 7},
                             {1, 5, 6, 2}, {3, 2, 6, 7}, {4, 5, 1, 0}};
    for (const auto& q : quads) {
        const auto base = static_cast<std::uint16_t>(g.positions.size());
        for (int k : q) {
            g.positions.push_back(c[k]);
            g.normals.push_back({0, 1, 0});
            g.uvs.push_back({0, 0});
        }
        auto v = [&](int i) { return static_cast<std::uint16_t>(base + i); };
        // Both ways: the camera is held from inside, picks find it from outside.
        g.triangles.push_back({v(0), v(1), v(2), 0});
        g.triangles.push_back({v(0), v(2), v(3), 0});
        g.triangles.push_back({v(0), v(2), v(1), 0});
        g.triangles.push_back({v(0), v(3), v(2), 0});
    }
}

tools::ModelDesc Room() {
    tools::GroupDesc g;
    AddBox(g, {0, 0, 0}, {512, 320, 512});
    AddBox(g, {220, 0, 220}, {290, 320, 290});
    tools::ModelDesc model;
    model.faceLists = false;
    model.meshes.resize(1);
    model.meshes[0].groups = {g};
    return model;
}

class BoxScene : public CameraScene {
public:
    float GetDefaultFOV() const override { return 1.0471975f; }
    bool GetFloorHeight(const GVector3&, float& out) const override {
        out = 0.0f;
        return true;
    }
    bool RayTest(const GVector3&, const GVector3&, GVector3&) const override { return false; }
    std::vector<render::GModelHandle> GetBoundaryModels() const override { return {model}; }
    std::vector<render::GModelHull*> GetBoundaryHulls() const override { return {hull.get()}; }
    render::GModelHandle model = 0;
    std::unique_ptr<render::GModelHull> hull;
};

struct World {
    World() {
        directory = std::filesystem::temp_directory_path() /
                    ("tq5-bench-camera-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(directory);
        const std::string bytes = tools::WriteModFile(Room());
        std::ofstream(directory / "bounds.mod", std::ios::binary).write(bytes.data(), bytes.size());
        files.SetSearchPath(PathFileMgr::kMainList, directory.c_str(), false);
        files.RebuildSearchPaths();
        gFileMgr = &files;
        render::InstallModelMaker();
        scene.model = render::LoadModel(engine, "bounds", -1, true);
        scene.hull = render::CreateModelHull(engine, scene.model, false);
        for (int i = 0; i < scene.hull->GetCount(); ++i) {
            const auto& t = scene.hull->m_Triangles[static_cast<std::size_t>(i)];
            mesh.addTriangle(btVector3(t[0].x, t[0].y, t[0].z), btVector3(t[1].x, t[1].y, t[1].z),
                             btVector3(t[2].x, t[2].y, t[2].z));
            for (const GVector3& v : t) {
                top = std::max(top, v.y + kRayMargin);
                bottom = std::min(bottom, v.y - kRayMargin);
            }
        }
    }
    ~World() {
        gFileMgr = nullptr;
        std::filesystem::remove_all(directory);
    }
    std::filesystem::path directory;
    PathFileMgr files;
    TestEngine engine;
    BoxScene scene;
    btTriangleMesh mesh;
    // The heights the vertical rays run between: the room's bounds and a margin, as ours.
    float top = -1e30f, bottom = 1e30f;
};

World& TheWorld() {
    static World world;
    return world;
}

const CameraAngle kStart(CameraAngleSpec(0.3f, 0.2f, GVector3(100, 100, 100), 1, 0, 1));

// Each iteration is the same walk from the same start, a whole turn of steps: a walk that went on
// from where the last iteration stopped took another path (and other work) at every count of
// iterations, and its ratio to the peer's changed from run to run.
constexpr int kWalkSteps = 210;

void CountSteps(benchmark::State& state) {
    state.counters["per step (us)"] = benchmark::Counter(
        kWalkSteps, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert,
        benchmark::Counter::kIs1000);
}

void BM_CameraWalk(benchmark::State& state) {
    World& world = TheWorld();
    Camera camera(GRect(0, 0, 640, 480));
    camera.SetScene(&world.scene);
    for (auto _ : state) {
        camera.CutTo(kStart, false, false);
        for (int step = 0; step < kWalkSteps; ++step) {
            camera.Turn(kCameraRight, kTurn, false);
            camera.Walk(kCameraForward, kStep, true);
            const GVector3 eye = camera.GetAngle().GetCameraPosition();
            const GVector3 ahead = eye + (camera.GetAngle().mTarget - eye) * 40.0f;
            benchmark::DoNotOptimize(camera.IsInsideBoundaries(ahead));
        }
    }
    CountSteps(state);
    camera.SetScene(nullptr);
}
BENCHMARK(BM_CameraWalk)->Unit(benchmark::kMillisecond);

void BM_BulletWalk(benchmark::State& state) {
    World& world = TheWorld();
    btBvhTriangleMeshShape shape(&world.mesh, true);
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btCollisionWorld collisions(&dispatcher, &broadphase, &config);
    btCollisionObject object;
    object.setCollisionShape(&shape);
    collisions.addCollisionObject(&object);
    collisions.updateAabbs();
    btSphereShape sphere(kRadius);
    for (auto _ : state) {
        CameraAngle angle = kStart;
        for (int step = 0; step < kWalkSteps; ++step) {
            angle.mHorizAngle += kTurn;
            const GVector3 eye = angle.GetCameraPosition();
            GVector3 next =
                eye + GVector3(std::sin(angle.mHorizAngle), 0, std::cos(angle.mHorizAngle)) * kStep;
            const btVector3 from(eye.x, eye.y, eye.z), to(next.x, next.y, next.z);
            btCollisionWorld::ClosestConvexResultCallback sweep(from, to);
            btTransform a, b;
            a.setIdentity();
            b.setIdentity();
            a.setOrigin(from);
            b.setOrigin(to);
            collisions.convexSweepTest(&sphere, a, b, sweep);
            if (sweep.hasHit())
                next = eye + (next - eye) * std::max(0.0f, sweep.m_closestHitFraction - 0.01f);
            angle.SetTargetFromEye(next);
            // The region test as ours makes it: the nearest surface down from above the point ahead
            // must lie over it and the nearest up from below under it; then the surfaces crossed
            // between the point and the eye are counted both ways (all hits, at most 64).
            const GVector3 ahead = next + (angle.mTarget - next) * 40.0f;
            const btVector3 p(ahead.x, ahead.y, ahead.z), e(next.x, next.y, next.z);
            const btVector3 top(p.x(), world.top, p.z()), bottom(p.x(), world.bottom, p.z());
            btCollisionWorld::ClosestRayResultCallback down(top, bottom);
            collisions.rayTest(top, bottom, down);
            bool inside = down.hasHit() && down.m_hitPointWorld.y() >= p.y();
            if (inside) {
                btCollisionWorld::ClosestRayResultCallback up(bottom, top);
                collisions.rayTest(bottom, top, up);
                inside = up.hasHit() && up.m_hitPointWorld.y() <= p.y();
            }
            if (inside) {
                btCollisionWorld::AllHitsRayResultCallback there(p, e), back(e, p);
                collisions.rayTest(p, e, there);
                collisions.rayTest(e, p, back);
                inside = std::min(there.m_hitFractions.size(), kMaxCrossings) ==
                         std::min(back.m_hitFractions.size(), kMaxCrossings);
            }
            benchmark::DoNotOptimize(inside);
        }
    }
    CountSteps(state);
}
BENCHMARK(BM_BulletWalk)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunWithRatios(argc, argv, {{"BM_CameraWalk", "BM_BulletWalk"}});
}
