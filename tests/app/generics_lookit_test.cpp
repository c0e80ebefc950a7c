// The look-at and glance commands on the demo's ego in the cellar: which point each kind of
// target aims at, what the components text sets moving, holds and their release, and scripts
// that wait on glances until the eyes have finished.
#include "app/actors/actor.h"
#include "app/actors/actor_face.h"
#include "app/actors/actor_lookit.h"
#include "app/actors/actor_walker.h"
#include "app/world/script/vexil_engine.h"
#include "app/world/stage/scene.h"
#include "app/world/stage/scene_data.h"
#include "app/world/stage/stage_mgr.h"
#include "app/world/stage/viewport.h"
#include "engine/core/angles.h"
#include "engine/core/notify.h"
#include "engine/display/display_state.h"
#include "engine/render/camera_ops.h"
#include "engine/render/model.h"
#include "tests/app/demo_run_fixture.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

namespace {

class Heard : public GNotifyTarget {
public:
    void Notify(int code) override { codes.push_back(code); }
    std::vector<int> codes;
};

class DemoLooks : public DemoRoomRun {
protected:
    // A new game in the cellar, the ego standing at the door facing into the room (+z).
    void Enter() {
        game = Start("-window -room");
        ASSERT_NE(game, nullptr);
        app = GetApp();
        ASSERT_TRUE(NewGame(*game)) << Boxes();
        ASSERT_NE(Scene::mpCurrentScene, nullptr);
        ego = Scene::mpCurrentScene->GetSceneData()->GetEgo();
        ASSERT_NE(ego, nullptr);
        ASSERT_NE(ego->GetLookit(), nullptr) << "the ego has no look-at";
        ASSERT_TRUE(ego->HasActiveFace());
        generics = app->mGenerics;
        Eyes().SetJitterDisabled(true);
        // She stands still: her idle fidget would hold a turn of the body until it stops.
        ASSERT_EQ(generics->SetIdleGAS(0, nullptr, "WREN", ""), 0);
        ASSERT_EQ(generics->StopFidget(nullptr, "WREN"), 0);
        for (int i = 0; i < 25; ++i)
            Frame(*game, 20);
    }
    FaceEyes& Eyes() { return ego->GetFace()->GetEyes(); }
    LookitRequest* ActiveLook() {
        const RequestRef active = ego->GetLookit()->GetActive();
        return active && active->mKind == Request::kLook ? static_cast<LookitRequest*>(active.Get())
                                                         : nullptr;
    }
    // Runs script text; `done` hears its end.
    void Run(const char* text, Heard& done) {
        const GNotification end(&done, 1);
        ASSERT_TRUE(app->mVexilEngine->RunCommand("Looks", text, &end));
    }
    // Frames of ms until the script is heard to end, at most `limit` ms; the time it took.
    int FramesUntil(Heard& done, int limit, int ms = 20) {
        int spent = 0;
        for (; spent < limit && done.codes.empty(); spent += ms)
            Frame(*game, ms);
        return spent;
    }

    GameEngine* game = nullptr;
    App* app = nullptr;
    Actor* ego = nullptr;
    Generics* generics = nullptr;
};

TEST_F(DemoLooks, EachTargetAimsAtItsPointAndBadNamesOrValuesStartNoLook) {
    Enter();
    Ventrix& engine = *game;
    ModelObject* crate = Scene::mpCurrentScene->GetSceneData()->FindModel("crate");
    ASSERT_NE(crate, nullptr);
    render::GModel* crateModel = render::GetModel(engine, crate->mHandle);
    ASSERT_NE(crateModel, nullptr);
    const GVector3 crateCentre = crateModel->GetBounds().GetCenter();
    const GBox egoBox = render::GetModel(engine, ego->mHandle)->GetBounds();
    const GVector3 egoTop(egoBox.GetCenter().x, egoBox.pmax.y - 6.0f, egoBox.GetCenter().z);
    struct Case {
        const char* what;
        std::function<int(Generics&)> call;
        std::optional<GVector3> aim; // none: no look starts
        int quick = 0;
    };
    const Case cases[] = {
        {"a point",
         [](Generics& g) { return g.LookitPoint("WREN", 10.0f, 20.0f, 30.0f, "E", 2.0f); },
         GVector3(10.0f, 20.0f, 30.0f)},
        {"the crate as a whole",
         [](Generics& g) { return g.LookitModel("wren", "CRATE", "E", 2.0f); }, crateCentre},
        {"the crate, quickly",
         [](Generics& g) { return g.LookitModelQuick("WREN", "crate", "E", 2.0f); }, crateCentre,
         1},
        {"the crate by its noun",
         [](Generics& g) { return g.LookitNoun("WREN", "crate", "E", 1.0f); }, crateCentre},
        {"the crate by its noun, quickly",
         [](Generics& g) { return g.LookitNounQuick("WREN", "CRATE", "E", 1.0f); }, crateCentre, 1},
        {"an actor without a head mesh: below the top of its model",
         [](Generics& g) { return g.LookitActor("WREN", "WREN", "E", 1.0f); }, egoTop},
        {"the player's eye", [](Generics& g) { return g.LookitPlayer("WREN", "E", 1.0f); },
         render::GetCameraEyePos(engine)},
        {"an unknown actor",
         [](Generics& g) { return g.LookitPoint("NOBODY", 0.0f, 0.0f, 0.0f, "E", 1.0f); },
         std::nullopt},
        {"an unknown model", [](Generics& g) { return g.LookitModel("WREN", "barrel", "E", 1.0f); },
         std::nullopt},
        {"a noun without a model",
         [](Generics& g) { return g.LookitNoun("WREN", "SCENE", "E", 1.0f); }, std::nullopt},
        {"an unknown piece of geometry",
         [](Generics& g) { return g.LookitSceneModel("WREN", "CEILING", "E", 1.0f); },
         std::nullopt},
        {"another actor unknown",
         [](Generics& g) { return g.LookitActor("WREN", "NOBODY", "E", 1.0f); }, std::nullopt},
        {"a mesh one past the last",
         [crateModel](Generics& g) {
             return g.LookitModelX("WREN", "crate", crateModel->GetMeshCount(), "top", 0.0f, 0.0f,
                                   0.0f, "E", 1.0f);
         },
         std::nullopt},
        {"a box point of no name",
         [](Generics& g) {
             return g.LookitModelX("WREN", "crate", 0, "side", 0.0f, 0.0f, 0.0f, "E", 1.0f);
         },
         std::nullopt},
        {"a time before now",
         [](Generics& g) { return g.LookitPoint("WREN", 0.0f, 0.0f, 0.0f, "E", -0.5f); },
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ego->LookitCancel();
        Frame(*game, 20);
        ASSERT_EQ(ActiveLook(), nullptr);
        EXPECT_EQ(c.call(*generics), c.aim ? 0 : 1);
        LookitRequest* look = ActiveLook();
        if (!c.aim) {
            EXPECT_EQ(look, nullptr);
            continue;
        }
        ASSERT_NE(look, nullptr);
        const GVector3 at = look->mTarget->GetPosition();
        EXPECT_NEAR(at.x, c.aim->x, 0.01f);
        EXPECT_NEAR(at.y, c.aim->y, 0.01f);
        EXPECT_NEAR(at.z, c.aim->z, 0.01f);
        EXPECT_EQ(look->mQuick, c.quick);
    }
}

TEST_F(DemoLooks, GeometryAndMeshTargetsSitInTheirBoxesAndSecondsBecomeWholeMilliseconds) {
    Enter();
    // The floor spans the room: its centre lies in the middle of the room at floor level.
    ASSERT_EQ(generics->LookitSceneModelQuick("WREN", "FLOOR", "E", 1.2345f), 0);
    LookitRequest* look = ActiveLook();
    ASSERT_NE(look, nullptr);
    const GVector3 floor = look->mTarget->GetPosition();
    EXPECT_NEAR(floor.x, 256.0f, 1.0f);
    EXPECT_NEAR(floor.z, 256.0f, 1.0f);
    EXPECT_NEAR(floor.y, 0.0f, 10.0f);
    EXPECT_EQ(look->mDuration, 1234);
    EXPECT_EQ(look->mQuick, 1);

    // The top of the crate's first mesh, lifted by the offset, lies above its centre.
    ego->LookitCancel();
    Frame(*game, 20);
    ASSERT_EQ(generics->LookitModelX("WREN", "crate", 0, "center", 0.0f, 0.0f, 0.0f, "E", 1.0f), 0);
    ASSERT_NE(ActiveLook(), nullptr);
    const GVector3 centre = ActiveLook()->mTarget->GetPosition();
    ego->LookitCancel();
    Frame(*game, 20);
    ASSERT_EQ(generics->LookitModelQuickX("WREN", "crate", 0, "TOP", 0.0f, 5.0f, 0.0f, "E", 1.0f),
              0);
    ASSERT_NE(ActiveLook(), nullptr);
    const GVector3 top = ActiveLook()->mTarget->GetPosition();
    EXPECT_GT(top.y, centre.y + 5.0f);
    EXPECT_EQ(ActiveLook()->mQuick, 1);
}

TEST_F(DemoLooks, TheComponentsTextNamesThePartsThatMoveUpToItsFirstStrangeLetter) {
    Enter();
    // A point ahead of her (she faces into the room) and a little aside, within the eyes'
    // reach; the body cases aim behind her, which only a turn of the body can face.
    struct Case {
        const char* components;
        GVector3 target;
        bool eyes;
        bool body;
    };
    const Case cases[] = {
        {"E", GVector3(300.0f, 60.0f, 200.0f), true, false},
        {"EHX", GVector3(300.0f, 60.0f, 200.0f), true, false},
        {"xA", GVector3(300.0f, 60.0f, 200.0f), false, false},
        {"b", GVector3(256.0f, 60.0f, -300.0f), false, true},
        {"a", GVector3(256.0f, 60.0f, 400.0f), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.components);
        ego->LookitCancel();
        for (int i = 0; i < 10; ++i)
            Frame(*game, 20);
        const float heading = ego->GetWalkerMgr()->GetHeading();
        ASSERT_EQ(
            generics->LookitPoint("WREN", c.target.x, c.target.y, c.target.z, c.components, 30.0f),
            0);
        for (int i = 0; i < 100; ++i)
            Frame(*game, 20);
        EXPECT_EQ(Eyes().GetGaze().HasRequestOfKind(Request::kLook), c.eyes);
        if (c.eyes && !c.body) {
            EXPECT_NE(Eyes().GetLeftOffset().x, 0.0f) << "the eyes did not move";
        }
        const float turned = std::fabs(AngleDifference(ego->GetWalkerMgr()->GetHeading(), heading));
        if (c.body) {
            EXPECT_GT(turned, 2.5f) << "the body did not turn round";
        } else {
            EXPECT_LT(turned, 0.01f) << "the body turned";
        }
        EXPECT_EQ(ActiveLook() != nullptr, c.eyes || c.body);
    }
}

TEST_F(DemoLooks, ALockHoldsTheEyesWhereTheyLookUntilItIsReleased) {
    Enter();
    EXPECT_EQ(generics->Glance(nullptr, "WREN", 100, 0, 2000), 0);
    Frame(*game, 20);
    EXPECT_EQ(generics->LookitLock("WREN", "e", 60.0f), 0);
    const GFloatPoint at = Eyes().GetLeftOffset();
    EXPECT_NE(at.x, 0.0f);
    // The hold outlasts the glance it caught, and a glance without a waiter queues behind it.
    EXPECT_EQ(generics->Glance(nullptr, "WREN", -100, 0, 2000), 0);
    for (int i = 0; i < 150; ++i)
        Frame(*game, 20);
    RequestRef held = Eyes().GetGaze().GetActive();
    ASSERT_TRUE(held);
    EXPECT_EQ(held->mKind, Request::kWait);
    EXPECT_EQ(Eyes().GetLeftOffset().x, at.x);
    // Released, the glance behind it takes the eyes.
    EXPECT_EQ(generics->LookitUnlock("WREN", "E"), 0);
    for (int i = 0; i < 5; ++i)
        Frame(*game, 20);
    held = Eyes().GetGaze().GetActive();
    ASSERT_TRUE(held);
    EXPECT_EQ(held->mKind, Request::kGlance);
    EXPECT_EQ(Eyes().GetLeftOffset().x, -at.x);
}

TEST_F(DemoLooks, AWaitedGlanceGoesOnWhenTheEyesHaveFinished) {
    Enter();
    struct Case {
        const char* script;
        int ms; // how long the eyes are busy
    };
    const Case cases[] = {
        {"wait Glance(\"WREN\", 50, 0, 600);", 600},
        {"wait GlanceX(\"WREN\", -100, 0, 100, 0, 1000);", 1000},
        {"wait Glance(\"WREN\", 50, 0, 0);", 0}, // no time: refused, goes on at once
        {"wait GlanceX(\"NOBODY\", 0, 0, 0, 0, 500);", 0},
        {"wait TurnHead(\"WREN\", 50, 0, 500);", 0}, // she has no head to turn
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Heard done;
        Run(c.script, done);
        const int spent = FramesUntil(done, 3000);
        EXPECT_EQ(done.codes, std::vector<int>{1});
        EXPECT_GE(spent, c.ms);
        EXPECT_LE(spent, c.ms + 60);
        for (int i = 0; i < 10; ++i)
            Frame(*game, 20);
    }
    // From one side to the other: the eyes are on the first side in the first half and on
    // the second in the second.
    Heard done;
    Run("wait GlanceX(\"WREN\", -100, 0, 100, 0, 1000);", done);
    Frame(*game, 20); // the glance's time starts at its first update
    Frame(*game, 200);
    const float first = Eyes().GetLeftOffset().x;
    for (int i = 0; i < 25; ++i)
        Frame(*game, 20);
    const float second = Eyes().GetLeftOffset().x;
    EXPECT_NE(first, 0.0f);
    EXPECT_EQ(second, -first);
}

// Through the cellar's close "face" camera the ego's face is drawn on her figure: a glance,
// shut lids and a mouth shape each change the picture only in a small patch at her head, the
// mouth's below the eyes'.
TEST_F(DemoLooks, TheCloseCameraShowsHerEyesLidsAndMouthChangeOnlyInsideHerFace) {
    Enter();
    ASSERT_EQ(generics->ForceCutToCameraAngle("face"), 0);
    ActorFace& face = *ego->GetFace();
    const std::uint32_t screen = GetDisplayState().mScreenSprite;
    const GRect view = Scene::mpCurrentScene->GetViewport()->GetRect();
    ASSERT_TRUE(view.IsValid());
    auto picture = [&] {
        for (int i = 0; i < 3; ++i)
            Frame(*game, 20);
        std::vector<std::uint32_t> pixels;
        for (int y = view.top; y < view.bottom; ++y)
            for (int x = view.left; x < view.right; ++x)
                pixels.push_back(game->GetSpritePixel(screen, x, y));
        return pixels;
    };
    // The box of the pixels that differ (empty when none do).
    auto changed = [&](const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
        GRect box(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
        const int width = view.right - view.left;
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
            if (a[i] != b[i]) {
                const int x = static_cast<int>(i) % width, y = static_cast<int>(i) / width;
                box = GRect(std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                            std::max(box.bottom, y + 1));
            }
        return box.left == INT_MAX ? GRect() : box;
    };
    const std::vector<std::uint32_t> rest = picture();
    EXPECT_EQ(changed(rest, picture()), GRect()) << "she does not stand still";
    // Her face is a patch of the view: a quarter of its width at most, about its middle.
    const auto small = [&](const GRect& box) {
        return box.IsValid() && box.right - box.left < (view.right - view.left) / 4 &&
               box.bottom - box.top < (view.bottom - view.top) / 4 &&
               box.left > (view.right - view.left) / 4 &&
               box.right < 3 * (view.right - view.left) / 4;
    };

    ASSERT_EQ(generics->Glance(nullptr, "WREN", 100, 0, 5000), 0);
    const GRect glance = changed(rest, picture());
    EXPECT_TRUE(small(glance)) << glance.left << "," << glance.top << " " << glance.right << ","
                               << glance.bottom;
    ASSERT_EQ(generics->Glance(nullptr, "WREN", 0, 0, 1), 0);
    EXPECT_EQ(changed(rest, picture()), GRect()) << "the eyes did not come back";

    face.ShowPartSprite(kFaceEyelids, 0, "ego_lids_shut", nullptr);
    const GRect lids = changed(rest, picture());
    EXPECT_TRUE(small(lids)) << lids.left << "," << lids.top << " " << lids.right << ","
                             << lids.bottom;
    face.RestorePartSprite(kFaceEyelids);

    face.SetMouth("Mouth03");
    const GRect mouth = changed(rest, picture());
    EXPECT_TRUE(mouth.IsValid());
    EXPECT_GT(mouth.top, lids.top) << "the mouth is not below the eyes";
}

} // namespace
