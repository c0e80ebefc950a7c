// The software 3D device beside Mesa's software rasterizers (through OSMesa, into an RGB565
// buffer) drawing the same pre-transformed, light-mapped quads at 640x480: one textured stage,
// a texture and a light map in two stages, and the same as a base pass plus a blended pass.
//
// Mesa's driver comes from the environment: GALLIUM_DRIVER=softpipe, or llvmpipe (the default
// here) with LP_NUM_THREADS=0 so that it rasterizes on the calling thread like the device.
// Counters: triangles and screen pixels per second; the closing lines give our time over
// Mesa's (the median with --benchmark_repetitions).
#include "bench/ratio_reporter.h"
#include "platform/device3d/soft_device3d.h"

#include <GL/gl.h>
#include <GL/osmesa.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace dev = plat::device3d;

// Both renderers draw at this size, and the base texture at one texel per pixel repeats 5 times
// across and 3.75 times down.
constexpr int kWidth = 640, kHeight = 480;
constexpr int kBaseSize = 128, kLightSize = 32;

// The values travel as the benchmarks' first argument and appear as numbers in their names. Sizes
// and main both depend on them running from 0 to 2 without a gap.
enum Mode { kSingleStage, kTwoStage, kTwoPass };

// A screen-covering grid of quads with a gentle perspective (w grows down the screen), the
// base texture once per 128 pixels and the light map once across the screen.
struct Grid {
    std::vector<dev::TLVertex> vertices;
    std::vector<uint16_t> indices;
    int triangles = 0;

    // Lays out (cols + 1) * (rows + 1) shared vertices row by row. The indices are 16-bit, so that
    // product must not pass 65536; 64 x 48 cells need 65 * 49 = 3185.
    Grid(int cols, int rows) {
        for (int j = 0; j <= rows; ++j) {
            for (int i = 0; i <= cols; ++i) {
                const float x = static_cast<float>(i) * kWidth / cols;
                const float y = static_cast<float>(j) * kHeight / rows;
                // rhw goes from 1/1.5 at the top edge to 1 at the bottom, so w is never zero and
                // its reciprocal can be taken back in BM_Mesa.
                const float rhw = 1.0f / (1.0f + 0.5f * (1.0f - y / kHeight));
                // An opaque grey that brightens to the right, from 0x40 to 0xFF. The
                // multiplication copies one byte into red, green and blue: with 8 columns, i = 4
                // gives 64 + 95 = 159, so 0xFF9F9F9F. The sum stops at 0xFF, so nothing carries
                // into the next channel.
                const uint32_t shade =
                    0xFF000000u | (0x40u + static_cast<uint32_t>(i * 0xBF / cols)) * 0x010101u;
                vertices.push_back(dev::TLVertex{x, y, 0.5f - 0.25f * y / kHeight, rhw, shade,
                                                 x / kBaseSize, y / kBaseSize, x / kWidth,
                                                 y / kHeight});
            }
        }
        for (int j = 0; j < rows; ++j) {
            for (int i = 0; i < cols; ++i) {
                // a is the cell's top left corner and c the vertex right below it, one row of cols
                // + 1 further on. With 8 columns, row 1 and column 2 give a = 11 and c = 20, and
                // the triangles 11, 12, 20 and 12, 21, 20, which share a diagonal and wind the
                // same way.
                const auto a = static_cast<uint16_t>(j * (cols + 1) + i);
                const auto c = static_cast<uint16_t>(a + cols + 1);
                indices.insert(indices.end(),
                               {a, static_cast<uint16_t>(a + 1), c, static_cast<uint16_t>(a + 1),
                                static_cast<uint16_t>(c + 1), c});
            }
        }
        triangles = cols * rows * 2;
    }
};

// The base is a checker of 16-texel squares in red under green and blue ramps; the light map is a
// smooth bright ramp. Every channel stays below 256, as the packing into 5, 6 and 5 bits requires.
std::vector<uint16_t> MakeTexture(int size, bool light) {
    std::vector<uint16_t> texels(static_cast<size_t>(size) * size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const int r = light ? 128 + x * 127 / size : ((x / 16 + y / 16) & 1) ? 240 : 80;
            const int g = light ? 96 + y * 159 / size : (x * 255 / size);
            const int b = light ? 200 : (y * 255 / size);
            // The low bits of each channel are dropped to fit. The light map's first texel, 128,
            // 96, 200, becomes 16, 24 and 25, packed as 0x8319.
            texels[static_cast<size_t>(y) * size + x] =
                static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
        }
    }
    return texels;
}

// Built once and kept until exit, so the views' raw pointers stay valid and both renderers sample
// identical texels.
const std::vector<uint16_t>& BaseTexels() {
    static const std::vector<uint16_t> t = MakeTexture(kBaseSize, false);
    return t;
}
const std::vector<uint16_t>& LightTexels() {
    static const std::vector<uint16_t> t = MakeTexture(kLightSize, true);
    return t;
}

// The view borrows the texels, which must outlive it. The cast drops const only because
// SurfaceView's pointer is not const. The pitch is in bytes, two per texel, and there is a single
// mip level.
dev::TextureView View(const std::vector<uint16_t>& texels, int size) {
    dev::TextureView v;
    v.levels[0] = dev::SurfaceView{reinterpret_cast<uint8_t*>(const_cast<uint16_t*>(texels.data())),
                                   size * 2, size, size, dev::PixelFormat::Rgb565};
    v.levelCount = 1;
    return v;
}

// Both rates count one screen and one grid per iteration, in the two-pass mode too, where each is
// really drawn twice. Rates are therefore comparable between renderers in one mode, while a second
// pass shows up as a lower figure.
void SetCounters(benchmark::State& state, const Grid& grid) {
    state.counters["tris"] = benchmark::Counter(static_cast<double>(grid.triangles) *
                                                    static_cast<double>(state.iterations()),
                                                benchmark::Counter::kIsRate);
    state.counters["Mpix"] =
        benchmark::Counter(kWidth * kHeight * 1e-6 * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

void BM_Device(benchmark::State& state) {
    const Mode mode = static_cast<Mode>(state.range(0));
    const Grid grid(static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
    // The surface views below point into these buffers, which are declared before the device and
    // so outlive it.
    std::vector<uint16_t> color(kWidth * kHeight), depth(kWidth * kHeight);
    const dev::SurfaceView target{reinterpret_cast<uint8_t*>(color.data()), kWidth * 2, kWidth,
                                  kHeight, dev::PixelFormat::Rgb565};
    const dev::SurfaceView z{reinterpret_cast<uint8_t*>(depth.data()), kWidth * 2, kWidth, kHeight,
                             dev::PixelFormat::Depth16};
    auto device = dev::SoftDevice3D::Create(target, &z);
    const dev::TextureView base = View(BaseTexels(), kBaseSize);
    const dev::TextureView light = View(LightTexels(), kLightSize);
    auto& d = *device;
    // Sets up one stage. coords picks the vertex's coordinate set and the addressing together: set
    // 0 runs past 1 and has to repeat, while set 1 spans the screen once and is clamped, so
    // filtering at an edge does not blend in the opposite side.
    auto stage = [&](uint32_t s, const dev::TextureView& tex, uint32_t op, uint32_t coords) {
        d.SetTexture(s, &tex);
        d.SetTextureStageState(s, dev::tss::COLOROP, op);
        d.SetTextureStageState(s, dev::tss::COLORARG1, dev::ta::TEXTURE);
        // Stage 0 combines its texture with the vertex colour and stage 1 with stage 0's result,
        // so MODULATE in stage 1 yields base times light.
        d.SetTextureStageState(s, dev::tss::COLORARG2,
                               s == 0 ? dev::ta::DIFFUSE : dev::ta::CURRENT);
        d.SetTextureStageState(s, dev::tss::ALPHAOP, dev::top::SELECTARG2);
        d.SetTextureStageState(s, dev::tss::TEXCOORDINDEX, coords);
        d.SetTextureStageState(s, dev::tss::ADDRESS, coords ? dev::tadd::CLAMP : dev::tadd::WRAP);
        d.SetTextureStageState(s, dev::tss::MAGFILTER, dev::magf::LINEAR);
        d.SetTextureStageState(s, dev::tss::MINFILTER, dev::minf::LINEAR);
    };
    d.SetRenderState(dev::rs::CULLMODE, dev::cull::NONE);
    auto draw = [&] {
        d.DrawIndexedPrimitive(dev::pt::TRIANGLELIST, dev::FVF_TLVERTEX2, grid.vertices.data(),
                               static_cast<uint32_t>(grid.vertices.size()), grid.indices.data(),
                               static_cast<uint32_t>(grid.indices.size()), dev::dp::DONOTCLIP);
    };
    for (auto _ : state) {
        d.Clear(0, nullptr, dev::clearf::TARGET | dev::clearf::ZBUFFER, 0, 1.0f);
        d.BeginScene();
        // States are set again in each iteration because the two-pass mode ends with blending on,
        // depth writes off and the light map in stage 0.
        d.SetRenderState(dev::rs::ALPHABLENDENABLE, 0);
        d.SetRenderState(dev::rs::ZWRITEENABLE, 1);
        // SELECTARG1 passes the texture through alone, so the vertex shade counts only in the
        // single-stage mode.
        stage(0, base, mode == kSingleStage ? dev::top::MODULATE : dev::top::SELECTARG1, 0);
        d.SetTextureStageState(1, dev::tss::COLOROP, dev::top::DISABLE);
        if (mode == kTwoStage)
            stage(1, light, dev::top::MODULATE, 1);
        draw();
        if (mode == kTwoPass) {
            stage(0, light, dev::top::SELECTARG1, 1);
            d.SetRenderState(dev::rs::ALPHABLENDENABLE, 1);
            d.SetRenderState(dev::rs::ZWRITEENABLE, 0);
            // Zero times the source plus the target times the source colour multiplies the base
            // already drawn by the light map, the same product as the two-stage mode.
            d.SetRenderState(dev::rs::SRCBLEND, dev::blend::ZERO);
            d.SetRenderState(dev::rs::DESTBLEND, dev::blend::SRCCOLOR);
            draw();
        }
        d.EndScene();
        benchmark::DoNotOptimize(color.data());
    }
    SetCounters(state, grid);
}

// One OSMesa context over an RGB565 buffer, shared by the Mesa benchmarks.
struct MesaContext {
    OSMesaContext context = nullptr;
    // Mesa renders straight into this memory, so it must keep its size and place while the context
    // lives.
    std::vector<uint16_t> buffer = std::vector<uint16_t>(kWidth * kHeight);
    GLuint textures[2] = {0, 0};

    MesaContext() {
        // 16 depth bits, as in the device's Depth16 buffer, and no stencil or accumulation buffer.
        context = OSMesaCreateContextExt(OSMESA_RGB_565, 16, 0, 0, nullptr);
        if (context == nullptr ||
            !OSMesaMakeCurrent(context, buffer.data(), GL_UNSIGNED_SHORT_5_6_5, kWidth, kHeight)) {
            context = nullptr;
            return;
        }
        // Puts row 0 at the top of the picture, the same memory layout as the device's target.
        OSMesaPixelStore(OSMESA_Y_UP, 0);
        glViewport(0, 0, kWidth, kHeight);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // Screen pixels with y down and depth 0..1; vertices carry w = 1/rhw, so the divide
        // gives back the screen position and texture coordinates interpolate with perspective.
        glOrtho(0, kWidth, kHeight, 0, 0, -1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // Dithering is on by default in OpenGL and would alter the colours written to a 16-bit
        // buffer.
        glDisable(GL_DITHER);
        glDisable(GL_CULL_FACE);
        glEnable(GL_DEPTH_TEST);
        // The second pass repeats the first one's depths exactly; the default GL_LESS would reject
        // all of it.
        glDepthFunc(GL_LEQUAL);
        glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
        glGenTextures(2, textures);
        Upload(textures[0], BaseTexels(), kBaseSize, GL_REPEAT);
        Upload(textures[1], LightTexels(), kLightSize, GL_CLAMP_TO_EDGE);
    }
    ~MesaContext() {
        if (context != nullptr)
            OSMesaDestroyContext(context);
    }
    static void Upload(GLuint name, const std::vector<uint16_t>& texels, int size, GLint wrap) {
        glBindTexture(GL_TEXTURE_2D, name);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, size, size, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5,
                     texels.data());
        // Only level 0 is uploaded. The default minifying filter wants mipmaps, and without them
        // the texture would be incomplete and not applied.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    }
};

// Created at the first Mesa benchmark, after main has set the driver's environment, and left
// current for the later ones.
MesaContext& Mesa() {
    static MesaContext mesa;
    return mesa;
}

void BM_Mesa(benchmark::State& state) {
    MesaContext& mesa = Mesa();
    if (mesa.context == nullptr) {
        state.SkipWithError("no OSMesa context");
        return;
    }
    const Mode mode = static_cast<Mode>(state.range(0));
    const Grid grid(static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
    struct GlVertex {
        float x, y, z, w;
        uint8_t rgba[4];
        float u0, v0, u1, v1;
    };
    std::vector<GlVertex> vertices;
    for (const dev::TLVertex& v : grid.vertices) {
        // At the screen's centre rhw is 0.8 and w is 1.25: x = 320 is stored as 400 and y = 240 as
        // 300, and the divide by w restores both.
        const float w = 1.0f / v.rhw;
        // The diffuse colour is packed as alpha, red, green, blue from the top byte down, while
        // the colour array wants red first in memory.
        vertices.push_back(
            GlVertex{v.x * w,
                     v.y * w,
                     v.z * w,
                     w,
                     {static_cast<uint8_t>(v.diffuse >> 16), static_cast<uint8_t>(v.diffuse >> 8),
                      static_cast<uint8_t>(v.diffuse), static_cast<uint8_t>(v.diffuse >> 24)},
                     v.u0,
                     v.v0,
                     v.u1,
                     v.v1});
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    // The arrays keep pointers into vertices, which must not grow from here on; each run sets them
    // anew for its own grid.
    glVertexPointer(4, GL_FLOAT, sizeof(GlVertex), &vertices[0].x);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(GlVertex), vertices[0].rgba);
    for (int unit = 0; unit < 2; ++unit) {
        glClientActiveTexture(GL_TEXTURE0 + unit);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, sizeof(GlVertex), unit ? &vertices[0].u1 : &vertices[0].u0);
    }
    auto unit = [](int u, GLuint texture, GLint env) {
        glActiveTexture(GL_TEXTURE0 + u);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, env);
    };
    auto off = [](int u) {
        glActiveTexture(GL_TEXTURE0 + u);
        glDisable(GL_TEXTURE_2D);
    };
    auto draw = [&] {
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(grid.indices.size()), GL_UNSIGNED_SHORT,
                       grid.indices.data());
    };
    // Pass 2 reads its coordinates from the second set, like the device's TEXCOORDINDEX 1.
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
        unit(0, mesa.textures[0], mode == kSingleStage ? GL_MODULATE : GL_REPLACE);
        // The setup loop leaves unit 1 selected for client arrays, and the two-pass mode leaves
        // unit 0 on the second coordinate set, so both are put back before the first draw.
        glClientActiveTexture(GL_TEXTURE0);
        glTexCoordPointer(2, GL_FLOAT, sizeof(GlVertex), &vertices[0].u0);
        if (mode == kTwoStage)
            unit(1, mesa.textures[1], GL_MODULATE);
        else
            off(1);
        draw();
        if (mode == kTwoPass) {
            unit(0, mesa.textures[1], GL_REPLACE);
            glTexCoordPointer(2, GL_FLOAT, sizeof(GlVertex), &vertices[0].u1);
            glEnable(GL_BLEND);
            glBlendFunc(GL_ZERO, GL_SRC_COLOR);
            glDepthMask(GL_FALSE);
            draw();
        }
        // OpenGL may defer its drawing; waiting here keeps each frame's rasterizing inside its own
        // iteration.
        glFinish();
        benchmark::DoNotOptimize(mesa.buffer.data());
    }
    SetCounters(state, grid);
}

// Full-screen work in large quads (fill rate) and in small ones (triangle rate).
void Sizes(benchmark::internal::Benchmark* b) {
    for (int mode : {kSingleStage, kTwoStage, kTwoPass}) {
        // At 640x480 these cells are 80 x 80 pixels, 96 triangles in all; the next grid's are 10 x
        // 10, 6144 triangles. The order of the arguments is the one state.range reads.
        b->Args({mode, 8, 6});
        b->Args({mode, 64, 48});
    }
    b->ArgNames({"mode", "cols", "rows"})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Device)->Apply(Sizes);
BENCHMARK(BM_Mesa)->Apply(Sizes);

} // namespace

int main(int argc, char** argv) {
    // Single-threaded llvmpipe unless the caller chose otherwise.
    setenv("GALLIUM_DRIVER", "llvmpipe", 0);
    // A last argument of 0 keeps a value that is already set. This must come before the first
    // context is created.
    setenv("LP_NUM_THREADS", "0", 0);
    std::printf("Mesa driver: %s, LP_NUM_THREADS=%s\n", std::getenv("GALLIUM_DRIVER"),
                std::getenv("LP_NUM_THREADS"));
    std::vector<std::pair<std::string, std::string>> pairs;
    for (int mode = kSingleStage; mode <= kTwoPass; ++mode) {
        for (const char* size : {"cols:8/rows:6", "cols:64/rows:48"}) {
            const std::string args = "/mode:" + std::to_string(mode) + "/" + size;
            // The names must equal the registered ones to the letter, such as
            // BM_Device/mode:0/cols:8/rows:6, so a change in Sizes or its argument names has to be
            // repeated here.
            pairs.push_back({"BM_Device" + args, "BM_Mesa" + args});
        }
    }
    return RunWithRatios(argc, argv, pairs);
}
