// The sky box: a cube around the eye, turned about the vertical axis by the scene's azimuth,
// handed to the renderer quad by quad (a split face as its four quarters).
#include "engine/render/scene.h"

#include <cmath>

namespace render {

namespace {

constexpr float kCorners[8][3] = {{-1, 1, -1}, {1, 1, -1}, {-1, -1, -1}, {1, -1, -1},
                                  {-1, 1, 1},  {1, 1, 1},  {-1, -1, 1},  {1, -1, 1}};
constexpr int kFaces[6][4] = {{0, 4, 6, 2}, {5, 1, 3, 7}, {1, 0, 2, 3},
                              {4, 5, 7, 6}, {4, 0, 1, 5}, {2, 6, 7, 3}};
constexpr float kUV[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

GRenderVertex SkyVertex(const GVector3& p, int corner) {
    GRenderVertex v{};
    v.x = p.x;
    v.y = p.y;
    v.z = p.z;
    v.rhw = 1.0f;
    v.tu0 = kUV[corner][0];
    v.tv0 = kUV[corner][1];
    return v;
}

} // namespace

GTextureHandle GScene::GetSkyTexture(int slot) const {
    if (slot < 0 || slot >= 24)
        return 0;
    if (m_SkySplit)
        return m_SkyQuads[slot];
    return slot < 6 ? m_SkyTextures[slot] : 0;
}

void GScene::DrawSky() {
    const GRenderContext& ctx = RenderContext();
    // The cube is centred on the eye, so only the view's turn matters: the rotated corner
    // directions go through the view matrix without its translation.
    const float turn = m_Azimuth * 0.017453292f;
    const float cs = std::cos(turn), sn = std::sin(turn);
    GVector3 camera[8];
    for (int i = 0; i < 8; ++i) {
        const float x = kCorners[i][0], y = kCorners[i][1], z = kCorners[i][2];
        const GVector3 world(x * cs + z * sn, y, -x * sn + z * cs);
        camera[i] = ctx.view.TransformDirection(world);
    }
    for (int face = 0; face < 6; ++face) {
        const int* c = kFaces[face];
        if (!m_SkySplit) {
            if (GetSkyTexture(face) == 0)
                continue;
            GRenderVertex quad[4];
            for (int k = 0; k < 4; ++k)
                quad[k] = SkyVertex(camera[c[k]], k);
            DrawSkyPolygon(face, quad, 4);
            continue;
        }
        // Quarters at the face's corners 0, 1, 3, 2 (top-left, top-right, bottom-left,
        // bottom-right of the image), each the corner, its two edge midpoints and the centre
        // in the face's winding.
        const GVector3 p[4] = {camera[c[0]], camera[c[1]], camera[c[2]], camera[c[3]]};
        const GVector3 centre = (p[0] + p[1] + p[2] + p[3]) * 0.25f;
        const auto mid = [&](int a, int b) { return (p[a] + p[b]) * 0.5f; };
        const GVector3 quads[4][4] = {{p[0], mid(0, 1), centre, mid(3, 0)},
                                      {mid(0, 1), p[1], mid(1, 2), centre},
                                      {mid(3, 0), centre, mid(2, 3), p[3]},
                                      {centre, mid(1, 2), p[2], mid(2, 3)}};
        for (int q = 0; q < 4; ++q) {
            const int slot = face + 6 * q;
            if (GetSkyTexture(slot) == 0)
                continue;
            GRenderVertex quad[4];
            for (int k = 0; k < 4; ++k)
                quad[k] = SkyVertex(quads[q][k], k);
            DrawSkyPolygon(slot, quad, 4);
        }
    }
}

} // namespace render
