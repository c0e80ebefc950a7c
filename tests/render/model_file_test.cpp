// The model file: every version the reader accepts, refusals, and save round trips.
#include "tests/render/model_fixture.h"

#include "engine/core/file_origin.h"
#include "engine/core/frame_counter.h"

#include <cstring>
#include <string>

namespace {

using render::GModel;

// Writes model files with the tools' writer, intact or damaged on purpose, and reads them back
// through GModel to check contents, flags, derived data and the exact text of fatal errors.
// Constructing a GModel reads nothing; the first query or Load reads the file, so the file, the
// device setting and the hooks must be in place before that call. The fixture gives each test its
// own directory and file manager and resets the render hooks, while the frame counter and the file
// origin hook are put back by the tests that change them.
class ModelFile : public RenderFixture {};

// No Load call is needed, since GetMeshCount already reads the file. Group 0 is the cube itself
// and group 1 holds reference vertices, which add nothing to the model's total of 12 triangles.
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
    // The comparison is exact, so a mesh that has just been loaded must carry these three flags
    // and no others.
    EXPECT_EQ(model.GetMesh(0)->m_MeshFlags,
              render::kMeshVisible | render::kMeshTransformChanged | render::kMeshVerticesReplaced);
    // Both answers expected below are 1, so starting from -1 shows that the call really wrote the
    // index.
    int first = -1;
    EXPECT_EQ(model.FindReferenceGroup(0, &first), 1);
    EXPECT_EQ(first, 1);
}

} // namespace

namespace {

using render::GModel;

// Binary mode keeps line ends untranslated, so the comparison is byte for byte. A file that can't
// be opened gives an empty string, which fails the caller's comparison instead of ending the run.
std::string ReadBytes(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    std::string bytes;
    if (f == nullptr)
        return bytes;
    char buffer[4096];
    std::size_t n;
    // The last block is usually short, so only the n bytes actually read are appended; a count of
    // 0 ends the loop.
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.append(buffer, n);
    std::fclose(f);
    return bytes;
}

// The bytes are compared in memory and on disk, then the copy is loaded as a model of its own. The
// byte comparison covers fields the group loop leaves out, and the loop shows that the saved file
// can be read again.
TEST_F(ModelFile, CubeSavesAndReloadsIdentical) {
    render::RenderHooks().device3D = true; // face lists are read from the file
    const std::string original = tools::WriteModFile(tools::MakeCubeModel());
    const std::string name = Write("cube.mod", original);
    GModel model(name.c_str());
    EXPECT_EQ(model.WriteModel(), original);
    ASSERT_TRUE(model.Save((dir / "copy.mod").c_str(), true));
    EXPECT_EQ(ReadBytes(dir / "copy.mod"), original);

    GModel copy("copy");
    ASSERT_EQ(copy.GetMeshCount(), 1);
    for (int g = 0; g < 2; ++g) {
        const render::GMeshGroup& a = *model.GetGroup(0, g);
        const render::GMeshGroup& b = *copy.GetGroup(0, g);
        EXPECT_EQ(a.m_Positions, b.m_Positions);
        EXPECT_EQ(a.m_Normals, b.m_Normals);
        EXPECT_EQ(a.m_UVs, b.m_UVs);
        EXPECT_EQ(a.m_Triangles, b.m_Triangles);
        EXPECT_EQ(a.m_FaceLists, b.m_FaceLists);
        EXPECT_EQ(a.m_TextureName, b.m_TextureName);
        EXPECT_EQ(a.m_Flags, b.m_Flags);
    }
    // Every corner of the cube touches three faces, two triangles at some of them.
    const auto& lists = copy.GetGroup(0, 0)->m_FaceLists;
    // Twelve triangles have 36 corners, so lists kept by vertex index alone would average 36 / 24
    // = 1.5 entries. Three or more in each list means that triangles of other vertices at the same
    // place are counted too.
    ASSERT_EQ(lists.size(), 24u);
    for (const auto& list : lists)
        EXPECT_GE(list.size(), 3u);
}

TEST_F(ModelFile, FaceListsBuiltWhenTheFileHasNone) {
    render::RenderHooks().device3D = true;
    tools::ModelDesc withLists = tools::MakeCubeModel();
    tools::ModelDesc without = withLists;
    // The two files differ only in the stored lists, so equal results mean that the built lists
    // match the stored ones, down to the order of their entries.
    without.faceLists = false;
    GModel a(WriteModel("a", withLists).c_str());
    GModel b(WriteModel("b", without).c_str());
    EXPECT_EQ(a.GetGroup(0, 0)->m_FaceLists, b.GetGroup(0, 0)->m_FaceLists);
    EXPECT_EQ(a.GetGroup(0, 1)->m_FaceLists, b.GetGroup(0, 1)->m_FaceLists);
    // Without a 3D device nothing after the meshes is read and no lists exist.
    render::RenderHooks().device3D = false;
    // The queries above read a and b while the device was on; c is read only by the query below,
    // so it is the one that sees the device off.
    GModel c(WriteModel("c", withLists).c_str());
    EXPECT_TRUE(c.GetGroup(0, 0)->m_FaceLists.empty());
}

TEST_F(ModelFile, EveryAcceptedVersionReadsItsHeader) {
    struct Case {
        int version;
        int headerLength;
        float lod;
        bool billboard;
        bool forward;
    };
    // Each version adds to the header: 0x107 has 4 more bytes and keeps the billboard flag, 0x108
    // has 20 more and keeps the forward centre, and 0x109 has the same length as 0x108 but is the
    // first whose level of detail distance is honoured.
    const Case cases[] = {{0x106, 24, 0.0f, false, false},
                          {0x107, 28, 0.0f, true, false},
                          {0x108, 48, 0.0f, true, true},
                          {0x109, 48, 150.0f, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        tools::ModelDesc desc = tools::MakeCubeModel();
        desc.version = c.version;
        // All the optional values are set whatever the version, so a 0 or false in the table means
        // that the version drops the value, not that it was never given.
        desc.lodDistance = 150.0f;
        desc.billboard = true;
        desc.forwardCenterValid = true;
        desc.forwardCenter = {1, 2, 3};
        const std::string bytes = tools::WriteModFile(desc);
        // The first mesh record follows the header directly.
        EXPECT_EQ(bytes.substr(c.headerLength, 4), "HSEM");
        // The version is printed in decimal, so 0x106 is written as v262.mod and no case reads
        // another's file.
        GModel model(Write("v" + std::to_string(c.version) + ".mod", bytes).c_str());
        ASSERT_EQ(model.GetMeshCount(), 1);
        EXPECT_EQ(model.GetGroupVertexCount(0, 0), 24);
        EXPECT_EQ(model.GetLodDistance(), c.lod);
        EXPECT_EQ((model.m_Flags & render::kModelBillboard) != 0, c.billboard);
        EXPECT_EQ((model.m_Flags & render::kModelForwardCenterValid) != 0, c.forward);
        EXPECT_EQ(model.GetForwardCenter() == GVector3(1, 2, 3), c.forward);
    }
}

TEST_F(ModelFile, UnknownVersionsStopWithTheVersionMessage) {
    // The two versions lie just outside the accepted range of 0x106 to 0x109. The low byte is
    // shown in decimal with two digits: 0x10A has a low byte of 10 and reads as 1.10, not 1.0A.
    for (const auto& [version, shown] :
         {std::pair{0x105, std::string("1.05")}, std::pair{0x10A, std::string("1.10")}}) {
        tools::ModelDesc desc = tools::MakeCubeModel();
        desc.version = version;
        const std::string name = WriteModel("old", desc);
        GModel model(name.c_str());
        EXPECT_EQ(FatalText([&] { model.Load(); }), "Model " + std::string(model.GetName()) +
                                                        " uses an unrecognized file version " +
                                                        shown + ".  Expected: 1.09");
    }
}

// Damage at a byte offset of the cube's file, and the message it must give.
TEST_F(ModelFile, DamagedFilesEndInTheReadErrors) {
    const std::string cube = tools::WriteModFile(tools::MakeCubeModel());
    // Offsets into the undamaged file: a 48 byte header and an 80 byte mesh record put the first
    // group at 128, its 60 byte record puts the arrays at 188, and 24 vertices of 32 bytes put the
    // triangles at 956. A change to the cube or the file layout moves them.
    const std::size_t group0 = 48 + 80;
    const std::size_t arrays = group0 + 60;
    const std::size_t triangles = arrays + 24 * 32;
    // Overwrites bytes in place without changing the length, so the offsets above stay valid in
    // the damaged copy.
    auto with = [&](std::size_t at, std::string bytes) {
        std::string damaged = cube;
        damaged.replace(at, bytes.size(), bytes);
        return damaged;
    };
    struct Case {
        const char* what;
        std::string bytes;
        bool meshError;
    };
    // Index 0x18 is 24, the first past vertices 0 to 23. The byte strings that hold a zero need
    // their explicit length, or they would end at it. A vertex count of 65535 asks for about 2 MB
    // of arrays from a file far smaller. Only damage found after the header names the mesh.
    const Case cases[] = {
        {"bad magic", with(0, "MODL"), false},
        {"header cut short", cube.substr(0, 20), false},
        {"bad mesh magic", with(48, "MESH"), true},
        {"bad group magic", with(group0, "GRPM"), true},
        {"triangle index past the vertices", with(triangles, std::string("\x18\x00", 2)), true},
        {"arrays cut short", cube.substr(0, triangles + 10), true},
        {"vertex count beyond the data", with(group0 + 44, std::string("\xff\xff", 2)), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = Write("bad.mod", c.bytes);
        GModel model(name.c_str());
        const std::string path = ModPath(name);
        EXPECT_EQ(FatalText([&] { model.Load(); }),
                  c.meshError ? "Error reading " + path + ", mesh 0" : "Error reading " + path);
        // A failed load must leave no half-read mesh behind, even when the damage lies deep inside
        // the mesh.
        EXPECT_EQ(model.m_Meshes.size(), 0u);
    }
}

TEST_F(ModelFile, LevelOfDetailIndicesAreChecked) {
    struct Case {
        const char* what;
        tools::LodDesc lod;
        bool good;
    };
    // Triangles index the vertex map when there is one, so 3 is too large for a map of three, and
    // the group's own 24 vertices when the map is empty. The map's entries are checked against
    // those vertices as well. A collapse pair packs two indices of 16 bits: 0x00180000 has 24 in
    // its upper half.
    const Case cases[] = {
        {"good record", {{{0, 1, 2, 0}}, {0, 1, 2}, {0x00010000}}, true},
        {"triangle past the vertex map", {{{0, 1, 3, 0}}, {0, 1, 2}, {}}, false},
        {"triangle past the vertices", {{{0, 1, 24, 0}}, {}, {}}, false},
        {"vertex map past the vertices", {{}, {0, 24}, {}}, false},
        {"collapse pair past the vertices", {{}, {}, {0x00180000}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tools::ModelDesc desc = tools::MakeCubeModel();
        desc.meshes[0].groups[0].lods = {c.lod};
        const std::string name = WriteModel("lod", desc);
        GModel model(name.c_str());
        if (c.good) {
            EXPECT_TRUE(model.HasLod());
            EXPECT_EQ(model.GetGroup(0, 0)->m_Lods[0].vertexMap.size(), 3u);
            // A good record must also survive being written again, byte for byte.
            EXPECT_EQ(model.WriteModel(), tools::WriteModFile(desc));
        } else {
            EXPECT_EQ(FatalText([&] { model.Load(); }),
                      "Error reading " + ModPath(name) + ", mesh 0");
        }
    }
}

TEST_F(ModelFile, FaceListEntriesAreChecked) {
    // Without a device the lists in the file are not read, and the bad entry would go unnoticed.
    render::RenderHooks().device3D = true;
    std::string bytes = tools::WriteModFile(tools::MakeCubeModel());
    const std::size_t lists = bytes.find("XPRG");
    // The position found is used as an index below, so the test has to stop here if the block is
    // absent.
    ASSERT_NE(lists, std::string::npos);
    // The first vertex's first entry names triangle 12 of the group, which has 12.
    bytes[lists + 8 + 1 + 2] = 12;
    const std::string name = Write("lists.mod", bytes);
    GModel model(name.c_str());
    EXPECT_EQ(FatalText([&] { model.Load(); }), "Error reading " + ModPath(name) + ", mesh 0");

    // A block cut inside a record is no error: the lists are built instead.
    const std::string cut = tools::WriteModFile(tools::MakeCubeModel()).substr(0, lists + 20);
    // The cut leaves 20 bytes of the block, too few for the lists of 24 vertices, yet the model
    // loads and has a list for each vertex.
    GModel rebuilt(Write("cut.mod", cut).c_str());
    EXPECT_EQ(rebuilt.GetGroup(0, 0)->m_FaceLists.size(), 24u);
    EXPECT_FALSE(rebuilt.GetGroup(0, 0)->m_FaceLists[0].empty());
}

TEST_F(ModelFile, BoundsLeaveOutReferencePointsAndGrowByATenth) {
    GModel model(WriteModel("cube", tools::MakeCubeModel()).c_str());
    model.SetVisible(true);
    // The file's box is taken as it is.
    EXPECT_EQ(model.GetBounds().pmin, GVector3(-1, -1, -1));
    EXPECT_EQ(model.GetBounds().pmax, GVector3(1, 1, 1));
    // Once a group's visibility changes the box is recomputed from the visible geometry.
    model.SetGroupVisible(0, 1, false);
    model.SetGroupVisible(0, 1, true);
    const GBox b = model.GetBounds();
    EXPECT_FLOAT_EQ(b.pmin.x, -1.1f);
    EXPECT_FLOAT_EQ(b.pmax.y, 1.1f);
    EXPECT_FLOAT_EQ(b.pmax.z, 1.1f);
    // A rotated model transform grows the box to hold the turned corners.
    GMatrix turn;
    // An eighth of a turn about y brings a corner of the box onto the x axis, at 1.1 * sqrt(2),
    // about 1.556. The y extent lies along the axis of the turn and stays at 1.1.
    turn.RotateY(0.7853982f);
    model.SetMeshTransform(turn, -1);
    EXPECT_NEAR(model.GetBounds().pmax.x, 1.1f * 1.4142135f, 1e-4f);
    EXPECT_NEAR(model.GetBounds().pmax.y, 1.1f, 1e-5f);
}

TEST_F(ModelFile, LargeTrianglesBeginBeyondEighteenUnits) {
    // The other two edges are only about 9.1 long, so the first edge alone decides. Exactly 18 is
    // not yet large.
    for (const auto& [edge, large] : {std::pair{18.0f, false}, std::pair{18.01f, true}}) {
        tools::GroupDesc g;
        g.texture = "checker";
        g.positions = {{0, 0, 0}, {edge, 0, 0}, {9, 1, 0}};
        g.triangles = {{0, 1, 2, 0}};
        tools::ModelDesc desc;
        desc.meshes.resize(1);
        desc.meshes[0].groups = {g};
        GModel model(WriteModel("tri", desc).c_str());
        EXPECT_EQ((model.GetGroup(0, 0)->m_Flags & render::kGroupLargeTriangles) != 0, large)
            << edge;
    }
}

TEST_F(ModelFile, MissingModelsFallBackOnTheDefault) {
    // No default.mod exists at this point, so the fallback fails as well. It is written only after
    // this check.
    GModel model("nothing");
    // The model that was wanted follows the missing stand-in.
    EXPECT_EQ(FatalText([&] { model.Load(); }),
              "Error opening default.mod in place of NOTHING.mod");
    WriteModel("default", tools::MakeCubeModel());
    GModel standIn("missing");
    EXPECT_EQ(standIn.GetGroupVertexCount(0, 0), 24);
}

// With the game's file managers up, the messages say where the file lies (or was looked for)
// after the text they always have.
TEST_F(ModelFile, MessagesNameTheArchiveAfterTheirText) {
    // The hook is global, so the destructor clears it even if the test leaves early; otherwise the
    // exact messages expected by later tests would gain an origin.
    struct Hook {
        Hook() {
            SetFileOriginHook([](const char* name) {
                return std::string(name) == "default.mod" ? "not in core.vrn" : "in core.vrn";
            });
        }
        ~Hook() { SetFileOriginHook(nullptr); }
    } hook;
    GModel missing("nothing");
    EXPECT_EQ(FatalText([&] { missing.Load(); }),
              "Error opening default.mod (not in core.vrn) in place of NOTHING.mod");
    std::string bytes = tools::WriteModFile(tools::MakeCubeModel());
    // Thirty bytes end inside the 48 byte header, so the message names no mesh.
    GModel cut(Write("cut.mod", bytes.substr(0, 30)).c_str());
    EXPECT_EQ(FatalText([&] { cut.Load(); }), "Error reading CUT.mod (in core.vrn)");
    // The first HSEM is the tag of mesh 0, so the mesh number appears here, ahead of the origin.
    bytes[bytes.find("HSEM")] = 'X';
    GModel damaged(Write("damaged.mod", bytes).c_str());
    EXPECT_EQ(FatalText([&] { damaged.Load(); }),
              "Error reading DAMAGED.mod, mesh 0 (in core.vrn)");
}

TEST_F(ModelFile, CloneCopiesTheGeometry) {
    GModel model(WriteModel("cube", tools::MakeCubeModel()).c_str());
    model.SetVisible(true);
    std::unique_ptr<GModel> copy(model.Clone("copy"));
    EXPECT_STREQ(copy->GetName(), "COPY");
    EXPECT_TRUE(copy->IsLoaded());
    EXPECT_TRUE(copy->IsVisible());
    EXPECT_EQ(copy->GetGroup(0, 0)->m_Positions, model.GetGroup(0, 0)->m_Positions);
    // The cloned mesh must point back to the clone. A pointer copied as it was would still lead to
    // the source model.
    EXPECT_EQ(copy->GetMesh(0)->m_Model, copy.get());
    // Cloning must not leave a lock on the source, which would keep it from being unloaded.
    EXPECT_EQ(model.GetLockCount(), 0);
}

TEST_F(ModelFile, SpecialVertexLiesFarthestAlongTheDirection) {
    GModel model(WriteModel("cube", tools::MakeCubeModel()).c_str());
    int group = -1, vertex = -1;
    ASSERT_TRUE(model.FindSpecialVertex(0, GVector3(1, 0, 0), &group, &vertex));
    EXPECT_EQ(group, 0);
    // Several vertices share the cube's largest x, so the test checks the side and not one
    // particular index.
    EXPECT_GT(model.GetGroup(0, 0)->m_Positions[vertex].x, 0.0f);
}

TEST_F(ModelFile, TheForwardCentreQueryLoadsTheModelAndMarksItUsed) {
    tools::ModelDesc desc = tools::MakeCubeModel();
    desc.billboard = true;
    desc.forwardCenterValid = true;
    desc.forwardCenter = {4, 5, 6};
    GModel model(Write("centre.mod", tools::WriteModFile(desc)).c_str());
    ASSERT_FALSE(model.IsLoaded());
    // The frame counter is global, so its value is kept and put back at the end. Moving it on by 7
    // makes the stamp differ from any made earlier in the test.
    const int frame = gFrame;
    gFrame = frame + 7;
    EXPECT_TRUE(model.GetForwardCenter() == GVector3(4, 5, 6));
    EXPECT_TRUE(model.IsLoaded());
    EXPECT_EQ(model.m_LastUseFrame, frame + 7);
    gFrame = frame;
}

} // namespace
