#pragma once
// Writes ".mod" model files from a plain description, in any of the versions the engine
// reads (1.06 to 1.09) and, for tests of the reader's refusals, in any other version number.
// The writer is independent of the engine's reader, so a fault shared by both cannot hide.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

struct Vec3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

struct LodDesc {
    std::vector<std::array<std::uint16_t, 4>> triangles;
    std::vector<std::uint16_t> vertexMap;
    std::vector<std::uint32_t> collapses;
};

struct GroupDesc {
    std::string texture;     // empty: untextured
    std::uint32_t color = 0; // 0x00BBGGRR
    bool lit = false;
    bool referenceVertices = false; // the last four vertices are reference points
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;             // as many as positions (missing ones written 0)
    std::vector<std::array<float, 2>> uvs; // likewise
    std::vector<std::array<std::uint16_t, 4>> triangles;
    std::vector<LodDesc> lods;
};

struct MeshDesc {
    std::array<float, 12> transform = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    // Box from the positions, reference vertices left out, unless given.
    bool autoBox = true;
    Vec3 boxMin, boxMax;
    std::vector<GroupDesc> groups;
};

struct ModelDesc {
    int version = 0x109;
    float lodDistance = 0.0f;
    bool billboard = false;
    bool forwardCenterValid = false;
    Vec3 forwardCenter;
    bool smoothNormals = false;
    // The face-list block ("XDOM" and one "XPRG" per group), built as the engine builds it.
    bool faceLists = true;
    std::vector<MeshDesc> meshes;
};

// The header length of a version: 24 for 1.06, 28 for 1.07, 48 otherwise.
int ModHeaderLength(int version);
std::string WriteModFile(const ModelDesc& model);

// A cube of side 2 about the origin: one mesh whose group 0 has 24 vertices and 12
// triangles textured "checker", lit, wound clockwise seen from outside; group 1 is untextured
// with 5 vertices (one point and four reference points) and the reference-vertex flag.
ModelDesc MakeCubeModel(float half = 1.0f, Vec3 centre = {});

} // namespace tools
