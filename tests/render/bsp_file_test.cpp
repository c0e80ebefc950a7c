/*
 * Checks how the scene reader treats damaged, truncated and older files. A test starts from the
 * room that CompileRoom describes, serializes it with tools::WriteBsp and hands the bytes to
 * render::ReadBsp. Damage is done either to the BspData before writing, which gives a well-formed
 * file with one bad value, or to the finished bytes, which gives lengths and counts that
 * contradict the file. ReadError turns the outcome into a string that the tests compare.
 */
#include "engine/render/render_error.h"
#include "tests/render/scene_fixture.h"

#include <functional>

namespace {

// Flattens the outcome to one string: "(read)" on success, otherwise the message, with the logged
// reason in brackets when there is one. Only GRenderFileError is caught, so an exception of
// another type fails the calling test instead of passing for a refusal.
std::string ReadError(const std::string& bytes, bool meshes = true) {
    render::BspData out;
    try {
        render::ReadBsp(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                        "room.bsp", "room", meshes, out);
    } catch (const render::GRenderFileError& e) {
        // The message is the reader's plain one; the reason goes to the log beside it.
        if (!e.reason.empty()) {
            EXPECT_EQ(e.text, "Error reading room.bsp");
        }
        return e.reason.empty() ? e.text : e.text + " (" + e.reason + ")";
    }
    return "(read)";
}

// Stores the low byte first, the file's byte order: 0x1234 becomes 0x34 at the offset and 0x12
// after it. The caller must keep both bytes inside the string.
void PatchU16(std::string& bytes, std::size_t at, std::uint16_t v) {
    bytes[at] = static_cast<char>(v & 0xFF);
    bytes[at + 1] = static_cast<char>(v >> 8);
}

TEST(BspFile, EveryIndexAndCountIsCheckedAgainstTheFile) {
    // The error text is matched as a substring, so an entry may give the full message or only its
    // telling part. In "face corners" face 2 keeps its start of 8 and gets a count of 900, and the
    // message names both parts of the range.
    const struct {
        const char* what;
        std::function<void(render::BspData&)> spoil;
        const char* error;
    } cases[] = {
        {"root", [](render::BspData& d) { d.root = 200; },
         "Error reading room.bsp (root node 200 out of range)"},
        {"cycle", [](render::BspData& d) { d.nodes.back().child[0] = d.root; }, "is reached twice"},
        {"shared child", [](render::BspData& d) { d.nodes[0].child[1] = d.nodes[0].child[0]; },
         "is reached twice"},
        {"child", [](render::BspData& d) { d.nodes[1].child[1] = 999; },
         "Error reading room.bsp (node 1 child 0 (999) out of range)"},
        {"plane", [](render::BspData& d) { d.nodes[0].plane = 77; },
         "Error reading room.bsp (node 0 plane 77 out of range)"},
        {"list A", [](render::BspData& d) { d.nodes[0].countA = 40; }, "face list A"},
        {"list B", [](render::BspData& d) { d.nodes[0].countB = 1, d.nodes[0].firstB = 0xFFFF; },
         "face list B"},
        {"face corners", [](render::BspData& d) { d.faces[2].count = 900; },
         "Error reading room.bsp (face 2 vertices (8 + 900) out of range)"},
        {"face surface", [](render::BspData& d) { d.faces[0].surface = 8; },
         "Error reading room.bsp (face 0 surface 8 out of range)"},
        {"surface model", [](render::BspData& d) { d.surfaces[3].model = 8; },
         "Error reading room.bsp (surface 3 model 8 out of range)"},
        {"vertex list", [](render::BspData& d) { d.vertexList[5] = 1000; },
         "Error reading room.bsp (vertex-list entry 5 (1000) out of range)"},
        {"texcoord list", [](render::BspData& d) { d.texCoordList[6] = 1000; },
         "texture-coordinate-list entry 6"},
        {"mesh index", [](render::BspData& d) { d.meshes[1].indices[0] = 5000; },
         "surface mesh 1 index 0 (5000) out of range"},
        {"mesh corner", [](render::BspData& d) { d.meshes[2].corners[4] = 4; },
         "surface mesh 2 corner 4 (4) out of range"},
        {"version", [](render::BspData& d) { d.version = 0x300; },
         "Scene room uses an unrecognized file version 3.00.  Expected: 2.02"},
    };
    for (const auto& c : cases) {
        // Compiled anew for each case, so that one case's damage never hides or causes the error
        // of the next.
        render::BspData room = CompileRoom();
        c.spoil(room);
        EXPECT_NE(ReadError(tools::WriteBsp(room)).find(c.error), std::string::npos)
            << c.what << ": " << ReadError(tools::WriteBsp(room));
    }
}

TEST(BspFile, CountsBeyondTheFileAndShortFilesAreRefused) {
    const std::string room = tools::WriteBsp(CompileRoom());
    EXPECT_EQ(ReadError(room.substr(0, 30)), "Error reading room.bsp (no header)");
    // Only the first four bytes differ from a good file, so the refusal can come from nothing but
    // the signature.
    EXPECT_EQ(ReadError("NECX" + room.substr(4)), "Error reading room.bsp (not a scene file)");
    // Cut inside the node spheres, then inside the surface meshes.
    EXPECT_NE(ReadError(room.substr(0, room.size() - 300)).find("do not fit the file"),
              std::string::npos);
    EXPECT_NE(ReadError(room.substr(0, room.size() - 2)).find("Error reading room.bsp"),
              std::string::npos);
    // The same cut of two bytes reads without error once meshes are not asked for: the surface
    // meshes lie at the end of the file and are then not needed.
    EXPECT_EQ(ReadError(room.substr(0, room.size() - 2), false), "(read)");
    std::string huge = room;
    PatchU16(huge, 20, 0xFFFF); // vertex count
    EXPECT_NE(ReadError(huge).find("do not fit the file"), std::string::npos);
    std::string wide = room;
    // Byte 47 is the high byte of the 32-bit count that starts at 44, so a 1 there adds 16777216.
    // The reader must blame the width of the indices here, not the length of the file as it does
    // for the vertex count above.
    wide[47] = 1; // a node count of 2^24 + n
    EXPECT_EQ(ReadError(wide),
              "Error reading room.bsp (a count is larger than its indices can name)");
}

TEST(BspFile, OlderVersionsReadTheirMeshHeaders) {
    // The values sit on both sides of the version limits: 0x100 yields no surface meshes, 0x101
    // and later yield all 8. 0x2FF must still read, while the table above has 0x300 refused.
    for (std::uint32_t version : {0x100u, 0x101u, 0x1FFu, 0x2FFu}) {
        render::BspData room = CompileRoom();
        room.version = version;
        const std::string bytes = tools::WriteBsp(room);
        render::BspData back;
        render::ReadBsp(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                        "room.bsp", "room", true, back);
        EXPECT_EQ(back.meshes.size(), version >= 0x101 ? 8u : 0u) << version;
        if (version == 0x101) {
            EXPECT_EQ(back.meshes[0].unused2, 0xFFFFFFu);
        }
    }
}

} // namespace
