// Blend animations: frames reached by time, targets, notifications, snapping back and the
// pose of the turned mesh.
#include "app/actors/head_turn.h"
#include "app/anim/blend_animation.h"
#include "engine/render/mesh.h"
#include "engine/render/render_hooks.h"
#include "tests/anim/anim_fixture.h"
#include "tools/model_tools/act_writer.h"

#include <cmath>
#include <string>

namespace {

constexpr int kFrames = 8;

class Blend : public AnimFixture {
protected:
    Blend() {
        WriteTurningModel("head", "look");
        Write("other.anm", "[HEADER]\n4\n");
        head = render::GetModel(engine, engine.LoadModel("head", -1, true));
        blend = CreateBlendAnimation("look", true);
        blend->m_FrameRate = 67;
        blend->AttachModel(head);
    }
    // A cube model and an animation file whose action turns its mesh 0.1 a frame.
    void WriteTurningModel(const std::string& model, const std::string& anm) {
        WriteModel(model, tools::MakeCubeModel());
        tools::ActionDesc action;
        action.modelName = model;
        for (int f = 0; f < kFrames; ++f) {
            GMatrix turn;
            turn.RotateY(0.1f * static_cast<float>(f));
            std::array<float, 12> rows{};
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 3; ++c)
                    rows[static_cast<std::size_t>(r * 3 + c)] = turn.m[r][c];
            action.frames.push_back({{0, {tools::TransformRecord(rows)}}});
        }
        Write(anm + "_turn.act", tools::WriteActFile(action));
        Write(anm + ".anm",
              "[HEADER]\n" + std::to_string(kFrames) + "\n[ACTIONS]\n1\n0," + anm + "_turn\n");
    }
    // The turn of the head's mesh about the vertical axis.
    float Yaw() {
        float ax = 0, ay = 0, az = 0;
        head->GetMesh(0)->m_Transform.GetEulerAngles(ax, ay, az);
        return ay;
    }
    int Heard(int code) {
        engine.DeliverNotifications();
        return engine.Count("Notify " + std::to_string(code));
    }

    render::GModel* head = nullptr;
    std::unique_ptr<BlendAnimation> blend;
};

TEST_F(Blend, ReachesItsTargetByTimeAndNotifiesOnce) {
    ASSERT_EQ(blend->GetRecords().size(), 1u);
    const GNotification done(&engine, 1);
    const float rest = Yaw();
    blend->SetTarget(5, &done);
    blend->Advance(150);
    EXPECT_NEAR(Yaw() - rest, 0.2f, 1e-4f);
    EXPECT_EQ(blend->GetCurrentFrame(), 2);
    EXPECT_EQ(blend->GetAccumulated(), 16);
    EXPECT_EQ(Heard(1), 0);
    blend->Advance(240);
    EXPECT_EQ(blend->GetCurrentFrame(), 5);
    EXPECT_EQ(blend->GetAccumulated(), 0);
    EXPECT_EQ(Heard(1), 1);
    blend->Advance(500);
    EXPECT_EQ(Heard(1), 1);
    // The mesh holds the action's pose at the frame reached, over where it stood.
    EXPECT_NEAR(Yaw() - rest, 0.5f, 1e-4f);
    EXPECT_NEAR(blend->GetYawRange(), 0.7f, 1e-4f);
}

TEST_F(Blend, TargetsClampAndANewTargetPostsTheOldNotification) {
    blend->SetTarget(100, nullptr);
    EXPECT_EQ(blend->GetTargetFrame(), kFrames - 1);
    blend->SetTarget(-3, nullptr);
    EXPECT_EQ(blend->GetTargetFrame(), 0);
    const GNotification first(&engine, 1), second(&engine, 2);
    blend->SetTarget(6, &first);
    blend->Advance(70);
    blend->SetTarget(3, &second);
    EXPECT_EQ(Heard(1), 1);
    EXPECT_EQ(Heard(2), 0);
}

TEST_F(Blend, SnapToRestAppliesFrameZeroAndKeepsTheTarget) {
    const GNotification done(&engine, 1);
    const float rest = Yaw();
    blend->SetTarget(4, nullptr);
    blend->Advance(67 * 4);
    ASSERT_EQ(blend->GetCurrentFrame(), 4);
    blend->SetTarget(6, &done);
    blend->SnapToRest();
    EXPECT_EQ(blend->GetCurrentFrame(), 0);
    EXPECT_EQ(blend->GetTargetFrame(), 6);
    EXPECT_EQ(Heard(1), 1);
    EXPECT_NEAR(Yaw(), rest, 1e-4f);
}

TEST_F(Blend, ModelWithoutActionGetsNoRecordsButFramesStillMove) {
    auto other = CreateBlendAnimation("other", true);
    other->m_FrameRate = 10;
    other->AttachModel(head);
    EXPECT_TRUE(other->GetRecords().empty());
    const GNotification done(&engine, 1);
    other->SetTarget(3, &done);
    other->Advance(100);
    EXPECT_EQ(other->GetCurrentFrame(), 3);
    EXPECT_EQ(Heard(1), 1);
}

// The group textures' locks as the model takes them through the texture seam.
int gTextureLocks = 0;

// A blend's hold on a mesh is a count of the mesh's own, raised once per blend: in whatever
// order it meets the model's locks, the model locks and unlocks its textures exactly once.
TEST_F(Blend, ItsMeshLocksCountApartFromTheModelsTextureLocks) {
    render::GTextureSeam& textures = render::RenderHooks().textures;
    textures.load = [](const char*) -> render::GTextureHandle { return 7; };
    textures.lock = [](render::GTextureHandle) { ++gTextureLocks; };
    textures.unlock = [](render::GTextureHandle) { --gTextureLocks; };
    gTextureLocks = 0;
    WriteTurningModel("mask", "frown");
    render::GModel* mask = render::GetModel(engine, engine.LoadModel("mask", -1, true));
    ASSERT_NE(mask, nullptr);
    ASSERT_EQ(mask->GetLockCount(), 0);
    auto frown = CreateBlendAnimation("frown", true);
    auto sneer = CreateBlendAnimation("frown", true);
    frown->AttachModel(mask);
    sneer->AttachModel(mask);
    ASSERT_EQ(frown->GetRecords().size(), 1u);
    const render::GMesh& mesh = *mask->GetMesh(0);
    mask->Lock();
    const int held = gTextureLocks;
    ASSERT_GT(held, 0);
    // The model locked first, a blend let go before the model.
    frown->LockMeshes();
    frown->LockMeshes();
    sneer->LockMeshes();
    EXPECT_EQ(mesh.m_LockCount, 2);
    frown->UnlockMeshes();
    EXPECT_EQ(mesh.m_LockCount, 1);
    EXPECT_EQ(gTextureLocks, held);
    mask->Unlock();
    EXPECT_EQ(gTextureLocks, 0) << "a texture lock was left behind";
    // A blend locked first, the model locked and let go under it.
    mask->Lock();
    EXPECT_EQ(gTextureLocks, held) << "the model skipped a mesh a blend holds";
    mask->Unlock();
    EXPECT_EQ(gTextureLocks, 0);
    sneer->UnlockMeshes();
    sneer->UnlockMeshes();
    EXPECT_EQ(mesh.m_LockCount, 0);
    EXPECT_FALSE(mesh.m_IsLocked);
}

// The head turn's player of a direction: it holds the head's mesh while it lives, goes back to
// rest by its target and snaps there at once, keeping the target until it is told otherwise.
TEST_F(Blend, AHeadTurnPlayerHoldsItsMeshAndComesToRestByTargetOrAtOnce) {
    const render::GMesh& mesh = *head->GetMesh(0);
    {
        std::unique_ptr<HeadTurnPlayer> player = BlendHeadTurnPlayers(head)("look", kHeadLeft);
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(mesh.m_LockCount, 1);
        player->PlayTo(5);
        player->Advance(1000);
        ASSERT_EQ(player->GetFrame(), 5);
        player->SnapToRest();
        EXPECT_EQ(player->GetFrame(), 0);
        EXPECT_NEAR(Yaw(), 0.0f, 1e-4f);
        EXPECT_EQ(player->GetTarget(), 5);
        player->Advance(1000);
        ASSERT_EQ(player->GetFrame(), 5);
        player->PlayToRest();
        EXPECT_EQ(player->GetTarget(), 0);
        player->Advance(1000);
        EXPECT_EQ(player->GetFrame(), 0);
    }
    EXPECT_EQ(mesh.m_LockCount, 0) << "the player kept the mesh it let go";
}

// A blend that moves vertices: every frame pushes the head's first corner one unit up. When the
// body has just put its own vertices in place, those hold none of the blend's deltas: going
// back to frame 0 then leaves them as the body put them.
TEST_F(Blend, BackAtFrameZeroOverVerticesTheBodyReplacedItTakesNothingAway) {
    tools::ModelDesc cube = tools::MakeCubeModel();
    WriteModel("brow", cube);
    tools::ActionDesc action;
    action.modelName = "brow";
    const std::size_t corners = cube.meshes[0].groups[0].positions.size();
    for (int f = 0; f < kFrames; ++f) {
        std::vector<tools::ActDelta> deltas(corners);
        if (f > 0)
            deltas[0] = {3, {0, 1, 0}};
        action.frames.push_back({{0, {tools::DeltaRecord(0, deltas)}}});
    }
    Write("raise_brow.act", tools::WriteActFile(action));
    Write("raise.anm", "[HEADER]\n" + std::to_string(kFrames) + "\n[ACTIONS]\n1\n0,raise_brow\n");
    render::GModel* brow = render::GetModel(engine, engine.LoadModel("brow", -1, true));
    ASSERT_NE(brow, nullptr);
    auto raise = CreateBlendAnimation("raise", true);
    raise->m_FrameRate = 10;
    raise->AttachModel(brow);
    ASSERT_EQ(raise->GetRecords().size(), 1u);
    const GVector3 rest = brow->GetGroup(0, 0)->m_Positions[0];
    raise->SetTarget(3, nullptr);
    raise->Advance(100);
    ASSERT_EQ(raise->GetCurrentFrame(), 3);
    EXPECT_NEAR(brow->GetGroup(0, 0)->m_Positions[0].y - rest.y, 3.0f, 1e-4f);
    // The body's pose, with the corner where the body has it.
    const GVector3 body = rest + GVector3(5, 0, 0);
    ASSERT_TRUE(brow->SetGroupVertices(0, 0, &body, 0, 1));
    raise->SnapToRest();
    ASSERT_EQ(raise->GetCurrentFrame(), 0);
    const GVector3 now = brow->GetGroup(0, 0)->m_Positions[0];
    EXPECT_NEAR(now.x, body.x, 1e-4f);
    EXPECT_NEAR(now.y, body.y, 1e-4f);
    EXPECT_NEAR(now.z, body.z, 1e-4f);
}

} // namespace
