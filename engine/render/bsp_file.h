#pragma once
// The ".bsp" scene file: a BSP tree of faces with their surfaces, read into plain arrays.
// Every count, index and range is checked against the file before anything uses it and the
// tree must be a tree (no node reached twice), so no walk over a loaded scene can leave its
// arrays, recurse or loop without bound. Planes and children are kept the way the engine
// works with them: the file's planes negated and its two children swapped.
#include "engine/core/vector3.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace render {

constexpr std::uint16_t kBspNone = 0xFFFF;
constexpr std::uint32_t kBspVersion = 0x202;
constexpr std::size_t kBspHeaderSize = 52;
constexpr std::size_t kBspNameSize = 32;
constexpr std::size_t kBspSurfaceSize = 60;
constexpr std::size_t kBspNodeSize = 16;
constexpr std::size_t kBspFaceSize = 8;
constexpr std::size_t kBspPlaneSize = 16;

// Surface flag bits.
enum : std::uint16_t {
    kSurfaceQualityHigh = 0x01,
    kSurfaceQualityLow = 0x02,
    kSurfaceNoLightMap = 0x08,
    kSurfaceTestTexel = 0x10,
    kSurfaceTranslucent = 0x40,
};

struct BspSurfaceRecord {
    std::uint16_t model = 0; // position in the file's model names (the sorted rank once loaded)
    std::string texture;
    float uOffset = 0.0f;
    float vOffset = 0.0f;
    float uScale = 1.0f;
    float vScale = 1.0f;
    float detail = 1.0f;
    std::uint16_t flags = 0;
};

struct BspNode {
    std::uint16_t child[2] = {kBspNone, kBspNone};
    std::uint16_t plane = 0;
    std::uint16_t firstA = kBspNone;
    std::uint16_t firstB = kBspNone;
    std::uint16_t countA = 0;
    std::uint16_t countB = 0;
};

struct BspFace {
    std::uint16_t first = 0; // into the vertex list and, at the same position, the texcoord list
    std::uint16_t count = 0;
    std::uint16_t surface = 0;
};

struct BspPlane {
    float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;
    float Side(const GVector3& p) const { return a * p.x + b * p.y + c * p.z + d; }
};

struct BspTexCoord {
    float u = 0.0f, v = 0.0f;
};

struct BspSphere {
    GVector3 center;
    float radius = 0.0f;
};

// One surface's triangles for the 3D device: indices name a vertex and the texture coordinate
// of the same number; corners name indices.
struct BspSurfaceMesh {
    BspSphere sphere;
    std::uint32_t unused0 = 0;
    float unused1 = 1.0f;
    std::uint32_t unused2 = 0xFFFFFF;
    std::vector<std::uint16_t> indices;
    std::vector<std::uint16_t> corners;
};

struct BspData {
    std::uint32_t version = kBspVersion;
    std::uint16_t root = kBspNone;
    std::vector<std::string> modelNames; // as stored (not yet upper-cased or merged)
    std::vector<BspSurfaceRecord> surfaces;
    std::vector<BspNode> nodes;
    std::vector<BspFace> faces;
    std::vector<BspPlane> planes;
    std::vector<GVector3> vertices;
    std::vector<BspTexCoord> texCoords;
    std::vector<std::uint16_t> vertexList;
    std::vector<std::uint16_t> texCoordList;
    std::vector<BspSphere> spheres;     // one per node
    std::vector<BspSurfaceMesh> meshes; // one per surface when read (versions from 1.01)
};

int BspMajor(std::uint32_t version);
int BspMinor(std::uint32_t version);

// Reads a ".bsp" image. `path` names the file in "Error reading %s"; `sceneName` names the
// scene in the version error. With readMeshes the surface meshes after the common sections
// are read too (files before 1.01 have none and give an empty list). Raises the file errors.
void ReadBsp(const std::uint8_t* data, std::size_t size, const char* path, const char* sceneName,
             bool readMeshes, BspData& out);

} // namespace render
