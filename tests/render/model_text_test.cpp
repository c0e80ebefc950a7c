// The text description that mkmod turns into ".mod" files.
#include "tests/render/model_fixture.h"
#include "tools/model_tools/model_text.h"

namespace {

// Follows one description the whole way: text to ModelDesc, ModelDesc to file bytes, bytes to a
// loaded GModel. Texture name, colour and translation are checked both after parsing and after
// loading, so a failure shows which half lost them.
TEST(ModelText, DescriptionsBecomeModels) {
    const char* text = R"(// one textured triangle and a coloured one
version 1.08
billboard 1
forward 0 1 0
mesh
  transform 1 0 0  0 1 0  0 0 1  0 2 0
  group
    texture stone   # comment
    lit 1
    v 0 0 0  0 0 -1  0 0
    v 0 1 0  0 0 -1  0 1
    v 1 1 0  0 0 -1  1 1
    t 0 1 2
  end
  group
    color 0x0000FF
    v 0 0 1
    v 1 0 1
    v 1 1 1
    t 2 1 0
  end
end
)";
    tools::ModelDesc desc;
    std::string error;
    ASSERT_TRUE(tools::ParseModelText(text, desc, error)) << error;
    // Major 1 sits above the low byte and minor 08 in it, so 1.08 becomes 0x108.
    EXPECT_EQ(desc.version, 0x108);
    EXPECT_TRUE(desc.billboard);
    ASSERT_EQ(desc.meshes.size(), 1u);
    // The twelve numbers are four rows of three with the translation last, so its y is at 3 * 3 +
    // 1 = 10, the value read back below as m[3][1].
    EXPECT_EQ(desc.meshes[0].transform[10], 2.0f);
    ASSERT_EQ(desc.meshes[0].groups.size(), 2u);
    EXPECT_EQ(desc.meshes[0].groups[0].texture, "stone");
    EXPECT_EQ(desc.meshes[0].groups[0].uvs[2][1], 1.0f);
    EXPECT_EQ(desc.meshes[0].groups[1].color, 0xFFu);

    const std::string bytes = tools::WriteModFile(desc);
    render::GModel model("text");
    model.LoadFromMemory(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                         "text.mod");
    EXPECT_EQ(model.GetTriangleCount(), 2);
    EXPECT_EQ(model.GetGroup(0, 0)->m_TextureName, "stone");
    EXPECT_EQ(model.GetGroup(0, 1)->m_Color, 0xFFu);
    EXPECT_EQ(model.GetMesh(0)->m_Transform.m[3][1], 2.0f);
}

TEST(ModelText, MistakesNameTheirLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"mesh\n group\n  v 1 2\n end\nend\n", "line 3: v needs a position"},
        {"group\n", "line 1: group outside a mesh"},
        {"mesh\n", "line 1: missing end"},
        {"version nine\n", "line 1: version must be major.minor"},
        {"mesh\n group\n  t 0 1 70000\n", "line 3: t needs three vertex indices"},
        {"frobnicate\n", "line 1: unknown or misplaced keyword \"frobnicate\""},
    };
    for (const auto& [text, message] : cases) {
        tools::ModelDesc desc;
        std::string error;
        EXPECT_FALSE(tools::ParseModelText(text, desc, error)) << text;
        EXPECT_EQ(error, message);
    }
}

} // namespace
