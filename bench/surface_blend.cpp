// The software blend paths on a 640 x 480 565 surface beside pixman (ADD with a constant
// mask, OVER with an a8 mask, OVER of a translucent solid), with memcpy of the same bytes as
// the bandwidth bound; 64 x 64 colour-keyed sprite blits beside SDL's keyed blit; and a
// 1024 x 1024 PNG loaded into a surface beside a bare libpng row loop.
#include "bench/ratio_reporter.h"
#include "engine/display/bitmap8.h"
#include "engine/display/blit_fx.h"
#include "engine/display/display_state.h"
#include "engine/display/image_reader.h"
#include "engine/display/image_writer.h"
#include "engine/display/surface.h"
#include "engine/storage/string_output_stream.h"
#include "platform/display/display_device.h"

#include <SDL.h>
#include <pixman.h>
#include <png.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Times the engine's blits, fills and PNG loading beside libraries doing comparable work. Make
// builds noise-filled 565 surfaces once a static Display has set up the shared display state.
// RunAdd and RunPixman then blend a source seeded 1 into a destination seeded 2, so both sides
// start from the same pixels; the destination is not refilled, and a blend works on the result of
// the one before. PngFile encodes one picture that both PNG benchmarks decode, and main pairs the
// results.
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr std::size_t kBytes = static_cast<std::size_t>(kWidth) * kHeight * 2;

// The display driver object the surfaces are made through, for the benchmark's life.
struct Display {
    // Does its work only while mDirectDraw is still empty, so the separate statics in Make and
    // BM_PngLoad can be constructed in either order and share one device. mScreenInfo is derived
    // from mScreenFormat and has to be set after it.
    Display() {
        GDisplayState& d = GetDisplayState();
        if (!d.mDirectDraw) {
            plat::DisplayDevice::Create(nullptr, d.mDirectDraw);
            d.mScreenFormat = plat::PixelFormat::Rgb565();
            d.mScreenInfo = GetFormatInfo(d.mScreenFormat);
        }
    }
};

void Noise(GSurface& s, unsigned seed) {
    std::uint16_t* p = s.Lock(kLockWrite);
    for (int y = 0; y < s.GetHeight(); ++y)
        for (int x = 0; x < s.GetWidth(); ++x) {
            // A linear congruential step in wrapping unsigned arithmetic; the pixel is bits 16 to
            // 31 of the new seed. Seed 1 becomes 2745024, which gives a first pixel of 41.
            // BM_SdlKeyedSprites repeats this step to get the same sprite.
            seed = seed * 214013u + 2531011u;
            p[y * (s.GetPitch() / 2) + x] = static_cast<std::uint16_t>(seed >> 16);
        }
    s.Unlock();
}

std::unique_ptr<GSurface> Make(int w, int h, unsigned seed) {
    static Display display;
    auto s = std::make_unique<GSurface>();
    s->Create(w, h, kKind565, 0, 2);
    Noise(*s, seed);
    return s;
}

std::vector<std::uint8_t> AlphaBytes() {
    std::vector<std::uint8_t> a(static_cast<std::size_t>(kWidth) * kHeight);
    // The product wraps at 256, so index 36 gives 252 and index 37 gives 3. As 7 is odd, 256
    // neighbouring pixels take every alpha value once.
    for (std::size_t i = 0; i < a.size(); ++i)
        a[i] = static_cast<std::uint8_t>(i * 7);
    return a;
}

void RunAdd(benchmark::State& state, const GBlitFx& fx) {
    auto src = Make(kWidth, kHeight, 1), dst = Make(kWidth, kHeight, 2);
    for (auto _ : state)
        dst->Blit(*src, 0, 0, nullptr, &fx);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}

void BM_AddConstant(benchmark::State& state) {
    RunAdd(state, GBlitFx{kBlitAdd, 0.5f, 1.0f, 0, 0});
}

// Alpha bitmaps are found through the engine's table, which this program does not have: a
// cross-fade (a weight on both sides, as a per-pixel map gives) stands in for it.
void BM_AddCrossFade(benchmark::State& state) {
    RunAdd(state, GBlitFx{kBlitAdd, 0.5f, 0.5f, 0, 0});
}

void BM_FillHalf(benchmark::State& state) {
    auto dst = Make(kWidth, kHeight, 2);
    const GBlend blend{kFillOld, 0.5f};
    for (auto _ : state)
        dst->Fill(0x336699, nullptr, &blend);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}

pixman_image_t* PixmanOf(GSurface& s) {
    // pixman takes the stride in bytes and the pixels as 32-bit words, hence the cast. The image
    // only refers to the bits, so the surface has to outlive it.
    std::uint16_t* bits = s.Lock(kLockReadWrite);
    s.Unlock(); // the memory stays where it is; the platform surface owns it
    return pixman_image_create_bits(PIXMAN_r5g6b5, s.GetWidth(), s.GetHeight(),
                                    reinterpret_cast<std::uint32_t*>(bits), s.GetPitch());
}

// One pixman composite of the whole screen per iteration; a null source composites a
// solid colour. Takes over the mask.
void RunPixman(benchmark::State& state, pixman_op_t op, bool withSource, pixman_image_t* mask,
               const pixman_color_t& solid) {
    auto src = Make(kWidth, kHeight, 1), dst = Make(kWidth, kHeight, 2);
    pixman_image_t* s = withSource ? PixmanOf(*src) : pixman_image_create_solid_fill(&solid);
    pixman_image_t* d = PixmanOf(*dst);
    for (auto _ : state)
        pixman_image_composite32(op, s, mask, d, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    if (mask)
        pixman_image_unref(mask);
    pixman_image_unref(s);
    pixman_image_unref(d);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}

void BM_PixmanAdd(benchmark::State& state) {
    // Only the mask's alpha counts here: 0x8000 of 0xFFFF is about 0.5, so half of the source is
    // added to the destination. RunPixman ignores its last argument when it has a source.
    const pixman_color_t half{0, 0, 0, 0x8000};
    RunPixman(state, PIXMAN_OP_ADD, true, pixman_image_create_solid_fill(&half), half);
}

void BM_PixmanOverA8(benchmark::State& state) {
    // The mask image points into this vector, which is static and so outlasts it. The 565 source
    // is opaque, so a mask value a weighs the source by a and the destination by 1 - a, the
    // two-sided weighting BM_AddCrossFade imitates.
    static std::vector<std::uint8_t> alpha = AlphaBytes();
    RunPixman(state, PIXMAN_OP_OVER, true,
              pixman_image_create_bits(PIXMAN_a8, kWidth, kHeight,
                                       reinterpret_cast<std::uint32_t*>(alpha.data()), kWidth),
              pixman_color_t{});
}

// Red is the low byte of 0x336699: 0x99 / 0xFF is 0.6, halved 0.3, and 0.3 * 0xFFFF gives 0x4CCC.
// Blue, 0x33, comes to 0x1999 in the same way.
void BM_PixmanFillHalf(benchmark::State& state) {
    // 0x336699 at half opacity, premultiplied.
    RunPixman(state, PIXMAN_OP_OVER, false, nullptr,
              pixman_color_t{0x4CCC, 0x3333, 0x1999, 0x8000});
}

void BM_Memcpy(benchmark::State& state) {
    std::vector<std::uint8_t> a(kBytes, 1), b(kBytes, 2);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), kBytes);
        benchmark::DoNotOptimize(b.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}

void BM_KeyedSprites(benchmark::State& state) {
    auto sprite = Make(64, 64, 3), dst = Make(kWidth, kHeight, 2);
    sprite->SetTransparent(true);
    // Red is the low byte and blue the high one; 0xF8 in both becomes 0xF81F in 565, the key
    // BM_SdlKeyedSprites sets.
    sprite->SetColorKey(0xF800F8);
    int i = 0;
    for (auto _ : state) {
        // The moduli, 576 and 416, keep the 64 x 64 sprite wholly on the surface, so no blit is
        // clipped. At i = 20 it lands at (164, 44).
        dst->Blit(*sprite, (i * 37) % (kWidth - 64), (i * 23) % (kHeight - 64), nullptr, nullptr);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_SdlKeyedSprites(benchmark::State& state) {
    SDL_Surface* sprite = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 16, SDL_PIXELFORMAT_RGB565);
    SDL_Surface* dst =
        SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 16, SDL_PIXELFORMAT_RGB565);
    auto* p = static_cast<std::uint16_t*>(sprite->pixels);
    unsigned seed = 3;
    // Runs through the pixels as one block, which works because a row of 64 * 2 = 128 bytes needs
    // no padding under SDL's four-byte row alignment.
    for (int k = 0; k < 64 * 64; ++k) {
        seed = seed * 214013u + 2531011u;
        p[k] = static_cast<std::uint16_t>(seed >> 16);
    }
    SDL_SetColorKey(sprite, SDL_TRUE, 0xF81F);
    int i = 0;
    for (auto _ : state) {
        // SDL writes the clipped rectangle back into at, so it is built afresh for each blit.
        SDL_Rect at{(i * 37) % (kWidth - 64), (i * 23) % (kHeight - 64), 64, 64};
        SDL_BlitSurface(sprite, nullptr, dst, &at);
        ++i;
    }
    SDL_FreeSurface(sprite);
    SDL_FreeSurface(dst);
    state.SetItemsProcessed(state.iterations());
}

const std::string& PngFile() {
    static const std::string file = [] {
        const int size = 1024;
        GStringOutputStream out;
        GPngWriter writer(size, size, 24, 6);
        writer.Begin(out);
        std::vector<std::uint8_t> row(size * 3);
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size * 3; ++x)
                row[x] = static_cast<std::uint8_t>((x * 3 + y * 5) ^ (x >> 4));
            writer.WriteRow(out, row.data());
        }
        writer.End(out);
        return out.TakeData();
    }();
    return file;
}

void BM_PngLoad(benchmark::State& state) {
    static Display display;
    const std::string& file = PngFile();
    for (auto _ : state) {
        // A new surface and reader for each pass, so the time covers making and freeing the
        // surface as well as decoding into 565.
        GSurface surface;
        GPngReader reader(file.data(), file.size(), "bench.png");
        surface.LoadImage(reader, "bench.png", kKind565, 0, 2);
        benchmark::DoNotOptimize(surface.GetWidth());
    }
}

void BM_LibpngRows(benchmark::State& state) {
    const std::string& file = PngFile();
    struct Source {
        const std::string* data;
        std::size_t at;
    };
    for (auto _ : state) {
        Source source{&file, 0};
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_set_read_fn(png, &source, [](png_structp p, png_bytep out, png_size_t n) {
            auto* s = static_cast<Source*>(png_get_io_ptr(p));
            std::memcpy(out, s->data->data() + s->at, n);
            s->at += n;
        });
        png_read_info(png, info);
        // The row size is known only once png_read_info has parsed the header. One buffer takes
        // each row in turn, so no whole picture is kept, unlike in BM_PngLoad.
        std::vector<std::uint8_t> row(png_get_rowbytes(png, info));
        for (png_uint_32 y = 0; y < png_get_image_height(png, info); ++y)
            png_read_row(png, row.data(), nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        benchmark::DoNotOptimize(row.data());
    }
}

BENCHMARK(BM_AddConstant);
BENCHMARK(BM_AddCrossFade);
BENCHMARK(BM_FillHalf);
BENCHMARK(BM_PixmanAdd);
BENCHMARK(BM_PixmanOverA8);
BENCHMARK(BM_PixmanFillHalf);
BENCHMARK(BM_Memcpy);
BENCHMARK(BM_KeyedSprites);
BENCHMARK(BM_SdlKeyedSprites);
BENCHMARK(BM_PngLoad);
BENCHMARK(BM_LibpngRows);

} // namespace

// The strings have to equal the names BENCHMARK registers, which are the function names, so a
// renamed benchmark needs its pair changed too.
int main(int argc, char** argv) {
    return RunWithRatios(argc, argv,
                         {{"BM_AddConstant", "BM_PixmanAdd"},
                          {"BM_AddCrossFade", "BM_PixmanOverA8"},
                          {"BM_FillHalf", "BM_PixmanFillHalf"},
                          {"BM_AddConstant", "BM_Memcpy"},
                          {"BM_KeyedSprites", "BM_SdlKeyedSprites"},
                          {"BM_PngLoad", "BM_LibpngRows"}});
}
