// Blend animations: frames reached by time, targets, notifications, snapping back and the
// pose of the turned mesh.
#include "app/anim/blend_animation.h"
#include "tests/anim/anim_fixture.h"
#include "tools/model_tools/act_writer.h"

#include <cmath>

namespace {

constexpr int kFrames = 8;

class Blend : public AnimFixture {
protected:
    Blend() {
        WriteModel("head", tools::MakeCubeModel());
        tools::ActionDesc action;
        action.modelName = "head";
        for (int f = 0; f < kFrames; ++f) {
            GMatrix turn;
            turn.RotateY(0.1f * static_cast<float>(f));
            std::array<float, 12> rows{};
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 3; ++c)
                    rows[static_cast<std::size_t>(r * 3 + c)] = turn.m[r][c];
            action.frames.push_back({{0, {tools::TransformRecord(rows)}}});
        }
        Write("turn.act", tools::WriteActFile(action));
        Write("look.anm", "[HEADER]\n" + std::to_string(kFrames) + "\n[ACTIONS]\n1\n0,turn\n");
        Write("other.anm", "[HEADER]\n4\n");
        head = render::GetModel(engine, engine.LoadModel("head", -1, true));
        blend = CreateBlendAnimation("look", true);
        blend->m_FrameRate = 67;
        blend->AttachModel(head);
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

} // namespace
