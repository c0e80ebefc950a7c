// The scene's ray test against its BSP tree, the face test, and picking of the scene and its
// sky under a screen point.
#include "engine/core/float_to_int.h"
#include "engine/core/matrix.h"
#include "engine/core/view.h"
#include "engine/render/camera.h"
#include "engine/render/render_error.h"
#include "engine/render/scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace render {

namespace {

// Half the thickness given to a plane: a point within 0.001 of it counts as lying on it.
constexpr float kPlaneEpsilon = 0.001f;

// Halves round upwards for both signs: 2.5 gives 3 and -2.5 gives -2. After floor the value is
// whole, so the truncation loses nothing.
int RoundToInt(float v) {
    return TruncateToInt(std::floor(v + 0.5f));
}

// Turns a signed distance into -1, 0 or 1: 0.0005 gives 0, 0.002 gives 1 and -0.002 gives -1.
int Classify(float side) {
    return side < -kPlaneEpsilon ? -1 : (side > kPlaneEpsilon ? 1 : 0);
}

// Cuts a long name to size - 1 characters and ends it with a NUL; without a buffer it does
// nothing, which makes the name outputs optional.
void CopyName(char* out, int size, const char* name) {
    if (out == nullptr || size <= 0)
        return;
    std::snprintf(out, static_cast<std::size_t>(size), "%s", name);
}

// A point of the walk's stack. GVector3 zeroes itself on construction, and zeroing the whole
// stack at every test cost more than most walks: an entry is only read after it is pushed.
struct RayPoint {
    float x, y, z;
    // Defaulted so that an array of entries is left uninitialised.
    RayPoint() = default;
    RayPoint(const GVector3& v) : x(v.x), y(v.y), z(v.z) {}
    operator GVector3() const { return {x, y, z}; }
};

// One of two jobs waiting on the stack. With face false it is a piece of the ray, start to end, to
// be walked from node down; with face true it is a test of the faces on node's plane at the point
// in start.
struct RayEntry {
    bool face;
    std::uint16_t node;
    // For a face entry, 1 selects the node's A list and -1 its B list; ray pieces carry 0, which
    // is not read.
    int side;
    RayPoint start; // the point of a face entry
    RayPoint end;
};

std::uint8_t Channel(std::uint32_t c, int shift) {
    return static_cast<std::uint8_t>((c >> shift) & 0xFF);
}

} // namespace

// Walks the tree front to back without recursion, cutting the ray at each plane it crosses, so the
// first face hit is the nearest along the ray and the walk can stop there.
bool GScene::RayTest(const GVector3& start, const GVector3& end, char* outModel, int bufferSize,
                     GVector3* outHit, const char* filterModel, std::uint32_t* outTexel,
                     std::uint32_t* outLight, char* outTexture) {
    int filter = -1;
    if (filterModel != nullptr) {
        filter = FindModel(filterModel);
        // An unknown filter name hits nothing, rather than falling back to testing every model.
        if (filter < 0)
            return false;
    } else {
        Touch();
    }
    if (m_Bsp.root == kBspNone)
        return false;
    // A fixed stack: the walk allocates nothing. The tree is checked acyclic at load, so
    // only a very deep tree can fill it; the walk then gives up with a log line.
    RayEntry stack[kRayStackSize];
    int top = 0;
    stack[top++] = {false, m_Bsp.root, 0, start, end};
    while (top > 0) {
        const RayEntry entry = stack[--top];
        // The ray crosses this node's plane at entry.start. By the time this entry is popped,
        // everything on the near side has been searched without a hit.
        if (entry.face) {
            const BspNode& node = m_Bsp.nodes[entry.node];
            const std::uint16_t first = entry.side > 0 ? node.firstA : node.firstB;
            const std::uint16_t count = entry.side > 0 ? node.countA : node.countB;
            const BspPlane& plane = m_Bsp.planes[node.plane];
            for (int i = 0; i < count; ++i) {
                const int face = first + i;
                // The model is reached from face to surface to model; the filter comes before
                // HitFace because it is much cheaper.
                if (filter >= 0 && m_Surfaces[m_Bsp.faces[face].surface].model != filter)
                    continue;
                if (!HitFace(entry.start, face, plane, outTexel, outLight, bufferSize, outTexture))
                    continue;
                // Written on a hit only, so a miss leaves outHit and outModel as the caller passed
                // them.
                if (outHit != nullptr)
                    *outHit = entry.start;
                CopyName(outModel, bufferSize,
                         m_ModelNames[m_Surfaces[m_Bsp.faces[face].surface].model].c_str());
                return true;
            }
            continue;
        }
        std::uint16_t nodeIndex = entry.node;
        GVector3 a = entry.start, b = entry.end;
        while (nodeIndex != kBspNone) {
            const BspNode& node = m_Bsp.nodes[nodeIndex];
            const BspPlane& plane = m_Bsp.planes[node.plane];
            const float d1 = plane.Side(a), d2 = plane.Side(b);
            const int s1 = Classify(d1), s2 = Classify(d2);
            if (s1 == 0 && s2 == 0)
                break;
            // The whole piece lies on one side, so the other child cannot be touched and nothing
            // is pushed. child[0] is the side with positive distances.
            if (s1 != 0 && s2 == s1) {
                nodeIndex = node.child[s1 > 0 ? 0 : 1];
                continue;
            }
            // Room for both pushes below is checked at once, before either is made.
            if (top + 2 > kRayStackSize) {
                LogRenderProblem("Scene %s: ray test stack full, no hit", GetName());
                return false;
            }
            // The classes differ here, so d1 and d2 differ and the division is defined. With d1 =
            // 3 and d2 = -1 the fraction is 3/4, and p lies three quarters of the way from a to b.
            const GVector3 p = a + (b - a) * (d1 / (d1 - d2));
            // 0 when the ray runs from the positive side towards the negative one, else 1. It also
            // decides which face list is tested, so faces are hit from their own side.
            const int near = s1 > s2 ? 0 : 1;
            // The stack gives back the last push first, so the far piece goes in before the face
            // test. The order of work becomes near side, faces on the plane, far side; swapping
            // the pushes would let a farther face win.
            if (node.child[1 - near] != kBspNone)
                stack[top++] = {false, node.child[1 - near], 0, p, b};
            stack[top++] = {true, nodeIndex, near == 0 ? 1 : -1, p, p};
            nodeIndex = node.child[near];
            // The near piece ends at the plane. This has to follow the far push, which still needs
            // the old b.
            b = p;
        }
    }
    return false;
}

// Tells whether a point already on the face's plane lies inside the face, and reads the texel and
// light there. The test is done in two dimensions.
bool GScene::HitFace(const GVector3& point, int faceIndex, const BspPlane& plane,
                     std::uint32_t* outTexel, std::uint32_t* outLight, int bufferSize,
                     char* outTexture) {
    const BspFace& face = m_Bsp.faces[faceIndex];
    const GSceneSurface& surface = m_Surfaces[face.surface];
    // Faces of hidden models let the ray through, and fewer than three vertices enclose no area.
    if (m_ModelVisible[surface.model] == 0 || face.count <= 2)
        return false;
    // Project onto the two axes other than the normal's largest component.
    const float n[3] = {std::fabs(plane.a), std::fabs(plane.b), std::fabs(plane.c)};
    // Dropping the largest component keeps the projected face from collapsing to a line. For a
    // normal of (0.1, 0.9, 0.2), drop is 1, so the test uses x and z.
    const int drop = n[0] >= n[1] && n[0] >= n[2] ? 0 : (n[1] >= n[2] ? 1 : 2);
    const int ax = drop == 0 ? 1 : 0, ay = drop == 2 ? 1 : 2;
    const float px = point[ax], py = point[ay];
    const auto vertex = [&](int i) -> const GVector3& {
        return m_Bsp.vertices[m_Bsp.vertexList[face.first + i]];
    };
    const auto coord = [&](int i) -> const BspTexCoord& {
        return m_Bsp.texCoords[m_Bsp.texCoordList[face.first + i]];
    };
    // The face is taken as a fan around vertex 0: five vertices give the triangles 0-1-2, 0-2-3
    // and 0-3-4.
    for (int t = 1; t + 1 < face.count; ++t) {
        const GVector3 &v0 = vertex(0), &v1 = vertex(t), &v2 = vertex(t + 1);
        if (px < std::min({v0[ax], v1[ax], v2[ax]}) || px > std::max({v0[ax], v1[ax], v2[ax]}) ||
            py < std::min({v0[ay], v1[ay], v2[ay]}) || py > std::max({v0[ay], v1[ay], v2[ay]}))
            continue;
        const float e1x = v1[ax] - v0[ax], e1y = v1[ay] - v0[ay];
        const float e2x = v2[ax] - v0[ax], e2y = v2[ay] - v0[ay];
        const float det = e1x * e2y - e1y * e2x;
        // A triangle with almost no projected area would make the divisions below blow up.
        if (std::fabs(det) < 0.000001f)
            continue;
        const float qx = px - v0[ax], qy = py - v0[ay];
        // Solves q = s * e1 + r * e2. For corners (0,0), (4,0), (0,4) and the point (1,2), det is
        // 16, s is 4/16 = 0.25 and r is 8/16 = 0.5; their sum of 0.75 puts the point inside.
        const float s = (qx * e2y - qy * e2x) / det;
        const float r = (e1x * qy - e1y * qx) / det;
        // Written as a negated test so that a NaN in s or r counts as outside.
        if (!(s >= 0.0f && r >= 0.0f && s + r <= 1.0f))
            continue;
        const BspTexCoord &c0 = coord(0), &c1 = coord(t), &c2 = coord(t + 1);
        // The same weights blend the corners' texture coordinates, so u and v belong to the exact
        // point hit.
        const float u = c0.u + s * (c1.u - c0.u) + r * (c2.u - c0.u);
        const float v = c0.v + s * (c1.v - c0.v) + r * (c2.v - c0.v);
        if (outTexture != nullptr)
            CopyName(outTexture, bufferSize, surface.textureName.c_str());
        const GSceneServices& services = SceneServices();
        const bool transparent = surface.texture != 0 && services.isTransparent != nullptr &&
                                 services.isTransparent(surface.texture);
        std::uint32_t texel = 0;
        // The texture is consulted only when its texel can matter, as that may mean loading it.
        if (transparent || (surface.flags & kSurfaceTestTexel) || outTexel != nullptr) {
            int w = 0, h = 0;
            if (surface.texture != 0 && services.size != nullptr &&
                services.size(surface.texture, w, h) && w > 0 && h > 0) {
                // The mask repeats the texture and relies on power-of-two sizes. With w = 64, u =
                // 1.25 gives 80 & 63 = 16, and u = -0.25 gives -16 & 63 = 48.
                const int x = RoundToInt(static_cast<float>(w) * u) & (w - 1);
                const int y = RoundToInt(static_cast<float>(h) * v) & (h - 1);
                // A see-through texel is no hit here, so the ray can go on to what lies behind.
                if (transparent && services.isTransparentTexel != nullptr &&
                    services.isTransparentTexel(surface.texture, x, y))
                    continue;
                if (services.pixel != nullptr)
                    texel = services.pixel(surface.texture, x, y);
            }
        }
        // Stays 0 when the surface has no texture or its size cannot be read.
        if (outTexel != nullptr)
            *outTexel = texel;
        if (outLight != nullptr)
            *outLight = SampleLightMap(face.surface, u, v);
        return true;
    }
    return false;
}

// Blends four texels of the surface's light map. The light-map texture holds one image per
// surface, so the surface index is also the image index.
std::uint32_t GScene::SampleLightMap(int surfaceIndex, float u, float v) const {
    const GSceneServices& services = SceneServices();
    const GSceneSurface& s = m_Surfaces[surfaceIndex];
    int w = 0, h = 0;
    // Without a usable light map the answer is white, that is, full light.
    if (m_LightMaps == 0 || services.imageSize == nullptr || services.imagePixel == nullptr ||
        !services.imageSize(m_LightMaps, surfaceIndex, w, h) || w <= 0 || h <= 0)
        return 0xFFFFFF;
    // Texture coordinates are shifted, scaled to the light map and then turned into texels: u = 2
    // with an offset of 1, a scale of 0.25 and w = 16 gives 12.
    float x = (u + s.uOffset) * s.uScale * static_cast<float>(w);
    float y = (v + s.vOffset) * s.vScale * static_cast<float>(h);
    // Infinities and NaN have no integer value, so they are replaced before the conversions below.
    if (!std::isfinite(x) || !std::isfinite(y))
        x = y = 0.0f;
    const int x0 = RoundToInt(x), y0 = RoundToInt(y);
    const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
    // Keeps reads inside the image: with w = 16, an x of 16 reads column 15.
    const int cx0 = std::clamp(x0, 0, w - 1), cy0 = std::clamp(y0, 0, h - 1);
    const int cx1 = std::clamp(TruncateToInt(x + 1.0f), 0, w - 1);
    const int cy1 = std::clamp(TruncateToInt(y + 1.0f), 0, h - 1);
    const std::uint32_t c00 = services.imagePixel(m_LightMaps, surfaceIndex, cx0, cy0);
    const std::uint32_t c01 = services.imagePixel(m_LightMaps, surfaceIndex, cx0, cy1);
    const std::uint32_t c10 = services.imagePixel(m_LightMaps, surfaceIndex, cx1, cy0);
    const std::uint32_t c11 = services.imagePixel(m_LightMaps, surfaceIndex, cx1, cy1);
    std::uint32_t out = 0;
    // Handles the three low bytes one by one; the top byte of the result stays 0.
    for (int shift = 0; shift < 24; shift += 8) {
        const float value =
            (1.0f - fx) * ((1.0f - fy) * Channel(c00, shift) + fy * Channel(c01, shift)) +
            fx * ((1.0f - fy) * Channel(c10, shift) + fy * Channel(c11, shift));
        out |= static_cast<std::uint32_t>(std::clamp(RoundToInt(value), 0, 255)) << shift;
    }
    return out;
}

// Turns the screen point into a world ray from the near to the far plane and tries the scene
// first, so the sky is picked only where no face was hit.
bool GScene::Pick(const GCamera& camera, const GRect& viewport, GPoint point, char* outModel,
                  char* outTexture, int bufferSize, GVector3* outHit) {
    float nearDist = 0.0f, farDist = 0.0f;
    camera.GetProjection(nullptr, nullptr, &nearDist, &farDist, nullptr);
    // Camera space is scaled: depths there are the distances times the field-of-view scale.
    const ViewRecord view =
        MakeViewRecord(viewport.left, viewport.top, (viewport.right - viewport.left) / 2,
                       (viewport.bottom - viewport.top) / 2, nearDist * camera.GetFovScale(),
                       farDist * camera.GetFovScale(), false);
    GMatrix toWorld;
    camera.GetInverseTransform(toWorld);
    GVector3 nearPoint, farPoint;
    if (!ScreenPointToRay(view, toWorld, static_cast<float>(point.x), static_cast<float>(point.y),
                          nearPoint, farPoint))
        return false;
    if (RayTest(nearPoint, farPoint, outModel, bufferSize, outHit, nullptr, nullptr, nullptr,
                outTexture))
        return true;
    // Just the direction counts for the sky, not its length. No hit point is passed on, so outHit
    // stays unwritten for a sky hit.
    return PickSky(nearPoint - camera.GetEyePos(), outModel, bufferSize, nullptr, outTexture);
}

bool GScene::PickSky(const GVector3& direction, char* outModel, int bufferSize,
                     std::uint32_t* outTexel, char* outTexture) {
    Touch();
    // Turn the direction by -azimuth about the vertical axis.
    const float turn = -m_Azimuth * 3.14159265f / 180.0f;
    // With an azimuth of 90 the cosine is 0 and the sine -1, so the direction (1, 0, 0) becomes
    // (0, 0, 1) and lands on the back face.
    const float cs = std::cos(turn), sn = std::sin(turn);
    const float x = direction.x * cs + direction.z * sn;
    const float y = direction.y;
    const float z = -direction.x * sn + direction.z * cs;
    const float ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
    // A zero direction points at no face, and would divide by zero below.
    if (!(ax > 0.0f || ay > 0.0f || az > 0.0f))
        return false;
    int face;
    float u, v;
    // The largest component names the cube face, and dividing by it brings the other two into -1
    // to 1, then 0 to 1. For (1, 0.5, 2) that is the back face with u = 0.75 and v = 0.375. On
    // ties z wins over y, and y over x.
    if (az >= ax && az >= ay) {
        u = (x / z + 1.0f) * 0.5f;
        if (z > 0.0f) {
            face = kBack;
            v = (1.0f - y / z) * 0.5f;
        } else {
            face = kFront;
            v = (y / z + 1.0f) * 0.5f;
        }
    } else if (ay >= ax) {
        u = (1.0f - z / y) * 0.5f;
        if (y > 0.0f) {
            face = kUp;
            v = (x / y + 1.0f) * 0.5f;
        } else {
            face = kDown;
            v = (1.0f - x / y) * 0.5f;
        }
    } else {
        u = (1.0f - z / x) * 0.5f;
        if (x > 0.0f) {
            face = kRight;
            v = (1.0f - y / x) * 0.5f;
        } else {
            face = kLeft;
            v = (y / x + 1.0f) * 0.5f;
        }
    }
    const GSkyMask& mask = m_SkyMasks[face];
    // A face without a mask has nothing to pick.
    if (mask.pixels.empty())
        return false;
    // u and v reach 1.0 at the far edge: the last row and column are the clamp.
    const int mx = std::clamp(RoundToInt(static_cast<float>(mask.width) * u), 0, mask.width - 1);
    const int my = std::clamp(RoundToInt(static_cast<float>(mask.height) * v), 0, mask.height - 1);
    // The mask is stored row by row, one region number per pixel, with 0 for no region: at a width
    // of 256, column 10 of row 2 is entry 522.
    const int region = mask.pixels[static_cast<std::size_t>(my) * mask.width + mx];
    if (region == 0)
        return false;
    char name[32];
    // Region 3 is reported as the model "Skybox_3", so sky regions come back through the same
    // output as scene models.
    std::snprintf(name, sizeof name, "Skybox_%d", region);
    CopyName(outModel, bufferSize, name);
    const GTextureHandle texture = m_SkyTextures[face];
    // The name of the texture on the face is preferred; the mask's own name stands in when there
    // is no texture or its name is empty.
    CopyName(outTexture, bufferSize,
             texture != 0 && !m_SkyNames[face].empty() ? m_SkyNames[face].c_str()
                                                       : mask.name.c_str());
    if (outTexel != nullptr) {
        *outTexel = 0;
        const GSceneServices& services = SceneServices();
        int w = 0, h = 0;
        // Coordinates are clamped here rather than wrapped as in HitFace, since a sky face shows
        // its image once. Without a readable texture the texel stays 0.
        if (texture != 0 && services.size != nullptr && services.pixel != nullptr &&
            services.size(texture, w, h) && w > 0 && h > 0)
            *outTexel =
                services.pixel(texture, std::clamp(RoundToInt(static_cast<float>(w) * u), 0, w - 1),
                               std::clamp(RoundToInt(static_cast<float>(h) * v), 0, h - 1));
    }
    return true;
}

} // namespace render
