// The animator with recording actors: fidgets, conflicts, placing actors, loops, morphs,
// blending to the end, animations without frames and the end of the animator.
#include "engine/render/morph.h"
#include "tests/anim/anim_fixture.h"
#include "tools/model_tools/act_writer.h"

namespace {

// One full pass of a test animation is 8 frames of 10 ms, so running for the product of the two,
// 80 ms, takes it to its end.
constexpr int kFrames = 8;
constexpr int kFrameMs = 10;

// Adds to the fixture's ego a second actor, ann, and a crate that is a scene model but no actor,
// so records can be tried with both kinds.
class AnimatorTest : public AnimFixture {
protected:
    AnimatorTest() : ann(log, "ANN", 12), crate("CRATE", ModelObject::kTypeModel, 0, 0) {
        for (const char* model : {"bob", "ann", "crate"}) {
            tools::ModelDesc cube = tools::MakeCubeModel();
            WriteModel(model, cube);
            tools::ActionDesc action;
            action.modelName = model;
            const auto& points = cube.meshes[0].groups[0].positions;
            // Every frame holds the cube's own positions, so playing an action changes no shape.
            // These tests watch timing, records and placement, not vertices.
            for (int f = 0; f < kFrames; ++f)
                action.frames.push_back({{0, {tools::PositionsRecord(0, points)}}});
            Write(std::string(model) + ".act", tools::WriteActFile(action));
        }
        world.actors.push_back(&ann);
        animator.AddActor(&ann);
        world.sceneModels = {&ego, &ann, &crate};
        ego.mState = ann.mState = 1; // busy: no fidget to wait for unless a test says so
    }

    // An animation of the actions' models, kFrameMs a frame.
    render::GAnimationHandle Make(const char* name, std::vector<const char*> actions) {
        // An action carries the name of its model, as the constructor wrote the files, so the list
        // of actions is also the list of models the animation uses. A name given twice adds its
        // action twice.
        const render::GAnimationHandle h = render::CreateAnimation(engine, name, 0);
        for (const char* a : actions)
            render::AddAnimationModelAction(engine, h, 0, a, nullptr, false);
        render::SetAnimationFrameCount(engine, h, kFrames);
        render::GetAnimation(engine, h)->m_FrameRate = kFrameMs;
        return h;
    }
    // Plays the given time and delivers what it posted, twice so that the animator's own
    // notifications reach their waiters.
    void Run(int ms) {
        engine.UpdateAnimations(0); // a new animation skips its first update
        engine.UpdateAnimations(ms);
        engine.DeliverNotifications();
        engine.DeliverNotifications();
    }
    // The count runs from the start of the test and isn't reset, so a later check for 1 means that
    // nothing more has come since the first.
    int Heard(int code) { return engine.Count("Notify " + std::to_string(code)); }
    bool Playing(render::GAnimationHandle h) {
        return render::GetAnimation(engine, h)->IsPlaying();
    }

    FakeActor ann;
    ModelObject crate;
};

// The names come out sorted without regard to case, with the repeated bob merged: ann, bob, crate.
// The actors are held in a list parallel to the names, where a model without an actor, such as
// crate, has null.
TEST_F(AnimatorTest, RecordNamesEachModelOnceAndKnowsItsActors) {
    const auto h = Make("talk", {"bob", "ann", "crate", "bob"});
    ASSERT_TRUE(animator.StartAnimation(h, false, GNotification(), false, false, false));
    const AnimRecord& r = *animator.GetRecords().front();
    // The size is asserted first because the checks below index both lists.
    ASSERT_EQ(r.mModelNames.size(), 3u);
    EXPECT_TRUE(StrEqualNoCase(r.mModelNames[0].c_str(), "ann"));
    EXPECT_TRUE(StrEqualNoCase(r.mModelNames[2].c_str(), "crate"));
    EXPECT_EQ(r.mActors[0], &ann);
    EXPECT_EQ(r.mActors[1], &ego);
    EXPECT_EQ(r.mActors[2], nullptr);
}

// Both a fidget and an automatic walk hold the start back. The record exists from the start but
// waits, and each actor's finish arrives as a notification, so the animation begins when the last
// of them is delivered.
TEST_F(AnimatorTest, RecordWaitingForTwoFidgetsPlaysOnTheSecond) {
    ego.mState = Actor::kStateFidget;
    ann.mState = Actor::kStateAutoWalk;
    const auto h = Make("talk", {"bob", "ann"});
    animator.StartAnimation(h, false, GNotification(&engine, 1), false, true, false);
    EXPECT_EQ(animator.GetRecords().front()->mWaitState, AnimRecord::kWaitingFidgets);
    ego.FinishFidgets();
    engine.DeliverNotifications();
    EXPECT_FALSE(Playing(h));
    ann.FinishFidgets();
    engine.DeliverNotifications();
    EXPECT_TRUE(Playing(h));
    Run(kFrames * kFrameMs);
    EXPECT_EQ(Heard(1), 1);
    EXPECT_TRUE(animator.GetRecords().empty());
}

// Two animations that use the same model can't play together, and "BOB" counts as bob. The older
// one is stopped and its caller is told, so nobody is left waiting for an end that won't come.
TEST_F(AnimatorTest, StartingAnAnimationAnotherRecordPlaysStopsThatRecordAndNotifiesIt) {
    const auto h = Make("talk", {"bob"});
    animator.StartAnimation(h, false, GNotification(&engine, 1), false, false, false);
    const auto other = Make("wave", {"BOB"});
    animator.StartAnimation(other, false, GNotification(&engine, 2), false, false, false);
    engine.DeliverNotifications();
    EXPECT_EQ(Heard(1), 1);
    EXPECT_FALSE(Playing(h));
    ASSERT_EQ(animator.GetRecords().size(), 1u);
    // Starting an animation that is itself playing follows the same rule: its earlier caller, 2,
    // is told, and the new record takes over with caller 3.
    animator.StartAnimation(other, false, GNotification(&engine, 3), false, false, false);
    engine.DeliverNotifications();
    EXPECT_EQ(Heard(2), 1);
    Run(kFrames * kFrameMs);
    EXPECT_EQ(Heard(3), 1);
    EXPECT_EQ(Heard(1), 1);
}

// The handle is the same for both records, so a completion still in the queue could be taken for
// the new record's. It must be dropped: caller 2 hears nothing and the second run keeps playing.
TEST_F(AnimatorTest, StoppedRecordsQueuedCompletionNeverReachesALaterRecord) {
    const auto h = Make("talk", {"bob"});
    animator.StartAnimation(h, false, GNotification(&engine, 1), false, false, false);
    engine.UpdateAnimations(0);
    engine.UpdateAnimations(kFrames * kFrameMs); // the completion is queued, not delivered
    // The last argument, false, stops without telling the caller, which is why code 1 is not heard
    // either.
    animator.StopAnimation(h, 0xFFFF, false);
    animator.StartAnimation(h, false, GNotification(&engine, 2), false, false, false);
    engine.DeliverNotifications();
    engine.DeliverNotifications();
    EXPECT_EQ(Heard(1), 0);
    EXPECT_EQ(Heard(2), 0);
    EXPECT_TRUE(Playing(h));
}

// The actor's placement when the animation starts is kept, and put back at the end unless the
// start allowed a move. Starting also ends a walk in progress, which would otherwise go on moving
// the actor.
TEST_F(AnimatorTest, ActorReturnsToItsPlaceUnlessTheAnimationMayMoveIt) {
    GMatrix start;
    start.Translate(GVector3(1, 2, 3));
    GMatrix moved;
    moved.Translate(GVector3(9, 9, 9));
    for (bool moveAllowed : {false, true}) {
        SCOPED_TRACE(moveAllowed);
        // Placement and walk are set again on each turn, since the turn before has changed both.
        ego.mTransform = start;
        ego.walker.walking = true;
        const auto h = Make(moveAllowed ? "walkto" : "look", {"bob", "crate"});
        animator.StartAnimation(h, false, GNotification(), moveAllowed, true, false);
        EXPECT_FALSE(ego.walker.walking);
        EXPECT_EQ(crate.mTransform, start); // scene models take the actor's placement
        ego.mTransform = moved;             // where the animation leaves the actor
        Run(kFrames * kFrameMs);
        EXPECT_EQ(ego.mTransform, moveAllowed ? moved : start);
    }
}

// A looping animation tells its caller once, when the first pass of 80 ms ends. The record then
// stays without a caller to wake, so a second pass adds nothing, and it takes a stop to remove it.
TEST_F(AnimatorTest, LoopingAnimationNotifiesAfterItsFirstPassAndPlaysOn) {
    const auto h = Make("idle", {"bob"});
    animator.StartAnimation(h, true, GNotification(&engine, 1), false, false, false);
    Run(kFrames * kFrameMs);
    EXPECT_EQ(Heard(1), 1);
    Run(kFrames * kFrameMs);
    EXPECT_EQ(Heard(1), 1);
    EXPECT_TRUE(Playing(h));
    ASSERT_EQ(animator.GetRecords().size(), 1u);
    animator.StopAllAnimations(0xFFFF, true);
    EXPECT_TRUE(animator.GetRecords().empty());
}

// The animation and the morph use different models, bob and crate, so neither start disturbs the
// other and whatever ends is ended by the stops. Both stops pass true, so the callers of what they
// end, 1 and 2, are told, while caller 3 has a record still playing.
TEST_F(AnimatorTest, StopAllAnimationsLeavesMorphsAndStopAllMorphsLeavesTheRest) {
    const auto a = Make("talk", {"bob"});
    const auto m = Make("pose", {"crate"});
    animator.StartAnimation(a, false, GNotification(&engine, 1), false, false, false);
    animator.StartMorph(m, 5, 4, GNotification(&engine, 2));
    animator.StopAllAnimations(0xFFFF, true);
    ASSERT_EQ(animator.GetRecords().size(), 1u);
    EXPECT_TRUE(animator.GetRecords().front()->mbIsMorph);
    EXPECT_NE(render::FindPlayingMorph(engine, m), nullptr);

    animator.StartAnimation(a, false, GNotification(&engine, 3), false, false, false);
    animator.StopAllMorphAnimations(true);
    engine.DeliverNotifications();
    ASSERT_EQ(animator.GetRecords().size(), 1u);
    EXPECT_FALSE(animator.GetRecords().front()->mbIsMorph);
    EXPECT_EQ(render::FindPlayingMorph(engine, m), nullptr);
    EXPECT_EQ(Heard(1), 1);
    EXPECT_EQ(Heard(2), 1);
    EXPECT_EQ(Heard(3), 0);
}

// The record stays until the blend ends: the model's record is still found, its actor goes
// back to its place only then, and only then is the caller told.
TEST_F(AnimatorTest, BlendToEndMorphsToTheLastFrameAndKeepsTheRecordUntilTheBlendEnds) {
    // The limit on simple frames caps the blend: with six frames left and a limit of 3, the morph
    // to the last frame takes 3 steps.
    const auto h = Make("sit", {"bob"});
    dynamic_cast<AnimBase*>(render::GetAnimation(engine, h))->m_SimpleFrames = 3;
    GMatrix start;
    start.Translate(GVector3(1, 2, 3));
    ego.mTransform = start;
    animator.StartAnimation(h, false, GNotification(&engine, 1), false, false, false);
    Run(kFrameMs); // frame 1 of 8: six frames left, more than three
    GMatrix moved;
    moved.Translate(GVector3(9, 9, 9));
    ego.mTransform = moved; // where the animation has taken the actor so far
    // The animation stops at once and a morph on the same handle takes its place. The record
    // passes to the morph, so the actor's return and the caller's notification both wait for the
    // morph's end.
    EXPECT_FALSE(animator.BlendToEnd(ego, -1));
    EXPECT_FALSE(Playing(h));
    render::GMorph* morph = render::FindPlayingMorph(engine, h);
    ASSERT_NE(morph, nullptr);
    EXPECT_EQ(morph->GetStepCount(), 3);
    ASSERT_EQ(animator.GetRecords().size(), 1u);
    EXPECT_EQ(animator.FindAnimRecord(ego), animator.GetRecords().front().get());
    EXPECT_EQ(Heard(1), 0);
    EXPECT_EQ(ego.mTransform, moved);
    // A second is far more than three steps need, so the blend is over and its end delivered by
    // the time this returns.
    Run(1000);
    EXPECT_EQ(render::FindPlayingMorph(engine, h), nullptr);
    EXPECT_EQ(Heard(1), 1);
    EXPECT_TRUE(animator.GetRecords().empty());
    EXPECT_EQ(ego.mTransform, start);
}

// A stop while the blend runs still takes the caller's wake-up away; a looping animation
// blended to its end ends with the blend rather than waiting for a pass that never comes.
TEST_F(AnimatorTest, ABlendToTheEndCanBeStoppedAndEndsALoopingAnimation) {
    // The first half stops a blend halfway without notifying. The long run after it shows that no
    // notification was left behind in the queue or in the morph.
    const auto h = Make("sit", {"bob"});
    dynamic_cast<AnimBase*>(render::GetAnimation(engine, h))->m_SimpleFrames = 3;
    animator.StartAnimation(h, false, GNotification(&engine, 1), false, false, false);
    Run(kFrameMs);
    animator.BlendToEnd(ego, -1);
    animator.StopAnimation(h, 0xFFFF, false);
    EXPECT_TRUE(animator.GetRecords().empty());
    Run(1000);
    EXPECT_EQ(Heard(1), 0);

    // The same handle starts again, now looping. A pass that ends leaves a looping record in
    // place, so an empty list below shows that the end of a blend is treated as final.
    animator.StartAnimation(h, true, GNotification(&engine, 2), false, false, false);
    Run(kFrameMs);
    animator.BlendToEnd(ego, -1);
    Run(1000);
    EXPECT_EQ(Heard(2), 1);
    EXPECT_TRUE(animator.GetRecords().empty());
}

// Only a model's playing animation gives way to a new one: a morph still posing it plays on
// and wakes its waiter when it ends, not when the animation starts.
TEST_F(AnimatorTest, ANewAnimationLeavesAMorphOfTheSameModelToEnd) {
    // The morph and the animation both pose bob, yet two records stand side by side. The rule that
    // stops a model's earlier animation does not reach the morph, whose caller hears at its own
    // end.
    const auto pose = Make("pose", {"bob"});
    animator.StartMorph(pose, 5, 4, GNotification(&engine, 1));
    const auto wave = Make("wave", {"bob"});
    animator.StartAnimation(wave, false, GNotification(&engine, 2), false, false, false);
    engine.DeliverNotifications();
    EXPECT_EQ(Heard(1), 0);
    EXPECT_NE(render::FindPlayingMorph(engine, pose), nullptr);
    EXPECT_EQ(animator.GetRecords().size(), 2u);
    Run(1000);
    EXPECT_EQ(Heard(1), 1);
}

// A start that plays nothing returns false but still posts the notification, so a script waiting
// on it goes on. An animation without frames and a name that can't be found behave alike, and
// neither leaves a record.
TEST_F(AnimatorTest, FramelessAnimationNotifiesAtOnce) {
    const auto h = render::CreateAnimation(engine, "empty", 0);
    EXPECT_FALSE(animator.StartAnimation(h, false, GNotification(&engine, 1), false, true, false));
    engine.DeliverNotifications();
    EXPECT_EQ(Heard(1), 1);
    EXPECT_FALSE(animator.StartAnimationByName("missing", false, GNotification(&engine, 2), false,
                                               true, false));
    engine.DeliverNotifications();
    EXPECT_EQ(Heard(2), 1);
    EXPECT_TRUE(animator.GetRecords().empty());
}

TEST_F(AnimatorTest, RecordsStillHeldWhenTheAnimatorGoesNotifyTheirCallers) {
    {
        // A second animator is used so that it can be destroyed inside the test. Its animation
        // loops and is given no time to run, so the notification can come only from the animator's
        // end; the engine outlives it and delivers the post afterwards.
        Animator other(engine);
        other.StartAnimation(Make("talk", {"bob"}), true, GNotification(&engine, 1), false, false,
                             false);
    }
    engine.DeliverNotifications();
    EXPECT_EQ(Heard(1), 1);
}

// NextActor and PrevActor undo each other here: ann leads to ego and ego back to ann. The
// animator's update passes the time on to its actors, and once they are removed a lookup by noun
// gives null.
TEST_F(AnimatorTest, ActorsByNameNounAndInTurn) {
    EXPECT_EQ(animator.FindActorByModelName("ann"), &ann);
    EXPECT_EQ(animator.FindActorByNoun(11), &ego);
    EXPECT_EQ(animator.NextActor(&ann), &ego);
    EXPECT_EQ(animator.PrevActor(&ego), &ann);
    animator.OnUpdate(123);
    EXPECT_EQ(ann.updates, std::vector<int>{123});
    animator.RemoveActors();
    EXPECT_EQ(animator.FindActorByNoun(11), nullptr);
}

} // namespace

namespace {

// Noting a restored id moves the counter past it, so a record made after a load can't share an id
// with one that came from the save: after 100000, the next is higher.
TEST_F(AnimatorTest, RecordsMadeAfterRestoredOnesTakeHigherIds) {
    AnimRecord::NoteRestoredId(100000);
    animator.StartAnimation(Make("talk", {"bob"}), false, GNotification(), false, false, false);
    EXPECT_GT(animator.GetRecords().front()->mID, 100000);
}

} // namespace
