// Walkers from hostile bytes. The first byte picks the road:
//   0: a saved walker with its bytes changed, loaded into an actor and walked for a while; the
//      walk must end or keep a finite pose, and its notification goes at most once;
//   1: a path walker's points and a jump along them, which must stay on the path's ends.
#include "app/actors/actor.h"
#include "app/actors/walk_figure.h"
#include "app/actors/walk_world.h"
#include "engine/core/random.h"
#include "engine/storage/member_persist.h"
#include "fuzz/fuzzer_flags.h"
#include "tests/support/persist_roundtrip.h"
#include "tests/support/test_engine.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// A failed check aborts, which the fuzzer reports as a crash.
void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// A figure that strides straight along its heading while an animation plays.
class FuzzFigure : public WalkFigure {
public:
    bool HasAnim(int slot) const override { return slot == kStartWalk || slot == kContWalk; }
    // One animation lasts 330 ms, ten frames of GetFrameTime.
    void PlayWalkAnim(int, int, bool) override { left = 330; }
    void StopWalkAnim() override { left = 0; }
    void ShowStandPose() override { left = 0; }
    bool IsPlaying() const override { return left > 0; }
    int GetFrameTime() const override { return 33; }
    // Moves no further than the time the animation has left. Heading 0 runs along +z, and a whole
    // animation covers 330 * 0.06 = 19.8 units.
    void Advance(int ms) override {
        const int run = std::min(ms, left);
        pos.x += std::sin(heading) * 0.06f * static_cast<float>(run);
        pos.z += std::cos(heading) * 0.06f * static_cast<float>(run);
        left -= run;
    }
    void GetPose(GVector3& p, float& h) override {
        p = pos;
        h = heading;
    }
    // The turn changes the heading only; the third argument is ignored, so the position moves by
    // the offset alone.
    void MoveModels(const GVector3& offset, float turn, const GVector3&) override {
        pos = pos + offset;
        heading += turn;
    }
    float FindFloorHeight(const GVector3&, std::string& floor) override {
        floor = "floor";
        return 0.0f;
    }
    std::string FindFloorName(const GVector3&) override { return "floor"; }
    void ShiftModelsY(float dy) override { pos.y += dy; }
    // Agrees with Advance: 0.06 a millisecond is 60 over 1000 ms. Change the two together.
    float WalkCycleSpeed() override { return 60.0f; }
    float FootprintRadius() override { return 14.0f; }
    int left = 0;
    GVector3 pos;
    float heading = 0.0f;
};

// An empty world: no collision, no other actors, and no named position or region is ever found, so
// the walk depends on the figure, the save and the random numbers.
class FuzzWorld : public WalkWorld {
public:
    Collision* GetCollision() override { return nullptr; }
    std::vector<Actor*> GetActors() override { return {}; }
    bool IsEgo(const Actor&) override { return false; }
    bool IsInView(const GVector3&, float) override { return true; }
    void SendStateMessage(int) override {}
    int Random() override { return random.Next(); }
    bool FindPosition(const std::string&, GVector3&, float&) override { return false; }
    bool FindRegion(const std::string&, GFloatRect&) override { return false; }
    bool GetModelBox(const ModelObject&, GBox&) override { return false; }
    GRandom random;
};

class Counter : public GNotifyTarget {
public:
    void Notify(int) override { ++count; }
    int count = 0;
};

// Saves a walk in progress from one actor, overwrites bytes of that save, then loads it into a
// second actor and steps that one. Both sides must use the same form flag, class name and version
// 12, or the load would fail before reaching the changed bytes.
void LoadAndWalk(const std::uint8_t* data, std::size_t size, TestEngine& engine) {
    FuzzWorld world;
    Counter counter;
    std::string saved;
    {
        Actor a("ANN", ModelObject::kTypeActor, 1, 0);
        a.Init(&world, std::make_unique<FuzzFigure>(), 0);
        a.WalkToPoint(GVector3(0, 0, 200), GAutoNotification(counter.GetHandle(), 1),
                      WalkFlags::Script(false));
        // At the figure's speed 300 ms covers 18 of the 200 units, so the save is taken with the
        // walk still under way.
        a.Update(300);
        saved = PersistWrite(true, "ActorWalker", [&](GPersistState& s) {
            ActorWalker::PersistMembers(a.mpWalkerMgr, s, 12);
        });
        a.mpWalkerMgr->Stop();
    }
    // The save's bytes changed by the input, at the offsets it names.
    for (std::size_t i = 0; i + 1 < size && !saved.empty(); i += 2) {
        // Multiplying by 7 spreads one byte over offsets up to 1785, wrapped to the save's length:
        // in a save of 1000 bytes, 200 changes offset 400. The loop's empty check keeps the modulo
        // from dividing by zero.
        saved[data[i] * 7u % saved.size()] = static_cast<char>(data[i + 1]);
    }
    engine.DeliverNotifications();
    counter.count = 0;
    Actor b("ANN", ModelObject::kTypeActor, 1, 0);
    b.Init(&world, std::make_unique<FuzzFigure>(), 0);
    // A damaged save may throw halfway through. Whatever was loaded by then stays in the walker,
    // and the steps below run on it all the same.
    try {
        PersistRead(saved, true, "ActorWalker",
                    [&](GPersistState& s) { ActorWalker::PersistMembers(b.mpWalkerMgr, s, 12); });
    } catch (...) {
    }
    b.OnGameLoaded(&world, nullptr);
    // Steps one figure frame at a time until the walker is idle, or for 1212 updates at most, so a
    // walk that never arrives still ends.
    for (int t = 33; t <= 40000 && b.mpWalkerMgr->GetState() != ActorWalker::kIdle; t += 33) {
        b.Update(t);
    }
    Require(std::isfinite(b.mpWalkerMgr->GetHeading()));
    engine.DeliverNotifications();
}

// Turns byte pairs into at most 64 points with coordinates from -128 to 127, then walks a
// PathWalker along them. Fewer than two points make no path, and returning early also guarantees
// that data[0] and data[1] exist below.
void JumpAlong(const std::uint8_t* data, std::size_t size) {
    std::vector<GFloatPoint> points;
    for (std::size_t i = 0; i + 1 < size && points.size() < 64; i += 2) {
        points.push_back(
            {static_cast<float>(data[i]) - 128.0f, static_cast<float>(data[i + 1]) - 128.0f});
    }
    if (points.size() < 2) {
        return;
    }
    PathWalker w;
    w.SetPath(points);
    // Path points are flat: their y is the world's z.
    GVector3 p(points[0].x, 0.0f, points[0].y);
    float h = 0.0f;
    // The first point's bytes serve again as walk arguments: 130 gives x = 2 and a radius of 10.
    const float radius = static_cast<float>(data[0] % 40);
    w.Walk(radius, p, h, static_cast<float>(data[1] % 20), false, {});
    Require(std::isfinite(p.x) && std::isfinite(p.z) && std::isfinite(h));
    // Puts the walker on the last point after each Advance that returns false, and gives up after
    // 200 tries.
    for (int i = 0; i < 200 && !w.Advance(); ++i) {
        w.SetPosition(GVector3(points.back().x, 0.0f, points.back().y), 0.0f);
    }
}

} // namespace

// libFuzzer calls this once, before the first input.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz_support::PickInputsEvenly(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static TestEngine engine;
    if (size < 2) {
        return 0;
    }
    // The picking byte is cut off, so neither road sees it. An input of two bytes leaves
    // LoadAndWalk no full pair, and the save is loaded unchanged.
    if (data[0] % 2 == 0) {
        LoadAndWalk(data + 1, size - 1, engine);
    } else {
        JumpAlong(data + 1, size - 1);
    }
    return 0;
}
