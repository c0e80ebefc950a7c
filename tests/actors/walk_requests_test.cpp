// Each walking request becomes one walk record; a request whose target is missing answers
// false and lets its caller go on at once.
#include "tests/actors/walk_fixture.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

class WalkRequests : public WalkTest {
protected:
    void SetUp() override {
        world.positions["door"] = {GVector3(100.0f, 0.0f, 50.0f), 1.0f};
        world.regions["rug"] = GFloatRect(100.0f, -50.0f, 200.0f, 50.0f);
        world.boxes["crate"] = GBox{GVector3(90.0f, 0.0f, 90.0f), GVector3(110.0f, 20.0f, 110.0f)};
        actor = &AddActor("EGO", {0.0f, 0.0f, 0.0f}, 0.0f);
        crate = std::make_unique<ModelObject>("crate", ModelObject::kTypeModel, 9, 0);
        missing = std::make_unique<ModelObject>("ghost", ModelObject::kTypeModel, 10, 0);
    }
    Actor* actor = nullptr;
    Collision map;
    std::unique_ptr<ModelObject> crate;
    std::unique_ptr<ModelObject> missing;
};

TEST_F(WalkRequests, EachRequestMakesItsRecord) {
    struct Row {
        const char* request;
        float accuracy;
        float heading;
        float headingTolerance;
        int exact;
        int endHeading;
        int stopType;
    };
    const float unset = kWalkUnset;
    const float crateAccuracy = std::sqrt(20.0f * 20.0f * 3.0f) / 2.0f * 1.5f;
    const Row rows[] = {
        {"WalkTo", 2.0f, 1.0f, 0.2617994f, 1, 0, 0},
        {"WalkNear", 36.0f, 1.0f, 0.7853982f, 0, 0, 0},
        {"WalkNearModel", crateAccuracy, unset, 0.7853982f, 0, 1, 0},
        {"WalkToRegion", 2.0f, unset, unset, 0, 0, 2},
        {"TurnToModel", unset, std::atan2(100.0f, 100.0f), 0.015f, 0, 0, 0},
        {"WalkToSeeModel", 24.0f, unset, 0.2617994f, 0, 2, 1},
        {"WalkToPoint", 2.0f, unset, unset, 1, 0, 0},
    };
    for (const Row& row : rows) {
        WalkToInfo info;
        const std::string r = row.request;
        bool made = false;
        if (r == "WalkTo")
            made = actor->MakeWalkTo("door", info);
        else if (r == "WalkNear")
            made = actor->MakeWalkNear("door", info);
        else if (r == "WalkNearModel")
            made = actor->MakeWalkNearModel(*crate, info);
        else if (r == "WalkToRegion")
            made = actor->MakeWalkToRegion("rug", info);
        else if (r == "TurnToModel")
            made = actor->MakeTurnToModel(*crate, info);
        else if (r == "WalkToSeeModel")
            made = actor->MakeWalkToSeeModel(*crate, info);
        else {
            info = Actor::MakeWalkToPoint(GVector3(5, 0, 5));
            made = true;
        }
        ASSERT_TRUE(made) << r;
        EXPECT_NEAR(info.mDestPosAccuracy, row.accuracy, 1e-3f) << r;
        EXPECT_NEAR(info.mDestHeading, row.heading, 1e-4f) << r;
        EXPECT_NEAR(info.mDestHeadingAccuracy, row.headingTolerance, 1e-6f) << r;
        EXPECT_EQ(info.mDestPosMustBeExact, row.exact) << r;
        EXPECT_EQ(info.mUsePathEndAsDestHeading, row.endHeading) << r;
        EXPECT_EQ(info.mStopType, row.stopType) << r;
    }
}

TEST_F(WalkRequests, CallersSetTheirFlags) {
    struct Row {
        WalkFlags flags;
        bool startIdle, skipToView, autoscript;
    };
    for (const Row& row : {Row{WalkFlags::Approach(), true, true, false},
                           Row{WalkFlags::Script(true), true, true, false},
                           Row{WalkFlags::Script(false), true, false, false},
                           Row{WalkFlags::Autoscript(), false, false, true}}) {
        EXPECT_EQ(row.flags.startIdle, row.startIdle);
        EXPECT_EQ(row.flags.skipToView, row.skipToView);
        EXPECT_EQ(row.flags.autoscriptWalk, row.autoscript);
    }
    actor->WalkToPoint(GVector3(0, 0, 100), counter.Make(1), WalkFlags::Script(false));
    EXPECT_FALSE(actor->mpWalkerMgr->GetCurrentWalk().mbSkipToView);
    EXPECT_FALSE(actor->mpWalkerMgr->GetCurrentWalk().mbAutoScrWalk);
}

TEST_F(WalkRequests, MissingTargetAnswersFalseAndPostsAtOnce) {
    EXPECT_FALSE(actor->WalkTo("nowhere", counter.Make(1), WalkFlags::Approach()));
    EXPECT_FALSE(actor->WalkNear("nowhere", counter.Make(2), WalkFlags::Approach()));
    EXPECT_FALSE(actor->WalkToRegion("nowhere", counter.Make(3), WalkFlags::Approach()));
    EXPECT_FALSE(actor->WalkNearModel(*missing, counter.Make(4), WalkFlags::Approach()));
    EXPECT_FALSE(actor->WalkToSeeModel(*missing, counter.Make(5), WalkFlags::Approach()));
    actor->TurnToModel(*missing, counter.Make(6), true);
    engine.DeliverNotifications();
    EXPECT_EQ(counter.codes, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(actor->mpWalkerMgr->GetState(), ActorWalker::kIdle);
}

TEST_F(WalkRequests, RegionDestinations) {
    WalkToInfo info;
    // Left of the rug, level with its middle: the shrunk rug's left edge at the actor's z.
    ASSERT_TRUE(actor->MakeWalkToRegion("rug", info));
    EXPECT_NEAR(info.mDestPos.x, 105.0f, 1e-3f);
    EXPECT_NEAR(info.mDestPos.z, 0.0f, 1e-3f);
    // Inside it: where the actor stands, and the walk ends at once.
    actor->mpWalkerMgr->SetPosition(GVector3(150.0f, 0.0f, 10.0f), 0.0f);
    ASSERT_TRUE(actor->WalkToRegion("rug", counter.Make(8), WalkFlags::Approach()));
    RunUntilIdle();
    engine.DeliverNotifications();
    EXPECT_EQ(counter.codes, (std::vector<int>{8}));
    EXPECT_NEAR(actor->mpWalkerMgr->GetPosition().x, 150.0f, 1e-3f);
}

TEST_F(WalkRequests, SeeModelDestinations) {
    WalkToInfo info;
    // Without an authored view the model is seen from +z, half its x-z diagonal away.
    ASSERT_TRUE(actor->MakeWalkToSeeModel(*crate, info));
    const float r = std::hypot(20.0f, 20.0f) / 2.0f;
    EXPECT_NEAR(info.mDestPos.x, 100.0f, 1e-3f);
    EXPECT_NEAR(info.mDestPos.z, 100.0f + r, 1e-3f);
    EXPECT_STREQ(info.mModelName, "crate");
    // From within r of the centre the actor turns to face the model where it stands.
    actor->mpWalkerMgr->SetPosition(GVector3(100.0f, 0.0f, 95.0f), 0.0f);
    ASSERT_TRUE(actor->MakeWalkToSeeModel(*crate, info));
    EXPECT_NEAR(info.mDestPos.z, 95.0f, 1e-3f);
    EXPECT_EQ(info.mUsePathEndAsDestHeading, WalkToInfo::kFaceModel);
}

// A viewpoint on a blocked cell moves out along the view until the map lets the walker stand;
// a walker that keeps off the map takes the viewpoint as it is.
TEST_F(WalkRequests, SeeModelStepsOffABlockedViewpointOnlyForAWalkerOnTheMap) {
    // Ten units a cell; the band of rows from z 80 to 130 is blocked.
    std::vector<std::uint8_t> cells(64 * 64, 0);
    for (int cy = 0; cy < 64; ++cy) {
        const int z = (63 - cy) * 10 - 320;
        if (z >= 80 && z < 130)
            std::fill_n(cells.begin() + cy * 64, 64, std::uint8_t{255});
    }
    ASSERT_TRUE(map.SetMap(cells, GSize(64, 64), {640.0f, 640.0f}, {320.0f, 320.0f}));
    world.collision = &map;
    const float r = std::hypot(20.0f, 20.0f) / 2.0f;
    WalkToInfo info;
    ASSERT_TRUE(actor->MakeWalkToSeeModel(*crate, info));
    EXPECT_GE(info.mDestPos.z, 130.0f);
    EXPECT_LT(info.mDestPos.z, 136.0f);
    actor->mpWalkerMgr->SetUseBoundary(false);
    ASSERT_TRUE(actor->MakeWalkToSeeModel(*crate, info));
    EXPECT_NEAR(info.mDestPos.z, 100.0f + r, 1e-3f);
    EXPECT_FLOAT_EQ(info.mDestPosAccuracy, 24.0f);
    world.collision = nullptr;
}

TEST_F(WalkRequests, TurnToModelTurnsInPlace) {
    actor->TurnToModel(*crate, counter.Make(3), true);
    RunUntilIdle();
    const ActorWalker& w = *actor->mpWalkerMgr;
    EXPECT_NEAR(w.GetPosition().x, 0.0f, 1e-3f);
    EXPECT_NEAR(w.GetPosition().z, 0.0f, 1e-3f);
    EXPECT_LE(std::fabs(w.GetHeading() - std::atan2(100.0f, 100.0f)), 0.015f);
    engine.DeliverNotifications();
    EXPECT_EQ(counter.codes, (std::vector<int>{3}));
}

// Without an authored view an actor is inspected from a little off its front and above, 25 to
// 200 units from the middle of its box (raised a quarter of its height); when the camera's
// boundaries keep that eye out, quarter and half turns are tried, else the first view stands.
TEST_F(WalkRequests, TheDefaultInspectViewStandsOffTheActorsFront) {
    constexpr float kTwoPi = 6.2831853f;
    constexpr float kDegree = 0.017453292f;
    actor->mWalkerHeight = 40.0f;
    const struct {
        const char* what;
        float half;                                // half the box's side
        std::function<bool(const GVector3&)> eyes; // the camera's boundaries
        float yaw;                                 // degrees
        float distance;
    } cases[] = {
        {"tiny, no boundaries", 1.0f, nullptr, 190.0f, 25.0f},
        {"huge", 500.0f, nullptr, 190.0f, 200.0f},
        {"first refused", 1.0f, [](const GVector3& e) { return e.x > 20.0f; }, 280.0f, 25.0f},
        {"two refused", 1.0f, [](const GVector3& e) { return e.x < -20.0f; }, 100.0f, 25.0f},
        {"three refused", 1.0f, [](const GVector3& e) { return e.z < -20.0f; }, 10.0f, 25.0f},
        {"all refused", 1.0f, [](const GVector3&) { return false; }, 190.0f, 25.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        world.boxes["EGO"] = GBox{GVector3(-c.half, 0.0f, -c.half), GVector3(c.half, 2.0f, c.half)};
        world.cameraBounds = c.eyes;
        const InspectAngle view = actor->GetActorCameraAngle();
        ASSERT_TRUE(view.IsSet());
        EXPECT_NEAR(view.mHorizAngle, std::remainder(c.yaw * kDegree, kTwoPi), 1e-4f);
        EXPECT_NEAR(view.mVertAngle, 5.0f * kDegree, 1e-5f);
        // In eye form: the eye, looked from at distance 1, the box's middle ahead of it.
        EXPECT_FLOAT_EQ(view.mDistance, 1.0f);
        EXPECT_NEAR((view.mTarget - GVector3(0.0f, 11.0f, 0.0f)).Length(), c.distance, 1e-3f);
    }
    const InspectAngle authored(1.0f, 0.2f, GVector3(5.0f, 5.0f, 5.0f), 1.0f, 0.0f, 0);
    actor->SetInspectAngle(authored);
    EXPECT_EQ(actor->GetActorCameraAngle().mTarget, authored.mTarget);
}

// The in-view test finds a prop by its noun and looks at the middle of its box.
TEST_F(WalkRequests, FacingAPropLooksAtTheMiddleOfItsBox) {
    world.models = {crate.get()};
    constexpr float kDegree = 0.017453292f;
    EXPECT_TRUE(actor->IsFacing(crate->mNoun, 55.0f * kDegree, 1000.0f));
    EXPECT_FALSE(actor->IsFacing(crate->mNoun, 45.0f * kDegree, 1000.0f));
    EXPECT_FALSE(actor->IsFacing(crate->mNoun, 55.0f * kDegree, 100.0f));
    EXPECT_FALSE(actor->IsFacing(missing->mNoun, 55.0f * kDegree, 1000.0f));
}

} // namespace
