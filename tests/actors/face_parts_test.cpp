// The eyes, eyelids and mouth of a composed face on the test's clock and a seeded generator.
#include "app/actors/actor.h"
#include "app/actors/actor_face.h"
#include "app/actors/face_eyelids.h"
#include "app/actors/face_eyes.h"
#include "app/actors/face_mouth.h"
#include "engine/core/random.h"
#include "engine/render/animation.h"
#include "tests/support/test_engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

RefHolder<FaceInfo> MakeInfo() {
    auto* info = new FaceInfo;
    info->mFaceName = "hero_face";
    info->mEyes.mLeftEyeName = "eye_l";
    info->mEyes.mRightEyeName = "eye_r";
    info->mEyes.mLeftEyeOffset = GPoint(10, 20);
    info->mEyes.mRightEyeOffset = GPoint(30, 20);
    info->mEyes.mFieldOfView = GFloatPoint(2.0943951f, 1.5707964f); // 120 and 90 degrees
    info->mEyes.mShortFieldOfView = GFloatPoint(1.5707964f, 1.1780972f);
    info->mEyelids.mOffset = GPoint(8, 16);
    info->mEyelids.mBlinkAnims = {{"blink_a", 1}};
    info->mEyelids.mTotalWeight = 1;
    return RefHolder<FaceInfo>(info);
}

struct EyesFixture {
    TestEngine engine;
    GRandom random{7};
    Actor actor{"hero", 0, 1, 0};
    FaceEyes eyes{random};
    EyesFixture() {
        eyes.Attach(&actor, MakeInfo());
        for (int part : {kFaceLeftEye, kFaceRightEye})
            eyes.SetEyeSprite(part,
                              EyeSprite{100u + static_cast<unsigned>(part), 4, 4, GSize(6, 4)});
    }
    GRect Rect(int part) { return eyes.GetEyeNode(part).GetRect(); }
    GRect Source(int part) { return eyes.GetEyeNode(part).GetSourceRect(); }
    // The left eye's left edge after an update at `now` and the notifications it sent.
    int LeftAfter(int now) {
        eyes.UpdateActive(now);
        engine.DeliverNotifications();
        return Rect(kFaceLeftEye).left;
    }
};

// Plays every animation it is asked to and records it; the test ends them.
template <class Layer> class Playing : public Layer {
public:
    using Layer::Layer;
    std::vector<std::uint32_t> played;
    std::vector<std::uint32_t> stopped;

protected:
    bool Play(std::uint32_t animation, const Request&) override {
        if (animation == 0)
            return false;
        played.push_back(animation);
        return true;
    }
    void StopAnim(std::uint32_t animation) override {
        if (animation != 0)
            stopped.push_back(animation);
    }
    // A part's own face animations, recorded by their names (the engine writes them in capitals).
    bool PlayFace(const FaceAnimRef& animation, const Request&) override {
        if (!animation)
            return false;
        playedFaces.push_back(animation->GetName());
        return true;
    }
    void StopFace(const FaceAnimRef& animation) override {
        if (animation)
            stoppedFaces.push_back(animation->GetName());
    }

public:
    std::vector<std::string> playedFaces;
    std::vector<std::string> stoppedFaces;
};

FaceAnimRef FaceAnim(const char* name) {
    return FaceAnimRef(new render::GAnimation(name));
}

} // namespace

TEST(FaceEyes, AGlanceOfAHundredPercentMovesBothEyesByTheLargestLookDistance) {
    EyesFixture f;
    f.eyes.GlanceAt(100.0f, 0.0f, 400, 1, GNotification());
    EXPECT_EQ(f.Rect(kFaceLeftEye), GRect(8, 20, 14, 24));
    EXPECT_EQ(f.Rect(kFaceRightEye), GRect(28, 20, 34, 24));
    f.eyes.UpdateActive(1000);
    f.eyes.UpdateActive(1399);
    f.engine.DeliverNotifications();
    EXPECT_EQ(f.Rect(kFaceLeftEye).left, 8);
    f.eyes.UpdateActive(1400); // the glance is over: back to rest
    f.engine.DeliverNotifications();
    EXPECT_EQ(f.Rect(kFaceLeftEye), GRect(10, 20, 16, 24));
    EXPECT_FALSE(f.eyes.GetGaze().HasPendingRequest());
}

// A second glance without a waiter takes over a glance still running, and becomes a glance
// of its own once the first has finished (its end already sent): the first one's end, heard
// afterwards, must not end the second.
TEST(FaceEyes, ASecondGlanceTakesOverARunningGlanceButNotAFinishedOne) {
    {
        EyesFixture f;
        f.eyes.GlanceAt(100.0f, 0.0f, 400, 1, GNotification());
        f.eyes.UpdateActive(1000);
        f.eyes.GlanceAt(-100.0f, 0.0f, 400, 1, GNotification()); // timed from now again
        EXPECT_EQ(f.Rect(kFaceLeftEye).left, 12);
        EXPECT_EQ(f.LeftAfter(1399), 12);
        EXPECT_EQ(f.LeftAfter(1798), 12);
        EXPECT_EQ(f.LeftAfter(1799), 10);
    }
    EyesFixture f;
    f.eyes.GlanceAt(100.0f, 0.0f, 400, 1, GNotification());
    f.eyes.UpdateActive(1000);
    f.eyes.UpdateActive(1400); // over: its end is sent, not yet heard
    f.eyes.GlanceAt(-100.0f, 0.0f, 400, 1, GNotification());
    EXPECT_EQ(f.Rect(kFaceLeftEye).left, 12);
    f.engine.DeliverNotifications();
    EXPECT_EQ(f.Rect(kFaceLeftEye).left, 12);
    // Timed from its own first update.
    EXPECT_EQ(f.LeftAfter(1433), 12);
    EXPECT_EQ(f.LeftAfter(1832), 12);
    EXPECT_EQ(f.LeftAfter(1833), 10);
    EXPECT_FALSE(f.eyes.GetGaze().HasPendingRequest());
}

TEST(FaceEyes, OffsetsChooseAWholePixelAndASubPixelCell) {
    struct Case {
        float offset;
        GPoint jitter;
        int left;       // the node's left edge
        int sourceLeft; // the cell's column times its width
    };
    const Case cases[] = {
        {1.3f, {0, 0}, 11, 6},  // +1, step 1 of 4
        {-0.3f, {0, 0}, 9, 12}, // -1, step 2
        {0.5f, {3, 0}, 11, 6},  // step 2 + 3 carries a pixel: +1, step 1
        {0.0f, {-1, 0}, 9, 18}, // a negative step borrows a pixel
        {-2.0f, {0, 0}, 8, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        EyesFixture f;
        f.eyes.SetJitter(c.jitter);
        f.eyes.SetEyeOffsets(GFloatPoint(c.offset, 0.0f), GFloatPoint(), true);
        EXPECT_EQ(f.Rect(kFaceLeftEye).left, c.left);
        EXPECT_EQ(f.Source(kFaceLeftEye).left, c.sourceLeft);
        EXPECT_EQ(f.Source(kFaceLeftEye).right - f.Source(kFaceLeftEye).left, 6);
    }
}

TEST(FaceEyes, ALookTargetOutOfTheFieldReturnsTheEyesToRest) {
    EyesFixture f;
    GVector3 target(40.0f, 0.0f, 100.0f); // ahead and to the left
    f.eyes.Look([&](GVector3& p) { return p = target, true; }, false, 1);
    f.eyes.UpdateActive(1000);
    EXPECT_LT(f.eyes.GetLeftOffset().x, -0.1f);
    target = GVector3(100.0f, 0.0f, -100.0f); // behind the head
    f.eyes.UpdateActive(1033);
    EXPECT_EQ(f.eyes.GetLeftOffset(), GFloatPoint());
    EXPECT_EQ(f.eyes.GetRightOffset(), GFloatPoint());
    target = GVector3(-40.0f, 0.0f, 100.0f); // back in the field, to the right
    f.eyes.UpdateActive(1066);
    EXPECT_GT(f.eyes.GetLeftOffset().x, 0.1f);
    f.eyes.EndLook();
    EXPECT_FALSE(f.eyes.GetGaze().HasPendingRequest());
    EXPECT_EQ(f.eyes.GetLeftOffset(), GFloatPoint());
}

TEST(FaceEyes, AGlanceFromOnePointToAnotherTakesHalfTheTimeEach) {
    EyesFixture f;
    f.eyes.GlanceFromTo(GFloatPoint(100, 0), GFloatPoint(-100, 0), 400, 1);
    f.eyes.UpdateActive(1000);
    EXPECT_EQ(f.Rect(kFaceLeftEye).left, 8);
    f.eyes.UpdateActive(1200);
    f.engine.DeliverNotifications();
    EXPECT_EQ(f.Rect(kFaceLeftEye).left, 12);
    f.eyes.UpdateActive(1300);
    f.eyes.UpdateActive(1399);
    f.engine.DeliverNotifications();
    EXPECT_EQ(f.Rect(kFaceLeftEye).left, 12);
    f.eyes.UpdateActive(1400);
    f.engine.DeliverNotifications();
    EXPECT_EQ(f.Rect(kFaceLeftEye).left, 10);
}

TEST(FaceEyes, JitterStaysWithinItsDistanceAndItsPauses) {
    EyesFixture f;
    int last = 1000;
    f.eyes.UpdateActive(last); // schedules only
    for (int i = 0; i < 200; ++i) {
        const int next = f.eyes.GetNextJitterTime();
        EXPECT_GE(next - last, 1000);
        EXPECT_LE(next - last, 4000);
        last = next + 1;
        f.eyes.UpdateActive(last);
        EXPECT_LE(std::abs(f.eyes.GetJitter().x), 2);
        EXPECT_LE(std::abs(f.eyes.GetJitter().y), 2);
    }
    f.eyes.SetJitterDisabled(true);
    EXPECT_EQ(f.eyes.GetJitter(), GPoint());
}

TEST(FaceRandom, TheTopDrawNeverLandsPastTheMaximum) {
    std::uint32_t seed = 0;
    for (;; ++seed) {
        GRandom probe(seed);
        if (probe.Next() == GRandom::kMax)
            break;
    }
    GRandom top(seed);
    EXPECT_EQ(RandomInRange(top, 5000, 12000), 12000);
    GRandom bottom(seed);
    EXPECT_EQ(RandomInRange(bottom, -3, 3), 3);
}

TEST(FaceEyelids, BlinksComeInTheirFrequencyQueueBehindAHeldMoodAndRestartOnItsInterrupt) {
    TestEngine engine;
    GRandom random(11);
    Actor actor("hero", 0, 1, 0);
    Playing<FaceEyelids> lids(random);
    lids.mAnimationSource = [](const std::string& name) { return name == "blink_a" ? 9u : 0u; };
    lids.Attach(&actor, MakeInfo());
    lids.Show(55); // the eyelids sprite
    int now = 1000;
    lids.UpdateActive(now); // schedules the first blink
    int blinks = 0;
    for (int i = 0; i < 5; ++i) {
        const int next = lids.GetNextBlinkTime();
        EXPECT_GE(next - now, 5000);
        EXPECT_LE(next - now, 12000);
        now = next + 1;
        lids.UpdateActive(now);
        ASSERT_EQ(lids.played.size(), static_cast<std::size_t>(++blinks));
        lids.Notify(lids.GetActive()->mId); // the blink animation ends
        EXPECT_EQ(lids.GetNextBlinkTime(), 0);
        lids.UpdateActive(now); // the next one is scheduled from here
    }
    EXPECT_FALSE(lids.HasPendingRequest());

    const FaceAnimRef on = FaceAnim("MOOD_ON"), off = FaceAnim("MOOD_OFF");
    lids.SubmitMood(on, off);
    lids.Notify(lids.GetActive()->mId); // the on animation ends: held
    const std::size_t blinked = lids.played.size();
    for (int i = 0; i < 3; ++i) {
        now = lids.GetNextBlinkTime() + 1;
        lids.UpdateActive(now);
    }
    EXPECT_EQ(lids.played.size(), blinked); // no blink started behind the mood
    EXPECT_EQ(lids.playedFaces, std::vector<std::string>{"MOOD_ON"});
    EXPECT_EQ(lids.GetQueue().size(), 2u); // one blink waits, the rest were dropped
    ASSERT_NE(lids.GetNextBlinkTime(), 0);
    lids.SubmitMood(FaceAnimRef(), FaceAnimRef()); // "normal": the off animation plays
    EXPECT_EQ(lids.playedFaces.back(), "MOOD_OFF");
    // Interrupting the mood starts the blink timer afresh: the next update only schedules.
    EXPECT_EQ(lids.GetNextBlinkTime(), 0);
    lids.Notify(lids.GetActive()->mId); // off animation over; the blink waits its turn
    EXPECT_FALSE(lids.HasRequestOfKind(Request::kMood));
}

TEST(FaceMouth, ShapesKeepOneRequestAndHalfASecondOfSilenceBringsTheRestMouthBack) {
    TestEngine engine;
    FaceMouth mouth;
    mouth.SetRestSprite(50);
    int now = 1000;
    for (int i = 0; i < 6; ++i, now += 100) {
        mouth.SetMouthSprite(60u + static_cast<unsigned>(i));
        mouth.UpdateActive(now);
        EXPECT_EQ(mouth.GetShown(), 60u + static_cast<unsigned>(i));
        EXPECT_EQ(mouth.GetQueue().size(), 1u);
    }
    const int last = now - 100;
    mouth.UpdateActive(last + 500);
    EXPECT_EQ(mouth.GetShown(), 65u);
    mouth.UpdateActive(last + 501);
    EXPECT_EQ(mouth.GetShown(), 50u);
    EXPECT_FALSE(mouth.HasPendingRequest());
}

TEST(ActorFace, AMouthEventHidingTheEyelidsHidesThemUntilItsPartIsRestored) {
    TestEngine engine;
    GRandom random(3);
    ActorFace face(&random);
    face.GetEyelids().Show(55);
    face.GetEyelids().SetRect(GRect(0, 0, 8, 4));
    ASSERT_TRUE(face.GetEyelids().IsDirty());
    face.ShowPartSprite(kFaceMouth, kFaceEyelids, "hero_o", nullptr);
    EXPECT_FALSE(face.GetEyelids().IsDirty());                        // locked: not drawn
    face.ShowPartSprite(kFaceMouth, kFaceEyelids, "hero_e", nullptr); // the same part again
    face.RestorePartSprite(kFaceForehead);                            // another part
    EXPECT_FALSE(face.GetEyelids().IsDirty());
    face.RestorePartSprite(kFaceMouth);
    EXPECT_TRUE(face.GetEyelids().IsDirty());
}

TEST(FaceLayer, MoodsHoldUntilNormalPlaysTheirOffAnimationAndARepeatedExpressionIsIgnored) {
    TestEngine engine;
    Playing<FaceLayer> layer(0, 0);
    const FaceAnimRef on = FaceAnim("MOOD_ON"), off = FaceAnim("MOOD_OFF");
    layer.SubmitMood(on, off);
    layer.Notify(layer.GetActive()->mId); // on animation over: the mood is held
    layer.SubmitMood(on, off);            // the same mood again changes nothing
    EXPECT_EQ(layer.playedFaces, (std::vector<std::string>{"MOOD_ON"}));
    EXPECT_EQ(layer.GetQueue().size(), 1u);
    layer.SubmitMood(FaceAnimRef(), FaceAnimRef()); // "normal"
    EXPECT_EQ(layer.playedFaces, (std::vector<std::string>{"MOOD_ON", "MOOD_OFF"}));
    layer.Notify(layer.GetActive()->mId); // off animation over
    EXPECT_FALSE(layer.HasPendingRequest());

    const FaceAnimRef look = FaceAnim("EXPRESSION");
    layer.SubmitExpression(look);
    layer.SubmitExpression(look);
    EXPECT_EQ(layer.GetQueue().size(), 1u);
    EXPECT_EQ(layer.playedFaces.back(), "EXPRESSION");
    layer.Notify(layer.GetActive()->mId);
    EXPECT_FALSE(layer.HasPendingRequest());
}
