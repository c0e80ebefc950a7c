// The model file: every version the reader accepts, refusals, and save round trips.
#include "tests/render/model_fixture.h"

#include <cstring>

namespace {

using render::GModel;

class ModelFile : public RenderFixture {};

TEST_F(ModelFile, CubeLoadsWithItsGroupsAndTexture) {
    const std::string name = WriteModel("cube", tools::MakeCubeModel());
    GModel model(name.c_str());
    ASSERT_EQ(model.GetMeshCount(), 1);
    ASSERT_EQ(model.GetGroupCount(0), 2);
    const render::GMeshGroup* cube = model.GetGroup(0, 0);
    EXPECT_EQ(cube->GetVertexCount(), 24);
    EXPECT_EQ(cube->GetTriangleCount(), 12);
    EXPECT_EQ(cube->m_TextureName, "checker");
    EXPECT_EQ(cube->m_Color, 0xFFFFFFu);
    EXPECT_EQ(cube->m_Flags, render::kGroupVisible | render::kGroupLit);
    const render::GMeshGroup* refs = model.GetGroup(0, 1);
    EXPECT_EQ(refs->m_Flags, render::kGroupVisible | render::kGroupReferenceVertices);
    EXPECT_EQ(model.GetTriangleCount(), 12);
    EXPECT_EQ(model.GetMesh(0)->m_MeshFlags,
              render::kMeshVisible | render::kMeshTransformChanged | render::kMeshVerticesReplaced);
    int first = -1;
    EXPECT_EQ(model.FindReferenceGroup(0, &first), 1);
    EXPECT_EQ(first, 1);
}

} // namespace
