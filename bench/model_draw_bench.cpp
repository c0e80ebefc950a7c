// Model drawing costs: per-frame vertex transform and lighting of a 5,000-vertex model,
// triangles per second through the clipper and the software 3D device, and level-of-detail
// generation beside meshoptimizer's simplifier on the same 10,000-triangle mesh.
#include "bench/ratio_reporter.h"
#include "engine/core/geometry.h"
#include "engine/display/render_device.h"
#include "engine/render/camera.h"
#include "engine/render/frustum_clip.h"
#include "engine/render/lod_generate.h"
#include "engine/render/model_draw.h"
#include "engine/render/render_context.h"
#include "engine/render/triangle_renderer.h"
#include "platform/device3d/seam/soft_device3d_seam.h"
#include "platform/display/surface.h"

#include <meshoptimizer.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace render;

// A bumpy grid of nx x nz quads (two triangles each) over 100 x 100 units.
GMeshGroup Grid(int nx, int nz) {
    // Gives (nx + 1) * (nz + 1) vertices and 2 * nx * nz triangles: Grid(50, 100) has 5,151 and
    // 10,000. Both counts must be above zero, as the positions divide by them.
    GMeshGroup g;
    g.m_Color = 0xC08040;
    g.m_Flags = kGroupVisible | kGroupLit;
    // Both loops include the far edge and x runs fastest, which is the order the index formula
    // below relies on.
    for (int z = 0; z <= nz; ++z)
        for (int x = 0; x <= nx; ++x) {
            // Multiplying by the float first avoids integer division: x = 0 gives -50 and x = nx
            // gives 50.
            const float px = -50.0f + 100.0f * x / nx, pz = -50.0f + 100.0f * z / nz;
            g.m_Positions.emplace_back(px, 6.0f * std::sin(px * 0.1f) * std::cos(pz * 0.13f), pz);
            g.m_Normals.emplace_back(0.0f, 1.0f, 0.0f);
            g.m_UVs.push_back({0.0f, 0.0f});
        }
    for (int z = 0; z < nz; ++z)
        for (int x = 0; x < nx; ++x) {
            // Indices are 16 bits, so a grid of more than 65,536 vertices would wrap them
            // silently.
            const auto a = static_cast<std::uint16_t>(z * (nx + 1) + x);
            const auto b = static_cast<std::uint16_t>(a + 1);
            const auto c = static_cast<std::uint16_t>(a + nx + 1);
            const auto d = static_cast<std::uint16_t>(c + 1);
            // The two triangles share the diagonal a-d and wind the same way. In the first quad of
            // Grid(50, 100), a = 0, b = 1, c = 51 and d = 52, giving (0, 51, 52) and (0, 52, 1).
            g.m_Triangles.push_back({a, c, d, 0});
            g.m_Triangles.push_back({a, d, b, 0});
        }
    return g;
}

void SetUpView() {
    // Static, so the camera still exists after this function returns, while the rendering started
    // with it is open.
    static GCamera camera(320, 240);
    camera.SetTargetPos(GVector3(0, 0, 0), false);
    camera.SetViewDist(150.0f, false);
    camera.SetVertAngle(0.8f, false);
    camera.Update();
    // The transform benchmarks leave their render level open, and the benchmark library may call a
    // function several times while it settles the iteration count. Closing what is left keeps
    // levels from piling up.
    while (RenderContext().renderLevel > 0)
        EndRender();
    StartRender(camera, GRect(0, 0, 320, 240), GFrameSettings{});
    RenderContext().model.lightingMode = kLightPerVertex;
    // Points straight down, directly against the upward normals of Grid; the plain loop uses the
    // same direction.
    RenderContext().model.lightDir = GVector3(0.0f, -1.0f, 0.0f);
}

// Ours: the group set-up of the model drawing (transform, per-vertex light), no device.
void BM_TransformLight(benchmark::State& state) {
    // The hook is global, so it is set here rather than relying on what ran before.
    RenderHooks().device3D = false;
    GMeshGroup group = Grid(70, 70); // 5,041 vertices
    SetUpView();
    // Read after SetUpView, which starts the rendering that this view belongs to.
    const GMatrix view = RenderContext().view;
    for (auto _ : state) {
        DrawGroup(group, view, 0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * group.GetVertexCount());
}
BENCHMARK(BM_TransformLight);

// The peer: the same transform and light term written as one plain loop.
void BM_TransformLightPlain(benchmark::State& state) {
    GMeshGroup group = Grid(70, 70);
    SetUpView();
    const GMatrix view = RenderContext().view;
    // Allocated once, so the timed loop measures no allocation.
    std::vector<GRenderVertex> out(group.m_Positions.size());
    // The colour is the group's 0xC08040 as fractions of 256: 192, 128 and 64 give 0.75, 0.5 and
    // 0.25.
    const GVector3 light(0.0f, -1.0f, 0.0f), color(0.75f, 0.5f, 0.25f), lc(0.5f, 0.5f, 0.5f);
    for (auto _ : state) {
        for (std::size_t i = 0; i < out.size(); ++i) {
            const GVector3 p = view.TransformPoint(group.m_Positions[i]);
            out[i] = {p.x,
                      p.y,
                      p.z,
                      1.0f,
                      LitColor(color, lc, 0.3f, group.m_Normals[i], light),
                      group.m_UVs[i][0],
                      group.m_UVs[i][1],
                      0.0f,
                      0.0f};
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(out.size()));
}
BENCHMARK(BM_TransformLightPlain);

// Triangles per second through clip and draw on the software device.
void BM_ClipAndDraw(benchmark::State& state) {
    plat::SurfaceDesc desc;
    desc.caps = plat::DDSCAPS_3DDEVICE;
    desc.width = 320;
    desc.height = 240;
    desc.hasPixelFormat = true;
    desc.format = plat::PixelFormat::Rgb565();
    plat::Device3DTarget target;
    target.renderTarget = std::make_shared<plat::Surface>(desc, nullptr, nullptr);
    // The same description is reused with new caps and format, so the depth buffer keeps the 320 x
    // 240 size of the render target.
    desc.caps = plat::DDSCAPS_ZBUFFER;
    desc.format = plat::PixelFormat::Depth16();
    target.depthBuffer = std::make_shared<plat::Surface>(desc, nullptr, nullptr);
    target.renderTarget->AddAttachedSurface(target.depthBuffer);
    // Installed before MakeDevice3D is called, so that the device made is the software one.
    plat::InstallSoftDevice3D();
    auto record = std::make_unique<GRenderDevice>();
    record->Attach(plat::MakeDevice3D(target));
    plat::Viewport3D vp;
    vp.width = 320;
    vp.height = 240;
    // Has to come before the move below, after which record is empty.
    record->GetDevice()->SetViewport(vp);
    SetRenderDevice(std::move(record));
    RenderHooks().device3D = true;
    GMeshGroup group = Grid(50, 100); // 10,000 triangles, partly outside the view
    SetUpView();
    const GMatrix view = RenderContext().view;
    std::vector<GRenderVertex> vertices;
    for (const GVector3& p : group.m_Positions) {
        // Vertices are transformed once, outside the timing, so the loop pays only for clipping
        // and drawing.
        const GVector3 v = view.TransformPoint(p);
        vertices.push_back({v.x, v.y, v.z, 1.0f, 0xFFC08040u, 0, 0, 0, 0});
    }
    // Computed once for the whole vertex array and passed to every draw, so this cost is not timed
    // either.
    const int flags =
        ComputeClipFlags(vertices.data(), static_cast<int>(vertices.size()), sizeof(GRenderVertex));
    for (auto _ : state)
        RenderTriangles(vertices.data(), static_cast<int>(vertices.size()),
                        group.m_Triangles.data(), group.GetTriangleCount(), flags, nullptr, false);
    // Counts triangles submitted, including those outside the view, not triangles that reach the
    // screen.
    state.SetItemsProcessed(state.iterations() * group.GetTriangleCount());
    // Rendering is ended while the device is still set; then the device and the hook are cleared
    // so that later benchmarks run without them.
    EndRender();
    SetRenderDevice(nullptr);
    RenderHooks().device3D = false;
}
BENCHMARK(BM_ClipAndDraw);

// Mean squared distance of the full-detail vertices to the nearest plane of a simplified
// triangle that lies over them (both simplifiers measured alike).
double MeanError(const GMeshGroup& g, const std::vector<std::array<GVector3, 3>>& tris) {
    // Tests every vertex against every triangle, about 26 million tests for 5,000 triangles, so it
    // is called only after the timed loops.
    double sum = 0.0;
    for (const GVector3& p : g.m_Positions) {
        double best = 1e30;
        for (const auto& t : tris) {
            const GPlane plane = MakePlane(t[0], t[1], t[2]);
            // A triangle counts only if the vertex, dropped straight onto its plane, falls inside
            // it; a near plane whose triangle lies elsewhere is ignored.
            const GVector3 q = ProjectPointOnPlane(p, plane);
            if (!PointInTriangle(q, t.data(), plane))
                continue;
            const double d = plane.Distance(p);
            // Squaring removes the side of the plane: distances 0.5 and -0.2 give 0.25 and 0.04,
            // and 0.04 is kept.
            best = std::min(best, d * d);
        }
        // Keeps the 1e30 starting value out of the sum, which it would swamp.
        if (best < 1e30)
            sum += best;
    }
    return sum / static_cast<double>(g.m_Positions.size());
}

// Shared by both simplifier benchmarks, so the peer's target comes from the same level of detail.
constexpr float kThreshold = 0.5f;

void BM_LodGenerate(benchmark::State& state) {
    const GMeshGroup source = Grid(50, 100);
    GMeshGroup g = source;
    for (auto _ : state) {
        // Starts each iteration from the full mesh without earlier levels; the copy is part of the
        // measured time.
        g = source;
        GenerateGroupLod(g, kThreshold, 1, GMatrix());
    }
    // g is declared outside the loop so that the last iteration's result can be measured here.
    const GMeshLod& lod = g.m_Lods.back();
    std::vector<std::array<GVector3, 3>> tris;
    // A level's triangles index its own vertices, and vertexMap leads back to the source: corner 7
    // is the source position at vertexMap[7].
    for (const GTriangle& t : lod.triangles)
        tris.push_back({source.m_Positions[lod.vertexMap[t[0]]],
                        source.m_Positions[lod.vertexMap[t[1]]],
                        source.m_Positions[lod.vertexMap[t[2]]]});
    state.counters["triangles"] = static_cast<double>(tris.size());
    state.counters["error"] = MeanError(source, tris);
}
BENCHMARK(BM_LodGenerate)->Unit(benchmark::kMillisecond);

void BM_MeshoptSimplify(benchmark::State& state) {
    const GMeshGroup source = Grid(50, 100);
    GMeshGroup ours = source;
    GenerateGroupLod(ours, kThreshold, 1, GMatrix());
    // The simplifier counts indices, not triangles: 5,000 triangles make a target of 15,000. This
    // untimed run of our generator makes both aim at the same size.
    const std::size_t target = ours.m_Lods.back().triangles.size() * 3;
    std::vector<unsigned> indices;
    for (const GTriangle& t : source.m_Triangles)
        indices.insert(indices.end(), {t[0], t[1], t[2]});
    // As large as the input, because the simplifier may need that much room whatever the target
    // is.
    std::vector<unsigned> out(indices.size());
    std::size_t count = 0;
    for (auto _ : state) {
        // The error limit of 1.0 is relative to the mesh's extent, so loose that the target count
        // normally decides where it stops. Positions are read as three floats from x on, one
        // GVector3 apart.
        count =
            meshopt_simplify(out.data(), indices.data(), indices.size(), &source.m_Positions[0].x,
                             source.m_Positions.size(), sizeof(GVector3), target, 1.0f, 0, nullptr);
        benchmark::DoNotOptimize(count);
    }
    std::vector<std::array<GVector3, 3>> tris;
    // Only the first count entries of out are valid: a count of 6 gives triangles at 0 and 3.
    for (std::size_t i = 0; i + 2 < count; i += 3)
        tris.push_back({source.m_Positions[out[i]], source.m_Positions[out[i + 1]],
                        source.m_Positions[out[i + 2]]});
    state.counters["triangles"] = static_cast<double>(tris.size());
    state.counters["error"] = MeanError(source, tris);
}
BENCHMARK(BM_MeshoptSimplify)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // BM_ClipAndDraw has no peer here, so it runs without a ratio.
    return RunWithRatios(argc, argv,
                         {{"BM_TransformLight", "BM_TransformLightPlain"},
                          {"BM_LodGenerate", "BM_MeshoptSimplify"}});
}
