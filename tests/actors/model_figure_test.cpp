// A figure made with the model tools: a hip mesh with a forward vertex and two shoe meshes,
// and a walk animation that carries every mesh forward.
#include "app/actors/actor.h"
#include "app/actors/character_info.h"
#include "app/actors/model_walk_figure.h"
#include "engine/core/angles.h"
#include "engine/render/anim_ops.h"
#include "engine/render/model_ops.h"
#include "tests/actors/walk_fixture.h"
#include "tests/render/model_fixture.h"
#include "tools/model_tools/act_writer.h"

#include <cmath>

namespace {

constexpr float kPiF = 3.14159265f;

// One group with one triangle over points 0, 1 and 2, so callers give at least three points. A
// fourth, like the hip's, widens the mesh without belonging to a triangle.
tools::MeshDesc Mesh(const std::vector<tools::Vec3>& points, bool reference = false) {
    tools::MeshDesc mesh;
    tools::GroupDesc group;
    group.positions = points;
    // Four reference points close the group; the first is the mesh's base point.
    group.referenceVertices = reference;
    if (reference)
        group.positions.insert(group.positions.end(),
                               {{0, 40, 0}, {1, 40, 0}, {0, 41, 0}, {0, 40, 1}});
    group.triangles.push_back({0, 1, 2, 0});
    mesh.groups.push_back(group);
    return mesh;
}

class ModelFigure : public RenderFixture {
protected:
    ModelFigure() {
        render::InstallModelMaker();
        render::InstallAnimationMaker();
    }
    // half: half the width and depth of the body.
    void MakeFigure(float half, float stride, const std::string& tag = "") {
        // The body's two corners stand half times the root of two from the middle: 14.1 units for
        // half 10 and 70.7 for half 50. Vertex 1, ten units toward -z, is the forward one.
        tools::ModelDesc model;
        model.meshes.push_back(
            Mesh({{0, 40, 0}, {0, 40, -10}, {half, 40, half}, {-half, 40, -half}}));
        // The left shoe's points lie at y 0 and the right's at y 1, so the pose test can tell
        // which shoe sets the height.
        model.meshes.push_back(Mesh({{-5, 0, 0}, {-5, 0, -3}, {-4, 0, 0}}));
        model.meshes.push_back(Mesh({{5, 1, 0}, {5, 1, -3}, {6, 1, 0}}));
        WriteModel("walker" + tag, model);
        // Every mesh moves stride units a frame toward -z, the way the figure faces at rest.
        tools::ActionDesc action;
        action.modelName = "walker" + tag;
        action.meshCount = 3;
        for (int f = 0; f < 10; ++f) {
            const float z = -stride * static_cast<float>(f);
            std::vector<tools::ActMeshBlock> blocks;
            for (std::uint16_t m = 0; m < 3; ++m)
                blocks.push_back(
                    {m, {tools::TransformRecord({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, z})}});
            action.frames.push_back(blocks);
        }
        Write("stride" + tag + ".act", tools::WriteActFile(action));
        // The header gives the frame count, matching the ten frames above, and [ACTIONS] the
        // number of actions, followed by a line for each. The tag keeps the files apart when one
        // test makes several figures.
        Write("cont" + tag + ".anm", "[HEADER]\n10\n[ACTIONS]\n1\n0,stride" + tag + "\n");
        handle = render::LoadModel(engine, ("walker" + tag).c_str(), -1, true);
        info.mModelName = "walker" + tag;
        // The axes index the meshes in the order they were pushed above: 0 the hip, 1 the left
        // shoe, 2 the right.
        info.mHipAxes[0] = 0;
        info.mLShoeAxes[0] = 1;
        info.mRShoeAxes[0] = 2;
        info.mContAnim = "cont" + tag;
        info.mStartAnim = "cont" + tag;
    }
    std::uint32_t handle = 0;
    CharacterInfo info;
};

// A heading h points along (sin h, cos h) in x and z, so a forward vertex toward -z gives pi at
// rest.
TEST_F(ModelFigure, PoseFromHipShoesAndForwardVertex) {
    MakeFigure(10.0f, 1.0f);
    ModelWalkFigure figure(engine, handle, info, 0, "");
    GVector3 p;
    float h = 0.0f;
    figure.GetPose(p, h);
    EXPECT_NEAR(p.x, 0.0f, 1e-4f);
    EXPECT_NEAR(p.y, 0.0f, 1e-4f) << "the lower shoe sets the height";
    EXPECT_NEAR(p.z, 0.0f, 1e-4f);
    EXPECT_NEAR(h, kPiF, 1e-4f) << "the rest pose faces pi";
    // The turn is added to the present heading: pi plus pi/2 gives 3pi/2.
    figure.MoveModels(GVector3(10, 0, 20), kPiF / 2.0f, p);
    figure.GetPose(p, h);
    EXPECT_NEAR(p.x, 10.0f, 1e-3f);
    EXPECT_NEAR(p.z, 20.0f, 1e-3f);
    EXPECT_NEAR(h, 3.0f * kPiF / 2.0f, 1e-3f);
    EXPECT_NEAR(figure.FootprintRadius(), std::sqrt(200.0f), 1e-3f);
}

TEST_F(ModelFigure, StartingAWalkAnimationNeverMovesTheActor) {
    MakeFigure(10.0f, 1.0f);
    ModelWalkFigure figure(engine, handle, info, 0, "");
    ASSERT_TRUE(figure.HasAnim(WalkFigure::kContWalk));
    GVector3 p;
    float h = 0.0f;
    figure.GetPose(p, h);
    // Moved off the origin and turned, the figure no longer matches the animation's own
    // coordinates, so a start that took a frame's position as it stands would show as a jump.
    figure.MoveModels(GVector3(30, 0, -5), 1.0f, p);
    figure.Advance(0);
    GVector3 before;
    float beforeHeading = 0.0f;
    figure.GetPose(before, beforeHeading);
    // Frame 5 stands five units toward -z in the animation, which a start there must cancel. Both
    // starts are measured against the one pose taken before them, so a drift in the first would
    // also count in the second.
    for (int frame : {WalkFigure::kNoFrame, 5}) {
        figure.PlayWalkAnim(WalkFigure::kContWalk, frame, false);
        figure.GetPose(p, h);
        EXPECT_NEAR(p.x, before.x, 1e-3f) << frame;
        EXPECT_NEAR(p.z, before.z, 1e-3f) << frame;
        EXPECT_NEAR(AngleDifference(h, beforeHeading), 0.0f, 1e-3f) << frame;
    }
    // Played on, the animation carries the actor forward along its heading.
    figure.PlayWalkAnim(WalkFigure::kContWalk, WalkFigure::kNoFrame, false);
    for (int i = 0; i < 5; ++i)
        figure.Advance(figure.GetFrameTime());
    figure.GetPose(p, h);
    // Projects the displacement on the heading's direction, so sideways movement does not count.
    // Five frame times at one unit a frame should give about five units; the bound of 3 leaves
    // slack.
    const float along = (p.x - before.x) * std::sin(h) + (p.z - before.z) * std::cos(h);
    EXPECT_GT(along, 3.0f);
}

TEST_F(ModelFigure, BodySizeAndStrideSetRadiusAndTurnSpeed) {
    // The stride that covers 78 units a second, found from a stride of one unit a frame.
    MakeFigure(50.0f, 1.0f);
    // This temporary figure measures the speed of a one-unit stride. Speed grows in proportion to
    // the stride, so dividing a wanted speed by perUnit gives the stride for it.
    const float perUnit = ModelWalkFigure(engine, handle, info, 0, "").WalkCycleSpeed();
    ASSERT_GT(perUnit, 0.0f);
    struct Case {
        float half;
        float speed;
        float radius;
        float turnFactor;
    };
    // With half 50 the corner lies 70.7 units out but the radius is held to 36, while half 10
    // keeps its own 14.1. A walk of 78 units a second doubles the default turn speed; one of 30
    // leaves it alone.
    for (const Case& c :
         {Case{50.0f, 78.0f, 36.0f, 2.0f}, Case{10.0f, 30.0f, std::sqrt(200.0f), 1.0f}}) {
        MakeFigure(c.half, c.speed / perUnit, std::to_string(static_cast<int>(c.speed)));
        Actor actor("walker", ModelObject::kTypeActor, 1, 0);
        actor.Init(nullptr, std::make_unique<ModelWalkFigure>(engine, handle, info, 0, ""), 0);
        EXPECT_NEAR(actor.mpWalkerMgr->GetCollisionRadius(), c.radius, 1e-3f);
        EXPECT_NEAR(actor.mpWalkerMgr->GetDefaultTurnSpeed(),
                    ActorWalker::kDefaultTurnSpeed * c.turnFactor, 1e-6f);
    }
}

TEST_F(ModelFigure, ActorWalksOnItsAnimationToThePoint) {
    MakeFigure(10.0f, 4.0f);
    TestWalkWorld world;
    Actor actor("walker", ModelObject::kTypeActor, 1, 0);
    world.actors.push_back(&actor);
    actor.Init(&world, std::make_unique<ModelWalkFigure>(engine, handle, info, 0, ""), 0);
    actor.mpWalkerMgr->SetPosition(GVector3(0, 0, 0), 0.0f);
    actor.WalkToPoint(GVector3(40, 0, 150), GAutoNotification(), WalkFlags::Script(false));
    int now = 0;
    // The bound on now ends the loop after at most 1819 updates, so a walk that does not arrive
    // fails the state check below instead of hanging the test.
    while (actor.mpWalkerMgr->GetState() != ActorWalker::kIdle && now < 60000) {
        now += 33;
        actor.Update(now);
    }
    EXPECT_EQ(actor.mpWalkerMgr->GetState(), ActorWalker::kIdle);
    EXPECT_NEAR(actor.mpWalkerMgr->GetPosition().x, 40.0f, 1e-2f);
    EXPECT_NEAR(actor.mpWalkerMgr->GetPosition().z, 150.0f, 1e-2f);
}

TEST_F(ModelFigure, ClownShoesOnAndOffRestoreTheMeshesExactly) {
    MakeFigure(10.0f, 1.0f);
    info.mShoeThickness = 2.0f;
    info.mShoeType = "Boots";
    Actor actor("walker", ModelObject::kTypeActor, 1, 0);
    actor.SetupCharacter(&info, 0);
    actor.Init(nullptr, std::make_unique<ModelWalkFigure>(engine, handle, info, 0, ""), 0);
    render::GModel* model = render::GetModel(engine, handle);
    ASSERT_NE(model, nullptr);
    // A colour set by the test itself shows that switching off brings back what the mesh had, not
    // a fixed default.
    model->GetMesh(2)->m_Groups[0].m_Color = 0x00112233u;
    GMatrix before;
    model->GetMeshTransform(before, 2);

    ActorWalker& w = *actor.mpWalkerMgr;
    w.SetClownShoes(true);
    EXPECT_EQ(actor.mShoeType, "Clown");
    EXPECT_EQ(model->GetMesh(2)->m_Groups[0].m_Color, 0x001F1FE2u);
    actor.Update(33);
    GMatrix clown;
    model->GetMeshTransform(clown, 2);
    // Row 1 is the mesh's y axis, so its length is the vertical scale; row 3 is the translation.
    EXPECT_NEAR(clown.GetRow(1).Length(), 2.2f, 1e-4f);
    EXPECT_NEAR(clown.GetRow(3).y - before.GetRow(3).y, 3.0f, 1e-4f);
    // A second switch on keeps what the first saved.
    w.SetClownShoes(true);
    // Had the second switch on saved afresh, it would have stored the clown colour and type as the
    // originals, and switching off would leave them on.
    w.SetClownShoes(false);
    EXPECT_EQ(actor.mShoeType, "Boots");
    EXPECT_EQ(model->GetMesh(2)->m_Groups[0].m_Color, 0x00112233u);
    GMatrix after;
    model->GetMeshTransform(after, 2);
    // The match must be exact, which putting back a saved matrix gives; dividing the scale out
    // again could leave rounding errors.
    EXPECT_EQ(after, before);
}

TEST_F(ModelFigure, WalkToAnimationTakesItsFirstFramePose) {
    MakeFigure(10.0f, 1.0f);
    // An animation whose first frame stands the figure 30 units to the side.
    tools::ActionDesc action;
    action.modelName = "walker";
    action.meshCount = 3;
    std::vector<tools::ActMeshBlock> blocks;
    for (std::uint16_t m = 0; m < 3; ++m)
        blocks.push_back({m, {tools::TransformRecord({1, 0, 0, 0, 1, 0, 0, 0, 1, 30, 0, 0})}});
    action.frames.push_back(blocks);
    action.frames.push_back(blocks);
    Write("sit.act", tools::WriteActFile(action));
    Write("sit.anm", "[HEADER]\n2\n[ACTIONS]\n1\n0,sit\n");
    TestWalkWorld world;
    Actor actor("walker", ModelObject::kTypeActor, 1, 0);
    actor.Init(&world, std::make_unique<ModelWalkFigure>(engine, handle, info, 0, ""), 0);
    WalkToInfo walk;
    ASSERT_TRUE(actor.MakeWalkToAnimation("sit", walk));
    // The first frame shifts x by 30 without a rotation, so the figure's rest pose at the origin
    // becomes a destination of (30, 0) with the heading still pi.
    EXPECT_NEAR(walk.mDestPos.x, 30.0f, 1e-3f);
    EXPECT_NEAR(walk.mDestPos.z, 0.0f, 1e-3f);
    EXPECT_NEAR(walk.mDestHeading, kPiF, 1e-3f);
    EXPECT_FLOAT_EQ(walk.mDestPosAccuracy, 1.0f);
    EXPECT_EQ(walk.mDestPosMustBeExact, 1);
    // The visible model did not move.
    GVector3 p;
    float h = 0.0f;
    actor.mpWalkerMgr->GetFigure()->GetPose(p, h);
    EXPECT_NEAR(p.x, 0.0f, 1e-3f);
    NotifyCounter counter;
    // No animation of this name was written, so the walk cannot start, yet the caller still gets
    // its code 4, exactly once, when the engine delivers its notifications.
    EXPECT_FALSE(actor.WalkToAnimation("nothing", counter.Make(4), WalkFlags::Approach()));
    engine.DeliverNotifications();
    EXPECT_EQ(counter.codes, std::vector<int>{4});
}

// A 4-frame action of the figure whose meshes stand still but the right shoe, lifted 6 units.
std::string LiftAction() {
    tools::ActionDesc action;
    action.modelName = "walker";
    action.meshCount = 3;
    for (int f = 0; f < 4; ++f) {
        std::vector<tools::ActMeshBlock> blocks;
        for (std::uint16_t m = 0; m < 3; ++m)
            blocks.push_back({m,
                              {tools::TransformRecord(
                                  {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, m == 2 ? 6.0f : 0.0f, 0})}});
        action.frames.push_back(blocks);
    }
    return tools::WriteActFile(action);
}

// The blend into a walk animation takes the models from their present pose into the
// animation's frame over four frames, where the actor stands: the shoe rises step by step, the
// actor never moves, and the blend ends (or is stopped half-way) on the model's own vertices.
TEST_F(ModelFigure, ABlendIntoTheWalkLiftsTheShoeStepByStepAndNeverMovesTheActor) {
    MakeFigure(10.0f, 1.0f);
    Write("lift.act", LiftAction());
    Write("lift.anm", "[HEADER]\n4\n[ACTIONS]\n1\n0,lift\n");
    // The start walk gets the lift while the continuing walk keeps the stride animation. This is
    // set before the figure is built from info.
    info.mStartAnim = "lift";
    ModelWalkFigure figure(engine, handle, info, 0, "");
    render::GModel* model = render::GetModel(engine, handle);
    ASSERT_NE(model, nullptr);
    // Reads vertex 0 of the right shoe, placed in the world or, with false, as the model holds it.
    auto shoe = [&](bool world) {
        GVector3 v;
        model->GetMeshVertices(2, 0, &v, 0, 1, world);
        return v;
    };
    GVector3 p;
    float h = 0.0f;
    figure.GetPose(p, h);
    figure.MoveModels(GVector3(30, 0, -5), 1.0f, p);
    // The second pass begins with the shoe still lifted by the first, so the continuing walk is
    // played again to bring it down before its height is measured.
    for (const bool stopHalfWay : {false, true}) {
        SCOPED_TRACE(stopHalfWay ? "stopped half-way" : "played out");
        // The walk plays on from its present pose, the shoe down.
        figure.PlayWalkAnim(WalkFigure::kContWalk, WalkFigure::kNoFrame, false);
        GVector3 before;
        float beforeHeading = 0.0f;
        figure.GetPose(before, beforeHeading);
        const float down = shoe(true).y;
        figure.PlayWalkAnim(WalkFigure::kStartWalk, 0, true);
        ASSERT_TRUE(figure.IsBlending());
        std::vector<float> lifts{shoe(true).y};
        for (int i = 0; i < 10 && figure.IsPlaying(); ++i) {
            figure.GetPose(p, h);
            EXPECT_NEAR(p.x, before.x, 1e-3f) << i;
            EXPECT_NEAR(p.z, before.z, 1e-3f) << i;
            EXPECT_NEAR(AngleDifference(h, beforeHeading), 0.0f, 1e-3f) << i;
            // At i = 1 one frame has been advanced, so the stop falls inside the blend and must go
            // straight to the finished pose checked below.
            if (stopHalfWay && i == 1) {
                figure.StopWalkAnim();
                break;
            }
            figure.Advance(figure.GetFrameTime());
            lifts.push_back(shoe(true).y);
        }
        EXPECT_FALSE(figure.IsPlaying());
        EXPECT_NEAR(lifts.front(), down, 1e-3f);
        if (!stopHalfWay) {
            // The list holds the sample at the start and one for each advance, so three to five
            // entries mean two to four advances.
            EXPECT_GE(lifts.size(), 3u);
            EXPECT_LE(lifts.size(), 5u);
            for (std::size_t i = 1; i < lifts.size(); ++i)
                EXPECT_GT(lifts[i], lifts[i - 1]) << "step " << i;
        }
        EXPECT_NEAR(shoe(true).y, down + 6.0f, 1e-3f) << "the blend ends on the frame's pose";
        // The lift must not stay behind in the mesh's points: the shoe's first vertex is again the
        // (5, 1, 0) it was built with.
        const GVector3 own = shoe(false);
        EXPECT_NEAR(own.x, 5.0f, 1e-4f);
        EXPECT_NEAR(own.y, 1.0f, 1e-4f);
        EXPECT_NEAR(own.z, 0.0f, 1e-4f);
        figure.GetPose(p, h);
        EXPECT_NEAR(p.x, before.x, 1e-3f);
        EXPECT_NEAR(p.z, before.z, 1e-3f);
    }
}

// A character with a heading model ("dor_" and its model's name) reads its heading from that
// model's triangle while the walk animation drives it: the walk turns the heading model ten
// degrees a frame and leaves the body straight, and the heading follows the heading model.
TEST_F(ModelFigure, AHeadingModelTheWalkDrivesGivesTheHeading) {
    MakeFigure(10.0f, 1.0f);
    tools::ModelDesc dor;
    dor.meshes.push_back(Mesh({{-1, 0, 0}, {1, 0, 0}, {0, 0, -10}}));
    WriteModel("dor_walker", dor);
    tools::ActionDesc turn;
    turn.modelName = "dor_walker";
    turn.meshCount = 1;
    const float step = 10.0f * kPiF / 180.0f;
    for (int f = 0; f < 10; ++f) {
        const float c = std::cos(step * static_cast<float>(f));
        const float s = std::sin(step * static_cast<float>(f));
        // With rows as axes the tip (0, 0, -10) goes to (-10s, 0, -10c), which is heading pi plus
        // the angle. In frame 1, at ten degrees, it lies near (-1.74, 0, -9.85).
        turn.frames.push_back(
            {{0, {tools::TransformRecord({c, 0, -s, 0, 1, 0, s, 0, c, 0, 0, 0})}}});
    }
    Write("turn.act", tools::WriteActFile(turn));
    Write("turning.anm", "[HEADER]\n10\n[ACTIONS]\n2\n0,stride\n0,turn\n");
    info.mContAnim = "turning";
    ModelWalkFigure figure(engine, handle, info, 0, "");
    ASSERT_NE(figure.GetHeadingModel(), 0u);
    GVector3 p;
    float h = 0.0f;
    figure.GetPose(p, h);
    figure.MoveModels(GVector3(), 0.5f, p);
    GVector3 before;
    float beforeHeading = 0.0f;
    figure.GetPose(before, beforeHeading);
    figure.PlayWalkAnim(WalkFigure::kContWalk, WalkFigure::kNoFrame, false);
    EXPECT_TRUE(figure.IsHeadingModelUsed());
    figure.GetPose(p, h);
    EXPECT_NEAR(AngleDifference(h, beforeHeading), 0.0f, 1e-3f) << "starting never turns";
    for (int i = 0; i < 4; ++i)
        figure.Advance(figure.GetFrameTime());
    figure.GetPose(p, h);
    const float turned = std::fabs(AngleDifference(h, beforeHeading));
    // A heading still read from the straight body would have turned by 0 and would pass the
    // whole-step check below, so more than five degrees is asked for first.
    EXPECT_GT(turned, step / 2.0f) << "the heading stayed the body's";
    // remainder measures to the nearest multiple, so 29.99 degrees gives -0.01 and not 9.99 as
    // fmod would. However many frames were played, the turn must be whole ten-degree steps.
    EXPECT_NEAR(std::remainder(turned, step), 0.0f, 1e-3f) << "turned " << turned;
    figure.StopWalkAnim();
    EXPECT_FALSE(figure.IsHeadingModelUsed());
}

} // namespace
