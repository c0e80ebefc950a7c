// The game's camera: angle maths and the angle table, cuts and glides with their notifications,
// the controller stack, the player's keys and drags, inspections and the camera boundaries.
#include "app/actions/action_host.h"
#include "app/actions/game_vocabulary.h"
#include "app/actions/locations.h"
#include "app/actions/noun_table.h"
#include "app/actions/verb_table.h"
#include "app/actors/time_blocks.h"
#include "app/screens/screen_services.h"
#include "app/ui/interface_mgr.h"
#include "app/ui/layer.h"
#include "app/world/camera/camera.h"
#include "app/world/camera/camera_controller.h"
#include "app/world/game/app.h"
#include "app/world/stage/scene.h"
#include "app/world/stage/stage.h"
#include "engine/core/math_constants.h"
#include "engine/core/sound_services.h"
#include "engine/core/ui_hooks.h"
#include "engine/core/ventrix.h"
#include "engine/render/camera.h"
#include "engine/render/camera_ops.h"
#include "engine/render/model_ops.h"
#include "platform/os/message_queue.h"
#include "tests/render/model_fixture.h"
#include "tests/support/persist_roundtrip.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>

namespace {

constexpr float kFov = render::GCamera::kDefaultFov;

// Counts notifications whatever their code, so the codes the tests hand out serve only the reader.
class Counter : public GNotifyTarget {
public:
    void Notify(int) override { ++count; }
    int count = 0;
};

// A scene whose floor rises by half a unit per unit of z, with an optional boundary box.
class FakeScene : public CameraScene {
public:
    float GetDefaultFOV() const override { return kFov; }
    bool GetFloorHeight(const GVector3& p, float& out) const override {
        // The floor depends on z alone: at z = 100 it lies at 50. The tests for walking and
        // levelling work out their expected heights from this.
        out = slope * p.z;
        return true;
    }
    bool RayTest(const GVector3& start, const GVector3& end, GVector3& hit) const override {
        // A ray that does not go down misses. One that does is given the floor point under its
        // start: from (0, 200, 100) it hits (0, 50, 100).
        if (!(end.y < start.y))
            return false;
        hit = GVector3(start.x, slope * start.z, start.z);
        return true;
    }
    std::vector<render::GModelHandle> GetBoundaryModels() const override { return models; }
    std::vector<render::GModelHull*> GetBoundaryHulls() const override { return hulls; }
    // A count lets a test see that applying an unchanged view tells the scene nothing.
    void OnCameraChanged() override { ++changed; }
    // The begin and end reports are kept in order, so a repeated or missing one shows.
    void OnCameraMotion(bool begins) override { motions.push_back(begins); }
    std::vector<render::GModelHandle> models;
    // Borrowed pointers: the test that fills the list keeps the hull itself alive.
    std::vector<render::GModelHull*> hulls;
    int changed = 0;
    std::vector<bool> motions;
    float slope = 0.5f;
};

// A cube whose faces look both ways: a sweep inside it stops at its walls, picks from outside
// find it.
tools::ModelDesc TwoSidedBox(float half, tools::Vec3 centre) {
    tools::ModelDesc desc = tools::MakeCubeModel(half, centre);
    auto& triangles = desc.meshes[0].groups[0].triangles;
    // The count is taken before the loop adds to the same list; otherwise the mirrored triangles
    // would be mirrored in turn without end.
    const std::size_t n = triangles.size();
    for (std::size_t i = 0; i < n; ++i) {
        // A copy and not a reference, because push_back may move the list's storage. Swapping two
        // corners reverses the winding, so the copy faces the other way.
        auto t = triangles[i];
        std::swap(t[1], t[2]);
        triangles.push_back(t);
    }
    return desc;
}

// Makes a room angle. A field of view of 0 means the angle has none of its own.
CameraAngle Angle(float h, float v, GVector3 target, float distance, float fov = 0.0f) {
    return CameraAngle(CameraAngleSpec(h, v, target, distance, fov, kCameraRoom));
}

class CameraTest : public RenderFixture {
protected:
    CameraTest() {
        render::InstallModelMaker();
        InstallScreens();
        app = std::make_unique<App>(nullptr, nullptr);
        app->BuildInterface();
        camera = app->mCamera;
        camera->SetScene(&scene);
        camera->SetGlideEnabled(true);
        camera->SetUseBoundaries(false);
        // With both angles 0 the eye lies the view distance behind the target along z, so the
        // tests start from an eye at (100, 50, 0).
        camera->CutTo(Angle(0.0f, 0.0f, GVector3(100, 50, 100), 100.0f), false, false);
    }
    ~CameraTest() override {
        // Key state lives outside the fixture, so keys are released here even when a test ended
        // early. Otherwise they would still be down in the next test.
        for (int key : heldKeys)
            plat::SetKeyDown(key, false);
        // Members are destroyed in reverse order, which would take the scene away before the app
        // whose camera points to it. So the camera lets go of the scene and the app is torn down
        // while the scene still exists.
        camera->SetScene(nullptr);
        app.reset();
        ResourceKindMakers().model = nullptr;
    }
    void Frame() {
        time += 16;
        // The camera works on the update message and only queues what it has to tell its waiters.
        // The delivery after it makes a notification count in the same frame.
        camera->HandleMessage(CreateTimeMessage(kMsgUpdate, time));
        engine.DeliverNotifications();
    }
    // Frames until the top controller is the player's again (bounded).
    int RunGlide(int limit = 500) {
        // The player's controller alone at the bottom of the stack means a count of 1. The limit
        // turns a glide that does not end into a failed check instead of a hang.
        int frames = 0;
        while (camera->GetControllerCount() > 1 && frames < limit) {
            Frame();
            ++frames;
        }
        return frames;
    }
    void Hold(int key) {
        plat::SetKeyDown(key, true);
        heldKeys.push_back(key);
    }
    render::GModelHandle LoadBox(const char* name, float half, tools::Vec3 centre) {
        // The model is written as a file first and then loaded by its name, the way the engine
        // finds its models.
        WriteModel(name, TwoSidedBox(half, centre));
        return render::LoadModel(engine, name, -1, true);
    }
    UserSceneController& User() {
        // The cast relies on the player's controller being the bottom one, at index 0, for as long
        // as the app exists.
        return *static_cast<UserSceneController*>(camera->GetController(0));
    }

    std::unique_ptr<App> app;
    Camera* camera = nullptr;
    FakeScene scene;
    Counter counter;
    // Grows from frame to frame through a whole test, so the camera does not see time go
    // backwards.
    int time = 0;
    std::vector<int> heldKeys;
};

// ---- angles ----

TEST_F(CameraTest, AngleMathsAndEquality) {
    const GVector3 eye = CameraAngleSpec(0, 0, GVector3(0, 0, 0), 10, 0, 1).GetCameraPosition();
    EXPECT_NEAR(eye.x, 0.0f, 1e-5f);
    EXPECT_NEAR(eye.y, 0.0f, 1e-5f);
    // At angles 0 and 0 the eye is the distance, here 10, behind the target on the z axis.
    EXPECT_NEAR(eye.z, -10.0f, 1e-5f);
    const GVector3 side =
        CameraAngleSpec(kPi / 2, 0, GVector3(0, 0, 0), 10, 0, 1).GetCameraPosition();
    // Only the size of x is checked here, not the side. The comparison with the engine's camera
    // below settles the direction.
    EXPECT_NEAR(std::fabs(side.x), 10.0f, 1e-4f);
    EXPECT_NEAR(side.z, 0.0f, 1e-4f);
    // The engine camera puts its eye at the same place.
    render::SetCameraHorizAngle(engine, 0.7f, false);
    render::SetCameraVertAngle(engine, 0.3f, false);
    render::SetCameraTargetPos(engine, GVector3(5, 6, 7), false);
    render::SetCameraViewDist(engine, 40.0f, true);
    EXPECT_EQ(render::GetCameraEyePos(engine),
              CameraAngleSpec(0.7f, 0.3f, GVector3(5, 6, 7), 40, 0, 1).GetCameraPosition());

    const CameraAngleSpec views[] = {{0.3f, -0.4f, GVector3(1, 2, 3), 25, 0, 1},
                                     {-2.5f, 1.2f, GVector3(-40, 0, 9), 3, 0, 0},
                                     {3.0f, 0.0f, GVector3(0, 100, 0), 600, 0, 2}};
    for (const CameraAngleSpec& view : views) {
        CameraAngleSpec copy = view;
        // Working the target out again from the eye, the angles and the distance has to give back
        // the target the eye was made from. The views take in negative angles, a steep pitch and a
        // long distance.
        copy.SetTargetFromEye(view.GetCameraPosition());
        EXPECT_TRUE(copy.mTarget.IsNearlyEqual(view.mTarget));
    }
    CameraAngleSpec unset = views[0];
    // An eye that is not set leaves the angle without a target, and its position is then the unset
    // vector too instead of a sum made with the marker value.
    unset.SetTargetFromEye(kUnsetVector);
    EXPECT_FALSE(unset.HasTarget());
    EXPECT_EQ(unset.GetCameraPosition(), kUnsetVector);

    const CameraAngleSpec zero(0, 0, GVector3(1, 1, 1), 5, 0, 1);
    // The comparison leaves out the type, 1 against 3, and accepts a field of view of 0 next to
    // the default one.
    EXPECT_TRUE(zero.IsEqual(CameraAngleSpec(0, 0, GVector3(1, 1, 1), 5, kFov, 3)));
    // Headings are compared as numbers: a full turn is the same direction but not an equal angle.
    EXPECT_FALSE(zero.IsEqual(CameraAngleSpec(2 * kPi, 0, GVector3(1, 1, 1), 5, 0, 1)));
}

TEST_F(CameraTest, AngleTableReplacesCollectsAndIgnoresUnknownNames) {
    CameraAngleMgr& mgr = *app->mCameraAngleMgr;
    mgr.AddAngle("a", Angle(0, 0, GVector3(0, 0, 0), 1));
    mgr.AddAngle("a", Angle(1, 0, GVector3(0, 0, 0), 1));
    // The second angle of the same name took the place of the first. The name's case counts, so
    // "A" finds nothing.
    EXPECT_EQ(mgr.GetCount(), 1u);
    EXPECT_FLOAT_EQ(mgr.GetAngle("a")->mHorizAngle, 1.0f);
    EXPECT_EQ(mgr.GetAngle("A"), nullptr);

    // Only eyes inside the boundaries, unless asked.
    const render::GModelHandle box = LoadBox("bounds", 100, {0, 0, 0});
    scene.models = {box};
    // Puts the eye at (0, 0, 9), inside the box that reaches 100 each way. The distance of 1 keeps
    // the stored angles' eyes next to their targets, so 10 lies inside and 500 outside.
    camera->CutTo(Angle(0, 0, GVector3(0, 0, 10), 1), false, false);
    mgr.AddAngle("inside", CameraAngleSpec(0, 0, GVector3(10, 0, 10), 1, 0, kCameraRoom));
    mgr.AddAngle("outside", CameraAngleSpec(0, 0, GVector3(500, 0, 10), 1, 0, kCameraRoom));
    mgr.AddAngle("talk", CameraAngleSpec(0, 0, GVector3(0, 0, 20), 1, 0, kCameraDialogue));
    std::vector<std::string> names;
    EXPECT_EQ(mgr.CollectAngleNames(names, kCameraRoom, false), 2);
    EXPECT_EQ(names, (std::vector<std::string>{"a", "inside"}));
    names.clear();
    // With the last argument set the boundaries are ignored, so "outside" joins the two. The
    // dialogue angle stays out because its type differs.
    EXPECT_EQ(mgr.CollectAngleNames(names, kCameraRoom, true), 3);
    names.clear();
    // A type of -1 takes in the angles of all kinds, which adds "talk" as the fourth.
    EXPECT_EQ(mgr.CollectAngleNames(names, -1, true), 4);

    // An unknown name moves nothing; a glide to it still releases its waiter.
    const CameraAngle before = camera->GetAngle();
    mgr.CutToCameraAngle("nowhere", false, false);
    mgr.GlideToCameraAngle("nowhere", GNotification(&counter, 1), false, 0, false);
    // The waiter of a glide is told through the queue, so the count is right only after this
    // delivery.
    engine.DeliverNotifications();
    EXPECT_EQ(counter.count, 1);
    EXPECT_TRUE(camera->GetAngle().IsEqual(before));
}

TEST_F(CameraTest, AngleFileLinesReadOrNameTheirFileAndLine) {
    // The lines count from 1 with the headings and the comment included, which puts the first bad
    // line, bad1, at 7. The others lack the angle, have an angle that is no number, an open
    // bracket, no name, or a field of view of 400.
    const char* text = "[GENERAL]\n"
                       "camera, fov = 50\n"
                       "[ROOM_CAMERAS]\n"
                       "// a comment\n"
                       "door, angle = {90, 10}, pos = {1, 2, 3}\n"
                       "hall, angle = {0, 0}, pos = {4, 5, 6}, default\n"
                       "bad1, angle = {0}, pos = {1, 2, 3}\n"
                       "bad2, pos = {1, 2, 3}\n"
                       "bad3, angle = {0, nan}, pos = {1, 2, 3}\n"
                       "bad4, angle = {0, 0}, pos = {1, 2, 3\n"
                       "angle = {0, 0}, pos = {1, 2, 3}\n"
                       "[CINEMATIC_CAMERAS]\n"
                       "sweep, angle = {0, 0}, pos = {0, 0, 0}, FOV = 90\n"
                       "wide, angle = {0, 0}, pos = {0, 0, 0}, FOV = 400\n"
                       "[INSPECT_CAMERAS]\n"
                       "model = crate, angle = {180, 30}, pos = {7, 8, 9}\n";
    CameraAngleMgr mgr;
    std::vector<std::string> errors;
    std::string defaultName;
    // A bad line is reported and skipped, and reading goes on: sections after the errors still
    // give their cameras.
    ReadCameraAngles(text, "room.sif", mgr, errors, &defaultName);
    const std::vector<std::string> lines = {"room.sif:7:",  "room.sif:8:",  "room.sif:9:",
                                            "room.sif:10:", "room.sif:11:", "room.sif:14:"};
    ASSERT_EQ(errors.size(), lines.size());
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // message begins with file and line without fixing its wording.
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(errors[i].rfind(lines[i], 0), 0u) << errors[i];
    EXPECT_EQ(defaultName, "hall");
    struct Expected {
        const char* name;
        float h, v;
        GVector3 pos;
        float fov;
        int type;
    };
    // The file gives degrees and the angles hold radians; the factor turns door's 90 into kPi / 2.
    const float d = kPi / 180.0f;
    const Expected expected[] = {{"door", 90 * d, 10 * d, GVector3(1, 2, 3), 0, kCameraRoom},
                                 {"hall", 0, 0, GVector3(4, 5, 6), 0, kCameraRoom},
                                 {"sweep", 0, 0, GVector3(0, 0, 0), 90 * d, kCameraCinematic},
                                 {"crate", 180 * d, 30 * d, GVector3(7, 8, 9), 0, kCameraInspect}};
    // Two room cameras, one cinematic and one inspect camera. The inspect line has no label and is
    // filed under its model's name, and none of the six bad lines left an entry.
    ASSERT_EQ(mgr.GetCount(), 4u);
    // A default room camera replaced by another kind of camera of its label is no default.
    CameraAngleMgr other;
    std::string otherDefault;
    ReadCameraAngles("[ROOM_CAMERAS]\nx, angle = {0, 0}, pos = {0, 0, 0}\n[CINEMATIC_CAMERAS]\n"
                     "x, angle = {0, 0}, pos = {0, 0, 0}, FOV = 40\n",
                     "x.sif", other, errors, &otherDefault);
    EXPECT_EQ(otherDefault, "");
    for (const Expected& e : expected) {
        const CameraAngle* a = mgr.GetAngle(e.name);
        ASSERT_NE(a, nullptr) << e.name;
        EXPECT_NEAR(a->mHorizAngle, e.h, 1e-5f) << e.name;
        EXPECT_NEAR(a->mVertAngle, e.v, 1e-5f) << e.name;
        EXPECT_EQ(a->mTarget, e.pos) << e.name;
        // The file gives no distance: the position becomes the target and the distance is 1. The
        // 50 under GENERAL does not reach the cameras either, so door's own field of view stays 0.
        EXPECT_FLOAT_EQ(a->mDistance, 1.0f);
        EXPECT_NEAR(a->mFOV, e.fov, 1e-5f) << e.name;
        EXPECT_EQ(a->mType, e.type) << e.name;
    }
}

// ---- cuts and glides ----

TEST_F(CameraTest, GlideSettingsDecideBetweenCutGlideAndNothing) {
    const CameraAngle target = Angle(0.5f, 0.1f, GVector3(200, 60, 100), 100);
    // With glides off, GlideTo cuts, and no controller is pushed. The waiter is still told,
    // because code that waits for the end of a glide must go on in either case.
    camera->SetGlideEnabled(false);
    camera->GlideTo(target, GNotification(&counter, 1), false, 0, false);
    EXPECT_TRUE(camera->GetAngle().IsEqual(target)); // cut before returning
    EXPECT_EQ(camera->GetControllerCount(), 1u);
    engine.DeliverNotifications();
    EXPECT_EQ(counter.count, 1);

    camera->SetGlideEnabled(true);
    // Turns cinematics off. The glide below is marked as one by its third argument, so the view
    // stays as it is, and yet its waiter is released.
    camera->SetCinematics(false, false);
    const CameraAngle before = camera->GetAngle();
    camera->GlideTo(Angle(1, 0, GVector3(0, 0, 0), 50), GNotification(&counter, 1), true, 0, false);
    engine.DeliverNotifications();
    EXPECT_EQ(counter.count, 2);
    EXPECT_TRUE(camera->GetAngle().IsEqual(before));
    EXPECT_EQ(camera->GetControllerCount(), 1u);
    // A glide that is no cinematic glides all the same.
    camera->GlideTo(Angle(1, 0, GVector3(0, 0, 0), 50), GNotification(&counter, 1), false, 0,
                    false);
    EXPECT_EQ(camera->GetControllerCount(), 2u);
}

TEST_F(CameraTest, GlideTurnsTheShortWayAndPicksItsStepCount) {
    const float d = kPi / 180.0f;
    // Starts at a heading of 170 degrees, so a turn to -170 crosses the point where the angle's
    // sign changes.
    camera->CutTo(Angle(170 * d, 0, GVector3(0, 0, 0), 100), false, false);
    GlideController turn(*camera, Angle(-170 * d, 0, GVector3(0, 0, 0), 100), GNotification(), 0);
    // The target heading is moved to 190 degrees, 20 ahead of the start. Steps that went plainly
    // from 170 to -170 would turn 340 degrees the other way.
    EXPECT_NEAR(turn.GetTarget().mHorizAngle - 170 * d, 20 * d, 1e-4f);
    EXPECT_NEAR(turn.GetSteps(), 5.0f, 1e-4f); // 20 degrees is two 10-degree steps: 5 wins

    // The largest demand sets the step count. A target 240 away needs 20 steps of 12, a distance
    // 30 longer needs 30 steps of 1, and a field of view 6 wider needs 12 steps of 0.5. In the
    // fourth case the pitch asks for a little over 5 steps and the 36 units for only 3, so the
    // pitch decides.
    struct Case {
        CameraAngle target;
        float steps;
    } cases[] = {
        {Angle(170 * d - 1.5f, 0, GVector3(0, 0, 0), 100), 1.5f / GlideController::kAngleStep},
        {Angle(170 * d, 0, GVector3(0, 0, 240), 100), 20.0f},
        {Angle(170 * d, 0, GVector3(0, 0, 0), 130), 30.0f},
        {Angle(170 * d, 0.9f, GVector3(0, -36, 0), 100), 0.9f / GlideController::kAngleStep},
        {Angle(170 * d, 0, GVector3(0, 0, 0), 100, kFov + 6.0f), 12.0f},
    };
    for (const Case& c : cases) {
        GlideController glide(*camera, c.target, GNotification(), 0);
        EXPECT_NEAR(glide.GetSteps(), c.steps, 1e-3f);
    }
    // A step count given by the caller replaces the computed one: 240 units in 8 steps make 30 a
    // step.
    GlideController fixed(*camera, cases[1].target, GNotification(), 8);
    EXPECT_FLOAT_EQ(fixed.GetSteps(), 8.0f);
    EXPECT_FLOAT_EQ(fixed.GetStep().mTarget.z, 30.0f);
}

TEST_F(CameraTest, GlideEndsExactlyOnItsTargetAndPostsOnce) {
    const CameraAngle target = Angle(1.0f, 0.2f, GVector3(180, 70, 150), 80);
    // The last argument makes the target the remembered room angle, which the check of
    // GetLastRoomAngle relies on.
    camera->GlideTo(target, GNotification(&counter, 1), false, 0, true);
    ASSERT_EQ(camera->GetControllerCount(), 2u);
    // Read before the frames run, because the controller is popped when the glide is done and the
    // pointer must not be used after that.
    const float steps = static_cast<GlideController*>(camera->GetTopController())->GetSteps();
    const int frames = RunGlide();
    // The steps are rounded up to whole frames, with two more allowed for finishing and popping.
    EXPECT_LE(frames, static_cast<int>(std::ceil(steps)) + 2);
    EXPECT_EQ(counter.count, 1);
    EXPECT_TRUE(camera->GetAppliedAngle().IsEqual(target));
    const GVector3 glided = render::GetCameraEyePos(engine);
    // A cut elsewhere first: applying a view that has not changed is skipped, so the cut back to
    // the target would otherwise prove nothing about the engine's eye.
    camera->CutTo(Angle(0, 0, GVector3(0, 0, 0), 10), false, false);
    camera->CutTo(target, false, false);
    EXPECT_TRUE(render::GetCameraEyePos(engine).IsNearlyEqual(glided));
    EXPECT_TRUE(camera->GetLastRoomAngle().IsEqual(target));
    // Further frames would show a notification that is sent again after the glide has ended.
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_EQ(counter.count, 1);
}

TEST_F(CameraTest, GlidesWithNothingToDoFinishAtOnce) {
    // To the view there is now: finished at construction.
    camera->GlideTo(camera->GetAppliedAngle(), GNotification(&counter, 1), false, 0, false);
    // Done already, but still on the stack: a finished glide is popped, and its waiter told, by
    // the next frame.
    EXPECT_TRUE(static_cast<GlideController*>(camera->GetTopController())->IsDone());
    EXPECT_EQ(RunGlide(), 1);
    EXPECT_EQ(counter.count, 1);
    // Nothing to move at all (no steps): finished on the first frame, with a cut to the target.
    const CameraAngle far = Angle(0, 0, GVector3(400, 50, 100), 100);
    camera->GlideTo(far, GNotification(&counter, 1), false, 1e-9f, false);
    EXPECT_EQ(RunGlide(), 1);
    EXPECT_EQ(counter.count, 2);
    EXPECT_TRUE(camera->GetAngle().IsEqual(far));
}

TEST_F(CameraTest, ANewGlideReplacesARunningOneAndEveryWaiterIsReleased) {
    Counter second;
    // Forty steps are asked for, so the glide is still under way after the two frames below.
    camera->GlideTo(Angle(1, 0, GVector3(300, 50, 100), 100), GNotification(&counter, 1), false, 40,
                    false);
    Frame();
    Frame();
    const CameraAngle midway = camera->GetAppliedAngle();
    const CameraAngle target = Angle(-1, 0, GVector3(0, 50, 100), 100);
    camera->GlideTo(target, GNotification(&second, 1), false, 0, false);
    engine.DeliverNotifications();
    EXPECT_EQ(counter.count, 1); // the replaced glide's waiter goes on
    // The stack holds the player's controller and the new glide only: the old one was taken off,
    // not buried.
    ASSERT_EQ(camera->GetControllerCount(), 2u);
    auto* glide = static_cast<GlideController*>(camera->GetTopController());
    // The new glide sets out from the view reached so far and not from where the first one began,
    // so the picture does not jump.
    EXPECT_TRUE(glide->GetCurrent().mTarget.IsNearlyEqual(midway.mTarget));
    // The skip key cuts to the end.
    EXPECT_TRUE(camera->OnKeyDown(27, 0));
    // The view is on the target as soon as the key is handled, while the controller stays until
    // the next frame, which is why RunGlide takes exactly one.
    EXPECT_TRUE(camera->GetAngle().IsEqual(target));
    EXPECT_EQ(RunGlide(), 1);
    EXPECT_EQ(second.count, 1);
    // The first waiter was released when its glide was replaced and must not be told again by the
    // end of the second.
    EXPECT_EQ(counter.count, 1);
}

TEST_F(CameraTest, ForcedCutsFinishAGlideAndStopThePlayer) {
    camera->GlideTo(Angle(1, 0, GVector3(300, 50, 100), 100), GNotification(&counter, 1), false, 40,
                    false);
    // Starts a mouse motion on the player's controller while the glide is on top, so the switch to
    // forced cuts has two things to end.
    User().BeginMouseMotion();
    camera->SetForceCameraCuts(true);
    EXPECT_FALSE(User().HasMouseMotion());
    EXPECT_EQ(RunGlide(), 1);
    EXPECT_EQ(counter.count, 1);
    // While cuts are forced the player cannot start a drag.
    EXPECT_FALSE(User().OnDragStart(GPoint(5, 5), GPoint(5, 5), kButtonLeft));
    camera->Level();
    EXPECT_EQ(camera->GetAngle().mVertAngle, 0.0f);
}

TEST_F(CameraTest, WithoutASceneTheFieldOfViewStaysAndGlidesStillEnd) {
    camera->SetScene(nullptr);
    // Taken from a fresh engine camera, whose field of view is the one that must still be there
    // after the glide.
    const float fov = render::GCamera(640, 480).GetFov();
    const CameraAngle target = Angle(0.5f, 0, GVector3(150, 50, 100), 100);
    camera->GlideTo(target, GNotification(&counter, 1), false, 0, false);
    auto* glide = static_cast<GlideController*>(camera->GetTopController());
    // Without a scene there is no default to glide to, so the field of view takes no part in the
    // steps. A step made from an unknown value could turn the view into something that is not a
    // number.
    EXPECT_EQ(glide->GetStep().mFOV, 0.0f);
    RunGlide();
    EXPECT_EQ(counter.count, 1);
    EXPECT_FALSE(std::isnan(camera->GetAngle().mFOV));
    EXPECT_FLOAT_EQ(render::GetCamera(engine).GetFov(), fov);
    EXPECT_TRUE(camera->GetAngle().IsEqual(target));
}

class Listener : public Control {
public:
    void HandleMessage(const RefHolder<UIMessage>& message) override {
        // The kind is checked before the cast, which is valid only for messages that carry a
        // value. An empty holder is passed over.
        if (message && (message->mKind == 3 || message->mKind == 4)) {
            const auto& m = static_cast<const UIValueMessage&>(*message);
            seen.push_back({m.mId, m.mCode, static_cast<int>(m.mValue.mValue)});
        }
    }
    std::vector<std::array<int, 3>> seen;
};

TEST_F(CameraTest, CinematicsComeBackToTheRememberedRoomAngleAndAreAnnouncedAsAValue) {
    const CameraAngle room = Angle(0.2f, 0.1f, GVector3(120, 60, 90), 80);
    // The last argument makes the camera remember this view as the room angle. The cut after it
    // passes false, so the remembered view stays.
    camera->CutTo(room, false, true);
    camera->SetCinematics(false, false);
    camera->CutTo(Angle(1, 0, GVector3(0, 0, 0), 10), false, false);
    Listener listener;
    app->mInterfaceMgr->GetGlobalLayer()->AddChild(&listener);
    camera->SetCinematics(true, true);
    // The layer holds a pointer to a local object, so it is removed before the checks and well
    // before it goes out of scope.
    app->mInterfaceMgr->GetGlobalLayer()->RemoveChild(&listener);
    EXPECT_TRUE(camera->GetAngle().IsEqual(room));
    EXPECT_TRUE(camera->IsCinematicsEnabled());
    // A typed value, not the state code that means a loaded stage.
    const std::array<int, 3> announced = {kMsgValue1029, 0, 1};
    // The value message with code 0 and value 1 has to come exactly once, for one change of the
    // setting.
    EXPECT_EQ(std::count(listener.seen.begin(), listener.seen.end(), announced), 1);
    for (const auto& [id, code, value] : listener.seen)
        EXPECT_FALSE(id == kMsgStateChange && code == 1);
}

// ---- the stack ----

class Marked : public CameraController {
public:
    // Writes its abort and its deletion into a log shared by several controllers, which shows
    // their order across objects.
    Marked(Camera& camera, std::string name, bool abortable, std::vector<std::string>& log)
        : CameraController(camera, name), mLog(log) {
        mCanAbort = abortable;
    }
    ~Marked() override { mLog.push_back("delete " + mName); }
    void Abort() override { mLog.push_back("abort " + mName); }
    std::vector<std::string>& mLog;
};

TEST_F(CameraTest, ControllerStackPushesPopsAndDeletesOnlyWhatItOwns) {
    // Declared before the controllers, since their destructors still write to it.
    std::vector<std::string> log;
    // A local object pushed without ownership: the camera may pop it but must not delete it. The
    // three made with new are pushed with ownership and are the camera's to delete.
    Marked kept(*camera, "kept", false, log);
    auto* a = new Marked(*camera, "a", false, log);
    auto* b = new Marked(*camera, "b", true, log);
    auto* c = new Marked(*camera, "c", true, log);
    camera->Push(&kept, false);
    camera->Push(a, true);
    camera->Push(b, true);
    EXPECT_EQ(camera->GetTopController(), b);
    // Abortable controllers on top are aborted and popped by the next push.
    camera->Push(c, true);
    EXPECT_EQ(log, (std::vector<std::string>{"abort b", "delete b"}));
    // The player's controller, kept, a and c. Controller a cannot be aborted, so the push of c
    // leaves it, and it keeps index 2.
    EXPECT_EQ(camera->GetControllerCount(), 4u);
    EXPECT_EQ(camera->GetController(2), a);
    // Takes off everything above a and a itself. The log shows c deleted before a and no abort for
    // c, so popping does not abort.
    camera->PopTo(a);
    EXPECT_EQ(camera->GetTopController(), &kept);
    camera->PopAllButBottom();
    EXPECT_EQ(camera->GetControllerCount(), 1u);
    // There is no "delete kept" after the last pop, as the camera was not given ownership of it.
    EXPECT_EQ(log, (std::vector<std::string>{"abort b", "delete b", "delete c", "delete a"}));
    // A popper for a controller already popped pops nothing.
    camera->AddPopper(std::make_unique<CameraControllerPopper>(*camera, &kept));
    camera->RunPoppers();
    EXPECT_EQ(camera->GetControllerCount(), 1u);
    // The popper is used up even though its controller was gone and nothing was popped.
    EXPECT_EQ(camera->GetPopperCount(), 0u);
}

// ---- moves ----

TEST_F(CameraTest, MovesTurnWalkLevelAndApplyOnlyChanges) {
    // Forty turns of 0.2 are 8 radians, far beyond the limit, so the pitch has to stop at
    // kMaxPitch. The way down is tried the same way.
    for (int i = 0; i < 40; ++i)
        camera->Turn(kCameraUp, 0.2f, true);
    EXPECT_FLOAT_EQ(camera->GetAngle().mVertAngle, Camera::kMaxPitch);
    for (int i = 0; i < 40; ++i)
        camera->Turn(kCameraForward, 0.2f, true);
    EXPECT_FLOAT_EQ(camera->GetAngle().mVertAngle, -Camera::kMaxPitch);
    camera->Turn(kCameraRight, 4.0f, true);
    // 4 radians are more than half a turn, so the heading is brought back into the range from -kPi
    // to kPi.
    EXPECT_LE(std::fabs(camera->GetAngle().mHorizAngle), kPi);

    // Walking up the slope keeps the eye's height above the floor.
    camera->CutTo(Angle(0, 0.3f, GVector3(100, 80, 100), 50), false, false);
    const GVector3 eye = camera->GetAngle().GetCameraPosition();
    camera->Walk(kCameraForward, 40.0f, true);
    const GVector3 moved = camera->GetAngle().GetCameraPosition();
    EXPECT_NEAR(moved.z - eye.z, 40.0f, 1e-3f);
    // Over 40 units of z the floor rises by 20, and the eye has to rise by the same 20.
    // Subtracting half of z leaves the height above the floor.
    EXPECT_NEAR(moved.y - 0.5f * moved.z, eye.y - 0.5f * eye.z, 1e-3f);
    EXPECT_FLOAT_EQ(camera->GetAngle().mVertAngle, 0.3f);

    // Level: within 6 of floor + 60 stays; further off moves there.
    CameraAngle near = Angle(0, 0, GVector3(0, 0, 0), 10);
    // The floor is at 50 here, so the eye at 115 is 5 above the level height of 110 and inside the
    // tolerance. The second try at 200 is not, and comes down to 110.
    near.SetTargetFromEye(GVector3(0, 0.5f * 100 + 60 + 5, 100));
    camera->CutTo(near, false, false);
    camera->Level();
    EXPECT_NEAR(camera->GetAngle().GetCameraPosition().y, 115.0f, 1e-3f);
    near.SetTargetFromEye(GVector3(0, 200, 100));
    camera->CutTo(near, false, false);
    camera->Level();
    EXPECT_NEAR(camera->GetAngle().GetCameraPosition().y, 110.0f, 1e-3f);

    // The counts are taken first, since the moves above have already applied many views.
    const int applied = camera->GetApplyCount();
    const int changed = scene.changed;
    camera->Apply(false, false);
    EXPECT_EQ(camera->GetApplyCount(), applied);
    EXPECT_EQ(scene.changed, changed);
    // Views that are not numbers leave the view alone.
    const CameraAngle before = camera->GetAngle();
    // The cut reports that it was refused. Walk and Turn must drop such amounts as well: one of
    // them added to the view would stay in every later sum.
    EXPECT_FALSE(camera->CutTo(Angle(NAN, 0, GVector3(0, 0, 0), 10), false, false));
    camera->Walk(kCameraForward, INFINITY, true);
    camera->Turn(kCameraRight, NAN, true);
    EXPECT_TRUE(camera->GetAngle().IsEqual(before));
}

// The sound manager hears the view the camera applies: the listener faces the view's angles and
// stands 20 units behind the near plane's centre, seen from the eye.
TEST_F(CameraTest, AnAppliedViewMovesTheSoundListener) {
    // Made before the cut, because it is the applying of a view that moves the listener.
    engine.m_SoundMgr = std::make_unique<GSoundMgr>();
    camera->CutTo(Angle(0.5f, -0.25f, GVector3(100, 50, 100), 100.0f), false, false);
    const CameraAngle& view = camera->GetAngle();
    const GSoundMgr& sounds = *engine.m_SoundMgr;
    EXPECT_FLOAT_EQ(sounds.listenerHeading, 0.5f);
    EXPECT_FLOAT_EQ(sounds.listenerHeadingVertAngle, -0.25f);
    const GVector3 eye = view.GetCameraPosition();
    const GVector3 ahead = view.mTarget - eye;
    const float length = std::sqrt(ahead.x * ahead.x + ahead.y * ahead.y + ahead.z * ahead.z);
    // The offset along the line of sight from the eye. It is negative, and so behind the eye, when
    // the near plane is closer than 20 units.
    const float back = camera->GetFront() - 20.0f;
    EXPECT_NEAR(sounds.listenerPos.x, eye.x + ahead.x / length * back, 1e-3f);
    EXPECT_NEAR(sounds.listenerPos.y, eye.y + ahead.y / length * back, 1e-3f);
    EXPECT_NEAR(sounds.listenerPos.z, eye.z + ahead.z / length * back, 1e-3f);
    engine.m_SoundMgr.reset();
}

// ---- the player ----

TEST_F(CameraTest, HeldForwardKeySmoothsUpAndDecays) {
    Hold(38); // the forward camera key
    std::vector<int> motion;
    for (int i = 0; i < 4; ++i) {
        // Each poll moves the motion a part of the way, so it grows 4, 5, 7, 8 instead of jumping
        // to its full speed.
        User().OnPollKeys();
        motion.push_back(User().GetNewerKeyMotion().y);
    }
    EXPECT_EQ(motion, (std::vector<int>{4, 5, 7, 8}));
    // Four polls with the key held report the beginning of the motion once.
    EXPECT_EQ(scene.motions, std::vector<bool>{true});
    plat::SetKeyDown(38, false);
    std::vector<int> decay;
    for (int i = 0; i < 8; ++i) {
        User().OnPollKeys();
        decay.push_back(User().GetNewerKeyMotion().y);
    }
    for (std::size_t i = 1; i < decay.size(); ++i)
        EXPECT_LE(decay[i], decay[i - 1]);
    // Eight polls are enough for the motion to run out. It has to reach a real 0, or the motion
    // would not end and the scene would not hear of it.
    EXPECT_EQ(decay.back(), 0);
    EXPECT_FALSE(User().HasKeyMotion());
    EXPECT_EQ(scene.motions, (std::vector<bool>{true, false}));
}

// The player's smoothed key motion is an array of two points, a group of its own; a text save
// written before, with "mKeyHistory-0" and "mKeyHistory-1", still gives them back.
TEST_F(CameraTest, TheKeyHistoryIsAGroupAndTheOlderNamesStillLoad) {
    const auto persist = [&](GPersistState& s) {
        UserCameraController::PersistMembers(&User(), s, 1);
    };
    // The points differ in both parts and one is negative, so a swapped order or a lost sign would
    // show in the text written back.
    const std::string older = "\r\n[Instance:UserCameraController:0]\r\nmKeyMotion = false\r\n"
                              "mMouseMotion = false\r\nmKeyHistory-0 = 3,4\r\n"
                              "mKeyHistory-1 = -5,6\r\n";
    PersistRead(older, true, "UserCameraController", persist);
    // What was read in the older form is written in the newer one, under a member section with the
    // entries 0 and 1.
    const std::string saved = PersistWrite(true, "UserCameraController", persist);
    EXPECT_NE(saved.find("[Member:UserCameraController:0:mKeyHistory]\r\n0 = 3,4\r\n1 = -5,6"),
              std::string::npos)
        << saved;
}

TEST_F(CameraTest, DragModesFollowButtonsAndModifiers) {
    struct Case {
        // A key held during the drag, or 0 for none.
        int modifierKey;
        int flags;
        GPoint movement;
        // Gets the view before the drag and the view after it.
        std::function<void(const CameraAngle&, const CameraAngle&)> check;
    };
    // The view starts with heading 0, so forward is +z and sideways is x. A movement of -10 goes
    // up the screen and stands for 10 units forward, or 10 up when the right button is down too;
    // the fast modifier makes it 20.
    const Case cases[] = {
        // A left drag walks forward.
        {0, kButtonLeft, GPoint(0, -10),
         [](const CameraAngle& a, const CameraAngle& b) {
             EXPECT_NEAR(b.mTarget.z - a.mTarget.z, 10.0f, 1e-3f);
             EXPECT_FLOAT_EQ(b.mVertAngle, a.mVertAngle);
         }},
        // With the pitch modifier it pitches.
        {16, kButtonLeft, GPoint(0, -10),
         [](const CameraAngle& a, const CameraAngle& b) {
             EXPECT_NE(b.mVertAngle, a.mVertAngle);
             // The target stays where it was: the pitch turns the view and does not walk it.
             EXPECT_TRUE(b.mTarget.IsNearlyEqual(a.mTarget));
         }},
        // A right drag moves level: up and sideways.
        {0, kButtonLeft | kButtonRight, GPoint(6, -10),
         [](const CameraAngle& a, const CameraAngle& b) {
             EXPECT_NEAR(b.mTarget.y - a.mTarget.y, 10.0f, 1e-3f);
             EXPECT_NEAR(b.mTarget.x - a.mTarget.x, 6.0f, 1e-3f);
             EXPECT_FLOAT_EQ(b.mHorizAngle, a.mHorizAngle);
         }},
        // The fast modifier doubles.
        {18, kButtonLeft, GPoint(0, -10),
         [](const CameraAngle& a, const CameraAngle& b) {
             EXPECT_NEAR(b.mTarget.z - a.mTarget.z, 20.0f, 1e-3f);
         }},
    };
    for (const Case& c : cases) {
        // A new start for each case, as the case before has moved the view.
        camera->CutTo(Angle(0, 0, GVector3(100, 50, 100), 100), false, false);
        if (c.modifierKey != 0)
            plat::SetKeyDown(c.modifierKey, true);
        // Taken before the drag starts, while the checks expect exactly the amounts given to
        // OnDrag. So the start of a drag must not move the view itself.
        const CameraAngle before = camera->GetAngle();
        ASSERT_TRUE(camera->OnDragStart(GPoint(50, 50), GPoint(45, 50), c.flags));
        EXPECT_TRUE(User().IsDragLocked());
        EXPECT_TRUE(camera->OnDrag(GPoint(50, 40), c.movement, c.flags));
        c.check(before, camera->GetAngle());
        // The flags are 0 here because the buttons are up when a drag ends.
        EXPECT_TRUE(camera->OnDragEnd(GPoint(50, 40), 0));
        EXPECT_FALSE(User().HasMouseMotion());
        if (c.modifierKey != 0)
            plat::SetKeyDown(c.modifierKey, false);
    }
}

// ---- inspection ----

TEST_F(CameraTest, InspectGlidesThereAndBack) {
    // The pointer serves as an identity for the camera to keep and compare. It does not point to a
    // real ModelObject, so nothing may be read through it.
    auto* object = reinterpret_cast<ModelObject*>(&scene);
    // Kept to check the way back: EndInspect has to glide to the view from before the inspection
    // and forget the object.
    const CameraAngle start = camera->GetAngle();
    const CameraAngle close = Angle(0.4f, 0.3f, GVector3(150, 40, 180), 30);
    camera->InspectAngle(object, close, GNotification(&counter, 1));
    RunGlide();
    EXPECT_EQ(counter.count, 1);
    EXPECT_TRUE(camera->GetAngle().IsEqual(close));
    EXPECT_EQ(camera->GetLastObject(), object);
    camera->EndInspect(GNotification(&counter, 2));
    RunGlide();
    EXPECT_EQ(counter.count, 2);
    EXPECT_TRUE(camera->GetAngle().IsEqual(start));
    EXPECT_EQ(camera->GetLastObject(), nullptr);
    // An object without an inspect angle is refused, and the waiter goes on.
    camera->Inspect(object, GNotification(&counter, 3));
    // A refusal has no glide, so the waiter is told without a single frame.
    engine.DeliverNotifications();
    EXPECT_EQ(counter.count, 3);
    EXPECT_EQ(camera->GetControllerCount(), 1u);
}

// ---- boundaries ----

TEST_F(CameraTest, BoundariesNeedModelsKeepEachOnceAndRefuseOutsideCuts) {
    camera->SetUseBoundaries(true);
    // Switching boundaries on has no effect while there is no model to bound the space, so a cut
    // to 9000 is allowed.
    EXPECT_FALSE(camera->UsesBoundaries());
    EXPECT_TRUE(camera->CutTo(Angle(0, 0, GVector3(9000, 0, 0), 10), false, false));

    const render::GModelHandle own = LoadBox("own", 100, {0, 100, 0});
    const render::GModelHandle extra = LoadBox("extra", 50, {1000, 0, 0});
    const bool ownVisible = render::IsModelVisible(engine, own);
    scene.models = {own};
    // The cut above left the eye far outside the box. It is brought inside while no boundary is in
    // use yet, since outside views are refused afterwards.
    camera->CutTo(Angle(0, 0, GVector3(0, 100, 20), 10), false, false);
    camera->SetUseBoundaries(true);
    EXPECT_TRUE(camera->UsesBoundaries());
    camera->AddBoundaryModel(extra, true);
    // Added twice but kept once, which the single removal further down proves: after it the model
    // is gone.
    camera->AddBoundaryModel(extra, true);
    camera->AddBoundaryModel(own, true);
    // The scene's own model is not among the extra ones, so removing it changes nothing. The
    // second argument of IsBoundaryModel asks about the extra models only.
    camera->RemoveBoundaryModel(own);
    EXPECT_TRUE(camera->IsBoundaryModel(own, false));
    EXPECT_FALSE(camera->IsBoundaryModel(own, true));
    EXPECT_TRUE(camera->IsBoundaryModel(extra, true));
    camera->RemoveBoundaryModel(extra);
    EXPECT_FALSE(camera->IsBoundaryModel(extra, false));

    const CameraAngle before = camera->GetAngle();
    // The eye would be at z = 390, beyond the wall at 100. The cut reports failure and the old
    // view stays.
    EXPECT_FALSE(camera->CutTo(Angle(0, 0, GVector3(0, 100, 400), 10), false, false));
    EXPECT_TRUE(camera->GetAngle().IsEqual(before));
    EXPECT_TRUE(camera->IsInsideBoundaries(GVector3(50, 150, -50)));
    // The box stands on y = 0 and reaches 200, so 150 is inside and 250 above it.
    EXPECT_FALSE(camera->IsInsideBoundaries(GVector3(50, 250, -50)));
    // The tests leave the boundary model's visibility as it was.
    EXPECT_EQ(render::IsModelVisible(engine, own), ownVisible);
}

// The boundary test shows a hidden boundary model only while it runs: the model still bounds
// the space, and each model has its own visibility back afterwards.
TEST_F(CameraTest, TheBoundaryTestCountsHiddenModelsAndLeavesEachAsItWas) {
    const render::GModelHandle own = LoadBox("own", 100, {0, 100, 0});
    const render::GModelHandle extra = LoadBox("extra", 50, {1000, 0, 0});
    scene.models = {own};
    camera->CutTo(Angle(0, 0, GVector3(0, 100, 20), 10), false, false);
    camera->AddBoundaryModel(extra, true);
    camera->SetUseBoundaries(true);
    // The four combinations catch a test that shows or hides both models alike instead of putting
    // back what each one had.
    const struct {
        bool ownVisible, extraVisible;
    } cases[] = {{true, true}, {false, true}, {true, false}, {false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.ownVisible) + std::to_string(c.extraVisible));
        render::SetModelVisible(engine, own, c.ownVisible);
        render::SetModelVisible(engine, extra, c.extraVisible);
        EXPECT_TRUE(camera->IsInsideBoundaries(GVector3(50, 150, -50)));
        EXPECT_FALSE(camera->IsInsideBoundaries(GVector3(50, 250, -50)));
        EXPECT_EQ(render::IsModelVisible(engine, own), c.ownVisible);
        EXPECT_EQ(render::IsModelVisible(engine, extra), c.extraVisible);
    }
}

// The clicks' side of the game, recorded.
struct ClickedActions : ActionHost {
    // Registers itself for its lifetime. It may not be copied, because the end of a copy would
    // unregister the host while the first object still needs it.
    ClickedActions() { SetActionHost(this); }
    ~ClickedActions() override { SetActionHost(nullptr); }
    ClickedActions(const ClickedActions&) = delete;
    ClickedActions& operator=(const ClickedActions&) = delete;
    // Accepts every case, as does HasValidCase, so an action missing from the log was not turned
    // down by the case logic.
    bool EvaluateCase(int, int, int) override { return true; }
    bool HasValidCase(int, int) override { return true; }
    void ExecuteAction(int noun, int verb) override {
        log.push_back(NounTable::GetName(noun) + " " + VerbTable::GetName(verb));
    }
    std::vector<std::string> log;
};

// A Ctrl-click inspects the noun clicked, unless the camera forces its cuts or the eye of the
// noun's inspect view lies outside the camera boundaries: then nothing runs, and the click is
// taken all the same.
TEST_F(CameraTest, CtrlClickInspectionsAreRefusedWhileCutsAreForcedOrTheEyeIsOutside) {
    InstallGameVocabulary();
    // The file carries the name of the location whose code is looked up below. Its two inspect
    // views differ only in height, 150 and 250, which decides whether they lie in the room.
    Write("cse.sif", "[MODELS]\nmodel = lamp, noun = LAMP, type = scene\n"
                     "model = crate, noun = CRATE, type = scene\n[INSPECT_CAMERAS]\n"
                     "noun = LAMP, angle = {0, 10}, pos = {50, 150, -50}\n"
                     "noun = CRATE, angle = {0, 10}, pos = {50, 250, -50}\n");
    ClickedActions actions;
    engine.m_MouseRect = GRect(0, 0, 640, 480); // the screen the scene's view lies on
    int cellar = 0, noon = 0;
    ASSERT_TRUE(FindLocationByCode("cse", cellar));
    ASSERT_TRUE(FindTimeBlockByCode("212p", noon));
    Stage stage(cellar, noon);
    ASSERT_NE(stage.mScene, nullptr);
    // Boundaries are off until the eye is inside and the room's model has been added; only then
    // can the clicks be judged against them.
    camera->SetUseBoundaries(false);
    camera->CutTo(Angle(0, 0, GVector3(0, 100, 20), 10), false, false);
    // The room spans y from 0 to 200, so the lamp's eye is inside and the crate's is not.
    camera->AddBoundaryModel(LoadBox("room", 100, {0, 100, 0}), true);
    camera->SetUseBoundaries(true);
    ASSERT_TRUE(camera->UsesBoundaries());
    // The lamp comes again after the forced cuts, to show that the refusal ends with the setting.
    const struct {
        const char* name;
        bool forcedCuts;
        const char* action;
    } cases[] = {
        {"lamp", false, "LAMP INSPECT"},
        {"crate", false, ""}, // its eye is above the room
        {"lamp", true, ""},
        {"lamp", false, "LAMP INSPECT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.forcedCuts ? " with forced cuts" : ""));
        camera->SetForceCameraCuts(c.forcedCuts);
        actions.log.clear();
        // True in all four cases: a refused inspection still uses up the click, so it is not
        // passed on as a click on something else.
        EXPECT_TRUE(
            stage.mScene->HandleClick(GPoint(10, 10), Scene::kFlagCtrl, c.name, GVector3()));
        EXPECT_EQ(actions.log.empty() ? "" : actions.log.back(), c.action);
    }
}

TEST_F(CameraTest, TheRegionTestEndsAmongManyWalls) {
    // A box crossed by a hundred thin walls, each a pair of coplanar faces turned both ways.
    tools::ModelDesc desc = TwoSidedBox(500, {0, 0, 0});
    tools::GroupDesc& g = desc.meshes[0].groups[0];
    for (int i = 0; i < 100; ++i) {
        // The walls stand from z = -90 to 88.2, so a line from 95 to -95 crosses all hundred.
        const float z = -90.0f + 1.8f * static_cast<float>(i);
        // The index of the wall's first corner, taken before its four corners are added, since the
        // triangles count from there.
        const auto base = static_cast<std::uint16_t>(g.positions.size());
        // The walls reach 400 while the box reaches 500, so they leave a way around and do not
        // divide the space.
        for (const auto& [x, y] : {std::pair{-400, -400}, {400, -400}, {400, 400}, {-400, 400}}) {
            g.positions.push_back({static_cast<float>(x), static_cast<float>(y), z});
            g.normals.push_back({0, 0, 1});
            g.uvs.push_back({0, 0});
        }
        for (const auto& t : {std::array<int, 3>{0, 1, 2}, {0, 2, 3}, {0, 2, 1}, {0, 3, 2}})
            g.triangles.push_back({static_cast<std::uint16_t>(base + t[0]),
                                   static_cast<std::uint16_t>(base + t[1]),
                                   static_cast<std::uint16_t>(base + t[2]), 0});
    }
    WriteModel("walls", desc);
    const std::vector<render::GModelHandle> models = {render::LoadModel(engine, "walls", -1, true)};
    // Both ends lie in the same space despite the walls between them. A search that took a
    // coplanar pair again and again would not come to an end here.
    EXPECT_TRUE(IsSameRegion(engine, GVector3(0, 0, 95), GVector3(0, 0, -95), models));
    // The second point at z = -900 is outside the box, whose wall stands at -500, so the crossings
    // must not be miscounted because there are many.
    EXPECT_FALSE(IsSameRegion(engine, GVector3(0, 0, 95), GVector3(0, 0, -900), models));
}

TEST_F(CameraTest, AWalkTowardAWallStopsAtIt) {
    const render::GModelHandle own = LoadBox("room", 100, {0, 100, 0});
    // The local pointer owns the hull and the scene's list only borrows it, so it has to live as
    // long as the walks below.
    std::unique_ptr<render::GModelHull> hull = render::CreateModelHull(engine, own, false);
    scene.models = {own};
    scene.hulls = {hull.get()};
    // Starts with the eye at z = 0, in the middle of the room, with a wall 100 ahead.
    camera->CutTo(Angle(0, 0, GVector3(0, 100, 10), 10), false, false);
    camera->SetUseBoundaries(true);
    // 40 steps of 12 are 480 units, nearly five times the way to the wall.
    for (int i = 0; i < 40; ++i)
        camera->Walk(kCameraForward, 12.0f, true);
    const GVector3 eye = render::GetCameraEyePos(engine);
    // The eye has to stay a camera's radius away from the wall, with half a unit allowed for
    // rounding.
    EXPECT_LE(eye.z, 100.0f - scene.GetCameraRadius() + 0.5f);
    // The lower limit shows that the camera really walked up to the wall and was not stopped on
    // its way.
    EXPECT_GT(eye.z, 60.0f);
    EXPECT_TRUE(camera->IsInsideBoundaries(eye));
    // Pressing on against the wall moves nothing.
    for (int i = 0; i < 20; ++i)
        camera->Walk(kCameraForward, 8.0f, true);
    EXPECT_TRUE(render::GetCameraEyePos(engine).IsNearlyEqual(eye));
    // Walking back moves at once: the view kept what the wall allowed.
    camera->Walk(kCameraBackward, 12.0f, true);
    // Nearly the whole 12 has to show at once. Had the refused steps been added to the view, the
    // first steps back would only pay them off.
    EXPECT_LT(render::GetCameraEyePos(engine).z, eye.z - 11.0f);
}

} // namespace

// ---- saves ----

// Extra boundary models come back by name with their hulls; one the engine no longer has is
// left out.
TEST_F(CameraTest, ExtraBoundaryModelsComeBackFromASaveByName) {
    const render::GModelHandle wall = LoadBox("wall", 50, {0, 0, 0});
    const render::GModelHandle cage = LoadBox("cage", 200, {0, 0, 0});
    camera->AddBoundaryModel(wall, true);
    camera->AddBoundaryModel(cage, false);
    camera->SetUseBoundaries(true);
    // Outside the small box, which ends at 50, and inside the large one, which ends at 200, so the
    // answer depends on both models.
    const GVector3 outsideWall(120, 0, 0);
    // The answer is recorded before saving and only compared later, which tests that the loaded
    // hulls and models behave as the saved ones did.
    const bool inside = camera->IsInsideBoundaries(outsideWall);
    for (const bool text : {true, false}) {
        SCOPED_TRACE(text ? "text" : "binary");
        const std::string saved = PersistWrite(
            text, "Camera", [&](GPersistState& s) { Camera::PersistMembers(camera, s, 7); });
        // Emptied first, so whatever is found afterwards has come from the save.
        camera->ClearBoundaryModels();
        PersistRead(saved, text, "Camera",
                    [&](GPersistState& s) { Camera::PersistMembers(camera, s, 7); });
        EXPECT_TRUE(camera->IsBoundaryModel(wall, true));
        EXPECT_TRUE(camera->IsBoundaryModel(cage, true));
        EXPECT_EQ(camera->IsInsideBoundaries(outsideWall), inside);
    }
    std::string saved = PersistWrite(
        true, "Camera", [&](GPersistState& s) { Camera::PersistMembers(camera, s, 7); });
    // The save has the name in upper case although the model was loaded as "wall".
    const std::size_t at = saved.find("= WALL");
    ASSERT_NE(at, std::string::npos);
    // The new name is of the same length, and no model is loaded under it. The wall is still in
    // the list when this save is read, so its absence afterwards shows that loading replaces the
    // list.
    saved.replace(at, 6, "= GONE");
    PersistRead(saved, true, "Camera",
                [&](GPersistState& s) { Camera::PersistMembers(camera, s, 7); });
    EXPECT_FALSE(camera->IsBoundaryModel(wall, true));
    EXPECT_TRUE(camera->IsBoundaryModel(cage, true));

    // The flags are a sequence of their own. Version 6 kept each beside its model's name, and a
    // save of that form still loads with its flags (which the next save shows).
    const std::string flags = "[Member:Camera:0:mExtraIsStatics]\r\n-count = 2\r\n0 = true\r\n"
                              "1 = false\r\n";
    // The order and the flags, wall true and cage false, have to match the section text that is
    // searched for below.
    camera->ClearBoundaryModels();
    camera->AddBoundaryModel(wall, true);
    camera->AddBoundaryModel(cage, false);
    const auto save = [&] {
        return PersistWrite(true, "Camera",
                            [&](GPersistState& s) { Camera::PersistMembers(camera, s, 7); });
    };
    std::string older = save();
    const std::size_t section = older.find(flags);
    // An assertion, because replacing at a position that was not found would throw.
    ASSERT_NE(section, std::string::npos) << older;
    // The older reader must take the flags from beside the names, not from this section.
    older.replace(section, flags.size(),
                  "[Member:Camera:0:mExtraIsStatics]\r\n-count = 2\r\n0 = false\r\n"
                  "1 = true\r\n");
    const std::size_t names = older.find("0 = WALL\r\n1 = CAGE\r\n");
    ASSERT_NE(names, std::string::npos) << older;
    // The two name lines have 10 characters each with their line ends, so 20 puts the flags
    // directly behind them, in the same section.
    older.insert(names + 20, "0-static = true\r\n1-static = false\r\n");
    camera->ClearBoundaryModels();
    // Version 6 makes the reader look for the flags beside the names. Reading with 7 would take
    // the section, whose values were turned round above.
    PersistRead(older, true, "Camera",
                [&](GPersistState& s) { Camera::PersistMembers(camera, s, 6); });
    EXPECT_TRUE(camera->IsBoundaryModel(wall, true));
    EXPECT_TRUE(camera->IsBoundaryModel(cage, true));
    // The flags have no other way out than a save. True then false means they came from beside the
    // names; the altered section would have given false then true.
    EXPECT_NE(save().find(flags), std::string::npos) << save();
}
