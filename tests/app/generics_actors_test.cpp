// Script commands on the cast, run on stand-in actors in the application's animator: what
// unknown names and values out of range answer, walks a script waits on, the boundary map's
// regions, where actors are and how often the ego has been somewhere, animations that cannot
// play, the dialogue preload's walk over its lines, and region clearing run as an action.
#include "app/actions/action_mgr.h"
#include "app/actions/game_vocabulary.h"
#include "app/actions/locations.h"
#include "app/actors/camera_view.h"
#include "app/anim/anim_base.h"
#include "app/anim/animator.h"
#include "app/world/game/game_state.h"
#include "app/world/script/generics.h"
#include "app/world/script/vexil_engine.h"
#include "app/world/stage/stage_mgr.h"
#include "app/world/story/flag_mgr.h"
#include "app/world/story/flag_tables.h"
#include "engine/render/anim_ops.h"
#include "engine/render/camera_ops.h"
#include "engine/storage/name_tables.h"
#include "tests/actors/walk_fixture.h"
#include "tests/app/ui_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kNounTobiah = 507;
// The nouns tie each actor to the game's tables: the location test turns this one into the row
// under which the flags keep Wren's whereabouts.
constexpr int kNounWren = 529;

// Reads what the commands keep for the dialogue preload.
class PeekGenerics : public Generics {
public:
    using Generics::mLastDialogue;
};

// Script text the action manager runs, kept instead of run.
struct ScriptWorld : ActionWorld {
    // The notification is dropped, so an action started through this world is never told that its
    // script has ended. A test that needs the action manager free again has to reset it itself.
    void RunScript(const std::string& text, const GNotification&) override {
        scripts.push_back(text);
    }
    // Texts are kept in the order in which they were asked for, so the size also tells how many
    // actions reached the point of running.
    std::vector<std::string> scripts;
};

// Owns the actors and the world they walk in. Tests share nothing through it, since gtest builds a
// new fixture object for each test, but the action world set in SetUp is static and has to be put
// back.
class GenericsCast : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        InstallGameVocabulary();
        AnimBase::RegisterCreators(*engine);
        app->StartGame();
        generics = app->mGenerics;
        // The previous world is remembered before it is replaced, because the replacement is a
        // member of this fixture and would dangle once the test is over.
        mSavedWorld = &ActionMgr::GetWorld();
        ActionMgr::SetWorld(&actions);
        // The door is 120 units along x with a heading of a quarter turn, pi/2. Tobiah starts at
        // the origin facing another way, so a walk there has to both move and turn him.
        world.positions["DOOR"] = {GVector3(120.0f, 0.0f, 0.0f), 1.5707964f};
        world.positions["HERE"] = {GVector3(0.0f, 0.0f, 3.0f), 0.0f};
        tobiah = &AddActor("TOBIAH", kNounTobiah, GVector3());
        wren = &AddActor("WREN", kNounWren, GVector3(0.0f, 0.0f, 200.0f));
        // Making Tobiah the ego is what sets the two actors apart in the tests: the same command
        // gives his walk a flag that Wren's does not get.
        world.ego = tobiah;
    }
    void TearDown() override {
        // The animator holds plain pointers to the actors, so it has to let go of them before the
        // cast that owns them is cleared.
        app->mAnimator->RemoveActors();
        cast.clear();
        ActionMgr::SetWorld(mSavedWorld);
        UiTest::TearDown();
        InstallGameNameTables(nullptr);
    }
    // The actor is owned by the cast, while the world and the animator get its raw address. That
    // address stays good when the unique_ptr is moved or the vector grows, because the actor
    // itself does not move, so the returned reference lasts until the cast is cleared.
    Actor& AddActor(const char* name, int noun, GVector3 at) {
        auto actor = std::make_unique<Actor>(name, ModelObject::kTypeActor, noun, 0);
        auto figure = std::make_unique<StrideFigure>(60.0f);
        // The figure is placed before Init takes it over, as the actor owns it from then on.
        figure->pos = at;
        actor->Init(&world, std::move(figure), now);
        world.actors.push_back(actor.get());
        app->mAnimator->AddActor(actor.get());
        cast.push_back(std::move(actor));
        return *cast.back();
    }
    // Moves the shared clock on, updates the actors and only then delivers, so a notification
    // posted during the updates can arrive within the same step.
    void Step(int ms = 33) {
        now += ms;
        for (auto& a : cast)
            a->Update(now);
        engine->DeliverNotifications();
    }
    // Code 7 is what the tests look for in the counter: a list of exactly one 7 means that the
    // wait was posted once, and an empty list that it is still pending.
    GNotification Wait() { return GNotification(&counter, 7); }

    // Declared ahead of the cast, so it is destroyed after it: the actors were given this world's
    // address in Init.
    TestWalkWorld world;
    ScriptWorld actions;
    ActionWorld* mSavedWorld = nullptr;
    std::vector<std::unique_ptr<Actor>> cast;
    // Both pointers only borrow from the cast and are stale once TearDown has cleared it.
    Actor* tobiah = nullptr;
    Actor* wren = nullptr;
    NotifyCounter counter;
    Generics* generics = nullptr;
    int now = 0;
};

// The cases run one after another on the same fixture, so each refusal must also leave the ego as
// it was for the next.
TEST_F(GenericsCast, UnknownNamesAndValuesOutOfRangeGiveOne) {
    struct Case {
        const char* what;
        std::function<int(Generics&, GNotification*)> call;
    };
    // Where a number is out of range the actor is a known one, and where the actor is at fault the
    // numbers are good: a head turn of 50 percent over 500 ms is within range, so that refusal
    // comes from the missing head. The limits are probed one past the end, at 101 and -101
    // percent.
    const Case cases[] = {
        {"WalkTo nobody",
         [](Generics& g, GNotification* n) { return g.WalkTo(n, "NOBODY", "DOOR"); }},
        {"WalkTo nowhere",
         [](Generics& g, GNotification* n) { return g.WalkTo(n, "TOBIAH", "NOWHERE"); }},
        {"WalkNear nowhere",
         [](Generics& g, GNotification* n) { return g.WalkNear(n, "TOBIAH", "NOWHERE"); }},
        {"WalkNearModel without the model",
         [](Generics& g, GNotification* n) { return g.WalkNearModel(n, "TOBIAH", "crate"); }},
        {"WalkToSeeModel without the model",
         [](Generics& g, GNotification* n) { return g.WalkToSeeModel(n, "TOBIAH", "crate"); }},
        {"TurnToModel without the model",
         [](Generics& g, GNotification* n) { return g.TurnToModel(n, "TOBIAH", "crate"); }},
        {"WalkToXZ nobody",
         [](Generics& g, GNotification* n) { return g.WalkToXZ(n, "NOBODY", 1.0f, 2.0f); }},
        {"Glance at 101 percent",
         [](Generics& g, GNotification* n) { return g.Glance(n, "TOBIAH", 101, 0, 500); }},
        {"Glance for 0 ms",
         [](Generics& g, GNotification* n) { return g.Glance(n, "TOBIAH", 0, 0, 0); }},
        {"TurnHead at -101 percent",
         [](Generics& g, GNotification* n) { return g.TurnHead(n, "TOBIAH", 0, -101, 500); }},
        {"TurnHead for -5 ms",
         [](Generics& g, GNotification* n) { return g.TurnHead(n, "TOBIAH", 0, 0, -5); }},
        {"TurnHead of an actor without a head",
         [](Generics& g, GNotification* n) { return g.TurnHead(n, "TOBIAH", 50, 0, 500); }},
        {"LookitPoint of an actor without face or head",
         [](Generics& g, GNotification*) { return g.LookitPoint("TOBIAH", 0, 0, 0, "A", 1.0f); }},
        {"StartIdleFidget nobody",
         [](Generics& g, GNotification* n) { return g.StartIdleFidget(n, "NOBODY"); }},
        {"SetIdleGAS preload without a name",
         [](Generics& g, GNotification* n) { return g.SetIdleGAS(1, n, "TOBIAH", ""); }},
        {"SetIdleGAS preload of a missing file",
         [](Generics& g, GNotification* n) { return g.SetIdleGAS(1, n, "TOBIAH", "nothing"); }},
        {"StartAnimation of a missing animation",
         [](Generics& g, GNotification* n) { return g.StartAnimation(0, n, -1, 0, 0, "none"); }},
        {"StartMorphAnimation of a missing animation",
         [](Generics& g, GNotification* n) { return g.StartMorphAnimation(0, n, "none", 0, 3); }},
        {"InitEgoPosition nowhere",
         [](Generics& g, GNotification*) { return g.InitEgoPosition("X"); }},
        {"SetActorLocation to no location",
         [](Generics& g, GNotification*) { return g.SetActorLocation("WREN", "zz9"); }},
        {"SetActorLocation of a noun that is no actor",
         [](Generics& g, GNotification*) { return g.SetActorLocation("SCENE", ""); }},
        {"ClearRegion nobody",
         [](Generics& g, GNotification* n) {
             return g.ClearRegion(n, "NOBODY", 130, 1.0f, "DOOR");
         }},
        {"AnimEvent of an unknown type",
         [](Generics& g, GNotification*) { return g.AnimEvent("NOSUCHEVENT", "1,2"); }},
        {"SetConversation without a name",
         [](Generics& g, GNotification* n) { return g.SetConversation(n, nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GNotification wait = Wait();
        EXPECT_EQ(c.call(*generics, &wait), 1);
        // A return of 1 alone would not show that a refused walk was never begun, so the walker's
        // state is checked as well.
        EXPECT_EQ(tobiah->mpWalkerMgr->GetState(), ActorWalker::kIdle);
    }
}

TEST_F(GenericsCast, QueriesWriteTheirResultBeforeTheyFail) {
    struct Case {
        const char* what;
        std::function<int(Generics&, int*)> call;
    };
    const Case cases[] = {
        {"IsActorNear nobody",
         [](Generics& g, int* r) { return g.IsActorNear(0, r, "NOBODY", "DOOR", 10.0f); }},
        {"IsActorNear nowhere",
         [](Generics& g, int* r) { return g.IsActorNear(0, r, "TOBIAH", "NOWHERE", 10.0f); }},
        {"IsActorNear a negative distance",
         [](Generics& g, int* r) { return g.IsActorNear(0, r, "TOBIAH", "DOOR", -1.0f); }},
        {"IsActorAtLocation nobody",
         [](Generics& g, int* r) { return g.IsActorAtLocation(0, r, "NOBODY", ""); }},
        {"IsActorOnMap nobody", [](Generics& g, int* r) { return g.IsActorOnMap(0, r, "NOBODY"); }},
        {"GetEgoLocationCount of no location",
         [](Generics& g, int* r) { return g.GetEgoLocationCount(0, r, "zz9"); }},
        {"WasEgoEverInLocation of no location",
         [](Generics& g, int* r) { return g.WasEgoEverInLocation(0, r, ""); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The queries answer 0 or 1, so a start value of 7 shows whether the result was written at
        // all. A script that ignores the return code then still reads a plain no.
        int result = 7;
        EXPECT_EQ(c.call(*generics, &result), 1);
        EXPECT_EQ(result, 0);
    }
    // Here an unknown name is no error: nobody of that name is the ego, so the command succeeds
    // and answers 0.
    int result = 7;
    EXPECT_EQ(generics->IsCurrentEgo(0, &result, "NOBODY"), 0);
    EXPECT_EQ(result, 0);
    // The preload pass counts every actor near, so a branch on it loads what either side needs.
    EXPECT_EQ(generics->IsActorNear(1, &result, "NOBODY", "DOOR", 1.0f), 0);
    EXPECT_EQ(result, 1);
}

TEST_F(GenericsCast, AWaitedWalkResumesOnceTheActorStandsAtThePositionWithItsHeading) {
    // The two spellings differ in case from the registered names, so the lookup has to ignore
    // case. The actors also start from different points, the origin and 200 units along z, and
    // must end at the same one.
    for (const char* name : {"tobiah", "Wren"}) {
        SCOPED_TRACE(name);
        // The counter belongs to the fixture, so the code from the first round would otherwise
        // count as an early answer in the second.
        counter.codes.clear();
        GNotification wait = Wait();
        ASSERT_EQ(generics->WalkTo(&wait, name, "DOOR"), 0);
        Actor& actor = std::string(name) == "tobiah" ? *tobiah : *wren;
        // Read before the first step, while the walk has just been set up and its flags are as the
        // command chose them.
        const WalkToInfo& walk = actor.mpWalkerMgr->GetCurrentWalk();
        EXPECT_TRUE(walk.mbStartIdle);
        EXPECT_EQ(walk.mbSkipToView, &actor == tobiah); // only the ego skips out of view
        EXPECT_FALSE(walk.mbAutoScrWalk);
        // The limit of 1000 steps, 33 seconds of game time, turns a walk that never arrives into a
        // failed check instead of an endless loop.
        for (int i = 0; i < 1000 && actor.mpWalkerMgr->GetState() != ActorWalker::kIdle; ++i) {
            EXPECT_TRUE(counter.codes.empty());
            Step();
        }
        // One more step delivers a notification that was posted at the very end of the walk.
        // Should it have arrived already, this step must not bring a second one, as the list has
        // to be exactly one 7.
        Step();
        EXPECT_EQ(counter.codes, std::vector<int>{7});
        const GVector3 at = actor.mpWalkerMgr->GetPosition();
        EXPECT_NEAR(at.x, 120.0f, 4.0f);
        EXPECT_NEAR(at.z, 0.0f, 4.0f);
        // The tolerance is in radians and comes to about 3.75 degrees, so the actor must have
        // turned to the door's heading, not merely kept the direction of the walk.
        EXPECT_NEAR(actor.mpWalkerMgr->GetHeading(), 1.5707964f, 0.0655f);
    }
}

TEST_F(GenericsCast, WalkToXZKeepsTheWalkersHeightAndIsThePointsWalk) {
    GNotification wait = Wait();
    // The command takes only x and z, so the height of the destination has to come from the walker
    // itself.
    ASSERT_EQ(generics->WalkToXZ(&wait, "WREN", 0.0f, 100.0f), 0);
    const WalkToInfo& walk = wren->mpWalkerMgr->GetCurrentWalk();
    EXPECT_EQ(walk.mDestPos.x, 0.0f);
    EXPECT_EQ(walk.mDestPos.z, 100.0f);
    EXPECT_EQ(walk.mDestPos.y, wren->mpWalkerMgr->GetPosition().y);
    EXPECT_FALSE(walk.mbSkipToView);
}

TEST_F(GenericsCast, RegionsOfTheBoundaryMapAreTheValues128To254) {
    // The cells all hold 0, because blocking is decided by the region number and does not need a
    // cell that carries it.
    Collision map;
    ASSERT_TRUE(map.SetMap(std::vector<std::uint8_t>(16 * 16, 0), GSize(16, 16),
                           GFloatPoint(160.0f, 160.0f), GFloatPoint(80.0f, 80.0f)));
    EXPECT_EQ(generics->WalkerBoundaryBlockRegion(130, 130), 1); // no map yet
    // The world only borrows this local map. It is set back to null before the test returns, as
    // the actors outlive the map and are taken down later.
    world.collision = &map;
    for (int region : {127, 255, -1, 1000})
        EXPECT_EQ(generics->WalkerBoundaryBlockRegion(region, region), 1) << region;
    for (int region : {128, 254})
        EXPECT_EQ(generics->WalkerBoundaryBlockRegion(region, region), 0) << region;
    // Only the two accepted calls have left a mark. The values 127 and 255, one step outside
    // either end, were refused without being recorded.
    EXPECT_EQ(map.GetBlockedRegions(), (std::vector<int>{128, 254}));
    // Unblocking keeps to the same range as blocking, and removing 128 leaves 254 blocked.
    EXPECT_EQ(generics->WalkerBoundaryUnblockRegion(255, 255), 1);
    EXPECT_EQ(generics->WalkerBoundaryUnblockRegion(128, 128), 0);
    EXPECT_EQ(map.GetBlockedRegions(), (std::vector<int>{254}));
    world.collision = nullptr;
}

TEST_F(GenericsCast, ClearingARegionWalksOutOnlyFromInsideIt) {
    // The map spreads 16 cells over 160 units, so a cell is 10 units wide. Cells 6 to 9 cover 60
    // to 100 on the map, and the offset of 80 puts the world's origin at 80, in the middle of that
    // block. Tobiah at the origin is therefore inside, while Wren, 200 units along z, is beyond
    // the map's edge.
    std::vector<std::uint8_t> cells(16 * 16, 0);
    for (int y = 6; y < 10; ++y)
        for (int x = 6; x < 10; ++x)
            cells[static_cast<std::size_t>(y * 16 + x)] = 140;
    Collision map;
    ASSERT_TRUE(
        map.SetMap(cells, GSize(16, 16), GFloatPoint(160.0f, 160.0f), GFloatPoint(80.0f, 80.0f)));
    world.collision = &map;
    // Wren stands outside region 140: nothing to do, the wait is posted.
    GNotification wait = Wait();
    EXPECT_EQ(generics->ClearRegion(&wait, "WREN", 140, 1.0f, "DOOR"), 0);
    engine->DeliverNotifications();
    EXPECT_EQ(counter.codes, std::vector<int>{7});
    EXPECT_EQ(wren->mpWalkerMgr->GetState(), ActorWalker::kIdle);
    // Tobiah stands in it: an exact walk to the position, the ego's hands kept off.
    EXPECT_EQ(generics->ClearRegion(&wait, "TOBIAH", 140, 1.0f, "NOWHERE"), 1);
    // Comes after the refused call, so the walk read below can only be the one to the door.
    EXPECT_EQ(generics->ClearRegion(&wait, "TOBIAH", 140, 1.0f, "DOOR"), 0);
    const WalkToInfo& walk = tobiah->mpWalkerMgr->GetCurrentWalk();
    EXPECT_EQ(walk.mDestPosMustBeExact, 1);
    EXPECT_EQ(walk.mKeepHandsOff, 1);
    // The command was given 1.0 as its fourth argument, yet the walk carries an accuracy of 2, so
    // the argument does not show up here unchanged.
    EXPECT_FLOAT_EQ(walk.mDestPosAccuracy, 2.0f);
    world.collision = nullptr;
}

TEST_F(GenericsCast, ActionWaitClearRegionRunsItsTextAsAnActionAndRefusesQuotesAndLongNames) {
    GNotification wait = Wait();
    EXPECT_EQ(generics->ActionWaitClearRegion(&wait, "TOBIAH", 140, 2.5f, "DOOR"), 0);
    // Several rounds leave room for a notification whose delivery posts another one before the
    // script is run.
    for (int i = 0; i < 5; ++i)
        engine->DeliverNotifications();
    ASSERT_EQ(actions.scripts.size(), 1u);
    // The number is written with six decimals, so 2.5 becomes 2.500000, and both names stand in
    // quotes. The comparison is exact, so a change in the format shows up here.
    EXPECT_EQ(actions.scripts[0], "Wait ClearRegion(\"TOBIAH\", 140, 2.500000, \"DOOR\")");
    app->mActionMgr->ResetAction();
    // Names become script text: a quote would change the script, a long name overflow it.
    world.positions["A\"); QuitGame(); (\""] = {GVector3(), 0.0f};
    const std::string longName(300, 'P');
    world.positions[longName] = {GVector3(), 0.0f};
    EXPECT_EQ(generics->ActionWaitClearRegion(&wait, "TOBIAH", 140, 2.5f, "A\"); QuitGame(); (\""),
              1);
    EXPECT_EQ(generics->ActionWaitClearRegion(&wait, "TOBIAH", 140, 2.5f, longName.c_str()), 1);
    // An unknown position is refused before an action is asked for, not later when the script
    // runs.
    EXPECT_EQ(generics->ActionWaitClearRegion(&wait, "TOBIAH", 140, 2.5f, "NOWHERE"), 1);
    engine->DeliverNotifications();
    EXPECT_EQ(actions.scripts.size(), 1u);
}

// Only an idle game runs the walk as an action: during a movie (or with the hands off) the
// walk starts at once, as the plain command does, and no action is asked for.
TEST_F(GenericsCast, ActionWaitClearRegionOutsideTheIdleStateWalksWithoutAnAction) {
    // Either state is pushed on top of the idle one and popped at the end of the round, so the
    // second round starts from the idle game again.
    for (const int state : {kPlayingMovieState, kZelterHandsOffState}) {
        SCOPED_TRACE(state);
        app->mGameState->PushState(state);
        GNotification wait = Wait();
        counter.codes.clear();
        // Wren stands in no region: the plain command has nothing to do and posts the wait.
        EXPECT_EQ(generics->ActionWaitClearRegion(&wait, "WREN", 140, 2.5f, "DOOR"), 0);
        for (int i = 0; i < 5; ++i)
            engine->DeliverNotifications();
        EXPECT_TRUE(actions.scripts.empty());
        // The caller's wait is still posted, exactly once, so a script waiting on the command goes
        // on although no action was made.
        EXPECT_EQ(counter.codes, std::vector<int>{7});
        app->mGameState->PopState(state);
    }
}

TEST_F(GenericsCast, PlacesOfActorsAndTheEgosVisits) {
    FlagMgr& flags = *app->mFlagMgr;
    StageMgr& stages = *app->mStageMgr;
    int cse = 0, row = 0;
    ASSERT_TRUE(FindLocationByCode("CSE", cse));
    // The flags are indexed by the actor's row, not by the noun, so the noun has to be converted
    // before they can be read.
    ASSERT_TRUE(GetActorIndex(kNounWren, row));
    // Offstage is judged against this value, so it is set before the first query.
    stages.mCurrentLocation = cse;
    int result = 7;
    // Location 0 is never the current one: an offstage actor is away from everywhere.
    flags.SetActorLocation(row, 0);
    EXPECT_EQ(generics->IsActorOffstage(0, &result, "wren"), 0);
    EXPECT_EQ(result, 1);
    // The code is given in lower case here and in upper case below, and both must reach the same
    // location.
    EXPECT_EQ(generics->SetActorLocation("WREN", "cse"), 0);
    EXPECT_EQ(flags.GetActorLocation(row), cse);
    EXPECT_EQ(generics->IsActorOffstage(0, &result, "WREN"), 0);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(generics->IsActorAtLocation(0, &result, "WREN", "CSE"), 0);
    EXPECT_EQ(result, 1);
    // On the map also means offstage.
    EXPECT_EQ(generics->SetActorOnMap("WREN", 5), 0);
    EXPECT_TRUE(flags.IsActorOnMap(row));
    EXPECT_EQ(flags.GetActorLocation(row), 0);
    EXPECT_EQ(generics->IsActorOnMap(0, &result, "WREN"), 0);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(generics->IsActorOffstage(0, &result, "WREN"), 0);
    EXPECT_EQ(result, 1);

    // Visits count per location and time block.
    stages.mCurrentTime = 1;
    EXPECT_EQ(generics->SetEgoLocationCount("CSE", 3), 0);
    EXPECT_EQ(generics->GetEgoCurrentLocationCount(0, &result), 0);
    EXPECT_EQ(result, 3);
    // Changing only the time block gives a separate count: the 3 belongs to block 1, and the same
    // location in block 2 still stands at 0.
    stages.mCurrentTime = 2;
    EXPECT_EQ(generics->GetEgoLocationCount(0, &result, "cse"), 0);
    EXPECT_EQ(result, 0);
}

TEST_F(GenericsCast, IsActorNearMeasuresXAndZStrictlyBelowTheDistance) {
    struct Case {
        float distance;
        int near;
    };
    // Tobiah stands at the origin, "HERE" is 3 units away along z (its y would not count).
    world.positions["HERE"] = {GVector3(0.0f, 50.0f, 3.0f), 0.0f};
    // The distance over x and z is exactly 3, so a limit of 3 says no and 3.01 says yes. With the
    // height of 50 included it would be about 50.1, and 3.01 would fail. A limit of 0 is accepted
    // and answers no, unlike a negative one, which is refused.
    for (const Case c : {Case{3.0f, 0}, Case{3.01f, 1}, Case{0.0f, 0}, Case{100.0f, 1}}) {
        int result = 7;
        EXPECT_EQ(generics->IsActorNear(0, &result, "TOBIAH", "HERE", c.distance), 0);
        EXPECT_EQ(result, c.near) << c.distance;
    }
    // While walking, the walking variant measures from where the walk ends.
    GNotification wait = Wait();
    // No step follows, so Tobiah is still at the origin, 120 units from the door. The walking
    // variant measures 0 from the walk's end and says yes, while the plain one measures 120 and
    // says no.
    ASSERT_EQ(generics->WalkTo(&wait, "TOBIAH", "DOOR"), 0);
    int result = 7;
    EXPECT_EQ(generics->IsWalkingActorNear(0, &result, "TOBIAH", "DOOR", 1.0f), 0);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(generics->IsActorNear(0, &result, "TOBIAH", "DOOR", 1.0f), 0);
    EXPECT_EQ(result, 0);
}

TEST_F(GenericsCast, TheEgoIsTheScenesAndNamedByItsNoun) {
    const char* name = nullptr;
    EXPECT_EQ(generics->GetEgoName(0, &name), 0);
    EXPECT_STREQ(name, "TOBIAH");
    int result = 0;
    EXPECT_EQ(generics->IsCurrentEgo(0, &result, "Tobiah"), 0);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(generics->IsCurrentEgo(0, &result, "WREN"), 0);
    EXPECT_EQ(result, 0);
    world.ego = nullptr;
    // The start value makes it visible that the name is written on failure too: without an ego the
    // caller gets an empty string, not the old pointer.
    name = "x";
    EXPECT_EQ(generics->GetEgoName(0, &name), 1);
    EXPECT_STREQ(name, "");
}

TEST_F(GenericsCast, MorphsNeedAStartFrameBeforeTheEndAndSomeFrames) {
    const GAnimationHandle h = render::CreateAnimation(*engine, "morphed", -1);
    ASSERT_NE(h, 0u);
    render::SetAnimationFrameCount(*engine, h, 10);
    int frames = 0;
    render::GetAnimationFrame(*engine, render::LoadAnimation(*engine, "morphed", -1, false),
                              &frames);
    // The cases depend on this length, so the test stops here if the count was not taken over.
    ASSERT_EQ(frames, 10);
    struct Case {
        int start;
        int frames;
        int rc;
    };
    // Ten frames are numbered 0 to 9. Start 10 is past the last one, -1 is before the first, and a
    // morph over 0 frames is refused even from a good start. Start 9 with 3 frames is accepted, so
    // the morph's length is not measured against the frames left in the animation.
    for (const Case c : {Case{10, 3, 1}, Case{9, 0, 1}, Case{-1, 3, 1}, Case{9, 3, 0}}) {
        EXPECT_EQ(generics->StartMorphAnimation(1, nullptr, "morphed", c.start, c.frames), c.rc)
            << c.start << " " << c.frames;
    }
}

TEST_F(GenericsCast, InterpolationReachesEveryLoadedAnimationAndThoseMadeLater) {
    const GAnimationHandle walk = render::CreateAnimation(*engine, "ego_walk", -1);
    ASSERT_NE(walk, 0u);
    // Looks the animation up afresh on every call, so it sees the flag as it is after each switch.
    const auto interpolates = [&](GAnimationHandle h) {
        return (render::GetAnimation(*engine, h)->m_Flags & render::kAnimInterpolate) != 0;
    };
    EXPECT_EQ(generics->DisableInterpolation(), 0);
    EXPECT_FALSE(interpolates(walk));
    // This one is created after the switch, so the command must also change what new animations
    // start with, besides going through those that exist.
    EXPECT_FALSE(interpolates(render::CreateAnimation(*engine, "later", -1)));
    EXPECT_EQ(generics->EnableInterpolation(), 0);
    EXPECT_TRUE(interpolates(walk));
    EXPECT_TRUE(interpolates(render::CreateAnimation(*engine, "later_still", -1)));
}

TEST_F(GenericsCast, StoppingASoundThatDoesNotPlayChangesNothing) {
    // Having nothing to stop counts as success, so a script may stop a sound without knowing
    // whether it is playing.
    EXPECT_EQ(generics->StopSound("never_started"), 0);
}

TEST_F(GenericsCast, LipSyncAnimationsTakeTheLanguageLetterBeforeTheirName) {
    const GAnimationHandle h = render::CreateAnimation(*engine, "Etalk", 1);
    ASSERT_NE(h, 0u);
    render::SetAnimationFrameCount(*engine, h, 4);
    // With 1 as the third argument the name talk finds Etalk. With -1 it is looked up as it
    // stands, and there is no animation called just talk, so the same name is refused.
    EXPECT_EQ(generics->StartAnimation(1, nullptr, 1, 0, 0, "talk"), 0);
    EXPECT_EQ(generics->StartAnimation(1, nullptr, -1, 0, 0, "talk"), 1);
}

TEST_F(GenericsCast, TheDialoguePreloadWalksConsecutiveLinesAndContinuesFromThere) {
    // The last character counts on from 9 to A, so these four names are consecutive lines. The
    // files carry the language letter E, which the commands' arguments leave out.
    for (const char* line : {"EDLG0000008", "EDLG0000009", "EDLG000000A", "EDLG000000B"})
        mDir.Write(std::string(line) + ".yak", "");
    mFiles.RebuildSearchPaths();
    // A separate object is used because the remembered line is reachable only through the derived
    // class.
    PeekGenerics g;
    EXPECT_EQ(g.StartDialogue(1, nullptr, "DLG0000008", 3), 0);
    EXPECT_EQ(g.mLastDialogue, "DLG000000B");
    // The continued dialogue loads line B and ends quietly at the missing C.
    EXPECT_EQ(g.ContinueDialogue(1, nullptr, 2), 0);
    // The position stays on the line that was not found.
    EXPECT_EQ(g.mLastDialogue, "DLG000000C");
    // A dialogue whose first line is missing has nothing to load.
    EXPECT_EQ(g.StartDialogueNoFidgets(1, nullptr, "DLG000000Z", 1), 1);
    // Zero lines are accepted, and the position then stays on the line that was named, since
    // nothing moves it on.
    EXPECT_EQ(g.StartVoiceOver(1, nullptr, "DLG0000008", 0), 0);
    EXPECT_EQ(g.mLastDialogue, "DLG0000008");
}

} // namespace

namespace {
// What decides that a walk out of the player's sight skips: the engine camera's view.
TEST_F(GenericsCast, ASphereIsInViewInFrontOfTheEyeAndWithinTheSides) {
    render::SetCameraTargetPos(*engine, GVector3(0.0f, 0.0f, 0.0f), false);
    render::SetCameraViewDist(*engine, 200.0f, false);
    render::SetCameraHorizAngle(*engine, 0.7f, false);
    render::SetCameraVertAngle(*engine, 0.3f, true);
    // Eye and direction are read back from the camera, so the cases stay in place relative to the
    // view if the angles above are changed.
    const GVector3 eye = render::GetCameraEyePos(*engine);
    const GVector3 ahead = render::GetCameraDirection(*engine);
    // The cross product with the up axis gives a level direction across the view. It is normalized
    // so that the factors below are distances in units.
    GVector3 side = CrossProduct(ahead, GVector3(0.0f, 1.0f, 0.0f));
    side.Normalize();
    struct Case {
        const char* what;
        GVector3 centre;
        float radius;
        bool seen;
    };
    // The huge sphere has its centre 5000 units aside, but with a radius of 4900 its surface comes
    // within 100 units of the target. The one beside the eye is 2 across and 1 ahead, about 2.2
    // from the eye, so its radius of 3 encloses the eye. A check of the centre alone would not do
    // for these two.
    const Case cases[] = {
        {"the target", GVector3(), 1.0f, true},
        {"behind the eye", eye - ahead * 50.0f, 1.0f, false},
        {"far to the side", side * 5000.0f, 1.0f, false},
        {"far to the side but huge", side * 5000.0f, 4900.0f, true},
        {"just beside the eye, reaching in", eye + side * 2.0f + ahead * 1.0f, 3.0f, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSphereInCameraView(*engine, c.centre, c.radius), c.seen) << c.what;
}
} // namespace

namespace {
// A case script walks the ego, plays two dialogue lines with captions, a sound and a missing
// movie, each waited on, and ends; its preload loads the lines it plays and no others.
TEST_F(GenericsCast, ACaseScriptRunsToItsEndAndItsPreloadLoadsOnlyWhatItPlays) {
    // Three lines exist on disk but the script asks for two, so the third can be absent from the
    // table only because the preload stopped at the count.
    for (const char* line : {"EDLG0000008", "EDLG0000009", "EDLG000000A"})
        mDir.Write(std::string(line) + ".yak", "[HEADER]\n4\n");
    WriteFont("f_cherryred"); // the captions' font when no colour is named
    mFiles.RebuildSearchPaths();
    const char* text = "wait WalkTo(\"TOBIAH\", \"DOOR\");"
                       "wait StartDialogue(\"DLG0000008\", 2);"
                       "AddCaptionEgo(\"Here we are.\"); AddCaptionVoiceOver(\"Later.\");"
                       "wait PlaySound(\"ding\"); wait PlayFullScreenMovie(\"nomovie\");";
    ASSERT_TRUE(app->mVexilEngine->PreloadCommand("Case", text));
    // The engine's table of animations is the trace of what the pass loaded.
    EXPECT_NE(engine->m_Animations.FindByName("EDLG0000008"), nullptr);
    EXPECT_NE(engine->m_Animations.FindByName("EDLG0000009"), nullptr);
    EXPECT_EQ(engine->m_Animations.FindByName("EDLG000000A"), nullptr);
    EXPECT_EQ(tobiah->mpWalkerMgr->GetState(), ActorWalker::kIdle); // a preload walks nobody

    // The run: each wait goes on when its work ends (the walk, the lines, the sound that
    // cannot start, the movie that is missing), and the script reaches its end. It runs in a
    // process of its own: a missing movie is said once per run of the program.
    const pid_t child = fork();
    // The child works on a copy of the memory, so a failed check in it would not reach the
    // parent's test result. It reports through its exit code instead, and leaves with _exit so
    // that the fixture's teardown and the exit handlers do not run a second time.
    if (child == 0) {
        // A code other than the fixture's 7, so the end of the script cannot be mistaken for
        // another wait.
        const GNotification done(&counter, 99);
        if (!app->mVexilEngine->RunCommand("Case", text, &done))
            _exit(1);
        // At most 2000 rounds of 33 ms, 66 seconds of game time, so a script stuck in one of its
        // waits ends with code 2 and does not leave the parent waiting.
        for (int i = 0; i < 2000 && counter.codes.empty(); ++i) {
            // The engine's animations take the time passed, while the animator takes the absolute
            // clock. Step then moves that clock by the same 33 ms, which keeps the two together.
            engine->UpdateAnimations(33);
            app->mAnimator->OnUpdate(now);
            Step();
        }
        if (counter.codes != std::vector<int>{99})
            _exit(2);
        _exit(std::fabs(tobiah->mpWalkerMgr->GetPosition().x - 120.0f) <= 4.0f ? 0 : 3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // The exit code has a meaning only if the child ended by itself. A child killed by a signal
    // stops the test here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1 no run, 2 not at its end, 3 the ego not at the door";
}
} // namespace
