// The laser room on stand-in ray tests: turn positions and rotation senses, the star and the
// solved flag, the waiting script's notification whichever of the rotation and the animation
// ends last, beams that stop at the nearest wall or head, the heads kept in game variables,
// the scene-function names, and the saved form with damaged values, refused when not finite.
#include "app/world/demo/floor_click_scene.h"
#include "app/world/demo/laser_scene.h"
#include "app/world/stage/scene_types.h"
#include "app/world/stage/sif_data.h"
#include "app/world/stage/stage.h"
#include "app/world/story/flag_mgr.h"
#include "engine/core/render_services.h"
#include "tests/app/ui_fixture.h"
#include "tests/support/persist_roundtrip.h"

#include <cmath>
#include <map>

namespace {

// Walls 500 units away in every direction; each listed model 100 units from every head.
class FakeRays : public LaserRays {
public:
    bool HitScene(const GVector3&, const GVector3&, float& distance) override {
        ++sceneTests;
        distance = 500.0f;
        return true;
    }
    bool HitModel(std::uint32_t model, const GVector3&, const GVector3&, float& distance) override {
        auto it = models.find(model);
        if (it == models.end())
            return false;
        distance = it->second;
        return true;
    }
    std::map<std::uint32_t, float> models;
    int sceneTests = 0;
};

class LaserSceneTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // The room's animations are the stand-in ones: a maker a game run of this program
        // installed earlier would read missing files, which ends the game.
        mMakers = ResourceKindMakers();
        ResourceKindMakers().model = nullptr;
        ResourceKindMakers().animation = nullptr;
        app->mFlagMgr = new FlagMgr();
        flags = app->mFlagMgr;
    }
    void TearDown() override {
        UiTest::TearDown();
        ResourceKindMakers() = mMakers;
    }
    GResourceKindMakers mMakers;
    // The room entered with the heads' saved turn positions (none: first visit).
    std::unique_ptr<LaserScene> Enter(const std::vector<int>& turns) {
        if (!turns.empty()) {
            flags->SetIntVariable(LaserScene::kSetUpVariable, 1);
            for (int k = 0; k < 5; ++k)
                flags->SetIntVariable(LaserScene::kFirstTurnVariable + k, turns[k]);
        }
        auto scene = std::make_unique<LaserScene>();
        auto fake = std::make_unique<FakeRays>();
        rays = fake.get();
        scene->SetRays(std::move(fake));
        scene->BuildHeads();
        return scene;
    }
    // A script's turn: the delay's end starts the rotation, which then runs frame by frame.
    // Without an animator the turn's animation cannot play, so the room posts its end at once;
    // the end arrives now, or, when the animation is to end later, with the next delivery of
    // notifications (Posted). Runs through the room in the demo's laser room play it for real.
    void Turn(LaserScene& scene, const char* name, bool animationEndsNow = true) {
        scene.CallSceneFunction(name, GNotification(&waiter, 7));
        if (animationEndsNow)
            engine->DeliverNotifications();
        scene.Notify(LaserScene::kTimerCode);
    }
    void Rotate(LaserScene& scene, int frames, int ms) {
        for (int i = 0; i <= frames; ++i)
            scene.OnUpdate(mTime += ms);
    }
    int Posted() {
        engine->DeliverNotifications();
        return waiter.Count(7);
    }
    FlagMgr* flags = nullptr;
    FakeRays* rays = nullptr;
    NotifyLog waiter;
    int mTime = 1000;
};

TEST_F(LaserSceneTest, TurnsAreModFiveAndLeftAlwaysTurnsPositiveRightNegative) {
    EXPECT_EQ(LaserScene::NextTurn(4, true), 0);
    EXPECT_EQ(LaserScene::NextTurn(0, false), 4);
    EXPECT_EQ(LaserScene::NextTurn(2, true), 3);
    EXPECT_EQ(LaserScene::NextTurn(2, false), 1);
    const float pi = LaserScene::kTwoPi / 2;
    const struct {
        float from, to;
    } pairs[] = {{0.1f, 0.2f}, {0.2f, 0.1f},  {6.0f, 0.3f},
                 {0.3f, 6.0f}, {-1.0f, 1.0f}, {pi, -pi + 0.1f}};
    for (const auto& p : pairs) {
        SCOPED_TRACE(std::to_string(p.from) + " to " + std::to_string(p.to));
        const float left = LaserScene::TurnAngle(p.from, p.to, true);
        const float right = LaserScene::TurnAngle(p.from, p.to, false);
        EXPECT_GT(left, 0.0f);
        EXPECT_LE(right, 0.0f);
        EXPECT_NEAR(left - right, LaserScene::kTwoPi, 1e-4f);
    }
    // Head 1 at 4 turned left goes to 0, rotating the positive way.
    auto scene = Enter({4, 2, 2, 2, 2});
    Turn(*scene, "turnL1");
    EXPECT_EQ(scene->GetHead(0).turn, 0);
    EXPECT_EQ(flags->GetIntVariable(LaserScene::kFirstTurnVariable), 0);
    EXPECT_GT(scene->turnRate, 0.0f);
    scene = Enter({0, 2, 2, 2, 2});
    Turn(*scene, "turnR1");
    EXPECT_EQ(scene->GetHead(0).turn, 4);
    EXPECT_LT(scene->turnRate, 0.0f);
}

TEST_F(LaserSceneTest, TheStarSetsTheSolvedFlagAndTheCentreDoesNot) {
    const struct {
        int all;
        bool solved;
    } cases[] = {{1, true}, {3, true}, {2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.all);
        flags->SetGameFlag(LaserScene::kSolvedFlag, false);
        auto scene = Enter({c.all - 1, c.all, c.all, c.all, c.all});
        Turn(*scene, "turnL1");
        Rotate(*scene, 2, 1000);
        EXPECT_EQ(scene->currHead, -1);
        EXPECT_EQ(scene->GetHead(0).turn, c.all);
        EXPECT_EQ(flags->IsGameFlagSet(LaserScene::kSolvedFlag), c.solved);
    }
    // A turn away from the star clears the flag.
    auto scene = Enter({1, 1, 1, 1, 1});
    flags->SetGameFlag(LaserScene::kSolvedFlag, true);
    scene->CallSceneFunction("turnR3", GNotification());
    EXPECT_FALSE(flags->IsGameFlagSet(LaserScene::kSolvedFlag));
}

TEST_F(LaserSceneTest, TheScriptGoesOnOnceWhicheverOfRotationAndAnimationEndsLast) {
    {
        SCOPED_TRACE("the rotation ends first");
        auto scene = Enter({0, 1, 1, 1, 1});
        Turn(*scene, "turnL1", false);
        Rotate(*scene, 3, 1000);
        EXPECT_EQ(scene->currHead, -1);
        EXPECT_TRUE(scene->mExternalNotify.IsValid()) << "went on before the animation's end";
        EXPECT_EQ(Posted(), 1);
        Rotate(*scene, 2, 20);
        EXPECT_EQ(Posted(), 1);
    }
    waiter.mCodes.clear();
    {
        SCOPED_TRACE("the animation ends first: the head snaps, and the star still counts");
        flags->SetGameFlag(LaserScene::kSolvedFlag, false);
        auto scene = Enter({0, 1, 1, 1, 1});
        Turn(*scene, "turnL1", false);
        Rotate(*scene, 2, 100);
        EXPECT_EQ(scene->currHead, 0);
        EXPECT_EQ(Posted(), 1);
        EXPECT_EQ(scene->currHead, -1);
        EXPECT_FLOAT_EQ(scene->currHeading, scene->tgtHeading);
        EXPECT_TRUE(flags->IsGameFlagSet(LaserScene::kSolvedFlag));
        Rotate(*scene, 2, 1000);
        EXPECT_EQ(Posted(), 1);
    }
    waiter.mCodes.clear();
    {
        SCOPED_TRACE("a turn asked for mid-rotation lets the first waiter go on");
        auto scene = Enter({2, 2, 2, 2, 2});
        Turn(*scene, "turnL1");
        Rotate(*scene, 2, 100);
        Turn(*scene, "turnL2");
        EXPECT_EQ(Posted(), 1);
        EXPECT_EQ(scene->GetHead(0).turn, 3);
        EXPECT_EQ(scene->currHead, 1);
    }
}

TEST_F(LaserSceneTest, AHitchOfAFrameNeverCarriesAHeadPastItsTarget) {
    // Head 1 from turn 3 to 4 the positive way: a long frame ends the rotation exactly there.
    auto scene = Enter({3, 2, 2, 2, 2});
    Turn(*scene, "turnL1");
    const float target = scene->tgtHeading;
    scene->OnUpdate(mTime);
    scene->OnUpdate(mTime + 5000);
    EXPECT_EQ(scene->currHead, -1);
    EXPECT_FLOAT_EQ(scene->currHeading, target);
    // Small steps move towards the target in the turn's sense and stop on it.
    scene = Enter({3, 2, 2, 2, 2});
    Turn(*scene, "turnR1");
    float before = scene->currHeading;
    scene->OnUpdate(mTime += 10);
    scene->OnUpdate(mTime += 100);
    EXPECT_NE(scene->currHeading, before);
    // A right turn moves the negative way: going back the positive way is a short step.
    EXPECT_LT(LaserScene::TurnAngle(scene->currHeading, before, true), 1.0f);
    Rotate(*scene, 40, 50);
    EXPECT_EQ(scene->currHead, -1);
    EXPECT_FLOAT_EQ(scene->currHeading, scene->tgtHeading);
}

TEST_F(LaserSceneTest, BeamsStopAtTheNearestWallOrOtherHeadAndRestWhileOff) {
    auto scene = Enter({});
    EXPECT_FALSE(scene->lasersOn);
    const int before = scene->GetBeamUpdates();
    scene->OnUpdate(mTime);
    EXPECT_EQ(scene->GetBeamUpdates(), before);
    scene->CallSceneFunction("toggleLasers", GNotification(&waiter, 7));
    EXPECT_TRUE(scene->lasersOn);
    EXPECT_EQ(Posted(), 1);
    for (int h = 0; h < 5; ++h)
        EXPECT_FLOAT_EQ(scene->GetBeamLength(h), 500.0f);
    // Head 3's model stands 100 units in every beam's way but its own.
    const std::uint32_t head3 = 4242;
    scene->hitmodels[2] = scene->mHeads[2].model = head3;
    rays->models[head3] = 100.0f;
    scene->OnUpdate(mTime += 20);
    for (int h = 0; h < 5; ++h)
        EXPECT_FLOAT_EQ(scene->GetBeamLength(h), h == 2 ? 500.0f : 100.0f) << h;
    scene->CallSceneFunction("TOGGLELASERS", GNotification());
    const int off = scene->GetBeamUpdates();
    scene->OnUpdate(mTime += 20);
    EXPECT_EQ(scene->GetBeamUpdates(), off);
}

TEST_F(LaserSceneTest, TheHeadsComeBackFromTheGameVariables) {
    auto first = Enter({});
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(first->GetHead(k).turn, 2);
        EXPECT_EQ(flags->GetIntVariable(LaserScene::kFirstTurnVariable + k), 2);
    }
    EXPECT_EQ(flags->GetIntVariable(LaserScene::kSetUpVariable), 1);
    auto again = Enter({0, 1, 3, 4, 9});
    const int expected[] = {0, 1, 3, 4, 2};
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(again->GetHead(k).turn, expected[k]) << k;
    // Position 2 aims every head at the ring's centre, the origin's neighbourhood.
    const LaserHead& h = again->GetHead(0);
    const float toCentre = h.heading[2];
    EXPECT_NEAR(toCentre, std::atan2(-h.beamStart.x, -h.beamStart.z), 0.1f);
}

TEST_F(LaserSceneTest, OnlyWellFormedTurnNamesTurnAHead) {
    const struct {
        const char* name;
        bool turns;
    } cases[] = {{"turnL1", true},  {"TURNr5", true},  {"turnl3", true}, {"turnL6", false},
                 {"turnL0", false}, {"turnX1", false}, {"turnL", false}, {"turn", false},
                 {"tur", false},    {"", false},       {"spin1", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        waiter.mCodes.clear();
        auto scene = Enter({2, 2, 2, 2, 2});
        scene->CallSceneFunction(c.name, GNotification(&waiter, 7));
        // The plain scene's operation lets the script go on at once.
        EXPECT_EQ(Posted(), c.turns ? 0 : 1);
        EXPECT_EQ(scene->mExternalNotify.IsValid(), c.turns);
    }
}

TEST_F(LaserSceneTest, ASaveKeepsTheTurnAndDamagedValuesComeBackInRange) {
    auto scene = Enter({0, 1, 3, 4, 2});
    Turn(*scene, "turnL4", false);
    scene->OnUpdate(mTime += 10);
    scene->OnUpdate(mTime += 100);
    for (bool text : {false, true}) {
        SCOPED_TRACE(text ? "text" : "binary");
        const std::string saved = PersistWrite(text, "LaserScene", [&](GPersistState& s) {
            LaserScene::PersistMembers(scene.get(), s, 1);
        });
        LaserScene loaded{Control::LoadPath{}};
        PersistRead(saved, text, "LaserScene",
                    [&](GPersistState& s) { LaserScene::PersistMembers(&loaded, s, 1); });
        for (int k = 0; k < 5; ++k) {
            EXPECT_EQ(loaded.GetHead(k).turn, scene->GetHead(k).turn);
            EXPECT_EQ(loaded.GetHead(k).heading, scene->GetHead(k).heading);
        }
        EXPECT_EQ(loaded.currHead, 3);
        EXPECT_FLOAT_EQ(loaded.currHeading, scene->currHeading);
        EXPECT_FLOAT_EQ(loaded.turnRate, scene->turnRate);
        EXPECT_FALSE(loaded.animFinished);
    }
    scene->currHead = 9;
    scene->turnHead = -4;
    scene->mHeads[1].turn = 77;
    const std::string damaged = PersistWrite(true, "LaserScene", [&](GPersistState& s) {
        LaserScene::PersistMembers(scene.get(), s, 1);
    });
    LaserScene loaded{Control::LoadPath{}};
    PersistRead(damaged, true, "LaserScene",
                [&](GPersistState& s) { LaserScene::PersistMembers(&loaded, s, 1); });
    EXPECT_EQ(loaded.currHead, -1);
    EXPECT_EQ(loaded.turnHead, 0);
    EXPECT_EQ(loaded.GetHead(1).turn, 2);
}

TEST_F(LaserSceneTest, ANonFiniteSavedAngleIsRefusedAndAHugeOneTurnsAtOnce) {
    // Each damaged value in a save of a head halfway through a turn.
    const struct {
        const char* what;
        float LaserScene::*member;
        float value;
    } cases[] = {{"heading nan", nullptr, NAN},
                 {"tgtHeading inf", &LaserScene::tgtHeading, INFINITY},
                 {"currHeading -inf", &LaserScene::currHeading, -INFINITY},
                 {"turnRate nan", &LaserScene::turnRate, NAN}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto scene = Enter({0, 1, 3, 4, 2});
        Turn(*scene, "turnL4", false);
        scene->OnUpdate(mTime += 10);
        if (c.member != nullptr)
            scene.get()->*c.member = c.value;
        else
            scene->mHeads[3].heading[1] = c.value;
        for (bool text : {false, true}) {
            const std::string saved = PersistWrite(text, "LaserScene", [&](GPersistState& s) {
                LaserScene::PersistMembers(scene.get(), s, 1);
            });
            LaserScene loaded{Control::LoadPath{}};
            bool ok = true;
            PersistRead(saved, text, "LaserScene",
                        [&](GPersistState& s) { ok = LaserScene::PersistMembers(&loaded, s, 1); });
            EXPECT_FALSE(ok) << text;
        }
    }
    // Finite but many turns away: a save may say so, and a turn from there ends in one frame.
    auto scene = Enter({0, 1, 3, 4, 2});
    scene->mHeads[0].heading[0] = 3.0e38f;
    scene->mHeads[0].heading[4] = -3.0e38f;
    Turn(*scene, "turnR1");
    EXPECT_GE(scene->currHeading, 0.0f);
    EXPECT_LT(scene->currHeading, LaserScene::kTwoPi);
    EXPECT_GE(scene->tgtHeading, 0.0f);
    EXPECT_LT(scene->tgtHeading, LaserScene::kTwoPi);
    scene->turnRate = 3.0e38f;
    scene->OnUpdate(mTime += 10);
    scene->OnUpdate(mTime += 10);
    EXPECT_EQ(scene->currHead, -1);
}

TEST_F(LaserSceneTest, TheStagePicksTheRoomBySceneType) {
    const struct {
        int type;
        GRuntimeClass* made;
    } cases[] = {{SifData::kSceneLaser, &LaserScene::sRuntimeClass},
                 {SifData::kSceneLangolier, &LangolierScene::sRuntimeClass},
                 {SifData::kSceneNormal, &Scene::sRuntimeClass},
                 {3, &Scene::sRuntimeClass}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        std::unique_ptr<Scene> scene(MakeSceneOfType(c.type));
        EXPECT_NE(c.made->FindInstance(scene.get()), nullptr);
        const bool puzzle = LaserScene::sRuntimeClass.FindInstance(scene.get()) != nullptr ||
                            LangolierScene::sRuntimeClass.FindInstance(scene.get()) != nullptr;
        EXPECT_EQ(puzzle, c.made != &Scene::sRuntimeClass);
    }
}

TEST_F(LaserSceneTest, AFloorClickInTheFloorClickRoomIsTakenAndNeverWalks) {
    SifData sif;
    sif.mFloorName = "Floor01";
    Stage stage;
    stage.mSifData = &sif;
    Stage* before = Stage::mpCurrentStage;
    Stage::mpCurrentStage = &stage;
    LangolierScene scene;
    // Taken by the room (the script runs), so the plain scene's walk never starts.
    EXPECT_TRUE(scene.HandleCustomClick(GPoint(10, 10), 0, "FLOOR01", GVector3()));
    EXPECT_FALSE(scene.HandleCustomClick(GPoint(10, 10), 0, "crate", GVector3()));
    EXPECT_FALSE(scene.HandleCustomClick(GPoint(10, 10), 0, "", GVector3()));
    Stage::mpCurrentStage = before;
    stage.mSifData = nullptr;
}

} // namespace
