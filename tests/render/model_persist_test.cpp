// A model in a saved game: its differences from the file come back, in both save forms.
#include "tests/render/model_fixture.h"
#include "tests/support/persist_roundtrip.h"

namespace {

using render::GModel;

class ModelPersist : public RenderFixture {};

TEST_F(ModelPersist, DifferencesComeBackInBothForms) {
    WriteModel("cube", tools::MakeCubeModel());
    for (const bool text : {true, false}) {
        SCOPED_TRACE(text);
        GModel model("cube");
        model.SetVisible(true);
        std::vector<GVector3> moved(24, GVector3(0.5f, -2.25f, 7));
        model.SetGroupVertices(0, 0, moved.data(), 0, 24);
        GMatrix turn;
        turn.RotateY(0.5f);
        model.SetMeshTransform(turn, 0);
        model.SetLightColor(GVector3(0.25f, 0.75f, 1));
        model.GetGroup(0, 1)->m_Color = 0x123456;
        model.SetGroupVisible(0, 1, false);
        const std::string saved =
            PersistWrite(text, "GModel", [&](GPersistState& s) { model.Persist(s); });

        GModel back("cube");
        PersistRead(saved, text, "GModel", [&](GPersistState& s) { back.Persist(s); });
        EXPECT_TRUE(back.IsVisible());
        EXPECT_EQ(back.m_LightColor, GVector3(0.25f, 0.75f, 1));
        EXPECT_EQ(back.GetMesh(0)->m_Transform, turn);
        EXPECT_EQ(back.GetGroup(0, 0)->m_Positions, moved);
        EXPECT_EQ(back.GetGroup(0, 0)->m_TextureName, "checker");
        EXPECT_EQ(back.GetGroup(0, 1)->m_Color, 0x123456u);
        EXPECT_FALSE(back.IsGroupVisible(0, 1));
        // The reference group's vertices were never moved: they come from the file.
        EXPECT_EQ(back.GetGroup(0, 1)->m_Positions, model.GetGroup(0, 1)->m_Positions);
        EXPECT_EQ(back.GetBounds().pmin.y, -2.25f);
    }
}

// A save whose vertex block no longer fits the group (the model file changed) keeps the
// file's vertices instead of writing past the group.
TEST_F(ModelPersist, VertexBlocksThatDoNotFitAreRefused) {
    WriteModel("cube", tools::MakeCubeModel());
    GModel model("cube");
    std::vector<GVector3> moved(24, GVector3(9, 9, 9));
    model.SetGroupVertices(0, 0, moved.data(), 0, 24);
    const std::string saved =
        PersistWrite(false, "GModel", [&](GPersistState& s) { model.Persist(s); });

    tools::ModelDesc smaller = tools::MakeCubeModel();
    smaller.meshes[0].groups[0].positions.resize(8);
    smaller.meshes[0].groups[0].triangles.resize(2);
    WriteModel("cube", smaller);
    GModel back("cube");
    PersistRead(saved, false, "GModel", [&](GPersistState& s) { back.Persist(s); });
    ASSERT_EQ(back.GetGroupVertexCount(0, 0), 8);
    EXPECT_EQ(back.GetGroup(0, 0)->m_Positions[0], GVector3(-1, -1, -1));
}

} // namespace
