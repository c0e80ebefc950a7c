/*
 * Runs actors through whole walks on the test's own clock and checks where they stop, the states
 * on the way, the codes sent to the interface and the notifications delivered. A walk is asked for
 * either through the actor, which takes WalkFlags and changes mState, or straight from its walker
 * with a filled-in record. Step then moves time, updates the actors and delivers what they posted,
 * so a test that skips Step must deliver by itself. Later groups add a boundary map with two
 * walkers, different frame lengths, and a sound manager that records footsteps.
 */
#include "tests/actors/walk_fixture.h"

#include "engine/core/angles.h"
#include "engine/core/sound_services.h"

#include <cstdio>

#include <cmath>

namespace {

// Heading 0 faces +z, since the figure moves by the sine in x and the cosine in z; a heading of pi
// therefore faces -z.
constexpr float kPiF = 3.14159265f;

// Distance on the floor plane; height is left out.
float Dist2D(const GVector3& a, const GVector3& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// A record handed straight to the walker passes through no WalkFlags, so the autoscript mark is
// cleared here by hand.
WalkToInfo ExactPoint(GVector3 p) {
    WalkToInfo info = Actor::MakeWalkToPoint(p);
    info.mbAutoScrWalk = false;
    return info;
}

TEST_F(WalkTest, WalkEndsExactlyOnThePointWithMessagesAndOneNotification) {
    Actor& ego = AddActor("EGO", {0, 0, 0}, 0.0f);
    world.ego = &ego;
    ASSERT_TRUE(ego.WalkToPoint(GVector3(0, 0, 200), counter.Make(5), WalkFlags::Script(true)));
    EXPECT_EQ(ego.mState, Actor::kStateWalking);
    RunUntilIdle();
    const ActorWalker& w = *ego.mpWalkerMgr;
    EXPECT_EQ(w.GetState(), ActorWalker::kIdle);
    EXPECT_NEAR(w.GetPosition().x, 0.0f, 1e-3f);
    EXPECT_NEAR(w.GetPosition().z, 200.0f, 1e-3f);
    // Comparing the whole vector fixes the order of the codes and also their number, so a further
    // or missing 15 fails.
    EXPECT_EQ(world.messages, (std::vector<int>{14, 15, 15}));
    // RunUntilIdle stops as soon as the walker is idle; one more frame lets a late or repeated
    // notification show.
    Step();
    EXPECT_EQ(counter.codes, (std::vector<int>{5}));
    EXPECT_EQ(ego.mState, Actor::kStateHeld);
}

// However long a figure's steps, a walk stops on its end, neither beyond it nor a step short.
TEST_F(WalkTest, LongStridesStopOnThePathsEndNotPastIt) {
    // In one 33 ms frame these speeds cover about 2, 23 and 50 units (1500 * 0.033 = 49.5), so the
    // faster figures could step far over the end in a single frame.
    for (const float speed : {60.0f, 700.0f, 1500.0f}) {
        SCOPED_TRACE(speed);
        Actor& ego = AddActor("EGO", {0, 0, 0}, 0.0f, speed);
        WalkToInfo info = ExactPoint(GVector3(0, 0, 300));
        // Without the exact flag the walk may end short by up to its accuracy, but the last check
        // still allows nothing beyond the end.
        info.mDestPosMustBeExact = 0;
        ASSERT_TRUE(ego.mpWalkerMgr->WalkTo(info, GAutoNotification()));
        RunUntilIdle();
        const ActorWalker& w = *ego.mpWalkerMgr;
        EXPECT_EQ(w.GetState(), ActorWalker::kIdle);
        EXPECT_NEAR(w.GetPosition().x, 0.0f, 1e-3f);
        EXPECT_NEAR(w.GetPosition().z, 300.0f, info.mDestPosAccuracy + 1e-3f);
        EXPECT_LE(w.GetPosition().z, 300.0f + 1e-3f);
        // The world and the figures list hold plain pointers to what the actors vector owns, so
        // all three are emptied together before the next speed.
        world.actors.clear();
        actors.clear();
        figures.clear();
    }
}

TEST_F(WalkTest, ClickUnderTwentyFourUnitsDoesNotWalk) {
    Actor& ego = AddActor("EGO", {0, 0, 0}, 0.0f);
    ego.mpWalkerMgr->UserWalkTo(GVector3(0, 0, 23));
    EXPECT_EQ(ego.mpWalkerMgr->GetState(), ActorWalker::kIdle);
    // A refused click must leave no trace: no animation was played, and code 14, which opens a
    // real walk, was not sent.
    EXPECT_TRUE(figures[0]->played.empty());
    EXPECT_EQ(std::find(world.messages.begin(), world.messages.end(), 14), world.messages.end());
    ego.mpWalkerMgr->UserWalkTo(GVector3(0, 0, 100));
    // The walk begins inside the call, so the state is read without a Step.
    EXPECT_EQ(ego.mpWalkerMgr->GetState(), ActorWalker::kStarting);
}

TEST_F(WalkTest, RequestOverNinetyDegreesOffStopsThenWalks) {
    Actor& ego = AddActor("EGO", {0, 0, 0}, 0.0f);
    ego.mpWalkerMgr->WalkTo(ExactPoint({0, 0, 300}), counter.Make(1));
    // Twenty frames outlast the ten-frame start. By the figure's speeds it covers 9.9 units in the
    // start and 19.8 after it, so the next target, (100, 300) seen from about z 30, lies some 20
    // degrees off the heading.
    for (int i = 0; i < 20; ++i)
        Step();
    ASSERT_EQ(ego.mpWalkerMgr->GetState(), ActorWalker::kWalking);
    // Within 90 degrees: the walk goes on without a stop.
    ego.mpWalkerMgr->WalkTo(ExactPoint({100, 0, 300}), counter.Make(2));
    EXPECT_EQ(ego.mpWalkerMgr->GetState(), ActorWalker::kWalking);
    // Behind: the actor stops first, the new walk starts after the stop.
    ego.mpWalkerMgr->WalkTo(ExactPoint({0, 0, -200}), counter.Make(3));
    EXPECT_EQ(ego.mpWalkerMgr->GetState(), ActorWalker::kStopping);
    // One frame is enough to end the stop; only then does the walker take up the request it kept.
    Step();
    EXPECT_EQ(ego.mpWalkerMgr->GetState(), ActorWalker::kStarting);
    RunUntilIdle();
    EXPECT_NEAR(ego.mpWalkerMgr->GetPosition().z, -200.0f, 1e-3f);
    // Each replaced notification went once, the last one when the walk ended.
    EXPECT_EQ(counter.codes, (std::vector<int>{1, 2, 3}));
}

// The character's StartTurnRightFrame is where the continued walk picks up after a start that
// turns right; after a straight start it plays from its own start. A loaded actor keeps the
// frame from its character too.
TEST_F(WalkTest, ContinuedWalkAfterAStartTurningRightBeginsOnTheCharactersFrame) {
    CharacterInfo character;
    character.mStartTurnRightFrame = 5;
    // Each case gives the target, the start slot expected first and the frame the continued walk
    // must begin on. The first target lies at atan2(100, -200), about 153 degrees towards +x,
    // which calls for a right turn.
    const struct {
        const char* what;
        GVector3 to;
        int start;
        int continued;
    } cases[] = {
        {"behind on the right", {100, 0, -200}, WalkFigure::kStartTurnRight, 5},
        {"ahead", {0, 0, 200}, WalkFigure::kStartWalk, WalkFigure::kNoFrame},
    };
    for (const bool loaded : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (loaded ? ", loaded" : ""));
            actors.clear();
            world.actors.clear();
            figures.clear();
            Actor& a = AddActor("ANN", {0, 0, 0}, 0.0f, 60.0f, loaded ? nullptr : &character);
            StrideFigure& walking = *figures.back();
            // The figure has no turning start by default. This one lasts ten frames at speed 0, so
            // the actor stays on its spot until the continued walk begins.
            walking.anims[WalkFigure::kStartTurnRight] = {10, 0.0f};
            if (loaded) {
                // As a load goes: the walker comes without the character's data, which the
                // actor reads again before the walker hears that the game is loaded.
                a.SetupCharacter(&character, 0);
                a.OnGameLoaded(&world, nullptr);
            }
            // Both lists are emptied together because they are read by the same index: entry 0
            // must be this walk's start and entry 1 its continuation.
            walking.played.clear();
            walking.startFrames.clear();
            ASSERT_TRUE(a.mpWalkerMgr->WalkTo(ExactPoint(c.to), GAutoNotification()));
            for (int i = 0; i < 40 && walking.played.size() < 2; ++i)
                Step();
            ASSERT_GE(walking.played.size(), 2u);
            EXPECT_EQ(walking.played[0], c.start);
            EXPECT_EQ(walking.played[1], WalkFigure::kContWalk);
            EXPECT_EQ(walking.startFrames[1], c.continued);
        }
    }
}

TEST_F(WalkTest, NotificationPostedOnceWhenStoppedOrDeleted) {
    Actor& a = AddActor("ANN", {0, 0, 0}, 0.0f);
    a.mpWalkerMgr->WalkTo(ExactPoint({0, 0, 300}), counter.Make(1));
    Step();
    a.mpWalkerMgr->Stop();
    // Two frames, so that a second posting of the same notification would be caught.
    Step();
    Step();
    EXPECT_EQ(counter.codes, (std::vector<int>{1}));
    a.mpWalkerMgr->WalkTo(ExactPoint({0, 0, 300}), counter.Make(2));
    Step();
    // The interrupted walk's own notification goes out before the one handed to the stop, hence 2
    // and then 3.
    a.mpWalkerMgr->StopWithNotify(counter.Make(3));
    RunUntilIdle();
    Step();
    EXPECT_EQ(counter.codes, (std::vector<int>{1, 2, 3}));
    a.mpWalkerMgr->WalkTo(ExactPoint({0, 0, -300}), counter.Make(4));
    Step();
    // Destroying an actor in mid-walk still posts its notification, so a waiting caller is not
    // left hanging. No actor remains to update, so delivery is called directly.
    actors.clear();
    world.actors.clear();
    engine.DeliverNotifications();
    EXPECT_EQ(counter.codes, (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(WalkTest, StopWithNotifyWhenIdleSendsAtOnce) {
    Actor& a = AddActor("ANN", {0, 0, 0}, 0.0f);
    a.mpWalkerMgr->StopWithNotify(counter.Make(9));
    // No Step comes before this, which shows that the notification was posted by the call itself.
    engine.DeliverNotifications();
    EXPECT_EQ(counter.codes, (std::vector<int>{9}));
}

TEST_F(WalkTest, SkippingJumpsAlongThePath) {
    Actor& a = AddActor("ANN", {0, 0, 0}, 0.0f);
    a.mpWalkerMgr->WalkTo(ExactPoint({0, 0, 500}), counter.Make(1));
    world.skipping = true;
    // At 60 units a second, 500 units would take over eight seconds; two frames are 66 ms, so only
    // a jump can arrive.
    Step();
    Step();
    EXPECT_EQ(a.mpWalkerMgr->GetState(), ActorWalker::kIdle);
    EXPECT_NEAR(a.mpWalkerMgr->GetPosition().z, 500.0f, 1e-3f);
    EXPECT_EQ(counter.codes, (std::vector<int>{1}));
}

TEST_F(WalkTest, OutOfViewWalkSkipsToItsEnd) {
    Actor& a = AddActor("ANN", {0, 0, 0}, 0.0f);
    world.inView = false;
    // Approach sets skipToView, which permits the skip. Walked in full, 400 units would need more
    // than six seconds, well over the two allowed below.
    a.WalkToPoint(GVector3(0, 0, 400), counter.Make(1), WalkFlags::Approach());
    RunUntilIdle(2000);
    EXPECT_NEAR(a.mpWalkerMgr->GetPosition().z, 400.0f, 1e-3f);
}

TEST_F(WalkTest, ActorWithoutFigureArrivesAtOnce) {
    // Built by hand because AddActor gives every actor a figure.
    Actor a("NOBODY", ModelObject::kTypeActor, 1, 0);
    a.SetupCharacter(nullptr, 0);
    a.Init(&world, nullptr, now);
    EXPECT_TRUE(a.WalkToPoint(GVector3(0, 0, 100), counter.Make(4), WalkFlags::Approach()));
    engine.DeliverNotifications();
    EXPECT_EQ(counter.codes, (std::vector<int>{4}));
    EXPECT_EQ(a.mpWalkerMgr->GetState(), ActorWalker::kIdle);
}

// Two walkers head for each other on a free map.
class MeetingTest : public WalkTest {
protected:
    // 64 cells across 640 units make ten units a cell, and the offset of 320 puts the world's
    // origin in the middle of the map.
    void SetUp() override {
        ASSERT_TRUE(map.SetMap(std::vector<std::uint8_t>(64 * 64, 0), GSize(64, 64),
                               {640.0f, 640.0f}, {320.0f, 320.0f}));
        world.collision = &map;
    }
    Collision map;
};

TEST_F(MeetingTest, NonEgoPausesAndReplansEgoNeverPauses) {
    Actor& ego = AddActor("EGO", {0, 0, -150}, 0.0f);
    Actor& ann = AddActor("ANN", {0, 0, 150}, kPiF);
    world.ego = &ego;
    ego.WalkToPoint(GVector3(0, 0, 200), counter.Make(1), WalkFlags::Script(true));
    ann.WalkToPoint(GVector3(0, 0, -200), counter.Make(2), WalkFlags::Script(false));
    int annPause = -1;
    int pausedFor = 0;
    // Measures Ann's first pause only: annPause keeps the frame it was first seen, pausedFor grows
    // while it lasts, and the loop breaks once she leaves it. The ego is checked on every frame.
    for (int i = 0; i < 600 && (ego.mpWalkerMgr->GetState() != ActorWalker::kIdle ||
                                ann.mpWalkerMgr->GetState() != ActorWalker::kIdle);
         ++i) {
        Step();
        EXPECT_NE(ego.mpWalkerMgr->GetState(), ActorWalker::kCollisionPause);
        if (ann.mpWalkerMgr->GetState() == ActorWalker::kCollisionPause) {
            if (annPause < 0)
                annPause = now;
            pausedFor = now - annPause;
        } else if (annPause >= 0 && pausedFor > 0) {
            break;
        }
    }
    ASSERT_GE(annPause, 0) << "the non-ego never paused";
    // The last paused frame comes up to one frame before the real end, so 33 ms is added. A pause
    // of 1001 ms is last seen at 990, and 990 + 33 = 1023 passes.
    EXPECT_GE(pausedFor + 33, 1001);
    EXPECT_LE(pausedFor, 2001 + 33);
    RunUntilIdle();
    EXPECT_NEAR(ego.mpWalkerMgr->GetPosition().z, 200.0f, 1e-3f);
    EXPECT_NEAR(ann.mpWalkerMgr->GetPosition().z, -200.0f, 1e-3f);
    Step();
    // Only the number is checked, since which walker arrives first does not matter here.
    EXPECT_EQ(counter.codes.size(), 2u);
}

TEST_F(MeetingTest, PauseOfThirtySecondsArrivesInPlace) {
    Actor& ego = AddActor("EGO", {0, 0, 0}, 0.0f);
    // Each footprint has the default radius of 14, so at 20 units apart the two already overlap
    // (14 + 14 = 28), and Ann's way to -200 leads through the ego.
    Actor& ann = AddActor("ANN", {0, 0, 20}, kPiF);
    world.ego = &ego;
    // The ego keeps walking on the spot next to Ann, heeding nobody: its walk never ends.
    figures[0]->anims[WalkFigure::kContWalk].speed = 0.0f;
    figures[0]->anims[WalkFigure::kStartWalk].speed = 0.0f;
    ego.mpWalkerMgr->SetUseBoundary(false);
    ego.WalkToPoint(GVector3(0, 0, 300), counter.Make(1), WalkFlags::Script(true));
    ann.WalkToPoint(GVector3(0, 0, -200), counter.Make(2), WalkFlags::Script(false));
    const GVector3 start = ann.mpWalkerMgr->GetPosition();
    // 1200 frames are 39.6 seconds, enough for the thirty-second limit to run out.
    for (int i = 0; i < 1200 && ann.mpWalkerMgr->GetState() != ActorWalker::kIdle; ++i)
        Step();
    EXPECT_EQ(ann.mpWalkerMgr->GetState(), ActorWalker::kIdle);
    EXPECT_LT(Dist2D(ann.mpWalkerMgr->GetPosition(), start), 1.0f);
    EXPECT_GE(ann.mpWalkerMgr->GetWalkClock(), 30000);
    Step();
    // Ann's caller is told although she never got there; the ego's code 1 is absent because its
    // walk is still going.
    EXPECT_EQ(counter.codes, (std::vector<int>{2}));
}

} // namespace

namespace {

// The layer time an update brings is cut into the figure's frames: long frames and short
// ones walk the same walk to the same end, and each update leaves the actor at the time given.
TEST_F(WalkTest, AWalkEndsOnItsPointWhateverTheFrameLength) {
    // Shorter than a 33 ms figure frame, equal to it, and longer without being a multiple: 250
    // holds seven frames (231 ms) and leaves 19 over.
    for (const int frame : {10, 33, 250}) {
        SCOPED_TRACE(frame);
        Actor& a = AddActor("ANN", {0, 0, 0}, 0.0f);
        counter.codes.clear();
        // The frame length doubles as the notification code, so each pass expects a code of its
        // own.
        a.WalkToPoint(GVector3(0, 0, 300), counter.Make(frame), WalkFlags::Script(false));
        for (int i = 0; i < 60000 / frame && a.mpWalkerMgr->GetState() != ActorWalker::kIdle; ++i)
            Step(frame);
        Step(frame);
        EXPECT_EQ(a.mLastUpdateTime, now);
        EXPECT_EQ(a.mpWalkerMgr->GetState(), ActorWalker::kIdle);
        EXPECT_NEAR(a.mpWalkerMgr->GetPosition().z, 300.0f, 1e-3f);
        EXPECT_EQ(counter.codes, (std::vector<int>{frame}));
        world.actors.clear();
        actors.clear();
        figures.clear();
    }
}

} // namespace

namespace {

// Keeps each 3D sound as one line of text, so a test can compare all its arguments at once; plain
// sounds are accepted but not recorded.
class RecordingSoundMgr : public GSoundMgr {
public:
    int PlaySound(int, const char*, float, bool, int, const GNotification*) override { return 0; }
    int PlaySound3D(int type, const char* name, float volume, bool loop, int priority,
                    const GVector3* p, float minDistance, float maxDistance,
                    const GNotification*) override {
        char text[160];
        // Volume is cut to a whole number, while position and distances are rounded; the height is
        // not written. The point is read through p, so a caller must pass one.
        std::snprintf(text, sizeof text, "%d %s %d %d %d %.0f,%.0f %.0f %.0f", type, name,
                      static_cast<int>(volume), loop ? 1 : 0, priority, static_cast<double>(p->x),
                      static_cast<double>(p->z), static_cast<double>(minDistance),
                      static_cast<double>(maxDistance));
        played.push_back(text);
        return 1;
    }
    void PauseSound(int) override {}
    void ResumeSound(int) override {}
    void SetSoundNotification(int, const GNotification*) override {}
    void FadeSound(int, float, int, int, const GNotification*) override {}
    std::vector<std::string> played;
};

TEST_F(WalkTest, FootstepIsOneThreeDimensionalSound) {
    auto sounds = std::make_unique<RecordingSoundMgr>();
    // The engine takes ownership on the next line; this plain pointer stays usable until the reset
    // at the end of the test.
    RecordingSoundMgr* recorded = sounds.get();
    engine.m_SoundMgr = std::move(sounds);
    Actor& a = AddActor("ANN", {10, 0, 20}, 0.0f);
    a.PlayFootstep(false);
    // In the order of the format: type 1, name foot, volume 100, no loop, priority 10, the actor's
    // x and z, then minimum distance 60 and maximum 840.
    EXPECT_EQ(recorded->played, (std::vector<std::string>{"1 foot 100 0 10 10,20 60 840"}));
    engine.m_SoundMgr.reset();
}

} // namespace
