// Bitmap fonts: measuring, wrapping and drawing text.
#include "engine/core/ventrix.h"
#include "engine/display/blit_batch.h"
#include "engine/display/font.h"
#include "engine/display/sprite.h"
#include "engine/display/surface.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

namespace {

constexpr int kMaxWidth = 0x7FFFFFFF;

// The text's length: as given, or up to the NUL; a NUL within the length ends it too.
int TextLength(const char* text, int length) {
    if (!text)
        return 0;
    if (length < 0)
        return static_cast<int>(std::strlen(text));
    const void* nul = std::memchr(text, 0, static_cast<std::size_t>(length));
    return nul ? static_cast<int>(static_cast<const char*>(nul) - text) : length;
}

} // namespace

void Font::MeasureText(GSize* size, int* count, int maxWidth, const char* text, int length) const {
    const int n = TextLength(text, length);
    long long w = 0;
    int h = mGlyphHeight;
    int chars = 0;
    long long widest = 0;
    int longest = 0;
    for (int i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            widest = std::max(widest, w - mCharExtra);
            longest = std::max(longest, chars);
            w = 0;
            h += mLineExtra + mGlyphHeight;
            chars = 1;
        } else if (c == '\r') {
            ++chars;
        } else {
            const int g = mCharWidth[c == '\t' ? ' ' : c];
            if (w + g > maxWidth)
                break;
            w += g + mCharExtra;
            ++chars;
        }
    }
    widest = std::max(widest, w - mCharExtra);
    longest = std::max(longest, chars);
    if (size)
        *size = GSize(static_cast<int>(std::clamp<long long>(widest, 0, kMaxWidth)), h);
    if (count)
        *count = longest;
}

GSize Font::GetTextExtent(const char* text, int length) const {
    GSize size;
    MeasureText(&size, nullptr, kMaxWidth, text, length);
    return size;
}

Font::WrapTables Font::MakeWrapTables(const char* breakChars) const {
    if (!breakChars)
        breakChars = " \t-/";
    WrapTables tables;
    for (const char* b = breakChars; *b; ++b)
        tables.breaks[static_cast<unsigned char>(*b)] = true;
    tables.stops = tables.breaks;
    if (mCharExtra < 0)
        tables.stops.fill(true);
    tables.stops['\n'] = tables.stops['\r'] = tables.stops['\t'] = true;
    return tables;
}

bool Font::WrapStopsRise() const {
    return mCharExtra >= 0 && *std::min_element(mCharWidth.begin(), mCharWidth.end()) >= 0;
}

// One pass a line: the width so far after every character is known as it is reached, so the
// line's width at its last break is remembered rather than measured again. Between the
// characters that need a look (breaks, line ends, tabs) a run is summed without a check a
// character: where the spacing is not negative the width only grows along a line, so the run
// fits when its last character does, and only a run that does not is walked again (up to its
// first character that does not fit, which is where the line stopped looking).
Font::WrappedLine Font::WrapLine(const WrapTables& tables, int maxWidth, const char* text, int pos,
                                 int end) const {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    const long long extra = mCharExtra;
    // A line's width as measuring reports it: without the spacing after its last character.
    auto lineWidth = [extra](long long w) {
        return static_cast<int>(std::clamp<long long>(w - extra, 0, kMaxWidth));
    };
    int i = pos;
    long long w = 0;
    int lastBreak = -1; // the line's end after the last break character that fits
    long long breakWidth = 0;
    while (i < end) {
        const int runStart = i;
        long long run = 0;
        while (i < end && !tables.stops[bytes[i]])
            run += mCharWidth[bytes[i++]];
        if (i > runStart) {
            const long long after = w + run + extra * (i - runStart);
            if (after - extra > maxWidth) {
                // The run does not fit: the line ends at its first character that does not.
                for (i = runStart; w + mCharWidth[bytes[i]] <= maxWidth; ++i)
                    w += mCharWidth[bytes[i]] + extra;
                break;
            }
            w = after;
            if (i == end)
                break;
        }
        const unsigned char c = bytes[i];
        if (c == '\n')
            break;
        if (c != '\r') {
            const int g = mCharWidth[c == '\t' ? ' ' : c];
            if (w + g > maxWidth)
                break;
            w += g + extra;
        }
        if (tables.breaks[c]) {
            lastBreak = i + 1;
            breakWidth = w;
        }
        ++i;
    }
    WrappedLine line{i, lineWidth(w), i};
    if (i == end || text[i] == '\n') {
        line.next = i < end ? i + 1 : end;
    } else if (lastBreak >= 0) {
        line.next = lastBreak;
        line.width = lineWidth(breakWidth);
    } else if (i == pos) {
        // A line always takes one character, so a width narrower than a glyph still ends.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        line.next = i + 1;
        line.width = lineWidth(mCharWidth[c == '\t' ? ' ' : c] + extra);
    }
    return line;
}

int Font::WrapText(int* lineEnds, int* lineWidths, int maxLines, const char* breakChars,
                   int maxWidth, const char* text, int length) const {
    const WrapTables tables = MakeWrapTables(breakChars);
    const int end = TextLength(text, length);
    int lines = 0;
    for (int pos = 0; pos < end;) {
        const WrappedLine line = WrapLine(tables, maxWidth, text, pos, end);
        if (lines < maxLines) {
            if (lineEnds)
                lineEnds[lines] = line.next;
            if (lineWidths)
                lineWidths[lines] = line.width;
        }
        ++lines;
        pos = line.next;
    }
    return lines;
}

void Font::DrawText(std::uint32_t target, GPoint point, int anchor, const char* text, int length,
                    const GRect* clip, const GBlitFx* fx) const {
    Ventrix* engine = GetEngine();
    if (!engine || mGlyphCount == 0)
        return;
    switch (anchor) {
    case kFontAnchorBaseline:
        point.y -= mAscent;
        break;
    case kFontAnchorHalfAscent:
        point.y -= mAscent / 2;
        break;
    case kFontAnchorMiddle:
        point.y -= mGlyphHeight / 2;
        break;
    case kFontAnchorBottom:
        point.y -= mGlyphHeight;
        break;
    default:
        break;
    }
    GRect bounds;
    if (clip) {
        bounds = *clip;
    } else {
        const GSize size = engine->GetSpriteSize(target);
        bounds = GRect(0, 0, size.cx, size.cy);
    }
    GBlitFx effect = mBlitFx;
    if (fx) {
        effect = *fx;
        effect.mAlphaChannel = mBlitFx.mAlphaChannel;
    }
    // Both surfaces are looked up once for the whole text; a target that is no sprite of its
    // own (a screen sprite) goes through the engine glyph by glyph.
    GSprite* from = engine->GetSprite(mBitmap);
    GSurface* glyphs = from ? from->GetSurface() : nullptr;
    if (!glyphs)
        return;
    GSprite* to = engine->GetSprite(target);
    GSurface* page = to ? to->GetSurface() : nullptr;
    if (to && !page)
        return;
    // Without an effect the glyphs are copied with both surfaces held once for the text.
    std::optional<GBlitBatch> batch;
    if (page && effect.mFunction == kBlitNone)
        batch.emplace(*page, *glyphs);
    const bool batched = batch && batch->IsReady();
    const int n = TextLength(text, length);
    int i = 0;
    for (int y = point.y; i < n; y += GetLineStep()) {
        if (y >= bounds.bottom)
            return;
        const int cutTop = std::max(0, bounds.top - y);
        const int cutBottom = std::max(0, y + mGlyphHeight - bounds.bottom);
        const bool visible = cutTop + cutBottom < mGlyphHeight;
        int x = point.x;
        for (; i < n && text[i] != '\n'; ++i) {
            unsigned char c = static_cast<unsigned char>(text[i]);
            if (c == '\r' || !visible || x >= bounds.right)
                continue;
            if (c == '\t')
                c = ' ';
            const int glyph = GetGlyphIndex(c);
            const int width = GetGlyphWidth(glyph);
            if (width > 0) {
                GRect source = GlyphSource(glyph);
                source.top += cutTop;
                source.bottom -= cutBottom;
                const int cutLeft = std::max(0, bounds.left - x);
                source.left += cutLeft;
                source.right -= std::max(0, x + width - bounds.right);
                if (source.left < source.right) {
                    if (batched)
                        batch->Blit(x + cutLeft, y + cutTop, source);
                    else if (page)
                        page->Blit(*glyphs, x + cutLeft, y + cutTop, &source, &effect);
                    else
                        engine->BlitSprite(target, mBitmap, GPoint(x + cutLeft, y + cutTop),
                                           &source, &effect);
                }
            }
            x += width + mCharExtra;
        }
        ++i; // past the line feed
    }
}

void Font::DrawTextAligned(std::uint32_t target, GPoint point, int anchor, int align,
                           const char* text, int length, const GRect* clip,
                           const GBlitFx* fx) const {
    const int horizontal = align & kAlignHorzMask;
    const int vertical = align & kAlignVertMask;
    if (horizontal == kAlignLeft && vertical == kAlignTop) {
        DrawText(target, point, anchor, text, length, clip, fx);
        return;
    }
    const int n = TextLength(text, length);
    int lines = 0;
    for (int i = 0; i < n; ++i)
        if (text[i] == '\n' && i + 1 < n)
            ++lines;
    lines += n > 0 ? 1 : 0;
    if (lines > 1 && vertical != kAlignTop) {
        const int block = (lines - 1) * GetLineStep() - mLineExtra;
        point.y -= vertical == kAlignBottom ? block : block / 2;
    }
    if (horizontal != kAlignRight && horizontal != kAlignCenter) {
        DrawText(target, point, anchor, text, n, clip, fx);
        return;
    }
    int start = 0;
    for (int k = 0; start < n; ++k) {
        const void* feed = std::memchr(text + start, '\n', static_cast<std::size_t>(n - start));
        const int end = feed ? static_cast<int>(static_cast<const char*>(feed) - text) : n;
        const int width = GetTextExtent(text + start, end - start).cx;
        const int x = point.x - (horizontal == kAlignRight ? width : width / 2);
        DrawText(target, GPoint(x, point.y + k * GetLineStep()), anchor, text + start, end - start,
                 clip, fx);
        start = end + 1;
    }
}

void Font::DrawTextInRect(std::uint32_t target, const GRect& rect, int anchor, int align,
                          const char* text, int length, const GRect* clip,
                          const GBlitFx* fx) const {
    GPoint point;
    switch (align & kAlignHorzMask) {
    case kAlignRight:
        point.x = rect.right;
        break;
    case kAlignCenter:
        point.x = rect.left + (rect.right - rect.left) / 2;
        break;
    default:
        point.x = rect.left;
        break;
    }
    switch (align & kAlignVertMask) {
    case kAlignBottom:
        point.y = rect.bottom;
        break;
    case kAlignVCenter:
        point.y = rect.top + (rect.bottom - rect.top) / 2;
        break;
    default:
        point.y = rect.top;
        break;
    }
    DrawTextAligned(target, point, anchor, align, text, length, clip, fx);
}
