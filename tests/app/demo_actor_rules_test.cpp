// Actors in the demo as the player meets them: inspecting a character (also through the camera
// bar), and what a save keeps of its fidgets.
#include "app/actions/action_mgr.h"
#include "app/actions/noun_list.h"
#include "app/actions/nvc_action.h"
#include "app/actions/verb_table.h"
#include "app/actors/actor.h"
#include "app/actors/actor_face.h"
#include "app/actors/actor_fidget.h"
#include "app/actors/actor_walker.h"
#include "app/actors/head_turn.h"
#include "app/anim/animator.h"
#include "app/anim/game_model.h"
#include "app/screens/movie_layer.h"
#include "app/screens/rc_bar.h"
#include "app/screens/rc_bar_game.h"
#include "app/screens/rc_bar_popper.h"
#include "app/ui/layer_mgr.h"
#include "app/world/camera/camera.h"
#include "app/world/camera/camera_angle.h"
#include "app/world/game/game_state.h"
#include "app/world/script/generics.h"
#include "app/world/stage/scene.h"
#include "app/world/stage/scene_data.h"
#include "app/world/stage/stage_mgr.h"
#include "engine/render/animation.h"
#include "engine/render/model_ops.h"
#include "tests/app/demo_run_fixture.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

Actor* Roux() {
    return GetApp()->mAnimator->FindActorByNoun(NounTable::GetId("LANDLADY"));
}

class DemoActorRun : public DemoRoomRun {
protected:
    // Madame Roux's face in the storeroom; null when the room, she or her face never came.
    ActorFace* RouxsFace(GameEngine*& game) {
        game = StartInTheStoreroom();
        Actor* roux = game != nullptr ? Roux() : nullptr;
        return roux != nullptr ? roux->GetFace() : nullptr;
    }
};

// Whether a layer of the face still carries a mood or an expression.
bool ShowsAMoodOrExpression(ActorFace& face) {
    for (FaceLayer* layer :
         {static_cast<FaceLayer*>(&face.GetEyes()), static_cast<FaceLayer*>(&face.GetForehead()),
          static_cast<FaceLayer*>(&face.GetEyelids()), static_cast<FaceLayer*>(&face.GetMouth()),
          static_cast<FaceLayer*>(&face)})
        if (layer->HasRequestOfKind(Request::kMood) ||
            layer->HasRequestOfKind(Request::kExpression))
            return true;
    return false;
}

// The forehead holds a mood that plays the given animation; a part whose share of the mood's
// file is empty has let its mood go at once.
void OnlyTheForeheadHoldsTheMood(ActorFace& face, const render::GAnimation* forehead) {
    for (FaceLayer* layer :
         {static_cast<FaceLayer*>(&face.GetEyes()), static_cast<FaceLayer*>(&face.GetEyelids()),
          static_cast<FaceLayer*>(&face.GetMouth()), static_cast<FaceLayer*>(&face)})
        EXPECT_FALSE(layer->HasRequestOfKind(Request::kMood));
    const RequestRef active = face.GetForehead().GetActive();
    ASSERT_TRUE(active && active->mKind == Request::kMood);
    EXPECT_EQ(static_cast<const MoodRequest*>(active.Get())->mOn.Get(), forehead);
}

// A Ctrl-click on Madame Roux takes the camera to the view her model gives for an inspection
// (from her front, at half the distance, at face height): the view the click checked against
// the room's boundaries, and the one a script's DefaultInspect and the camera bar show.
TEST_F(DemoActorRun, ACtrlClickOnMadameRouxGoesToHerModelsInspectView) {
    GameEngine* game = StartInTheStoreroom();
    ASSERT_NE(game, nullptr) << Boxes();
    App& app = *GetApp();
    Actor* roux = Roux();
    ASSERT_NE(roux, nullptr);
    const InspectAngle view = roux->ModelObject::GetInspectAngle();
    ASSERT_TRUE(view.IsSet());
    const std::optional<GPoint> at = PointOn(*game, *roux);
    ASSERT_TRUE(at.has_value()) << "she is nowhere on the screen";
    CtrlClick(*game, *at);
    EXPECT_EQ(app.mActionMgr->GetCurrentAction().mVerb, VerbTable::GetId("INSPECT"));
    for (int i = 0; i < 100 && app.mCamera->GetLastObject() != roux; ++i)
        Frame(*game, 33);
    ASSERT_EQ(app.mCamera->GetLastObject(), roux) << "the inspection was refused";
    const CameraAngle& now = app.mCamera->GetAngle();
    EXPECT_NEAR(std::remainder(now.mHorizAngle - view.mHorizAngle, 6.2831853f), 0.0f, 1e-4f);
    EXPECT_NEAR(now.mVertAngle, view.mVertAngle, 1e-4f);
    CameraAngleSpec inspectAngle;
    ASSERT_TRUE(SceneData::ToInspectSpec(view, inspectAngle));
    EXPECT_NEAR((now.GetCameraPosition() - CameraAngle(inspectAngle).GetCameraPosition()).Length(),
                0.0f, 0.5f)
        << "the eye is not where her inspect view puts it";
}

// The camera bar's first thumbnail in the yard, whose camera keeps inside its walls: with Wren
// put beyond the north wall, where the tree stands, every view of her lies outside them, and a
// click on it leaves the view as it is; in the middle of the yard the click cuts to her view.
TEST_F(DemoActorRun, TheCameraBarsOwnViewIsRefusedBeyondTheYardsWalls) {
    GameEngine* game = nullptr;
    Actor* wren = StartInPlace("wld", "212p", game);
    ASSERT_NE(wren, nullptr) << Boxes();
    App& app = *GetApp();
    Camera& camera = *app.mCamera;
    ASSERT_TRUE(camera.UsesBoundaries());
    const struct {
        const char* what;
        GVector3 at;
        bool inside;
    } cases[] = {
        {"beyond the north wall", GVector3(256, 0, 760), false},
        {"in the middle of the yard", GVector3(256, 0, 256), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        wren->PlaceAt(c.at, 0.0f);
        Frame(*game, 20);
        app.mCameraAngleMgr->CutToCameraAngle("gate", false, false);
        CameraAngleSpec view;
        ASSERT_TRUE(GetRCBarGame().GetEgoInspectAngle(view));
        ASSERT_EQ(camera.IsInsideBoundaries(view.GetCameraPosition()), c.inside);
        const CameraAngle before = camera.GetAngle();
        ASSERT_NE(RCBarPopper::Get(), nullptr);
        RCBarPopper::Get()->OnRightClick(GPoint(320, 240), 0);
        RCBar* bar = RCBarPopper::Get()->GetRCBar();
        ASSERT_NE(bar, nullptr);
        bar->ToggleCameraBar();
        ASSERT_TRUE(bar->mCameraBar.mThumbs[0]->IsVisible());
        bar->mCameraBar.Notify(0); // what a click on the first thumbnail posts
        Frame(*game, 20);
        if (c.inside)
            EXPECT_NEAR((camera.GetAngle().GetCameraPosition() - view.GetCameraPosition()).Length(),
                        0.0f, 0.5f);
        else
            EXPECT_TRUE(camera.GetAngle().IsEqual(before));
        RCBarPopper::Get()->CloseBar();
        Frame(*game, 20);
    }
}

// Dreaming in Chamber One, Wren sits still: the chamber's script stops her idle fidget, and a
// script that empties it again (it plays no more) takes its file away. A game saved there and
// loaded again keeps her idle empty; it is not her scene's again.
TEST_F(DemoActorRun, AnIdleFidgetAScriptEmptiedStaysEmptyAfterALoad) {
    GameEngine* game = nullptr;
    Actor* wren = StartInPlace("te1", "106p", game);
    ASSERT_NE(wren, nullptr) << Boxes();
    ASSERT_NE(wren->GetFidgetMgr(), nullptr);
    // Her idle is stopped by the chamber's script; a script that empties it once more (it
    // plays no more) takes the file away.
    ASSERT_EQ(wren->GetFidgetMgr()->GetPlayingScript(), nullptr) << "she still fidgets";
    wren->ClearFidget(ActorFidget::kKindIdle, GNotification());
    ASSERT_EQ(wren->GetFidgetMgr()->GetScript(ActorFidget::kKindIdle), nullptr);
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        const std::string file = mGame / (binary ? "still.tq5" : "still.txt");
        ASSERT_TRUE(game->SaveGame(file, "still", binary, 0)) << Boxes();
        ASSERT_TRUE(game->LoadGame(file)) << Boxes();
        ASSERT_TRUE(game->GetLoadJournal().mSuccess);
        for (int i = 0; i < 50; ++i)
            Frame(*game, 20);
        Actor* loaded = Scene::mpCurrentScene->GetSceneData()->GetEgo();
        ASSERT_NE(loaded, nullptr);
        ActorFidget* fidgets = loaded->GetFidgetMgr();
        ASSERT_NE(fidgets, nullptr);
        EXPECT_EQ(fidgets->GetScript(ActorFidget::kKindIdle), nullptr) << "her idle came back";
        EXPECT_EQ(fidgets->GetPlayingScript(), nullptr) << "she fidgets again";
        EXPECT_EQ(loaded->mState, Actor::kStateHeld);
    }
    GetApp()->mStageMgr->Shutdown();
}

// While a film plays over the game, Madame Roux at rest starts no fidget of her own when asked
// (a dialogue line's request); once it has ended, the same request starts her idle.
TEST_F(DemoActorRun, MadameRouxStartsNoFidgetOfHerOwnWhileAFilmPlays) {
    GameEngine* game = StartInTheStoreroom();
    ASSERT_NE(game, nullptr) << Boxes();
    App& app = *GetApp();
    Actor* roux = Roux();
    ASSERT_NE(roux, nullptr);
    ActorFidget* fidgets = roux->GetFidgetMgr();
    ASSERT_NE(fidgets, nullptr);
    ASSERT_NE(fidgets->GetScript(ActorFidget::kKindIdle), nullptr) << "she has no idle";
    roux->StopAll();
    ASSERT_EQ(fidgets->GetState(), ActorFidget::kNone);
    ASSERT_EQ(roux->mState, Actor::kStateHeld);

    struct Waiter : GNotifyTarget {
        void Notify(int code) override { codes.push_back(code); }
        std::vector<int> codes;
    } waiter;
    GNotification wait(&waiter, 3);
    app.mGenerics->PlayMovie(0, &wait, "intro.avi", 1, 1);
    auto* film = dynamic_cast<MovieLayer*>(app.mLayerMgr->GetLayer(kLayerMovie, false));
    ASSERT_NE(film, nullptr);
    if (film->GetMovie() == nullptr)
        GTEST_SKIP() << "the demo was built without its movie (no ffmpeg)";
    ASSERT_TRUE(app.mGameState->IsPlayingMovie());
    for (const int kind : {ActorFidget::kKindIdle, ActorFidget::kKindTalk}) {
        roux->RequestFidget(kind);
        EXPECT_EQ(fidgets->GetState(), ActorFidget::kNone) << "kind " << kind;
        EXPECT_EQ(fidgets->GetPlayingScript(), nullptr) << "kind " << kind;
    }

    for (int i = 0; i < 400 && waiter.codes.empty(); ++i)
        Frame(*game, 50);
    ASSERT_EQ(waiter.codes, std::vector<int>{3}) << "the film never ended";
    ASSERT_FALSE(app.mGameState->IsPlayingMovie());
    roux->StopAll();
    roux->RequestFidget(ActorFidget::kKindIdle);
    EXPECT_NE(fidgets->GetState(), ActorFidget::kNone) << "her idle did not start after the film";
    EXPECT_EQ(fidgets->GetPlayingScript(), fidgets->GetScript(ActorFidget::kKindIdle));
    app.mStageMgr->Shutdown();
}

// Madame Roux frowns; stopped altogether (her walk, her fidget), her face goes back to rest.
TEST_F(DemoActorRun, StoppingMadameRouxAltogetherEndsHerFrown) {
    GameEngine* game = StartInTheStoreroom();
    ASSERT_NE(game, nullptr) << Boxes();
    Actor* roux = Roux();
    ASSERT_NE(roux, nullptr);
    ActorFace* face = roux->GetFace();
    ASSERT_NE(face, nullptr);
    face->PlayExpression("Frown");
    Frame(*game, 20);
    ASSERT_TRUE(ShowsAMoodOrExpression(*face)) << "she does not frown";
    roux->StopAll();
    EXPECT_FALSE(ShowsAMoodOrExpression(*face)) << "her frown outlived the stop";
    EXPECT_EQ(roux->mState, Actor::kStateHeld);
    for (int i = 0; i < 20; ++i)
        Frame(*game, 20);
    EXPECT_FALSE(ShowsAMoodOrExpression(*face));
    GetApp()->mStageMgr->Shutdown();
}

// Madame Roux's stern mood: its files hold only a forehead event each, so the forehead alone
// gets an animation of them and holds the mood (the other parts' moods, empty, end at once);
// her brow knits as the forehead's channel plays its share, and "normal" plays the forehead's
// share of the mood's end, which smooths it, and leaves no part with a mood.
TEST_F(DemoActorRun, MadameRouxsSternMoodPlaysOnHerForeheadAloneAndNormalSmoothsIt) {
    GameEngine* game = nullptr;
    ActorFace* face = RouxsFace(game);
    ASSERT_NE(face, nullptr) << Boxes();
    const std::uint32_t stern = game->TryLoadSprite("roux_stern", 0);
    ASSERT_NE(stern, 0u);
    const std::uint32_t smooth = face->GetForehead().GetShown();
    ASSERT_NE(smooth, stern) << "her brow is knit before the mood";

    face->SetMood("Stern");
    const FaceAnimSet* on = face->GetMood("Stern", true);
    const FaceAnimSet* off = face->GetMood("Stern", false);
    ASSERT_NE(on, nullptr);
    ASSERT_NE(off, nullptr);
    for (int index = 1; index <= 5; ++index) {
        EXPECT_EQ(static_cast<bool>(on->mParts[index]), index == 2) << "set entry " << index;
        EXPECT_EQ(static_cast<bool>(off->mParts[index]), index == 2) << "set entry " << index;
    }
    ASSERT_EQ(on->mParts[2]->GetEvents().size(), 1u);
    OnlyTheForeheadHoldsTheMood(*face, on->mParts[2].Get());
    for (int i = 0; i < 10; ++i)
        Frame(*game, 20);
    EXPECT_EQ(face->GetForehead().GetShown(), stern) << "her brow did not knit";
    EXPECT_TRUE(ShowsAMoodOrExpression(*face));

    face->SetMood("normal");
    for (int i = 0; i < 10; ++i)
        Frame(*game, 20);
    EXPECT_EQ(face->GetForehead().GetShown(), smooth) << "her brow stayed knit";
    EXPECT_FALSE(ShowsAMoodOrExpression(*face)) << "a part kept the mood";
    GetApp()->mStageMgr->Shutdown();
}

// Loading Madame Roux's stern mood preloads what its face event shows: the forehead's sprite
// "roux_stern" (the face draws sprites), not a texture of that name. Her face locks the sprite
// while the mood's animation plays, and the lock is given back once the mood is gone.
TEST_F(DemoActorRun, MadameRouxsSternMoodPreloadsAndLocksTheSpriteHerForeheadShows) {
    GameEngine* game = nullptr;
    ActorFace* face = RouxsFace(game);
    ASSERT_NE(face, nullptr) << Boxes();
    ASSERT_EQ(game->m_Sprites.FindByName("roux_stern"), nullptr) << "shown before her mood";
    face->GetMood("Stern", true);
    const GResource* stern = game->m_Sprites.FindByName("roux_stern");
    ASSERT_NE(stern, nullptr) << "the mood's sprite was not preloaded";
    EXPECT_TRUE(stern->IsLoaded());
    EXPECT_EQ(stern->GetLockCount(), 0);
    EXPECT_EQ(game->m_Textures.FindByName("roux_stern"), nullptr);

    face->SetMood("Stern");
    EXPECT_GE(stern->GetLockCount(), 1) << "not locked while her mood comes on";
    for (int i = 0; i < 10; ++i)
        Frame(*game, 20);
    face->SetMood("normal");
    for (int i = 0; i < 10; ++i)
        Frame(*game, 20);
    EXPECT_EQ(stern->GetLockCount(), 0) << "her face kept a lock on the mood's sprite";
    GetApp()->mStageMgr->Shutdown();
}

// In the music room a script waits on Ines's head turn (as the rehearsal's does): it goes on
// when her head has got where the turn asked, well before the turn's time is up, while the turn
// holds her head there for the rest of it. A turn displaced by another lets its script go on at
// once; the next goes on when her head is back at rest.
TEST_F(DemoActorRun, AScriptWaitingOnInessHeadTurnGoesOnWhenHerHeadHasGotThere) {
    GameEngine* game = nullptr;
    ASSERT_NE(StartInPlace("fam", "212p", game), nullptr) << Boxes();
    App& app = *GetApp();
    Actor* ines = dynamic_cast<Actor*>(Scene::mpCurrentScene->GetSceneData()->FindModel("ines"));
    ASSERT_NE(ines, nullptr);
    HeadTurn* head = ines->GetHeadTurn();
    ASSERT_NE(head, nullptr) << "she has no head to turn";
    ines->LookitCancel();
    ines->StopAll();
    for (int i = 0; i < 30; ++i)
        Frame(*game, 33);
    ASSERT_FALSE(ines->IsHeadTurning());

    struct Waiter : GNotifyTarget {
        void Notify(int code) override { codes.push_back(code); }
        std::vector<int> codes;
    } waiter;
    GNotification turned(&waiter, 1);
    ASSERT_EQ(app.mGenerics->TurnHead(&turned, "INES", 60, -20, 4000), 0);
    EXPECT_TRUE(head->HasTurnNotification());
    int ms = 0;
    for (; ms < 4000 && waiter.codes.empty(); ms += 33) {
        Frame(*game, 33);
        if (waiter.codes.empty()) {
            EXPECT_TRUE(ines->IsHeadTurning()) << "her head stopped short, at " << ms << " ms";
        }
    }
    ASSERT_EQ(waiter.codes, std::vector<int>{1}) << "the script never went on";
    EXPECT_GT(ms, 0) << "it went on before her head had moved";
    EXPECT_LT(ms, 2000) << "it went on only when the turn's time was up";
    EXPECT_FALSE(ines->IsHeadTurning());
    EXPECT_FALSE(head->HasTurnNotification());
    const GFloatPoint there = head->GetCurrentAngles();
    EXPECT_GT(there.x, 0.0f) << "she did not turn to her right";
    EXPECT_LT(there.y, 0.0f) << "she did not look up";
    for (int i = 0; i < 15; ++i)
        Frame(*game, 33);
    EXPECT_EQ(head->GetCurrentAngles().x, there.x) << "the turn let go of her head early";
    EXPECT_EQ(waiter.codes, std::vector<int>{1}) << "the script heard twice";

    GNotification displaced(&waiter, 2), back(&waiter, 3);
    ASSERT_EQ(app.mGenerics->TurnHead(&displaced, "INES", -60, 0, 4000), 0);
    Frame(*game, 33);
    ASSERT_EQ(app.mGenerics->TurnHead(&back, "INES", 0, 0, 500), 0);
    Frame(*game, 33);
    EXPECT_EQ(waiter.codes, (std::vector<int>{1, 2})) << "the displaced turn kept its script";
    for (ms = 0; ms < 2000 && waiter.codes.size() < 3; ms += 33)
        Frame(*game, 33);
    EXPECT_EQ(waiter.codes, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(head->GetCurrentAngles().x, 0.0f) << "her head is not back at rest";
    EXPECT_EQ(head->GetCurrentAngles().y, 0.0f);
    app.mStageMgr->Shutdown();
}

// Placed elsewhere in the storeroom, Madame Roux takes the light of the place she now stands
// in, from the frame she is placed on.
TEST_F(DemoActorRun, MadameRouxPlacedElsewhereTakesTheLightThere) {
    GameEngine* game = StartInTheStoreroom();
    ASSERT_NE(game, nullptr) << Boxes();
    Actor* roux = Roux();
    ASSERT_NE(roux, nullptr);
    auto* model = dynamic_cast<GameModel*>(render::GetModel(*game, roux->mHandle));
    ASSERT_NE(model, nullptr);
    ActorWalker& walker = *roux->GetWalkerMgr();
    const GVector3 home = walker.GetPosition();
    const float heading = walker.GetHeading();
    const GVector3 before = model->m_LightColor;
    // A place of the room whose light differs from hers.
    std::optional<GVector3> elsewhere;
    for (const float dx : {-120.0f, 120.0f, -60.0f, 60.0f, 0.0f})
        for (const float dz : {-120.0f, 120.0f, -60.0f, 60.0f, 0.0f}) {
            // Well inside the floor, so that her middle stands over it wherever it is.
            bool inside = true;
            for (const float ox : {-12.0f, 12.0f})
                for (const float oz : {-12.0f, 12.0f}) {
                    GVector3 q(home.x + dx + ox, home.y + 40.0f, home.z + dz + oz), unused;
                    inside = inside && model->SampleLight(q, unused);
                }
            GVector3 p(home.x + dx, home.y + 40.0f, home.z + dz), light;
            if (!elsewhere && inside && model->SampleLight(p, light) &&
                (light - before).Length() > 0.05f)
                elsewhere = GVector3(home.x + dx, home.y, home.z + dz);
        }
    ASSERT_TRUE(elsewhere.has_value()) << "the storeroom is lit alike everywhere round her";
    walker.SetPosition(*elsewhere, heading);
    GVector3 at = model->GetPosition(), light;
    model->SampleLight(at, light);
    EXPECT_NEAR((model->m_LightColor - light).Length(), 0.0f, 1e-4f)
        << "she keeps the light of where she stood";
    GetApp()->mStageMgr->Shutdown();
}

} // namespace
