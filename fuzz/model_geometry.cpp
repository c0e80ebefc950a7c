// Hostile geometry through the renderer's geometry code: a group of arbitrary positions
// (NaN and infinities included) and triangle indices (out of range included) is simplified,
// drawn without a device, clipped, and queried as a collision hull.
#include "engine/render/frustum_clip.h"
#include "engine/render/lod_generate.h"
#include "engine/render/model_draw.h"
#include "engine/render/model_hull.h"
#include "engine/render/render_context.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Takes values off the front of the input in order. A value that doesn't fit in what is left reads
// as zero, so a short input still gives a complete set of counts, positions and indices.
struct Reader {
    const std::uint8_t* data;
    std::size_t size, pos = 0;
    template <class T> T Get() {
        T v{};
        if (pos + sizeof(T) <= size)
            std::memcpy(&v, data + pos, sizeof(T));
        // Moves on even when nothing was copied: with 2 bytes left, a float reads as zero and a
        // later byte read can't pick those 2 up.
        pos += sizeof(T);
        return v;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace render;
    Reader in{data, size};
    // Single bytes hold the counts to 255 each, which bounds the work; levels is signed, so it can
    // be negative.
    const int vertexCount = in.Get<std::uint8_t>();
    const int triangleCount = in.Get<std::uint8_t>();
    const int levels = in.Get<std::int8_t>();
    const float threshold = in.Get<float>();
    GMeshGroup group;
    for (int i = 0; i < vertexCount; ++i) {
        // Declarators are evaluated left to right, so x, y and z take their bytes in that order.
        const float x = in.Get<float>(), y = in.Get<float>(), z = in.Get<float>();
        group.m_Positions.emplace_back(x, y, z);
        group.m_Normals.emplace_back(0.0f, 1.0f, 0.0f);
    }
    group.m_Flags |= kGroupLit;
    for (int i = 0; i < triangleCount; ++i) {
        // Indices reach 65535 while there are at most 255 positions, so out-of-range triangles go
        // into the group on purpose.
        const auto a = in.Get<std::uint16_t>(), b = in.Get<std::uint16_t>(),
                   c = in.Get<std::uint16_t>();
        group.m_Triangles.push_back({a, b, c, 0});
    }

    GenerateGroupLod(group, threshold, levels, GMatrix());
    GRenderContext& ctx = RenderContext();
    ctx.nearDist = 1.0f;
    ctx.farDist = 1000.0f;
    // Each plane is a normal and an offset: z - 1 is zero at nearDist and 1000 - z at farDist. The
    // other four are the sides, at 45 degrees.
    ctx.clipPlanes[0] = {GVector3(0, 0, 1), -1.0f};
    ctx.clipPlanes[1] = {GVector3(0, 0, -1), 1000.0f};
    ctx.clipPlanes[2] = {GVector3(0.7071f, 0, 0.7071f), 0};
    ctx.clipPlanes[3] = {GVector3(-0.7071f, 0, 0.7071f), 0};
    ctx.clipPlanes[4] = {GVector3(0, -0.7071f, 0.7071f), 0};
    ctx.clipPlanes[5] = {GVector3(0, 0.7071f, 0.7071f), 0};
    for (int level = 0; level < 4; ++level) {
        // The four passes draw at detail levels 0, 2, 4 and 6 with lighting modes 0 to 3.
        ctx.model.lodLevel = static_cast<float>(level * 2);
        ctx.model.lightingMode = level % 4;
        DrawGroup(group, GMatrix(), kClipCompute);
    }

    std::vector<GRenderVertex> poly;
    for (const GVector3& p : group.m_Positions)
        poly.push_back({p.x, p.y, p.z, 1.0f, 0xFFFFFFFFu, 0, 0, 0, 0});
    if (!poly.empty())
        ClipPolygon(poly, static_cast<int>(poly.size()), kClipCompute, kInterpUV | kInterpColor);

    GModelHull hull;
    for (const GTriangle& t : group.m_Triangles) {
        // The corners are fetched from m_Positions right here, so an index of vertexCount or more
        // must be skipped.
        if (t[0] >= vertexCount || t[1] >= vertexCount || t[2] >= vertexCount)
            continue;
        const GVector3 corners[3] = {group.m_Positions[t[0]], group.m_Positions[t[1]],
                                     group.m_Positions[t[2]]};
        hull.AddTriangle(corners, nullptr, 0, 3);
    }
    const GVector3 probe(in.Get<float>(), in.Get<float>(), in.Get<float>());
    hull.HeightAt(probe, 1e6f);
    GVector3 c = probe;
    hull.PushSphereOut(c, 2.0f);
    GVector3 pos = probe;
    std::vector<GModelHull*> hulls = {&hull};
    MoveSphere(pos, GVector3(0, 0, 0), in.Get<float>(), hulls, {});
    return 0;
}
