// Bitmap fonts: loading the description, scanning the glyph bitmap, recolouring.
#include "engine/display/font.h"

#include "engine/core/file_origin.h"
#include "engine/core/report_mgr.h"
#include "engine/core/string_utils.h"
#include "engine/core/ventrix.h"
#include "engine/display/sprite.h"
#include "engine/display/surface.h"
#include "engine/storage/config_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Glyph edges are 16-bit: wider bitmaps are cut there.
constexpr int kMaxEdge = 0xFFFF;
constexpr std::uint32_t kMagentaColor = 0xF800F8;

// Releases a sprite's pixel lock on every path out.
class PixelLock {
public:
    PixelLock(Ventrix& engine, std::uint32_t sprite) : mEngine(engine), mSprite(sprite) {
        // The pitch comes back in bytes; Pitch() halves it to 16-bit pixels, the unit the row
        // arithmetic needs.
        mPixels = engine.LockSpritePixels(sprite, &mPitch);
    }
    ~PixelLock() {
        if (mPixels)
            mEngine.UnlockSpritePixels(mSprite);
    }
    // A copy would unlock the same sprite a second time.
    PixelLock(const PixelLock&) = delete;
    PixelLock& operator=(const PixelLock&) = delete;
    std::uint16_t* Pixels() const { return mPixels; }
    int Pitch() const { return mPitch / 2; }

private:
    Ventrix& mEngine;
    std::uint32_t mSprite;
    std::uint16_t* mPixels = nullptr;
    int mPitch = 0;
};

std::uint32_t Channel(std::uint32_t color, int shift) {
    return (color >> shift) & 0xFF;
}

} // namespace

Font::Font(const char* name) : mName(name ? name : "") {
    // Done before the load, so a font whose file is missing has no glyph for any character.
    mCharMap.fill(kNoGlyph);
    Load(mName.c_str());
}

bool Font::Load(const char* name) {
    mName = name ? name : "";
    ConfigFile description((mName + ".fon").c_str(), mName.c_str());
    if (!description.Parse(true)) {
        const std::string file = mName + ".fon";
        Report(kStreamFatal, 0,
               "Unable to initialize font '%s' - cannot find configuration file. %s%s\n",
               mName.c_str(), file.c_str(), FileOriginNote(file.c_str()).c_str());
        return false;
    }
    description.SetSection("");
    Configure(description);
    return true;
}

// The order matters: the line count is settled before the scan divides by it, the scan reads the
// loaded bitmap before Recolour may swap mBitmap for a copy that lacks the first marker line, and
// the character map and widths need the glyph count and edges.
void Font::Configure(const ConfigFile& description) {
    Ventrix* engine = GetEngine();
    if (!engine)
        return;
    const std::string bitmapName = description.GetString("Bitmap Name", mName);
    mBitmap = engine->LoadSprite(bitmapName.c_str(), true, kKindScreen);
    const GSize size = engine->GetSpriteSize(mBitmap);
    GetBlitFx(description, mBlitFx, "");
    mCharExtra = description.GetInt("Char Extra", 0);
    mLineExtra = description.GetInt("Line Extra", 0);
    mLineCount = description.GetInt("Line Count", 1);
    // Every row needs its marker line and at least one line of glyph.
    const int maxRows = std::max(1, size.cy / 2);
    if (mLineCount < 1 || mLineCount > maxRows) {
        Report(kStreamSeriousError, 0, "Font '%s': Line Count %d is outside 1..%d.\n",
               mName.c_str(), mLineCount, maxRows);
        // The upper bound is at least 1 even for a bitmap without height, so the result is never 0
        // and can be divided by.
        mLineCount = std::clamp(mLineCount, 1, maxRows);
    }
    if (size.cx < 2 || size.cy < 2) {
        Report(kStreamSeriousError, 0, "Font '%s': the bitmap '%s' is too small.\n", mName.c_str(),
               bitmapName.c_str());
        return;
    }
    {
        // The block releases this lock before Recolour locks the same bitmap.
        PixelLock lock(*engine, mBitmap);
        if (!lock.Pixels())
            return;
        ScanGlyphs(lock.Pixels(), lock.Pitch(), size.cx, size.cy);
    }
    mCharMap.fill(kNoGlyph);
    const std::string chars = description.GetString("Font", "");
    // A character's position in the string is its glyph number: in "ABC" the B takes glyph 1. A
    // repeated character keeps its last position, and characters beyond the glyphs found are
    // ignored.
    for (int i = 0; i < mGlyphCount && i < static_cast<int>(chars.size()) && i < kNoGlyph; ++i)
        mCharMap[static_cast<unsigned char>(chars[static_cast<std::size_t>(i)])] =
            static_cast<std::uint8_t>(i);
    Recolour(description, size.cx, size.cy);
    mBitmapWidth = size.cx - 1;
    // Each row gives one line to its markers: 48 lines in 3 rows make glyphs 15 high.
    mGlyphHeight = size.cy / mLineCount - 1;
    mWidestGlyph = 0;
    for (int c = 0; c < 256; ++c)
        mWidestGlyph = std::max(mWidestGlyph, GetGlyphWidth(mCharMap[static_cast<std::size_t>(c)]));
    // Resolved through the default character, so a character without a glyph takes the default's
    // width.
    for (int c = 0; c < 256; ++c)
        mCharWidth[static_cast<std::size_t>(c)] =
            GetGlyphWidth(GetGlyphIndex(static_cast<unsigned char>(c)));
}

void Font::ScanGlyphs(const std::uint16_t* pixels, int pitch, int width, int height) {
    const int rowHeight = height / mLineCount;
    auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y) * pitch + x]; };
    const std::uint16_t reference = at(0, std::min(2, height - 1));
    mAscent = rowHeight <= 3 ? 2 : rowHeight - 1;
    if (rowHeight > 3)
        for (int y = 3; y < rowHeight - 1; ++y)
            if (at(0, y) != reference) {
                mAscent = y;
                break;
            }
    mEdges.fill(0);
    mGlyphRow.fill(0);
    const bool multiRow = mLineCount > 1;
    int count = 0; // edges recorded
    // Rows are laid end to end on one axis, and u is where the current row starts. With marks at
    // 1, 10 and 20 in row 0, u becomes 19; a mark at 1 in row 1 then lands on 20 again, in the
    // reused slot. The edges only meet like this when a row's first mark is at x = 1.
    int u = 0;
    // A glyph's row is kept in a byte: rows past the row tables of a tall bitmap are not
    // scanned.
    const int rows = std::min(mLineCount, kMaxRows);
    for (int r = 0; r < rows && count < kMaxGlyphs; ++r) {
        const int top = r * rowHeight;
        if (multiRow) {
            mRowOffset[static_cast<std::size_t>(r)] = static_cast<std::uint16_t>(u);
            mRowTop[static_cast<std::size_t>(r)] = static_cast<std::uint16_t>(top + 1);
        }
        int rowStart = count;
        for (int x = 1; x < width && count < kMaxGlyphs; ++x) {
            if (at(x, top) == reference || x + u > kMaxEdge)
                continue;
            mEdges[static_cast<std::size_t>(count)] = static_cast<std::uint16_t>(x + u);
            if (multiRow)
                mGlyphRow[static_cast<std::size_t>(count)] = static_cast<std::uint8_t>(r);
            ++count;
        }
        // In a single row every mark starts a glyph and the bitmap's width closes the last one, so
        // mEdges needs one entry more than there are glyphs.
        if (!multiRow) {
            mEdges[static_cast<std::size_t>(count)] =
                static_cast<std::uint16_t>(std::min(width, kMaxEdge));
        } else if (count > rowStart) {
            // The row's last marker closes its last glyph; the next row's first glyph starts
            // there, so its slot is reused.
            --count;
            u = std::max(0, mEdges[static_cast<std::size_t>(count)] - 1);
            rowStart = count;
        }
    }
    mGlyphCount = count;
}

// Draws the glyphs again into a sprite of the font's own, either swapping one ink colour or
// mapping levels onto a ramp between two colours. mBitmap changes only at the very end, so any
// early return leaves the loaded bitmap in use.
void Font::Recolour(const ConfigFile& description, int width, int height) {
    Ventrix* engine = GetEngine();
    std::string type = description.GetString("Type", "");
    const bool replace = EqualNoCase(type, "Color Replacement");
    const bool ramp = EqualNoCase(type, "Alpha Blend");
    unsigned ink = 0, foreground = 0, background = 0;
    if (!(replace && description.FindColor("Color", ink)) &&
        !(ramp && description.FindColor("Foreground Color", foreground) &&
          description.FindColor("Background Color", background)))
        return;
    GSprite* source = engine->GetSprite(mBitmap);
    if (!source || !source->GetSurface())
        return;
    const int kind = source->GetSurface()->GetKind();
    mRecoloured.SetSize("Font", width, height, kind);
    GSprite* copy = engine->GetSprite(mRecoloured.GetHandle());
    if (!copy || !copy->GetSurface())
        return;
    // The recoloured glyphs are made here from the font's file, not kept by a save: a load
    // that remade this picture blank would draw every glyph as a box of the blank colour.
    copy->SetLockTracked(false);
    copy->SetTransparent(source->IsTransparent());
    copy->GetSurface()->SetColorKey(source->GetSurface()->GetColorKey());
    std::uint16_t table[32] = {};
    for (int i = 0; i < 32; ++i) {
        std::uint32_t color = 0;
        for (int shift : {0, 8, 16}) {
            // Signed, because a foreground channel may be darker than the background: from 200 to
            // 100, step 1 gives 197 and step 31 gives 100.
            const int from = static_cast<int>(Channel(background, shift));
            const int to = static_cast<int>(Channel(foreground, shift));
            color |= static_cast<std::uint32_t>(from + (to - from) * i / 31) << shift;
        }
        table[i] = ColorToKindPixel(color, kind);
    }
    // Pixels of this colour pass through the ramp unchanged; for the others the low five bits pick
    // one of the 32 steps.
    const std::uint16_t key = ColorToKindPixel(kMagentaColor, kind);
    const std::uint16_t newInk = ColorToKindPixel(ink, kind);
    PixelLock from(*engine, mBitmap);
    PixelLock to(*engine, mRecoloured.GetHandle());
    if (!from.Pixels() || !to.Pixels())
        return;
    const std::uint16_t oldInk = height > 1 ? from.Pixels()[from.Pitch()] : 0;
    for (int y = 1; y < height; ++y) {
        const std::uint16_t* in = from.Pixels() + static_cast<std::size_t>(y) * from.Pitch();
        std::uint16_t* out = to.Pixels() + static_cast<std::size_t>(y) * to.Pitch();
        for (int x = 0; x < width; ++x) {
            const std::uint16_t p = in[x];
            if (replace)
                out[x] = p == oldInk ? newInk : p;
            else
                out[x] = p == key ? p : table[p & 0x1F];
        }
    }
    // Both locks are still held here; each keeps its own handle, so this change does not affect
    // which sprite is unlocked.
    mBitmap = mRecoloured.GetHandle();
}

// The result can still be kNoGlyph, when the default character has no glyph either.
int Font::GetGlyphIndex(unsigned char c) const {
    const std::uint8_t glyph = mCharMap[c];
    return glyph != kNoGlyph ? glyph : mCharMap[mDefaultChar];
}

int Font::GetGlyphWidth(int glyph) const {
    if (glyph < 0 || glyph >= mGlyphCount)
        return 0;
    return mEdges[static_cast<std::size_t>(glyph) + 1] - mEdges[static_cast<std::size_t>(glyph)];
}

// Takes the row's offset off again: an edge pair of 20 and 31 in a row starting at 19 becomes
// columns 1 to 12. The index is not checked, so it must be below mGlyphCount.
GRect Font::GlyphSource(int glyph) const {
    const auto g = static_cast<std::size_t>(glyph);
    int left = mEdges[g];
    int right = mEdges[g + 1];
    int top = 1;
    if (mLineCount > 1) {
        const std::size_t row = mGlyphRow[g];
        left -= mRowOffset[row];
        right -= mRowOffset[row];
        top = mRowTop[row];
    }
    return GRect(left, top, right, top + mGlyphHeight);
}

// Compares layout and character mapping only; fonts that differ just in name, colours or blit
// effect count as the same.
bool Font::IsSameAs(const Font& other) const {
    if (this == &other)
        return true;
    return mDefaultChar == other.mDefaultChar && mBitmapWidth == other.mBitmapWidth &&
           mGlyphHeight == other.mGlyphHeight && mAscent == other.mAscent &&
           mCharExtra == other.mCharExtra && mLineExtra == other.mLineExtra &&
           mLineCount == other.mLineCount && mEdges == other.mEdges && mCharMap == other.mCharMap;
}
