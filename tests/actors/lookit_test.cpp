// Look-at and head turns on the test's clock: an actor with a face whose eyes follow, a head
// turned by recording players, and a walker that turns the body in place.
#include "app/actors/actor_face.h"
#include "app/actors/actor_lookit.h"
#include "app/actors/character_info.h"
#include "app/actors/face_info.h"
#include "app/actors/head_turn.h"
#include "engine/core/math_constants.h"
#include "engine/storage/persist_graph.h"
#include "engine/storage/string_output_stream.h"
#include "engine/storage/text_persist.h"
#include "tests/actors/walk_fixture.h"

#include <cmath>

namespace {

constexpr float kDeg = kPi / 180.0f;

// Jumps to the frame it is played to on the next advance; records every play.
class FakePlayer : public HeadTurnPlayer {
public:
    FakePlayer(int frames, float endAngle, std::vector<int>* plays)
        : mFrames(frames), mEnd(endAngle), mPlays(plays) {}
    int GetFrameCount() override { return mFrames; }
    float GetEndAngle() override { return mEnd; }
    void PlayTo(int frame) override {
        mTarget = frame;
        mPlays->push_back(frame);
    }
    void Advance(int) override { mFrame = mTarget; }
    void SnapToRest() override { mFrame = 0; }
    int GetFrame() const override { return mFrame; }
    int GetTarget() const override { return mTarget; }

private:
    int mFrames;
    float mEnd;
    std::vector<int>* mPlays;
    int mFrame = 0;
    int mTarget = 0;
};

// Every direction's animation has 31 frames reaching reach (degrees) unless told otherwise.
std::unique_ptr<HeadTurn> MakeHead(float fovDeg, float reachDeg, std::vector<int>* plays,
                                   float leftReachDeg = -1.0f) {
    CharacterInfo info;
    for (int d = 0; d < 4; ++d) {
        info.mHeadLimits[d] = fovDeg * kDeg;
        info.mHeadComfortableLimits[d] = fovDeg * 0.75f * kDeg;
    }
    auto head = std::make_unique<HeadTurn>();
    const bool made =
        head->Init("hero", info, GVector3(), 5.0f,
                   [&](const std::string& name, int direction) -> std::unique_ptr<HeadTurnPlayer> {
                       EXPECT_EQ(name.rfind("heroTurnHead", 0), 0u);
                       const float reach =
                           direction == kHeadLeft && leftReachDeg >= 0.0f ? leftReachDeg : reachDeg;
                       return std::make_unique<FakePlayer>(31, reach * kDeg, plays);
                   });
    EXPECT_TRUE(made);
    return head;
}

RefHolder<FaceInfo> EyesInfo() {
    auto* info = new FaceInfo;
    info->mFaceName = "hero_face";
    info->mEyes.mLeftEyeName = "eye_l";
    info->mEyes.mRightEyeName = "eye_r";
    info->mEyes.mFieldOfView = GFloatPoint(120.0f * kDeg, 90.0f * kDeg);
    info->mEyes.mShortFieldOfView = GFloatPoint(90.0f * kDeg, 60.0f * kDeg);
    return RefHolder<FaceInfo>(info);
}

// An actor whose face has eyes but no model texture to paint.
class FacedActor : public Actor {
public:
    FacedActor() : Actor("hero", ModelObject::kTypeActor, 1, 0) {}
    ActorFace* GetFace() override { return &face; }
    ActorFace face;
};

class Lookit : public WalkTest {
protected:
    Lookit() {
        auto figure = std::make_unique<StrideFigure>();
        figure->heading = 0.0f;
        hero.Init(&world, std::move(figure), now);
        world.actors.push_back(&hero);
        hero.face.Attach(&hero, EyesInfo());
        hero.SetHeadTurn(MakeHead(60.0f, 80.0f, &plays));
    }
    ~Lookit() override { world.actors.clear(); }
    void Frame(int ms = 33) {
        now += ms;
        hero.Update(now);
        engine.DeliverNotifications();
    }
    FaceEyes& Eyes() { return hero.face.GetEyes(); }
    HeadTurn& Head() { return *hero.GetHeadTurn(); }
    ActorLookit& Look() { return *hero.GetLookit(); }
    // A fixed point 100 units away, angle degrees to the actor's left.
    static RefHolder<LookTarget> PointLeft(float angle) {
        return RefHolder<LookTarget>(new LookTarget(
            GVector3(-100.0f * std::sin(angle * kDeg), 0.0f, 100.0f * std::cos(angle * kDeg))));
    }

    std::vector<int> plays;
    FacedActor hero;
};

// The look-at the actor makes is an instance of its class in the registry, a class no load
// can make (the actor makes its look-at again after a load): a save leaves it out.
TEST_F(Lookit, TheLookAtIsARegisteredClassThatSavesLeaveOut) {
    GRuntimeClass* cls = G_RUNTIME_CLASS(ActorLookit);
    ASSERT_EQ(GRuntimeClass::FindClassByName("ActorLookit"), cls);
    EXPECT_EQ(cls->m_Version, 1);
    EXPECT_EQ(cls->m_Factory, nullptr);
    const void* lookit = hero.GetLookit();
    ASSERT_NE(lookit, nullptr);
    EXPECT_NE(cls->FindInstance(lookit), nullptr);

    GStringOutputStream out;
    GTextPersistWriter writer(nullptr, out);
    GPersistSaver saver;
    saver.BuildMaps(writer);
    for (const auto& entry : saver.GetInstanceMap()) {
        EXPECT_NE(entry.object.address, lookit) << entry.object.record->mClass->m_Name;
        for (const auto& part : entry.contained)
            EXPECT_NE(part.address, lookit) << part.record->mClass->m_Name;
    }
}

TEST(LookComponents, LettersSetPartsAndAnyOtherLetterRejectsTheText) {
    struct Case {
        const char* text;
        bool valid, eyes, head, body;
    } cases[] = {
        {"E", true, true, false, false},  {"eh", true, true, true, false},
        {"B", true, false, false, true},  {"a", true, true, true, true},
        {"", true, false, false, false},  {"EHX", false, true, true, true},
        {"E B", false, true, true, true},
    };
    for (const Case& c : cases) {
        bool eyes = true, head = true, body = true;
        EXPECT_EQ(ParseLookComponents(c.text, eyes, head, body), c.valid) << c.text;
        EXPECT_EQ(eyes, c.eyes) << c.text;
        EXPECT_EQ(head, c.head) << c.text;
        EXPECT_EQ(body, c.body) << c.text;
    }
}

TEST(LookAnchor, NamesAndRejects) {
    int anchor = -1;
    for (const char* centre : {"none", "Center", ""}) {
        EXPECT_TRUE(ParseLookAnchor(centre, anchor));
        EXPECT_EQ(anchor, kLookAnchorCenter);
    }
    EXPECT_TRUE(ParseLookAnchor("TOP", anchor));
    EXPECT_EQ(anchor, kLookAnchorTop);
    EXPECT_TRUE(ParseLookAnchor("bottom", anchor));
    EXPECT_EQ(anchor, kLookAnchorBottom);
    EXPECT_FALSE(ParseLookAnchor("middle", anchor));
}

TEST(HeadTurnLimits, TheSmallerOfTheFieldAndWhatTheAnimationReaches) {
    struct Case {
        float fov, reach, leftReach;
        float left, right; // degrees, left negative
    } cases[] = {
        {60.0f, 80.0f, 30.0f, -30.0f, 60.0f}, // the animation stops at 30 degrees
        {20.0f, 45.0f, -1.0f, -20.0f, 20.0f},
        {60.0f, 120.0f, -1.0f, -60.0f, 60.0f},
        {60.0f, 45.0f, 0.0f, 0.0f, 45.0f}, // a left animation that does not turn
    };
    for (const Case& c : cases) {
        std::vector<int> plays;
        auto head = MakeHead(c.fov, c.reach, &plays, c.leftReach);
        EXPECT_NEAR(head->GetMaxLimits()[kHeadLeft], c.left * kDeg, 1e-5f) << c.fov;
        EXPECT_NEAR(head->GetMaxLimits()[kHeadRight], c.right * kDeg, 1e-5f) << c.fov;
        // A full turn to each side shows a real frame, never past the last.
        head->TurnByPercent(-100, 0, 0, 0, GNotification());
        head->Update(100, 33);
        EXPECT_NEAR(head->GetCurrentAngles().x, c.left * kDeg, 0.02f) << c.fov;
        EXPECT_LE(head->GetPlayer(kHeadLeft)->GetFrame(), 30);
    }
}

TEST(HeadTurnLimits, AnInitWithoutItsAnimationsFails) {
    CharacterInfo info;
    HeadTurn head;
    EXPECT_FALSE(
        head.Init("hero", info, GVector3(), 5.0f, [](const std::string&, int) { return nullptr; }));
}

TEST_F(Lookit, TurnByPercentFullyLeftThenBackToTheCentre) {
    hero.TurnHead(-100, 0, 0);
    Frame();
    EXPECT_EQ(Head().GetPlayer(kHeadLeft)->GetFrame(), 22); // 60 of 80 degrees over 30 frames
    EXPECT_NEAR(Head().GetCurrentAngles().x, -60.0f * kDeg, 0.03f);
    hero.TurnHead(0, 0, 0);
    Frame();
    EXPECT_EQ(Head().GetPlayer(kHeadLeft)->GetFrame(), 0);
    EXPECT_EQ(Head().GetCurrentAngles().x, 0.0f);
    // A timed turn ends and the head comes back by itself.
    hero.TurnHead(50, 100, 200);
    Frame();
    EXPECT_GT(Head().GetCurrentAngles().x, 0.0f);
    EXPECT_GT(Head().GetCurrentAngles().y, 0.0f);
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_EQ(Head().GetCurrentAngles().x, 0.0f);
    EXPECT_EQ(Head().GetCurrentAngles().y, 0.0f);
}

// Put somewhere else at once (a script placing the actor), a turned head is straight there,
// measured from the new place, and does not turn back to the old turn.
TEST_F(Lookit, PlacedAnewTheHeadIsAtRestAtOnceAndStaysThere) {
    hero.TurnHead(-100, 0, 0);
    Frame();
    ASSERT_EQ(Head().GetPlayer(kHeadLeft)->GetFrame(), 22);
    hero.PlaceAt(GVector3(50.0f, 0.0f, 80.0f), 1.0f);
    EXPECT_EQ(Head().GetPlayer(kHeadLeft)->GetFrame(), 0);
    EXPECT_EQ(Head().GetPlayer(kHeadLeft)->GetTarget(), 0);
    EXPECT_EQ(Head().GetCurrentAngles().x, 0.0f);
    EXPECT_EQ(Head().GetBasePosition().x, 50.0f);
    EXPECT_EQ(Head().GetBaseHeading(), 1.0f);
    Frame();
    EXPECT_EQ(Head().GetPlayer(kHeadLeft)->GetFrame(), 0);
    EXPECT_EQ(Head().GetCurrentAngles().x, 0.0f);
}

// A turn's waiter hears when the head has got where the turn asked (these players get there on
// the first frame), while the turn still holds the head for its time; a turn displaced by
// another lets its waiter go on at once; without a head the waiter hears at once.
TEST_F(Lookit, AWaiterOfAHeadTurnHearsWhenTheHeadHasArrivedAndWithoutAHeadAtOnce) {
    NotifyCounter waiter;
    hero.TurnHead(-50, 0, 300, waiter.Make(3));
    engine.DeliverNotifications();
    EXPECT_TRUE(waiter.codes.empty()) << "heard before the head had turned";
    EXPECT_TRUE(Head().HasTurnNotification());
    Frame();
    EXPECT_EQ(waiter.codes, std::vector<int>{3});
    EXPECT_FALSE(Head().HasTurnNotification());
    EXPECT_NEAR(Head().GetCurrentAngles().x, -30.0f * kDeg, 0.03f);
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_LT(Head().GetCurrentAngles().x, 0.0f) << "the turn let go before its time";
    EXPECT_EQ(waiter.codes, std::vector<int>{3}) << "heard twice";

    hero.TurnHead(-50, 0, 300, waiter.Make(4));
    hero.TurnHead(50, 0, 300, waiter.Make(5));
    engine.DeliverNotifications();
    EXPECT_EQ(waiter.codes, (std::vector<int>{3, 4})) << "the displaced turn kept its waiter";
    Frame();
    EXPECT_EQ(waiter.codes, (std::vector<int>{3, 4, 5}));
    EXPECT_GT(Head().GetCurrentAngles().x, 0.0f);

    hero.SetHeadTurn(nullptr);
    hero.TurnHead(-50, 0, 300, waiter.Make(6));
    engine.DeliverNotifications();
    EXPECT_EQ(waiter.codes, (std::vector<int>{3, 4, 5, 6}));
}

TEST_F(Lookit, AStillTargetReplaysNothing) {
    hero.Lookit(kLookLeave, kLookFollow, kLookLeave, PointLeft(30.0f), 0, 0);
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_NEAR(Head().GetCurrentAngles().x, -30.0f * kDeg, 0.02f);
    const std::size_t settled = plays.size();
    for (int i = 0; i < 20; ++i)
        Frame();
    EXPECT_EQ(plays.size(), settled);
}

TEST_F(Lookit, ATargetMovingLeftTakesTheEyesThenTheHeadThenTheBody) {
    auto* target = new LookTarget(GVector3(0.0f, 0.0f, 100.0f));
    RefHolder<LookTarget> holder(target);
    hero.Lookit(kLookFollow, kLookFollow, kLookFollow, holder, 0, 0);
    struct Step {
        float angle;
        bool eyes, head, body;
    } steps[] = {
        {20.0f, true, false, false},
        {60.0f, true, true, false},
        {110.0f, true, true, true},
    };
    for (const Step& s : steps) {
        target->SetPosition(
            GVector3(-100.0f * std::sin(s.angle * kDeg), 0.0f, 100.0f * std::cos(s.angle * kDeg)));
        Frame();
        Frame();
        EXPECT_EQ(Eyes().GetLeftOffset().x != 0.0f, s.eyes) << s.angle;
        EXPECT_EQ(Head().GetCurrentAngles().x < 0.0f, s.head) << s.angle;
        EXPECT_EQ(hero.mpWalkerMgr->GetState() != ActorWalker::kIdle, s.body) << s.angle;
    }
    // The body ends facing the target, turned where it stood.
    const GVector3 at = hero.mpWalkerMgr->GetPosition();
    for (int i = 0; i < 300 && hero.mpWalkerMgr->GetState() != ActorWalker::kIdle; ++i)
        Frame();
    EXPECT_NEAR(std::remainder(hero.mpWalkerMgr->GetHeading() + 110.0f * kDeg, 2.0f * kPi), 0.0f,
                0.05f);
    EXPECT_NEAR(hero.mpWalkerMgr->GetPosition().x, at.x, 0.5f);
    EXPECT_NEAR(hero.mpWalkerMgr->GetPosition().z, at.z, 0.5f);
}

TEST_F(Lookit, AQuickLookPreemptsANormalOne) {
    hero.Lookit(kLookFollow, kLookLeave, kLookLeave, PointLeft(-30.0f), 0, 0);
    Frame();
    const float normal = Eyes().GetLeftOffset().x;
    hero.Lookit(kLookFollow, kLookLeave, kLookLeave, PointLeft(30.0f), 0, 1);
    Frame();
    Frame();
    const RequestRef active = Look().GetActive();
    ASSERT_TRUE(active);
    EXPECT_EQ(static_cast<LookitRequest*>(active.Get())->mQuick, 1);
    // The normal look waits behind the quick one.
    ASSERT_EQ(Look().GetQueue().size(), 2u);
    EXPECT_EQ(static_cast<LookitRequest*>(Look().GetQueue()[1].request.Get())->mQuick, 0);
    EXPECT_NE(Eyes().GetLeftOffset().x, normal);
    EXPECT_LT(Eyes().GetLeftOffset().x * normal, 0.0f); // the other way
}

TEST_F(Lookit, LockHoldsTheEyesAndUnlockFreesThem) {
    Eyes().SetEyeOffsets(GFloatPoint(1.0f, 0.0f), GFloatPoint(1.0f, 0.0f), true);
    hero.Lookit(kLookHold, kLookLeave, kLookLeave, RefHolder<LookTarget>(), 5000, 0);
    Eyes().GlanceAt(100.0f, 0.0f, 300, 0, GNotification());
    Frame();
    EXPECT_EQ(Eyes().GetLeftOffset().x, 1.0f);
    hero.Lookit(kLookRelease, kLookLeave, kLookLeave, RefHolder<LookTarget>(), 0, 0);
    Frame();
    EXPECT_EQ(Eyes().GetLeftOffset().x, -2.0f); // the glance waiting behind the hold
}

// The look-at turns the body by a walk to where the actor stands with the heading toward the
// target: a target further off than the walk's heading tolerance (15 degrees) turns the actor
// in place to within a quarter of it; one within it leaves the body as it is.
TEST_F(Lookit, TheBodyTurnsInPlaceOnlyForATargetBeyondTheTurnsTolerance) {
    struct Case {
        float angle; // degrees to the left
        bool turns;
    };
    for (const Case& c : {Case{10.0f, false}, Case{40.0f, true}}) {
        SCOPED_TRACE(c.angle);
        hero.mpWalkerMgr->SetPosition(GVector3(), 0.0f);
        hero.Lookit(kLookLeave, kLookLeave, kLookFollow, PointLeft(c.angle), 0, 0);
        Frame();
        EXPECT_EQ(hero.mpWalkerMgr->GetState() != ActorWalker::kIdle, c.turns);
        for (int i = 0; i < 300 && hero.mpWalkerMgr->GetState() != ActorWalker::kIdle; ++i)
            Frame();
        const float left =
            std::remainder(hero.mpWalkerMgr->GetHeading() + c.angle * kDeg, 2.0f * kPi);
        if (c.turns)
            EXPECT_LE(std::fabs(left), ActorWalker::kPointHeadingTolerance / 4.0f);
        else
            EXPECT_NEAR(hero.mpWalkerMgr->GetHeading(), 0.0f, 1e-4f);
        EXPECT_NEAR(hero.mpWalkerMgr->GetPosition().x, 0.0f, 1e-3f);
        EXPECT_NEAR(hero.mpWalkerMgr->GetPosition().z, 0.0f, 1e-3f);
        hero.LookitCancel();
        Frame();
    }
}

TEST_F(Lookit, CancelEndsTheLookAndTheHeadComesBack) {
    hero.Lookit(kLookFollow, kLookFollow, kLookLeave, PointLeft(70.0f), 0, 0);
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_LT(Head().GetCurrentAngles().x, 0.0f);
    hero.LookitCancel();
    Frame();
    Frame();
    EXPECT_FALSE(Look().HasPendingRequest());
    EXPECT_FALSE(Eyes().GetGaze().HasRequestOfKind(Request::kLook));
    EXPECT_EQ(Head().GetCurrentAngles().x, 0.0f);
}

} // namespace
