// Model actions: the action file, frames, interpolation and the checks on damaged records.
#include "engine/render/model_action.h"
#include "engine/render/model_ops.h"
#include "tests/render/model_fixture.h"
#include "tools/model_tools/act_writer.h"

namespace {

using render::GModel;
using render::GModelAction;
using tools::ActDelta;
using tools::ActMeshBlock;
using tools::Vec3;

// Twelve floats in the order a transform record takes them: nine for the rotation rows, then x, y,
// z of the move. A 10 in the tenth place therefore arrives in m[3][0].
constexpr std::array<float, 12> kIdentity = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};

// Mesh 0: a quad of four vertices; mesh 1: one triangle.
tools::ModelDesc QuadModel() {
    tools::GroupDesc quad;
    quad.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    quad.triangles = {{0, 1, 2, 0}, {0, 2, 3, 0}};
    tools::GroupDesc tri;
    tri.positions = {{0, 0, 5}, {1, 0, 5}, {0, 1, 5}};
    tri.triangles = {{0, 1, 2, 0}};
    tools::ModelDesc model;
    model.meshes.resize(2);
    model.meshes[0].groups = {quad};
    model.meshes[1].groups = {tri};
    return model;
}

// Gives the written file as the byte vector the GModelAction constructor takes, so tests can
// damage single bytes before parsing.
std::vector<std::uint8_t> Image(const tools::ActionDesc& action) {
    const std::string bytes = tools::WriteActFile(action);
    return {bytes.begin(), bytes.end()};
}

// Frame 0 poses both meshes; later frames add the given records to mesh 0 (mesh 1 moves by a
// delta of +1 in y each frame and never has a transform).
tools::ActionDesc QuadAction(const std::vector<std::vector<tools::ActRecord>>& later) {
    // The result has one frame more than later has entries: QuadAction({}) holds frame 0 alone,
    // and QuadAction({{}}) adds a frame 1 whose mesh 0 block is empty.
    tools::ActionDesc action;
    action.modelName = "quad";
    action.meshCount = 2;
    const tools::ModelDesc model = QuadModel();
    action.frames.push_back(
        {ActMeshBlock{0,
                      {tools::PositionsRecord(0, model.meshes[0].groups[0].positions),
                       tools::TransformRecord(kIdentity), tools::BoxRecord({0, 0, 0}, {1, 1, 0})}},
         ActMeshBlock{1, {tools::PositionsRecord(0, model.meshes[1].groups[0].positions)}}});
    // In mesh 1 only vertex 0 carries the step; the other two have code 0 and stay put. That is
    // why tests read Vertex(1, 0).
    for (const auto& records : later)
        action.frames.push_back(
            {ActMeshBlock{0, records},
             ActMeshBlock{1, {tools::DeltaRecord(0, {{1, {0, 1, 0}}, {0, {}}, {0, {}}})}}});
    return action;
}

// Gives each test a freshly written and loaded quad model. Actions built on &model write their
// poses into it, and Vertex reads them back. As a member, the model outlives the actions declared
// in a test body.
class ModelActions : public RenderFixture {
protected:
    // The model is first constructed by name alone; its file must be written before Load is
    // called.
    ModelActions() : model("quad") {
        WriteModel("quad", QuadModel());
        model.Load();
    }
    // Reads the current, posed position. Group 0 is the only group either mesh has, and v is not
    // checked against the vertex count here.
    GVector3 Vertex(int mesh, int v) { return model.GetGroup(mesh, 0)->m_Positions[v]; }

    GModel model;
};

TEST(ActionDeltas, CodesDecodeAndEncode) {
    // One byte holds a sign in the top bit and a magnitude in 1/32 steps: 0x21 is 33, and 33 / 32
    // = 1.03125. The largest magnitude is 127 / 32 = 3.96875.
    EXPECT_EQ(GModelAction::DecodeDeltaByte(0x21), 1.03125f);
    EXPECT_EQ(GModelAction::DecodeDeltaByte(0xA1), -1.03125f);
    EXPECT_EQ(GModelAction::DecodeDeltaByte(0x7F), 3.96875f);
    EXPECT_EQ(GModelAction::DecodeDeltaByte(0x00), 0.0f);
    // The 16-bit form is also sign and magnitude, not two's complement, in 1/256 steps: 0x8180 has
    // the sign set and 0x180 = 384, so -384 / 256 = -1.5.
    EXPECT_EQ(GModelAction::DecodeDelta16(0x8180), -1.5f);
    EXPECT_EQ(GModelAction::DecodeDelta16(0x0240), 2.25f);
    EXPECT_EQ(tools::EncodeDeltaByte(1.03125f), 0x21);
    EXPECT_EQ(tools::EncodeDeltaByte(-1.03125f), 0xA1);
    EXPECT_EQ(tools::EncodeDeltaByte(3.96875f), 0x7F);
    EXPECT_EQ(tools::EncodeDelta16(-1.5f), 0x8180);
}

// Bytes worked out by hand from the layouts, so a fault shared by writer and reader shows.
TEST(ActionWriter, BytesMatchHandComputedFixtures) {
    // Group 2, four vertices with codes 1, 0, 2, 3: two code bytes (4 / 4 + 1).
    const tools::ActRecord r = tools::DeltaRecord(
        2, {{1, {1.03125f, -1.03125f, 0}}, {0, {}}, {2, {-1.5f, 0, 0}}, {3, {0.5f, 0, 0}}});
    EXPECT_EQ(r.type, 1);
    // Codes are packed two bits per vertex from the low end: 0xE1 is 11 10 00 01, read right to
    // left as 1, 0, 2, 3. Code 1 stores a byte per axis, 2 stores 16 bits, 3 a float, and 0
    // nothing. The explicit length is needed because the bytes contain zeros.
    EXPECT_EQ(r.payload, std::string("\x02\x00\x04\x00"
                                     "\xE1\x00"
                                     "\x21\xA1\x00"
                                     "\x80\x81\x00\x00\x00\x00"
                                     "\x00\x00\x00\x3F\x00\x00\x00\x00\x00\x00\x00\x00",
                                     4 + 2 + 3 + 6 + 12));
    // Three vertices need one code byte.
    EXPECT_EQ(tools::DeltaRecord(0, {{0, {}}, {0, {}}, {0, {}}}).payload,
              std::string("\x00\x00\x03\x00\x00", 5));

    tools::ActionDesc action;
    action.modelName = "cube";
    action.frames = {{ActMeshBlock{0, {tools::ActRecord{3, std::string(24, '\0')}}}}};
    std::string expected("HTCA\x02\x01\x00\x00\x01\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00",
                         20);
    expected += std::string("cube") + std::string(28, '\0');
    // The offset counts from the start of the file: 20 header bytes, 32 for the name and one
    // 4-byte table entry make 56, or 0x38.
    expected += std::string("\x38\x00\x00\x00", 4);         // frame 0 at 56
    // L covers the record with its own header: one type byte, four size bytes and 24 of payload
    // make 29.
    expected += std::string("\x00\x00\x1D\x00\x00\x00", 6); // tag, L = 29
    expected += std::string("\x03\x18\x00\x00\x00", 5) + std::string(24, '\0');
    EXPECT_EQ(tools::WriteActFile(action), expected);
}

TEST(ModelWriter, BytesMatchHandComputedFixtures) {
    tools::ModelDesc empty;
    std::string expected("LDOM\x09\x01\x00\x00\x00\x00\x00\x00\x04\x00\x00\x00", 16);
    expected += std::string(32, '\0') + "XDOM";
    EXPECT_EQ(tools::WriteModFile(empty), expected);

    tools::ModelDesc old;
    old.version = 0x106;
    old.faceLists = false;
    // A value other than the default would show up in the expected bytes if the writer stored it.
    old.lodDistance = 9.0f; // not stored before 1.09
    EXPECT_EQ(tools::WriteModFile(old),
              std::string("LDOM\x06\x01\x00\x00", 8) + std::string(16, '\0'));

    tools::ModelDesc one;
    one.faceLists = false;
    one.billboard = true;
    one.meshes.resize(1);
    one.meshes[0].groups.resize(1);
    one.meshes[0].groups[0].texture = "ab";
    one.meshes[0].groups[0].color = 0x00332211;
    const std::string bytes = tools::WriteModFile(one);
    // A 48-byte header, 80 bytes for the mesh and 60 for the group, with nothing after them since
    // face lists are off. The mesh thus starts at 48 and the group at 128.
    ASSERT_EQ(bytes.size(), 48u + 80 + 60);
    EXPECT_EQ(bytes.substr(24, 4), std::string("\x02\x00\x00\x00", 4));
    EXPECT_EQ(bytes.substr(48, 8), std::string("HSEM\x00\x00\x80\x3F", 8)); // 1.0f
    EXPECT_EQ(bytes.substr(128, 8), std::string("PRGMab\0\0", 8));
    EXPECT_EQ(bytes.substr(164, 4), std::string("\x11\x22\x33\x00", 4));
}

TEST_F(ModelActions, FramesPoseTheMeshes) {
    GModelAction action(
        "walk",
        Image(QuadAction({{tools::TransformRecord({1, 0, 0, 0, 1, 0, 0, 0, 1, 10, 0, 0})}})),
        &model);
    EXPECT_EQ(action.GetFrameCount(), 2);
    EXPECT_EQ(action.GetModelName(), "quad");
    // Vertices far from the pose prove that SetFrame(0) writes the positions instead of finding
    // them already right.
    model.SetGroupVertices(0, 0, std::vector<GVector3>(4, GVector3(9, 9, 9)).data(), 0, 4);
    // Clears whatever earlier calls set, so the flags checked below come from SetFrame alone.
    model.GetMesh(0)->m_MeshFlags = render::kMeshVisible;
    ASSERT_TRUE(action.SetFrame(0));
    EXPECT_EQ(Vertex(0, 2), GVector3(1, 1, 0));
    EXPECT_EQ(model.GetMesh(0)->m_MeshFlags,
              render::kMeshVisible | render::kMeshVerticesReplaced | render::kMeshTransformChanged);
    EXPECT_EQ(model.GetMesh(0)->m_Bounds.pmax, GVector3(1, 1, 0));
    EXPECT_EQ(model.m_CurAction, &action);
    EXPECT_EQ(action.GetCurrentFrame(), 0);

    // Halfway between a move of 0 in frame 0 and 10 in frame 1 gives 5; mesh 1's delta of 1 gives
    // 0.5.
    action.Interpolate(0.5f);
    EXPECT_NEAR(model.GetMesh(0)->m_Transform.m[3][0], 5.0f, 1e-4f);
    EXPECT_NEAR(Vertex(1, 0).y, 0.5f, 1e-6f);
    // A fraction of 1 completes the step: the values must match frame 1 exactly, and it becomes
    // the current frame.
    action.Interpolate(1.0f);
    EXPECT_EQ(model.GetMesh(0)->m_Transform.m[3][0], 10.0f);
    EXPECT_EQ(Vertex(1, 0).y, 1.0f);
    EXPECT_EQ(action.GetCurrentFrame(), 1);
    EXPECT_FALSE(action.SetFrame(2));
    action.Interpolate(0.5f); // at the last frame nothing happens
    EXPECT_EQ(Vertex(1, 0).y, 1.0f);
}

TEST_F(ModelActions, InterpolationAddsTheShareOfTheDeltas) {
    GModelAction action(
        "walk",
        Image(QuadAction({{tools::DeltaRecord(
            0, {{1, {1.0f, 0, 0}}, {2, {0, 2.0f, 0}}, {3, {0, 0, -4.0f}}, {0, {}}})}})),
        &model);
    action.SetFrame(0);
    action.Interpolate(0.25f);
    // The fraction counts from the frame, not from the last call, so only the missing share is
    // added: 0.25 + 0.5 = 0.75 for vertex 0. Adding the full 0.75 again would give 1.0.
    action.Interpolate(0.75f);
    EXPECT_NEAR(Vertex(0, 0).x, 0.75f, 1e-6f);
    EXPECT_NEAR(Vertex(0, 1).y, 1.5f, 1e-6f);
    EXPECT_NEAR(Vertex(0, 2).z, -3.0f, 1e-6f);
    EXPECT_EQ(Vertex(0, 3), GVector3(0, 1, 0));
    EXPECT_EQ(action.GetFraction(), 0.75f);
    action.Interpolate(1.0f);
    EXPECT_NEAR(Vertex(0, 0).x, 1.0f, 1e-6f);
    EXPECT_NEAR(Vertex(0, 2).z, -4.0f, 1e-6f);
    EXPECT_EQ(action.GetCurrentFrame(), 1);
    EXPECT_TRUE(model.GetMesh(0)->m_MeshFlags & render::kMeshDeltas);

    // Undoing the frame's deltas puts the vertices back.
    action.ApplyMeshFrame(1, 0, true);
    EXPECT_NEAR(Vertex(0, 0).x, 0.0f, 1e-6f);
    EXPECT_NEAR(Vertex(0, 2).z, 0.0f, 1e-6f);
}

// A later frame holding absolute positions is reached exactly, and halfway lies halfway.
TEST_F(ModelActions, AbsoluteFramesInterpolateExactly) {
    const std::vector<Vec3> target = {{2, 0, 0}, {3, 0, 0}, {3, 1, 0}, {2, 1, 0}};
    GModelAction action("walk", Image(QuadAction({{tools::PositionsRecord(0, target)}})), &model);
    action.SetFrame(0);
    action.Interpolate(0.5f);
    EXPECT_NEAR(Vertex(0, 0).x, 1.0f, 1e-6f);
    // Three quarters of the move from 0 to 2 is 1.5. Going three quarters of the way from the
    // current 1.0 would wrongly give 1.75.
    action.Interpolate(0.75f);
    EXPECT_NEAR(Vertex(0, 0).x, 1.5f, 1e-6f);
    action.Interpolate(1.0f);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Vertex(0, i), GVector3(target[i].x, target[i].y, target[i].z));
}

TEST_F(ModelActions, TransformsComeFromTheLatestFrameHoldingOne) {
    GModelAction action("walk", Image(QuadAction({{}, {}})), &model);
    GMatrix m;
    // A value no frame holds, so a matrix left unwritten would fail the comparison.
    m.m[3][0] = 99;
    // Frame 10 lies past the last frame, 2. The search still succeeds and falls back to frame 0,
    // as frames 1 and 2 hold no transform for mesh 0.
    EXPECT_TRUE(action.GetMeshTransformAt(m, 10, 0));
    EXPECT_EQ(m, GMatrix::kIdentity);
    // Mesh 1 moves by deltas alone: its current transform stands in, and nothing ends.
    GMatrix moved;
    moved.m[3][1] = 4;
    model.SetMeshTransform(moved, 1);
    EXPECT_FALSE(action.GetMeshTransformAt(m, 2, 1));
    EXPECT_EQ(m, moved);
    EXPECT_TRUE(action.MeshIsAnimated(1));
    EXPECT_FALSE(action.MeshIsAnimated(0));

    GModelAction turning(
        "turn", Image(QuadAction({{tools::TransformRecord({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1})}})),
        &model);
    // The second transform differs from frame 0 only by a move of 1 in z, which is enough to count
    // as animated.
    EXPECT_TRUE(turning.MeshIsAnimated(0));
}

TEST_F(ModelActions, UnknownVersionsAndBrokenHeadersStop) {
    tools::ActionDesc old = QuadAction({});
    old.version = 0x101;
    EXPECT_EQ(FatalText([&] { GModelAction("old", Image(old), &model); }),
              "Action old uses an unrecognized file version 1.01.  Expected: 1.02");
    std::vector<std::uint8_t> bytes = Image(QuadAction({}));
    bytes[8] = 0xFF; // 255 frames: the table runs past the file
    EXPECT_EQ(FatalText([&] { GModelAction("long", bytes, &model); }), "Error reading long");
    bytes = Image(QuadAction({}));
    bytes[0] = 'X';
    EXPECT_EQ(FatalText([&] { GModelAction("magic", bytes, &model); }), "Error reading magic");
}

// Records that do not fit the file or the model are skipped; the rest of the frame applies.
TEST_F(ModelActions, DamagedRecordsAreSkipped) {
    const std::vector<Vec3> far(4, Vec3{7, 7, 7});
    std::string shortMatrix = tools::TransformRecord(kIdentity).payload.substr(0, 20);
    tools::ActRecord lying = tools::PositionsRecord(0, far);
    // Byte 2 is the low byte of the vertex count, after the two-byte group number.
    lying.payload[2] = 9; // claims nine vertices
    tools::ActRecord cut = tools::DeltaRecord(0, {{3, {1, 1, 1}}, {3, {1, 1, 1}}});
    // Vertex 0's delta is still complete, only vertex 1's loses its last float. The record must be
    // dropped whole: applying its intact part would leave vertex 0 at (1, 1, 2).
    cut.payload.resize(cut.payload.size() - 4);
    const std::vector<tools::ActRecord> bad = {
        tools::PositionsRecord(5, far),         // no such group
        lying,                                  // more vertices than the group
        cut,                                    // delta data cut short
        tools::ActRecord{2, shortMatrix},       // short transform
        tools::ActRecord{3, std::string(8, 0)}, // short box
        tools::ActRecord{9, "unknown"},         // unknown type
    };
    tools::ActionDesc desc = QuadAction({bad});
    // The good record comes last, so it is reached only if each bad one is stepped over by its
    // stated size. It covers one vertex of four, which is allowed.
    desc.frames[1][0].records.push_back(tools::DeltaRecord(0, {{1, {0, 0, 1}}}));
    GModelAction action("walk", Image(desc), &model);
    action.SetFrame(0);
    ASSERT_TRUE(action.SetFrame(1));
    EXPECT_EQ(Vertex(0, 0), GVector3(0, 0, 1));
    EXPECT_EQ(Vertex(0, 1), GVector3(1, 0, 0));
    EXPECT_EQ(model.GetMesh(0)->m_Transform, GMatrix::kIdentity);

    // A frame offset outside the file and a block length running past it find nothing.
    std::vector<std::uint8_t> bytes = Image(QuadAction({{}}));
    // The frame table starts at 52 with four bytes per entry, so 56 is frame 1's offset. Its low
    // bytes now give 65535.
    bytes[56] = 0xFF;
    bytes[57] = 0xFF;
    GModelAction far1("far", bytes, &model);
    EXPECT_TRUE(far1.SetFrame(1));
    bytes = Image(QuadAction({{}}));
    const std::size_t frame0 = bytes[52] | (bytes[53] << 8);
    // The length follows the two-byte tag, so its highest byte is at +5.
    bytes[frame0 + 5] = 0x40; // mesh 0's block claims a gigabyte
    GModelAction huge("huge", bytes, &model);
    // Marker positions: they survive only if frame 0 poses nothing, though SetFrame still returns
    // true.
    model.SetGroupVertices(0, 0, std::vector<GVector3>(4, GVector3(3, 3, 3)).data(), 0, 4);
    EXPECT_TRUE(huge.SetFrame(0));
    EXPECT_EQ(Vertex(0, 0), GVector3(3, 3, 3));
}

TEST_F(ModelActions, ActionsOpenByNameAndFindTheirModel) {
    // With the maker installed, an action opened by name can get a model from the name stored in
    // its file.
    render::InstallModelMaker();
    Write("walk.act", tools::WriteActFile(QuadAction({{}})));
    {
        GModelAction action("walk");
        ASSERT_NE(action.GetModel(), nullptr);
        EXPECT_STREQ(action.GetModel()->GetName(), "QUAD");
        // The model is loaded only when a frame is set, so its mesh count is read after SetFrame.
        EXPECT_FALSE(action.GetModel()->IsLoaded());
        EXPECT_TRUE(action.SetFrame(1));
        EXPECT_EQ(action.GetModel()->GetMeshCount(), 2);
        // The caller owns the clone. It shares the model and starts at the same current frame.
        std::unique_ptr<GModelAction> copy(action.Clone("walk"));
        EXPECT_EQ(copy->GetModel(), action.GetModel());
        EXPECT_EQ(copy->GetCurrentFrame(), 1);
    }
    // The action that was wanted follows the missing stand-in.
    EXPECT_EQ(FatalText([] { GModelAction("missing"); }),
              "Error opening default.act in place of missing.act");
    // The maker is shared state outside the fixture, so it is reset here for the tests that
    // follow.
    ResourceKindMakers().model = nullptr;
}

} // namespace
