// Walks in the demo game as a player sees them: Wren's figure in the laser room strides on its
// own walk and goes round the heads in her way, and a walk saved mid-stride comes back on the
// same stride frame and goes on step for step as it would have without the save.
#include "app/actors/actor.h"
#include "app/actors/model_walk_figure.h"
#include "app/world/demo/laser_scene.h"
#include "app/world/stage/scene_data.h"
#include "engine/core/string_utils.h"
#include "engine/render/animation.h"
#include "tests/app/demo_floor_walk.h"
#include "tests/app/demo_run_fixture.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

// What a player sees of a walk in one frame: which stride plays, on which frame, and where
// the figure stands, facing which way.
struct StrideSample {
    int type = 0;
    std::string anim;
    int frame = -1;
    int elapsed = -1;
    GVector3 at;
    float heading = 0.0f;
};

StrideSample Sample(const Actor& actor) {
    StrideSample s;
    const ActorWalker& walker = *actor.mpWalkerMgr;
    s.type = walker.GetWalkAnimType();
    s.at = walker.GetPosition();
    s.heading = walker.GetHeading();
    const auto* figure = dynamic_cast<const ModelWalkFigure*>(walker.GetFigure());
    if (const render::GAnimation* a = figure != nullptr ? figure->GetPlayingAnim() : nullptr) {
        s.anim = a->GetName();
        s.frame = a->m_CurFrame;
        s.elapsed = a->m_ElapsedTime;
    }
    return s;
}

// Empty when the samples are alike; otherwise what differs.
std::string Unlike(const StrideSample& want, const StrideSample& got) {
    std::string text;
    if (want.type != got.type || want.anim != got.anim || want.frame != got.frame ||
        want.elapsed != got.elapsed)
        text += "stride " + std::to_string(want.type) + " " + want.anim + " frame " +
                std::to_string(want.frame) + " at " + std::to_string(want.elapsed) + " ms, got " +
                std::to_string(got.type) + " " + got.anim + " frame " + std::to_string(got.frame) +
                " at " + std::to_string(got.elapsed) + " ms. ";
    if (std::hypot(want.at.x - got.at.x, want.at.z - got.at.z) > 0.01f ||
        std::fabs(want.heading - got.heading) > 1e-3f)
        text += "at " + std::to_string(want.at.x) + "," + std::to_string(want.at.z) + " facing " +
                std::to_string(want.heading) + ", got " + std::to_string(got.at.x) + "," +
                std::to_string(got.at.z) + " facing " + std::to_string(got.heading);
    return text;
}

// The lines of the error file that say a walk animation could not be loaded.
std::string WalkLoadErrors(const GameEngine& game) {
    const std::string errors = ReadBytes(game.m_ErrorFile);
    std::string found;
    for (std::size_t at = errors.find("could not load"); at != std::string::npos;
         at = errors.find("could not load", at + 1)) {
        const std::size_t begin = errors.rfind('\n', at);
        const std::size_t end = errors.find('\n', at);
        found += errors.substr(begin == std::string::npos ? 0 : begin + 1,
                               end == std::string::npos ? std::string::npos : end - begin);
    }
    return found;
}

class DemoWalk : public DemoRoomRun {
protected:
    // Half the width of a laser head's post, a square about the point the room places it at.
    static constexpr float kPostHalfWidth = 8.0f;

    // A new game taken straight to the laser room; its ego, or null when the room never came.
    Actor* StartInTheLaserRoom() { return StartInPlace("lzr", "202p", game); }

    // A click on the floor at the point; the frames until the ego's walk has begun.
    bool ClickTheFloor(const Actor& ego, const GVector3& point) {
        if (!Scene::mpCurrentScene->HandleClick(GPoint(320, 200), 0, "FLOOR", point))
            return false;
        for (int i = 0; i < 10 && ego.mpWalkerMgr->GetState() == ActorWalker::kIdle; ++i)
            Frame(*game, 33);
        return ego.mpWalkerMgr->GetState() != ActorWalker::kIdle;
    }

    GameEngine* game = nullptr;
};

} // namespace

// In the laser room Wren's figure goes by the name the beams test ("Wre"): clicked across the
// floor, she walks on that figure's own stride, whose frames run on while she moves, and stops
// where the click was; no figure's walk is reported as unloadable, and a beam across the place
// she walked to meets her figure.
TEST_F(DemoWalk, WrenStridesAcrossTheLaserRoomAndTheBeamsMeetHerWhereSheStops) {
    Actor* wren = StartInTheLaserRoom();
    ASSERT_NE(wren, nullptr) << Boxes();
    ASSERT_NE(dynamic_cast<LaserScene*>(Scene::mpCurrentScene), nullptr);
    EXPECT_EQ(wren->mName, "Wre");
    EXPECT_EQ(WalkLoadErrors(*game), "");
    ASSERT_NE(wren->mpWalkerMgr->GetFigure(), nullptr);
    EXPECT_TRUE(wren->mpWalkerMgr->GetFigure()->HasAnim(WalkFigure::kContWalk));

    const GVector3 start = wren->mpWalkerMgr->GetPosition();
    const GVector3 goal(80.0f, 0.0f, -80.0f);
    ASSERT_TRUE(ClickTheFloor(*wren, goal));
    std::set<std::string> strides;
    std::set<int> frames;
    int advanced = 0;
    StrideSample last = Sample(*wren);
    for (int i = 0; i < 600 && wren->mpWalkerMgr->GetState() != ActorWalker::kIdle; ++i) {
        Frame(*game, 33);
        const StrideSample now = Sample(*wren);
        if (!now.anim.empty()) {
            strides.insert(now.anim);
            frames.insert(now.frame);
            if (now.anim == last.anim && now.frame > last.frame)
                ++advanced;
        }
        last = now;
    }
    ASSERT_EQ(wren->mpWalkerMgr->GetState(), ActorWalker::kIdle) << "still walking";
    ASSERT_EQ(strides.size(), 1u);
    EXPECT_TRUE(IsEqualNoCase(strides.begin()->c_str(), "Wre_walk")) << *strides.begin();
    EXPECT_GE(frames.size(), 8u) << "the stride's frames did not run through";
    EXPECT_GE(advanced, 10) << "the stride stood on its frames";
    const GVector3 stopped = wren->mpWalkerMgr->GetPosition();
    EXPECT_GT(std::hypot(stopped.x - start.x, stopped.z - start.z), 100.0f);
    EXPECT_LT(std::hypot(stopped.x - goal.x, stopped.z - goal.z), 24.0f)
        << stopped.x << "," << stopped.z;

    LaserScene* lasers = dynamic_cast<LaserScene*>(Scene::mpCurrentScene);
    EXPECT_EQ(lasers->hitmodels[LaserScene::kHeadCount], wren->mHandle);
    EXPECT_TRUE(ABeamAcrossMeets(*game, *wren, stopped))
        << "a beam across the place she walked to misses her";
    EXPECT_EQ(WalkLoadErrors(*game), "");
    GetApp()->mStageMgr->Shutdown();
}

// The laser room's heads stand in Wren's way, each post a solid square on the room's walker
// boundary map. From the entry, a click on the flags beyond the head nearest her (the point of
// the screen over them deepest inside), whose straight way runs through that head, walks her
// round it: at every frame her figure keeps clear of every head's post by its collision radius,
// and she arrives where the click was.
TEST_F(DemoWalk, AClickBeyondALaserHeadWalksWrenRoundTheHeadToThePointClicked) {
    Actor* wren = StartInTheLaserRoom();
    ASSERT_NE(wren, nullptr) << Boxes();
    auto* lasers = dynamic_cast<LaserScene*>(Scene::mpCurrentScene);
    ASSERT_NE(lasers, nullptr);
    const std::optional<FloorPoint> beyond = ScreenPointOver("FLAGS", {-80, -80, 80, 80});
    ASSERT_TRUE(beyond.has_value()) << "no flags in view";
    const GVector3 start = wren->mpWalkerMgr->GetPosition();
    const GVector3 goal = beyond->hit;
    const float radius = wren->mpWalkerMgr->GetCollisionRadius();
    // How near the point comes to a head's post, the post a square of its model's width.
    const auto clearance = [&](const GVector3& p) {
        float nearest = 1e9f;
        for (int k = 0; k < LaserScene::kHeadCount; ++k) {
            const GVector3& head = lasers->GetHead(k).headPos;
            const float dx = std::max(std::fabs(p.x - head.x) - kPostHalfWidth, 0.0f);
            const float dz = std::max(std::fabs(p.z - head.z) - kPostHalfWidth, 0.0f);
            nearest = std::min(nearest, std::hypot(dx, dz));
        }
        return nearest;
    };
    float straight = 1e9f;
    for (float t = 0.0f; t <= 1.0f; t += 0.01f)
        straight = std::min(straight, clearance(start + (goal - start) * t));
    ASSERT_LT(straight, radius) << "the straight way to the click misses every head";

    ASSERT_TRUE(Scene::mpCurrentScene->OnClick(beyond->screen, 0));
    float closest = clearance(start);
    GVector3 where = start;
    for (int i = 0; i < 10 || (i < 600 && wren->mpWalkerMgr->GetState() != ActorWalker::kIdle);
         ++i) {
        Frame(*game, 33);
        const GVector3 at = wren->mpWalkerMgr->GetPosition();
        if (clearance(at) < closest) {
            closest = clearance(at);
            where = at;
        }
    }
    ASSERT_EQ(wren->mpWalkerMgr->GetState(), ActorWalker::kIdle) << "still walking";
    EXPECT_GE(closest, radius) << "she came " << closest << " from a head's post at (" << where.x
                               << ", " << where.z << ")";
    const GVector3 stopped = wren->mpWalkerMgr->GetPosition();
    EXPECT_LT(std::hypot(stopped.x - goal.x, stopped.z - goal.z), 24.0f)
        << "she stopped at (" << stopped.x << ", " << stopped.z << "), the click was at (" << goal.x
        << ", " << goal.z << ")";
    GetApp()->mStageMgr->Shutdown();
}

// A walk saved mid-stride, in either form, loads on the same stride at the same frame and time,
// where the save left Wren; for the frames after, she is on the stride frame and the spot she
// was on in those frames without the save: the stride does not start again.
TEST_F(DemoWalk, AWalkSavedMidStrideGoesOnFromTheSameFrameAsWithoutTheSave) {
    game = Start("-window -room");
    ASSERT_NE(game, nullptr);
    ASSERT_TRUE(NewGame(*game)) << Boxes();
    ASSERT_NE(Scene::mpCurrentScene, nullptr);
    const auto ego = [] { return Scene::mpCurrentScene->GetSceneData()->GetEgo(); };
    ASSERT_NE(ego(), nullptr);
    Frame(*game, 33);
    ASSERT_TRUE(ClickTheFloor(*ego(), GVector3(256.0f, 0.0f, 440.0f)));
    // Into the continued stride, away from its first and last frames.
    int i = 0;
    for (; i < 300; ++i) {
        const StrideSample s = Sample(*ego());
        if (s.type == WalkFigure::kContWalk && s.frame >= 3 && s.frame <= 6)
            break;
        Frame(*game, 33);
    }
    ASSERT_LT(i, 300) << "the walk never reached the middle of a stride";
    ASSERT_EQ(ego()->mpWalkerMgr->GetState(), ActorWalker::kWalking);
    const std::string binary = mGame / "stride.tq5";
    const std::string text = mGame / "stride.txt";
    ASSERT_TRUE(game->SaveGame(binary, "stride", true, 0)) << Boxes();
    ASSERT_TRUE(game->SaveGame(text, "stride", false, 0)) << Boxes();

    constexpr int kFrames = 12;
    std::vector<StrideSample> unsaved = {Sample(*ego())};
    for (int f = 0; f < kFrames; ++f) {
        Frame(*game, 33);
        unsaved.push_back(Sample(*ego()));
    }
    ASSERT_EQ(unsaved.back().type, WalkFigure::kContWalk) << "the walk ended too soon";

    for (const std::string& file : {binary, text}) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(game->LoadGame(file)) << Boxes();
        ASSERT_NE(ego(), nullptr);
        EXPECT_EQ(ego()->mpWalkerMgr->GetState(), ActorWalker::kWalking);
        EXPECT_EQ(Unlike(unsaved[0], Sample(*ego())), "") << "as loaded";
        for (int f = 1; f <= kFrames; ++f) {
            Frame(*game, 33);
            EXPECT_EQ(Unlike(unsaved[static_cast<std::size_t>(f)], Sample(*ego())), "")
                << "frame " << f << " after the load";
        }
    }
    GetApp()->mStageMgr->Shutdown();
}
