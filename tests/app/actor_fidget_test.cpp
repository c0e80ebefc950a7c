// An actor's idle, talk and listen fidgets read from ".gas" files, on the stepped clock with the
// recording animation host.
#include "app/actors/actor_fidget.h"
#include "engine/storage/member_persist.h"
#include "tests/actors/walk_fixture.h"
#include "tests/app/autoscript_fixture.h"
#include "tests/support/persist_roundtrip.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

class FidgetTest : public AutoScriptTest {
protected:
    void SetUp() override {
        AutoScriptTest::SetUp();
        mDir.Write("idle.gas", "ANIM IDLE\nLOOP");
        mDir.Write("talk.gas", "ANIM TALK\nLOOP");
        mDir.Write("listen.gas", "ANIM LISTEN\nLOOP");
        mDir.Write("a.gas", "ANIM A\nLOOP");
        mDir.Write("b.gas", "ANIM B\nLOOP");
        // Complex: it has a clean-up that plays STRETCH before the idle may end.
        mDir.Write("stroll.gas", "USE CLEANUP WAVE STRETCH\nUSE IPOS 0 0 0\nANIM WAVE\nWAIT 1\n"
                                 "LOOP");
        host->mLengths["STRETCH"] = 800;
    }
    void TearDown() override {
        actor.reset();
        AutoScriptTest::TearDown();
    }
    // An actor with the fidget files; a figure makes it walk.
    Actor& MakeActor(const char* idle, const char* talk, const char* listen,
                     std::unique_ptr<WalkFigure> figure = nullptr) {
        actor = std::make_unique<Actor>("EGO", ModelObject::kTypeActor, 1, 0);
        actor->mInitIdleFidget = idle;
        actor->mInitTalkFidget = talk;
        actor->mInitListenFidget = listen;
        actor->Init(&world, std::move(figure), Now());
        world.actors = {actor.get()};
        return *actor;
    }
    // An actor whose idle, the file round.gas, walks it: lived until it is 40 units along.
    Actor& MakeWalkingIdle(const char* talk) {
        Actor& a = MakeActor("round.gas", talk, "", std::make_unique<StrideFigure>());
        a.StartFidget(ActorFidget::kKindIdle);
        while (a.GetWalkerMgr()->GetPosition().z < 40.0f && Now() < 20000)
            Live(1);
        return a;
    }
    // Frames of one millisecond: animations end when due and the actor is updated.
    void Live(int ms) {
        Run(ms, [this] {
            host->EndDue();
            if (actor)
                actor->Update(Now());
        });
    }
    // The animations started since the last look.
    std::vector<std::string> Started() {
        std::vector<std::string> names;
        for (const std::string& call : host->mCalls) {
            const std::size_t at = call.find(" anim ");
            if (at != std::string::npos) {
                const std::string rest = call.substr(at + 6);
                names.push_back(rest.substr(0, rest.find(' ')));
            }
        }
        host->mCalls.clear();
        return names;
    }

    TestWalkWorld world;
    std::unique_ptr<Actor> actor;
    NotifyRecorder caller;
};

TEST_F(FidgetTest, ATalkFileServesListeningAndAMissingFileLeavesTheFidgetEmpty) {
    Actor& a = MakeActor("missing.gas", "talk.gas", "");
    ActorFidget* f = a.GetFidgetMgr();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetScript(ActorFidget::kKindIdle), nullptr);
    ASSERT_NE(f->GetScript(ActorFidget::kKindListen), nullptr);
    EXPECT_EQ(f->GetScript(ActorFidget::kKindListen)->mFileName, "talk.gas");
    a.StartFidget(ActorFidget::kKindListen, GNotification(&caller, 1));
    Live(5);
    EXPECT_EQ(a.GetFidgetState(), ActorFidget::kListen);
    EXPECT_EQ(a.mState, Actor::kStateFidget);
    EXPECT_EQ(Started(), (std::vector<std::string>{"TALK"}));
    // An empty fidget only answers.
    a.StartFidget(ActorFidget::kKindIdle, GNotification(&caller, 2));
    Live(2);
    EXPECT_EQ(caller.mCodes, (std::vector<int>{1, 2}));
    EXPECT_EQ(a.GetFidgetState(), ActorFidget::kListen);
}

TEST_F(FidgetTest, TwoNewIdlesInOneFrameInstallTheSecond) {
    Actor& a = MakeActor("idle.gas", "", "");
    a.StartFidget(ActorFidget::kKindIdle);
    Live(10);
    EXPECT_EQ(Started(), (std::vector<std::string>{"IDLE"}));
    a.RequestNewIdle("a.gas");
    a.RequestNewIdle("b.gas");
    EXPECT_EQ(a.GetFidgetMgr()->GetPendingCount(), 2);
    Live(10);
    ActorFidget* f = a.GetFidgetMgr();
    EXPECT_EQ(f->GetPendingCount(), 0);
    ASSERT_NE(f->GetScript(ActorFidget::kKindIdle), nullptr);
    EXPECT_EQ(f->GetScript(ActorFidget::kKindIdle)->mFileName, "b.gas");
    EXPECT_EQ(Started(), (std::vector<std::string>{"B"}));
    EXPECT_EQ(f->GetState(), ActorFidget::kIdle);
}

// A complex idle that hands over to another by NEWIDLE (the new file installed once its
// clean-up has ended) leaves the actor free for the new idle, which starts there and then.
TEST_F(FidgetTest, ANewIdleAfterAComplexIdleStartsOnceItsCleanupHasEnded) {
    Actor& a = MakeActor("stroll.gas", "", "");
    a.StartFidget(ActorFidget::kKindIdle);
    Live(1100);
    ASSERT_EQ(a.GetFidgetState(), ActorFidget::kIdleComplex);
    Started();
    a.RequestNewIdle("a.gas");
    Live(3000);
    ActorFidget* f = a.GetFidgetMgr();
    ASSERT_NE(f->GetScript(ActorFidget::kKindIdle), nullptr);
    EXPECT_EQ(f->GetScript(ActorFidget::kKindIdle)->mFileName, "a.gas");
    EXPECT_EQ(f->GetState(), ActorFidget::kIdle);
    const std::vector<std::string> played = Started();
    EXPECT_NE(std::find(played.begin(), played.end(), "STRETCH"), played.end());
    EXPECT_NE(std::find(played.begin(), played.end(), "A"), played.end());
}

TEST_F(FidgetTest, StopFidgetOnAComplexIdleAnswersWhenItsCleanupHasEnded) {
    Actor& a = MakeActor("stroll.gas", "", "");
    a.StartFidget(ActorFidget::kKindIdle);
    Live(1100);
    ASSERT_EQ(a.GetFidgetState(), ActorFidget::kIdleComplex);
    a.StopFidget(GNotification(&caller, 7));
    Live(400);
    EXPECT_TRUE(caller.mCodes.empty()) << "answered before the clean-up ended";
    EXPECT_EQ(a.GetFidgetMgr()->GetPendingCount(), 1);
    // A second stop while the first is under way is answered at once.
    a.Interrupt(GAutoNotification(caller.GetHandle(), 8));
    Live(1);
    EXPECT_EQ(caller.mCodes, (std::vector<int>{8}));
    Live(3000);
    EXPECT_EQ(caller.mCodes, (std::vector<int>{8, 7}));
    EXPECT_EQ(a.GetFidgetState(), ActorFidget::kNone);
    EXPECT_EQ(a.mState, Actor::kStateHeld);
    EXPECT_EQ(a.GetFidgetMgr()->GetPendingCount(), 0);
    const std::vector<std::string> played = Started();
    EXPECT_NE(std::find(played.begin(), played.end(), "STRETCH"), played.end());
}

// A complex idle whose clean-up hands over to another idle (USE NEWIDLE) and is interrupted:
// with no one waiting for the actor, the actor goes on in the new idle; a waiter has the actor
// held, with the new idle installed for the next start.
TEST_F(FidgetTest, AnInterruptedIdleHandsOverToItsCleanupsNewIdleUnlessSomeoneWaits) {
    mDir.Write("handover.gas", "USE CLEANUP WAVE STRETCH\nUSE IPOS 0 0 0\nUSE NEWIDLE a\n"
                               "ANIM WAVE\nWAIT 1\nLOOP");
    struct Case {
        const char* name;
        bool waits;
        int state;      // the fidget state once the clean-up has ended
        int actorState; // the actor's
    };
    const Case cases[] = {
        {"no one waits", false, ActorFidget::kIdle, Actor::kStateFidget},
        {"a waiter", true, ActorFidget::kNone, Actor::kStateHeld},
    };
    for (const Case& c : cases) {
        Actor& a = MakeActor("handover.gas", "", "");
        a.StartFidget(ActorFidget::kKindIdle);
        Live(1100);
        ASSERT_EQ(a.GetFidgetState(), ActorFidget::kIdleComplex) << c.name;
        Started();
        caller.mCodes.clear();
        a.Interrupt(c.waits ? GAutoNotification(caller.GetHandle(), 3) : GAutoNotification());
        Live(3000);
        ActorFidget* f = a.GetFidgetMgr();
        ASSERT_NE(f->GetScript(ActorFidget::kKindIdle), nullptr) << c.name;
        EXPECT_EQ(f->GetScript(ActorFidget::kKindIdle)->mFileName, "A.GAS") << c.name;
        EXPECT_EQ(f->GetState(), c.state) << c.name;
        EXPECT_EQ(a.mState, c.actorState) << c.name;
        EXPECT_EQ(f->GetPendingCount(), 0) << c.name;
        EXPECT_EQ(caller.mCodes, c.waits ? std::vector<int>{3} : std::vector<int>{}) << c.name;
        const std::vector<std::string> played = Started();
        EXPECT_NE(std::find(played.begin(), played.end(), "STRETCH"), played.end()) << c.name;
        // The new idle goes on playing, or stays still until the idle is next started.
        Live(2000);
        const std::vector<std::string> later = Started();
        EXPECT_EQ(std::count(later.begin(), later.end(), "A") > 0, !c.waits) << c.name;
        actor.reset();
    }
}

// A line spoken while a complex idle walks its actor asks for the talk fidget, and at its end
// for the listen one: each is remembered as the next fidget while the idle walks, the later
// replacing the earlier, and starts once the idle has been stopped and has finished.
TEST_F(FidgetTest, TalkAndListenAskedForOverAWalkingIdleAreKeptForWhenItHasFinished) {
    mDir.Write("pace.gas", "USE IPOS 0 0 0\nWALKTO 0 0 150\nWALKTO 0 0 0\nLOOP");
    Actor& a = MakeActor("pace.gas", "talk.gas", "listen.gas", std::make_unique<StrideFigure>());
    a.StartFidget(ActorFidget::kKindIdle);
    Live(300);
    ASSERT_EQ(a.mState, Actor::kStateAutoWalk);
    ASSERT_EQ(a.GetFidgetState(), ActorFidget::kIdleComplex);
    a.RequestFidget(ActorFidget::kKindTalk);
    EXPECT_EQ(a.GetFidgetMgr()->GetNextState(), ActorFidget::kTalk);
    a.RequestFidget(ActorFidget::kKindListen);
    EXPECT_EQ(a.GetFidgetMgr()->GetNextState(), ActorFidget::kListen);
    // An idle asked for while it walks is dropped.
    a.RequestFidget(ActorFidget::kKindIdle);
    EXPECT_EQ(a.GetFidgetMgr()->GetNextState(), ActorFidget::kListen);
    Started();
    a.StopFidget(GNotification(&caller, 4));
    Live(15000);
    EXPECT_EQ(caller.mCodes, (std::vector<int>{4}));
    EXPECT_EQ(a.GetFidgetState(), ActorFidget::kListen);
    EXPECT_EQ(a.GetFidgetMgr()->GetNextState(), ActorFidget::kNone);
    const std::vector<std::string> played = Started();
    EXPECT_NE(std::find(played.begin(), played.end(), "LISTEN"), played.end());
    EXPECT_EQ(std::find(played.begin(), played.end(), "TALK"), played.end());
}

TEST_F(FidgetTest, InterruptPostsEachNotificationOnce) {
    struct Case {
        const char* name;
        const char* idle;
        bool start;
        int answeredBy; // ms after which the notification has come
    };
    const Case cases[] = {
        {"held actor", "idle.gas", false, 1},
        {"simple idle", "idle.gas", true, 1100},
        {"complex idle", "stroll.gas", true, 3000},
        {"no idle file", "", true, 1},
    };
    int code = 0;
    for (const Case& c : cases) {
        Actor& a = MakeActor(c.idle, "", "");
        if (c.start)
            a.StartFidget(ActorFidget::kKindIdle);
        Live(1100);
        caller.mCodes.clear();
        ++code;
        a.Interrupt(GAutoNotification(caller.GetHandle(), code));
        Live(c.answeredBy);
        EXPECT_EQ(caller.mCodes, (std::vector<int>{code})) << c.name;
        Live(3000);
        EXPECT_EQ(caller.mCodes, (std::vector<int>{code})) << c.name << ": posted twice";
        EXPECT_EQ(a.mState, Actor::kStateHeld) << c.name;
        EXPECT_EQ(a.GetFidgetMgr()->GetPendingCount(), 0) << c.name;
        actor.reset();
    }
}

TEST_F(FidgetTest, ATalkRequestWhileWalkingStartsWhenTheWalkEnds) {
    Actor& a = MakeActor("idle.gas", "talk.gas", "", std::make_unique<StrideFigure>());
    ASSERT_TRUE(a.WalkToPoint(GVector3(0, 0, 100), GAutoNotification(), WalkFlags()));
    Live(100);
    ASSERT_NE(a.GetWalkerMgr()->GetState(), ActorWalker::kIdle);
    a.RequestFidget(ActorFidget::kKindTalk);
    EXPECT_EQ(a.GetFidgetMgr()->GetNextState(), ActorFidget::kTalk);
    EXPECT_EQ(a.GetFidgetState(), ActorFidget::kNone);
    // An idle request while walking is dropped.
    a.RequestFidget(ActorFidget::kKindIdle);
    Live(5000);
    ASSERT_EQ(a.GetWalkerMgr()->GetState(), ActorWalker::kIdle);
    EXPECT_EQ(a.GetFidgetState(), ActorFidget::kTalk);
    EXPECT_EQ(a.GetFidgetMgr()->GetNextState(), ActorFidget::kNone);
    const std::vector<std::string> played = Started();
    ASSERT_FALSE(played.empty());
    EXPECT_EQ(played, std::vector<std::string>(played.size(), "TALK"));
}

// A walk asked of a fidgeting actor waits for the fidget to stop. An animation played on the
// actor meanwhile stops its walker and keeps its place, as the animator does before it plays:
// the waiting walk is not dropped. It starts when the fidget has stopped, and its waiter hears
// once, when it ends.
TEST_F(FidgetTest, AWaitingWalkOutlastsAnAnimationPlayedOnTheActorAndTellsItsWaiterOnce) {
    Actor& a = MakeActor("idle.gas", "", "", std::make_unique<StrideFigure>());
    a.StartFidget(ActorFidget::kKindIdle);
    Live(10);
    ASSERT_EQ(a.mState, Actor::kStateFidget);
    ActorWalker& walker = *a.GetWalkerMgr();
    ASSERT_TRUE(a.WalkToPoint(GVector3(0, 0, 100), GAutoNotification(caller.GetHandle(), 1),
                              WalkFlags::Script(false)));
    ASSERT_NE(walker.GetFidgetWaitWalk(), nullptr);
    walker.StopWalk();
    walker.SavePosition(true);
    EXPECT_NE(walker.GetFidgetWaitWalk(), nullptr) << "the waiting walk was dropped";
    Live(6000);
    EXPECT_EQ(caller.mCodes, (std::vector<int>{1}));
    EXPECT_EQ(walker.GetState(), ActorWalker::kIdle);
    EXPECT_NEAR(walker.GetPosition().z, 100.0f, 1e-3f);
    Live(1000);
    EXPECT_EQ(caller.mCodes, (std::vector<int>{1})) << "told twice";
}

// An interrupt ends a walk where the actor is and holds it: the walk's waiter and the
// interrupter hear once each, and no idle starts under the interrupter.
TEST_F(FidgetTest, AnInterruptedWalkHoldsTheActorWithoutRestartingItsIdle) {
    Actor& a = MakeActor("idle.gas", "", "", std::make_unique<StrideFigure>());
    ASSERT_TRUE(a.WalkToPoint(GVector3(0, 0, 300), GAutoNotification(caller.GetHandle(), 1),
                              WalkFlags::Approach()));
    Live(500);
    const ActorWalker& walker = *a.GetWalkerMgr();
    ASSERT_NE(walker.GetState(), ActorWalker::kIdle);
    ASSERT_EQ(a.mState, Actor::kStateWalking);
    Started();
    a.Interrupt(GAutoNotification(caller.GetHandle(), 2));
    EXPECT_EQ(walker.GetState(), ActorWalker::kIdle);
    EXPECT_EQ(a.mState, Actor::kStateHeld);
    const float stopped = walker.GetPosition().z;
    Live(3000);
    EXPECT_EQ(caller.mCodes, (std::vector<int>{1, 2}));
    EXPECT_EQ(a.mState, Actor::kStateHeld);
    EXPECT_EQ(a.GetFidgetState(), ActorFidget::kNone);
    EXPECT_TRUE(Started().empty()) << "the idle restarted";
    EXPECT_FLOAT_EQ(walker.GetPosition().z, stopped);
}

TEST_F(FidgetTest, ATalkRequestDuringAnActionTakesOverFromTheListenFidget) {
    Actor& a = MakeActor("idle.gas", "talk.gas", "listen.gas");
    a.StartFidget(ActorFidget::kKindListen, GNotification());
    Live(10);
    ASSERT_EQ(a.GetFidgetState(), ActorFidget::kListen);
    EXPECT_EQ(Started(), (std::vector<std::string>{"LISTEN"}));
    // A conversation: the listener is asked to speak while its listen gestures play.
    world.inAction = true;
    a.RequestFidget(ActorFidget::kKindTalk);
    EXPECT_EQ(a.GetFidgetMgr()->GetNextState(), ActorFidget::kTalk);
    EXPECT_EQ(a.GetFidgetState(), ActorFidget::kListen) << "switched in the middle of a gesture";
    // The switch comes when the listen script reaches its next node.
    Live(3000);
    EXPECT_EQ(a.GetFidgetState(), ActorFidget::kTalk);
    EXPECT_EQ(a.GetFidgetMgr()->GetNextState(), ActorFidget::kNone);
    const std::vector<std::string> played = Started();
    ASSERT_FALSE(played.empty());
    EXPECT_EQ(played, std::vector<std::string>(played.size(), "TALK"))
        << "the listen fidget went on";
    // And back to listening when another speaks.
    a.RequestFidget(ActorFidget::kKindListen);
    Live(3000);
    EXPECT_EQ(a.GetFidgetState(), ActorFidget::kListen);
    ASSERT_FALSE(Started().empty());
    EXPECT_TRUE(a.GetFidgetMgr()->GetScript(ActorFidget::kKindListen)->IsRunning());
    EXPECT_FALSE(a.GetFidgetMgr()->GetScript(ActorFidget::kKindTalk)->IsRunning());
}

// A walking idle that runs once (no LOOP) and is stopped on its walk: the walk ends the list,
// and the clean-up asked for still walks the actor on to its place; the stop is answered then.
// (The place lies straight ahead: the test's figure has no turning animation.)
TEST_F(FidgetTest, StopFidgetOnAWalkingIdleThatEndsItsListAnswersAfterItsCleanup) {
    mDir.Write("once.gas", "USE IPOS 0 0 240\nWALKTO 0 0 150");
    Actor& a = MakeActor("once.gas", "", "", std::make_unique<StrideFigure>());
    a.StartFidget(ActorFidget::kKindIdle);
    Live(300);
    ASSERT_EQ(a.mState, Actor::kStateAutoWalk);
    a.StopFidget(GNotification(&caller, 7));
    Live(15000);
    EXPECT_EQ(caller.mCodes, (std::vector<int>{7}));
    EXPECT_EQ(a.GetFidgetState(), ActorFidget::kNone);
    EXPECT_EQ(a.mState, Actor::kStateHeld);
    EXPECT_EQ(a.GetFidgetMgr()->GetPendingCount(), 0);
    EXPECT_NEAR(a.GetWalkerMgr()->GetPosition().z, 240.0f, 4.0f) << "not walked to its place";
}

// An idle interrupted on one of its walks, whose clean-up has no end animation to play, turns
// that walk into the walk back to its place and ends there: it does not first walk on to where
// its walk led. A conversation (the second flag) takes the USETALK place. Without a place to go
// back to, the idle finishes through its clean-up where its walk ends, and is not sent to the
// origin. (The places lie straight ahead: the test's figure has no turning animation.)
TEST_F(FidgetTest, AnIdleInterruptedOnItsWalkWalksStraightBackToItsPlace) {
    struct Case {
        const char* name;
        const char* file;
        bool conversation;
        float place; // where the actor ends
        float most;  // the farthest it may get on its way
    };
    const Case cases[] = {
        {"place", "USE IPOS 0 0 120\nWALKTO 0 0 400\nWAIT 1\nWALKTO 0 0 0\nLOOP", false, 120, 124},
        {"conversation's place",
         "USE IPOS 0 0 120\nUSETALK IPOS 0 0 160\nWALKTO 0 0 400\n"
         "WAIT 1\nWALKTO 0 0 0\nLOOP",
         true, 160, 164},
        {"named place", "USE IPOS SPOT\nWALKTO 0 0 400\nWAIT 1\nWALKTO 0 0 0\nLOOP", false, 140,
         144},
        {"no place", "WALKTO 0 0 400\nWAIT 1\nWALKTO 0 0 0\nLOOP", false, 400, 404},
    };
    world.positions["SPOT"] = {GVector3(0, 0, 140), 0.0f};
    int code = 0;
    for (const Case& c : cases) {
        mDir.Write("round.gas", c.file);
        Actor& a = MakeWalkingIdle("");
        const ActorWalker& walker = *a.GetWalkerMgr();
        ASSERT_EQ(a.mState, Actor::kStateAutoWalk) << c.name;
        caller.mCodes.clear();
        ++code;
        a.Interrupt(GAutoNotification(caller.GetHandle(), code), true, c.conversation);
        float most = 0.0f;
        for (int ms = 0; ms < 15000 && caller.mCodes.empty(); ++ms) {
            Live(1);
            most = std::max(most, walker.GetPosition().z);
        }
        EXPECT_EQ(caller.mCodes, (std::vector<int>{code})) << c.name;
        EXPECT_NEAR(walker.GetPosition().z, c.place, 4.0f) << c.name;
        EXPECT_LE(most, c.most) << c.name << ": walked on past its place";
        EXPECT_EQ(a.GetFidgetState(), ActorFidget::kNone) << c.name;
        EXPECT_EQ(a.mState, Actor::kStateHeld) << c.name;
        EXPECT_EQ(a.GetFidgetMgr()->GetPendingCount(), 0) << c.name;
        // Held there: the idle does not take up its round again.
        Live(3000);
        EXPECT_EQ(caller.mCodes, (std::vector<int>{code})) << c.name << ": told twice";
        EXPECT_NEAR(walker.GetPosition().z, c.place, 4.0f) << c.name;
        EXPECT_EQ(a.mState, Actor::kStateHeld) << c.name;
        actor.reset();
    }
}

// What is asked of an idle walking back to its place after an interrupt waits until it is
// there: a stop is answered then, and a talk fidget starts then; neither cuts the walk short.
TEST_F(FidgetTest, WhatIsAskedOfAnIdleWalkingBackWaitsUntilItIsThere) {
    mDir.Write("round.gas", "USE IPOS 0 0 120\nWALKTO 0 0 400\nWAIT 1\nWALKTO 0 0 0\nLOOP");
    struct Case {
        const char* name;
        bool talk; // a talk fidget is started, else the fidget is stopped
        int state; // the fidget state once the idle is back
        int actorState;
    };
    const Case cases[] = {
        {"stop", false, ActorFidget::kNone, Actor::kStateHeld},
        {"talk", true, ActorFidget::kTalk, Actor::kStateFidget},
    };
    for (const Case& c : cases) {
        Actor& a = MakeWalkingIdle("talk.gas");
        const ActorWalker& walker = *a.GetWalkerMgr();
        ASSERT_EQ(a.mState, Actor::kStateAutoWalk) << c.name;
        caller.mCodes.clear();
        a.Interrupt(GAutoNotification(caller.GetHandle(), 1), true, false);
        Live(1);
        if (c.talk)
            a.StartFidget(ActorFidget::kKindTalk, GNotification());
        else
            a.StopFidget(GNotification(&caller, 2));
        Live(10);
        // (A second waiter takes the first one's place: the interrupter may hear now.)
        EXPECT_EQ(std::count(caller.mCodes.begin(), caller.mCodes.end(), 2), 0)
            << c.name << ": answered on the way";
        ASSERT_EQ(a.mState, Actor::kStateAutoWalk) << c.name << ": the walk back was cut short";
        Started();
        Live(8000);
        EXPECT_NEAR(walker.GetPosition().z, 120.0f, 4.0f) << c.name;
        ASSERT_FALSE(caller.mCodes.empty()) << c.name;
        EXPECT_EQ(caller.mCodes.back(), c.talk ? 1 : 2) << c.name;
        EXPECT_EQ(caller.mCodes.size(), c.talk ? 1u : 2u) << c.name;
        EXPECT_EQ(a.GetFidgetState(), c.state) << c.name;
        EXPECT_EQ(a.mState, c.actorState) << c.name;
        EXPECT_EQ(a.GetFidgetMgr()->GetPendingCount(), 0) << c.name;
        const std::vector<std::string> played = Started();
        EXPECT_EQ(std::find(played.begin(), played.end(), "TALK") != played.end(), c.talk)
            << c.name;
        actor.reset();
    }
}

// A talk fidget that runs once (no LOOP) ends with its list; the fidget asked for while it
// played takes over in that same step, before the actor's next update. With none asked for
// the actor is free; the talk asked for again starts the ended script once more.
TEST_F(FidgetTest, AFidgetThatEndsItsListHandsOverToTheOneAskedForInTheSameStep) {
    mDir.Write("say.gas", "ANIM SAY");
    struct Case {
        const char* name;
        int asked;        // the kind asked for while the talk plays, -1 none
        int state;        // the fidget state right after the talk's list has ended
        const char* next; // the animation that follows
    };
    const Case cases[] = {
        {"listen asked for", ActorFidget::kKindListen, ActorFidget::kListen, "LISTEN"},
        {"talk asked for again", ActorFidget::kKindTalk, ActorFidget::kTalk, "SAY"},
        {"none asked for", -1, ActorFidget::kNone, nullptr},
    };
    for (const Case& c : cases) {
        Actor& a = MakeActor("idle.gas", "say.gas", "listen.gas");
        a.StartFidget(ActorFidget::kKindTalk);
        Live(10);
        ASSERT_EQ(a.GetFidgetState(), ActorFidget::kTalk) << c.name;
        EXPECT_EQ(Started(), (std::vector<std::string>{"SAY"})) << c.name;
        // A conversation: the speaker is asked for other gestures while its own play.
        world.inAction = true;
        if (c.asked >= 0)
            a.RequestFidget(c.asked);
        // Only the script runs: the actor is not updated.
        Run(1000, [this] { host->EndDue(); });
        EXPECT_EQ(a.GetFidgetState(), c.state) << c.name;
        EXPECT_EQ(a.GetFidgetMgr()->GetNextState(), ActorFidget::kNone) << c.name;
        EXPECT_EQ(a.mState, c.next != nullptr ? Actor::kStateFidget : Actor::kStateHeld) << c.name;
        EXPECT_EQ(Started(),
                  c.next != nullptr ? std::vector<std::string>{c.next} : std::vector<std::string>{})
            << c.name;
        world.inAction = false;
        actor.reset();
    }
}

// A talk or listen fidget that may move the actor must finish before the actor is free, as a
// complex idle must: the action manager asks this before it walks the ego off.
TEST_F(FidgetTest, AComplexTalkOrListenFidgetMustFinishLikeAComplexIdle) {
    struct Case {
        const char* name;
        int kind;
        bool complex;
    };
    const Case cases[] = {
        {"complex idle", ActorFidget::kKindIdle, true},
        {"complex talk", ActorFidget::kKindTalk, true},
        {"complex listen", ActorFidget::kKindListen, true},
        {"simple talk", ActorFidget::kKindTalk, false},
    };
    for (const Case& c : cases) {
        const char* file = c.complex ? "stroll.gas" : "talk.gas";
        Actor& a = MakeActor(c.kind == ActorFidget::kKindIdle ? file : "idle.gas",
                             c.kind == ActorFidget::kKindTalk ? file : "talk.gas",
                             c.kind == ActorFidget::kKindListen ? file : "listen.gas");
        EXPECT_FALSE(a.GetFidgetMgr()->IsInComplexFidget()) << c.name << ": held";
        a.StartFidget(c.kind, GNotification());
        Live(100);
        EXPECT_EQ(a.GetFidgetMgr()->IsInComplexFidget(), c.complex) << c.name;
        actor.reset();
    }
}

// ---- walks asked of a fidgeting actor (the fidget is the actor's own, started by it) ----

// A stray code 0 with no walk waiting starts nothing; a walk asked of an actor running its idle
// waits until the idle has stopped, then walks and tells its waiter once.
TEST_F(FidgetTest, RequestWaitsForTheFidgetAndLateCodeZeroStartsNothing) {
    Actor& a = MakeActor("idle.gas", "", "", std::make_unique<StrideFigure>());
    ActorWalker& w = *a.GetWalkerMgr();
    w.Notify(0);
    EXPECT_EQ(w.GetState(), ActorWalker::kIdle);
    EXPECT_TRUE(world.messages.empty());
    a.StartFidget(ActorFidget::kKindIdle);
    Live(10);
    ASSERT_EQ(a.mState, Actor::kStateFidget);
    ASSERT_TRUE(a.WalkToPoint(GVector3(0, 0, 100), GAutoNotification(caller.GetHandle(), 1),
                              WalkFlags::Script(false)));
    EXPECT_EQ(w.GetState(), ActorWalker::kIdle);
    EXPECT_NE(w.GetFidgetWaitWalk(), nullptr);
    for (int i = 0; i < 3000 && w.GetState() == ActorWalker::kIdle; ++i)
        Live(1);
    EXPECT_EQ(w.GetState(), ActorWalker::kStarting);
    EXPECT_EQ(a.mState, Actor::kStateWalking);
    EXPECT_EQ(a.GetFidgetState(), ActorFidget::kNone);
    Live(6000);
    EXPECT_EQ(caller.mCodes, (std::vector<int>{1}));
    EXPECT_NEAR(w.GetPosition().z, 100.0f, 1e-3f);
}

// The ego in the middle of her fidget's animation walks at once, blending out of its pose into
// the start of her walk; with four frames or fewer left (or another actor) the request waits
// for the fidget to stop.
TEST_F(FidgetTest, AnEgoMidFidgetBlendsIntoHerWalkAtOnceElseTheRequestWaits) {
    struct Case {
        const char* what;
        bool ego;
        int framesLeft;
        bool blends;
    };
    for (const Case& c : {Case{"the ego, five frames left", true, 5, true},
                          Case{"the ego, four frames left", true, 4, false},
                          Case{"another actor, many frames left", false, 30, false}}) {
        SCOPED_TRACE(c.what);
        auto owned = std::make_unique<StrideFigure>();
        StrideFigure& figure = *owned;
        Actor& a = MakeActor("idle.gas", "", "", std::move(owned));
        world.ego = c.ego ? &a : nullptr;
        world.framesLeft = c.framesLeft;
        world.messages.clear();
        caller.mCodes.clear();
        a.StartFidget(ActorFidget::kKindIdle);
        Live(10);
        ASSERT_EQ(a.mState, Actor::kStateFidget);
        ASSERT_TRUE(a.WalkToPoint(GVector3(0, 0, 100), GAutoNotification(caller.GetHandle(), 1),
                                  WalkFlags::Script(false)));
        ActorWalker& w = *a.GetWalkerMgr();
        if (c.blends) {
            EXPECT_EQ(w.GetState(), ActorWalker::kBlendIn);
            EXPECT_EQ(a.mState, Actor::kStateWalking);
            EXPECT_EQ(a.GetFidgetState(), ActorFidget::kNone) << "the fidget goes at once";
            EXPECT_EQ(w.GetFidgetWaitWalk(), nullptr);
            EXPECT_EQ(figure.played, (std::vector<int>{WalkFigure::kStartWalk * 10}))
                << "the walk begins with the blend into StartWalk";
            // The blend ends; StartWalk itself plays next, and the walk's message is sent then.
            EXPECT_TRUE(world.messages.empty());
            for (int i = 0; i < 1000 && w.GetState() == ActorWalker::kBlendIn; ++i)
                Live(1);
            EXPECT_EQ(w.GetState(), ActorWalker::kStarting);
            EXPECT_EQ(figure.played.back(), WalkFigure::kStartWalk);
            ASSERT_FALSE(world.messages.empty());
            EXPECT_EQ(world.messages.front(), ActorWalker::kWalkBegins);
        } else {
            EXPECT_EQ(w.GetState(), ActorWalker::kIdle);
            EXPECT_NE(w.GetFidgetWaitWalk(), nullptr);
            for (int i = 0; i < 3000 && w.GetState() == ActorWalker::kIdle; ++i)
                Live(1);
            EXPECT_EQ(w.GetState(), ActorWalker::kStarting);
            EXPECT_EQ(figure.played.back(), WalkFigure::kStartWalk);
        }
        Live(6000);
        EXPECT_EQ(caller.mCodes, (std::vector<int>{1})) << "the walk's end, once";
        world.ego = nullptr;
        actor.reset();
    }
}

// The animator saves an actor's position before an animation that moves it: a fidgeting actor
// goes on fidgeting, and only a walk that is ended holds the actor.
TEST_F(FidgetTest, SavingThePositionHoldsTheActorOnlyWhenItEndsAWalk) {
    Actor& a = MakeActor("idle.gas", "", "", std::make_unique<StrideFigure>());
    a.StartFidget(ActorFidget::kKindIdle);
    Live(10);
    ASSERT_EQ(a.mState, Actor::kStateFidget);
    ActorWalker& w = *a.GetWalkerMgr();
    w.SavePosition(true);
    EXPECT_EQ(a.mState, Actor::kStateFidget);
    w.Stop();
    EXPECT_EQ(a.mState, Actor::kStateFidget);
    // Held: its fidget stopped.
    a.StopFidget(GNotification());
    Live(1100);
    ASSERT_EQ(a.mState, Actor::kStateHeld);
    ASSERT_TRUE(a.WalkToPoint(GVector3(0, 0, 100), GAutoNotification(caller.GetHandle(), 1),
                              WalkFlags::Script(false)));
    Live(1);
    ASSERT_NE(w.GetState(), ActorWalker::kIdle);
    w.SavePosition(true);
    EXPECT_EQ(w.GetState(), ActorWalker::kIdle);
    EXPECT_EQ(a.mState, Actor::kStateHeld);
    Live(1);
    EXPECT_EQ(caller.mCodes, (std::vector<int>{1})) << "the ended walk tells its caller";
}

// A body turn the look-at asks of a fidgeting actor waits for the fidget to stop; asked again
// for about the same heading it is not asked twice; another heading, asked once the fidget is
// stopped, turns the actor where it stands.
TEST_F(FidgetTest, ABodyTurnIsAskedOnceWhileItWaitsForTheFidget) {
    Actor& a = MakeActor("idle.gas", "", "", std::make_unique<StrideFigure>());
    a.StartFidget(ActorFidget::kKindIdle);
    Live(10);
    ASSERT_EQ(a.mState, Actor::kStateFidget);
    ActorWalker& w = *a.GetWalkerMgr();
    a.TurnBodyTo(-1.0f);
    const WalkToInfo* waiting = w.GetFidgetWaitWalk();
    ASSERT_NE(waiting, nullptr);
    a.TurnBodyTo(-1.05f); // about the same heading: the waiting turn stands
    EXPECT_FLOAT_EQ(waiting->mDestHeading, -1.0f);
    EXPECT_EQ(a.mState, Actor::kStateHeld) << "its fidget was not stopped for the turn";
    // Another heading turns now (the fidget is stopped) and the waiting turn is gone.
    a.TurnBodyTo(-1.5f);
    EXPECT_EQ(w.GetFidgetWaitWalk(), nullptr);
    EXPECT_NE(w.GetState(), ActorWalker::kIdle);
    for (int i = 0; i < 6000 && w.GetState() != ActorWalker::kIdle; ++i)
        Live(1);
    // Within the quarter of the turn's tolerance its end narrows to.
    EXPECT_LE(std::fabs(std::remainder(w.GetHeading() + 1.5f, 6.2831853f)),
              ActorWalker::kPointHeadingTolerance / 4.0f);
    EXPECT_NEAR(w.GetPosition().x, 0.0f, 1e-3f);
    EXPECT_NEAR(w.GetPosition().z, 0.0f, 1e-3f);
}

// An actor placed anew while it fidgets keeps its fidget's pose; one at rest is shown standing.
TEST_F(FidgetTest, PlacingAFidgetingActorKeepsItsPoseAndAnActorAtRestStands) {
    struct PoseFigure : StrideFigure {
        void ShowStandPose() override {
            ++stands;
            StrideFigure::ShowStandPose();
        }
        int stands = 0;
    };
    auto owned = std::make_unique<PoseFigure>();
    PoseFigure& figure = *owned;
    Actor& a = MakeActor("idle.gas", "", "", std::move(owned));
    a.StartFidget(ActorFidget::kKindIdle);
    Live(10);
    ASSERT_EQ(a.mState, Actor::kStateFidget);
    figure.stands = 0;
    a.GetWalkerMgr()->SetPosition(GVector3(50, 0, 50), 1.0f);
    EXPECT_EQ(figure.stands, 0) << "made to stand in the middle of its fidget";
    EXPECT_EQ(a.mState, Actor::kStateFidget);
    EXPECT_NEAR(a.GetWalkerMgr()->GetPosition().x, 50.0f, 1e-3f);
    a.StopFidget(GNotification());
    Live(1100);
    ASSERT_EQ(a.mState, Actor::kStateHeld);
    figure.stands = 0;
    a.GetWalkerMgr()->SetPosition(GVector3(0, 0, 0), 0.0f);
    EXPECT_EQ(figure.stands, 1);
}

// A save from before the fidgets' scripts went into saves holds none: the load reads the
// actor's own fidget files again. A save that says it holds them keeps a slot a script emptied
// on purpose empty.
TEST_F(FidgetTest, AnOlderSaveGetsTheActorsFidgetsBackAndAnEmptiedSlotStaysEmpty) {
    Actor& a = MakeActor("idle.gas", "talk.gas", "");
    const std::string older = PersistWrite(true, "ActorFidget", [](GPersistState& s) {
        int none = ActorFidget::kNone;
        PersistInt(s, "mFidgetState", none, ActorFidget::kNone);
    });
    ActorFidget emptied("", "", "", nullptr);
    const std::string saved = PersistWrite(true, "ActorFidget", [&](GPersistState& s) {
        ActorFidget::PersistMembers(&emptied, s, 4);
    });
    struct Case {
        const char* what;
        const std::string& data;
        int version;
        bool rebuilt;
    };
    for (const Case& c : {Case{"an older save", older, 3, true},
                          Case{"a save holding the scripts", saved, 4, false}}) {
        ActorFidget loaded{GNotifyTarget::LoadPath{}};
        PersistRead(c.data, true, "ActorFidget",
                    [&](GPersistState& s) { ActorFidget::PersistMembers(&loaded, s, c.version); });
        loaded.OnGameLoaded(&a);
        EXPECT_EQ(loaded.GetScript(ActorFidget::kKindIdle) != nullptr, c.rebuilt) << c.what;
        EXPECT_EQ(loaded.GetScript(ActorFidget::kKindTalk) != nullptr, c.rebuilt) << c.what;
        EXPECT_EQ(loaded.GetScript(ActorFidget::kKindListen) != nullptr, c.rebuilt) << c.what;
        EXPECT_EQ(loaded.GetState(), ActorFidget::kNone) << c.what;
    }
}

} // namespace
