// Bitmap-font text: glyphs drawn per second on a 640 x 480 sprite (a 2 KB caption wrapped into
// a rectangle) and the wrapping of that caption alone, beside SDL2_ttf with every glyph cached
// as a colour-keyed RGB565 surface and blitted (a loose peer: the same keyed blits of glyphs of
// about the same size) and a greedy wrap that sums the glyphs' cached advances.
#include "bench/bench_display.h"
#include "bench/bench_font.h"
#include "bench/ratio_reporter.h"
#include "engine/display/font.h"
#include "engine/display/surface.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Draws and wraps one caption with the engine's bitmap font and with glyphs that SDL2_ttf rendered
// beforehand. The engine side writes its font files, opens the font by name and, for drawing,
// wraps once before timing; the line ends from WrapText then tell DrawText where to cut the text.
// The peers build a TtfCache first and skip themselves if this font file cannot be opened. Both
// drawing cases report glyphs per second through CountGlyphs, while the wrapping cases are
// compared by time.
constexpr const char* kTtf = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// About 2 KB of words of various lengths.
std::string Caption() {
    return BenchWords(2048);
}

void WriteFont(BenchDisplay& display) {
    WriteBenchFont(display, "benchfont");
}

// Blanks are left out because they put no ink on the page: "a b" counts as 2.
int CountGlyphs(const std::string& text) {
    int n = 0;
    for (char c : text)
        n += c != ' ';
    return n;
}

void BM_FontDrawCaption(benchmark::State& state) {
    BenchDisplay display;
    WriteFont(display);
    // The font is opened by name, so WriteFont must have run before this line.
    Font font("benchfont");
    const std::uint32_t target = display.engine->CreateSprite("page", 640, 480, kKind565);
    const std::string text = Caption();
    // Lines of the page's width, drawn one under the other.
    std::vector<int> ends(256), widths(256);
    // Wrapped once, outside the timing. The result is held to 256, the size of the two arrays, so
    // the drawing loop cannot read past them.
    const int lines = std::min(
        256, font.WrapText(ends.data(), widths.data(), 256, nullptr, 640, text.c_str(), -1));
    for (auto _ : state) {
        int start = 0;
        for (int i = 0; i < lines; ++i) {
            // The ends are offsets from the start of the text, so a line's length is its end less
            // the previous one: ends of 40 and 85 give lengths of 40 and 45. The first baseline is
            // at y = 11, and line i lies i line steps lower.
            font.DrawText(target, GPoint(0, 11 + i * font.GetLineStep()), kFontAnchorBaseline,
                          text.c_str() + start, ends[static_cast<std::size_t>(i)] - start, nullptr,
                          nullptr);
            start = ends[static_cast<std::size_t>(i)];
        }
    }
    state.SetItemsProcessed(state.iterations() * CountGlyphs(text));
    state.counters["lines"] = lines;
}
BENCHMARK(BM_FontDrawCaption);

void BM_FontWrapCaption(benchmark::State& state) {
    BenchDisplay display;
    WriteFont(display);
    Font font("benchfont");
    const std::string text = Caption();
    // The room for 512 lines and the width of 400 match those in BM_TtfWrapCaption; keep them
    // equal or the ratio means nothing.
    std::vector<int> ends(512), widths(512);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            font.WrapText(ends.data(), widths.data(), 512, nullptr, 400, text.c_str(), -1));
}
BENCHMARK(BM_FontWrapCaption);

// Owns the font and its rendered glyphs, indexed by character code. A null font means that setup
// failed, and users must test it before relying on the rest.
struct TtfCache {
    TTF_Font* font = nullptr;
    SDL_Surface* glyphs[128] = {};
    int advance[128] = {};
    int height = 0;
    TtfCache() {
        if (TTF_Init() != 0 || !(font = TTF_OpenFont(kTtf, 12)))
            return;
        height = TTF_FontLineSkip(font);
        const SDL_Color white{255, 255, 255, 255};
        // Printable ASCII, 32 to 126. Other slots keep a null glyph and an advance of 0.
        for (int c = 32; c < 127; ++c) {
            int minx, maxx, miny, maxy;
            // Read before rendering, so a glyph that fails to render still has its advance.
            TTF_GlyphMetrics(font, static_cast<Uint16>(c), &minx, &maxx, &miny, &maxy, &advance[c]);
            SDL_Surface* solid = TTF_RenderGlyph_Solid(font, static_cast<Uint16>(c), white);
            if (!solid)
                continue;
            // Converted once to the page's format, so the timed blits need no conversion. White
            // ink lies on black, so keying pixel value 0 leaves the ground undrawn.
            glyphs[c] = SDL_ConvertSurfaceFormat(solid, SDL_PIXELFORMAT_RGB565, 0);
            SDL_SetColorKey(glyphs[c], SDL_TRUE, 0);
            SDL_FreeSurface(solid);
        }
    }
    ~TtfCache() {
        // Empty slots are null, which SDL_FreeSurface accepts.
        for (SDL_Surface* g : glyphs)
            SDL_FreeSurface(g);
        // The font must be closed before TTF_Quit shuts the library down.
        if (font)
            TTF_CloseFont(font);
        TTF_Quit();
    }
};

void BM_TtfCachedBlitCaption(benchmark::State& state) {
    TtfCache cache;
    if (!cache.font) {
        state.SkipWithError("no TrueType font");
        return;
    }
    SDL_Surface* page = SDL_CreateRGBSurfaceWithFormat(0, 640, 480, 16, SDL_PIXELFORMAT_RGB565);
    const std::string text = Caption();
    for (auto _ : state) {
        int x = 0, y = 0;
        for (char c : text) {
            // The unsigned cast and the mask keep the index within 0 to 127 whatever the sign of
            // char.
            const int code = static_cast<unsigned char>(c) & 127;
            // Breaks between glyphs, not words: at x = 635 an advance of 8 would reach 643, so the
            // glyph starts the next line. Reaching 640 exactly still fits.
            if (x + cache.advance[code] > 640) {
                x = 0;
                y += cache.height;
            }
            if (SDL_Surface* g = cache.glyphs[code]; g && c != ' ') {
                // Built afresh for each glyph, since SDL_BlitSurface writes the clipped rectangle
                // back into it.
                SDL_Rect at{x, y, g->w, g->h};
                SDL_BlitSurface(g, nullptr, page, &at);
            }
            x += cache.advance[code];
        }
    }
    state.SetItemsProcessed(state.iterations() * CountGlyphs(text));
    SDL_FreeSurface(page);
}
BENCHMARK(BM_TtfCachedBlitCaption);

void BM_TtfWrapCaption(benchmark::State& state) {
    TtfCache cache;
    if (!cache.font) {
        state.SkipWithError("no TrueType font");
        return;
    }
    const std::string text = Caption();
    std::vector<int> ends(512), widths(512);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            GreedyWrap(cache.advance, text, 400, ends.data(), widths.data(), 512));
        // Makes the stored line ends count as used too, not just the returned value.
        benchmark::DoNotOptimize(ends.data());
    }
}
BENCHMARK(BM_TtfWrapCaption);

} // namespace

int main(int argc, char** argv) {
    return RunWithRatios(argc, argv,
                         {{"BM_FontDrawCaption", "BM_TtfCachedBlitCaption"},
                          {"BM_FontWrapCaption", "BM_TtfWrapCaption"}});
}
