#pragma once
// Bitmap fonts: one sprite holds every glyph side by side, described by "<name>.fon". A font
// measures text, breaks it into lines and draws it glyph by glyph with the sprite blits, with
// clipping and alignment; it may be recoloured when it is loaded.
#include "engine/core/rect.h"
#include "engine/display/auto_sprite.h"
#include "engine/display/blit_fx.h"

#include <array>
#include <cstdint>
#include <string>

class ConfigFile;

// Vertical anchors of Font::DrawText.
enum : int {
    kFontAnchorBaseline = 0,
    kFontAnchorHalfAscent = 1,
    kFontAnchorMiddle = 2,
    kFontAnchorBottom = 3
};

// Alignment flags of Font::DrawTextAligned: horizontal bits 0x38, vertical bits 0x07.
enum : int {
    kAlignHorzMask = 0x38,
    kAlignLeft = 0x38,
    kAlignCenter = 0x18,
    kAlignRight = 0x08,
    kAlignVertMask = 0x07,
    kAlignTop = 0x07,
    kAlignVCenter = 0x03,
    kAlignBottom = 0x01,
};

class Font {
public:
    static constexpr int kMaxGlyphs = 256;
    static constexpr std::uint8_t kNoGlyph = 255;
    // Rows past this many are not scanned: a glyph's row is kept in a byte.
    static constexpr int kMaxRows = 256;

    explicit Font(const char* name);
    // A font without glyphs until Configure is given a description.
    Font() { mCharMap.fill(kNoGlyph); }
    ~Font() = default;
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Reads name + ".fon" through the current file manager; a missing file is reported and
    // leaves the font without glyphs.
    bool Load(const char* name);
    // Scans the glyph bitmap named by the description and builds the tables.
    void Configure(const ConfigFile& description);

    // The glyph of a character: its own, else the default character's, else kNoGlyph.
    int GetGlyphIndex(unsigned char c) const;
    // The width of a glyph index; 0 for kNoGlyph.
    int GetGlyphWidth(int glyph) const;

    // length -1: up to the NUL.
    void MeasureText(GSize* size, int* count, int maxWidth, const char* text, int length) const;
    GSize GetTextExtent(const char* text, int length) const;
    // Line ends are offsets where the next line starts. breakChars null: " \t-/". Returns the
    // number of lines, also those not recorded. Every line takes at least one character.
    int WrapText(int* lineEnds, int* lineWidths, int maxLines, const char* breakChars, int maxWidth,
                 const char* text, int length) const;

    // What a wrap reads its text with: the break characters, and the characters a line looks
    // at one by one (breaks, line ends, tabs; every character where the spacing is negative).
    struct WrapTables {
        std::array<bool, 256> breaks{};
        std::array<bool, 256> stops{};
    };
    // breakChars null: " \t-/".
    WrapTables MakeWrapTables(const char* breakChars) const;
    // One line of a wrap, from `pos` of a text `end` characters long: where the next line
    // starts, the line's width, and the last position the line looked at (the character that
    // ended it, or the end). A change after that position leaves the line as it is.
    struct WrappedLine {
        int next = 0;
        int width = 0;
        int stop = 0;
    };
    WrappedLine WrapLine(const WrapTables& tables, int maxWidth, const char* text, int pos,
                         int end) const;
    // True when no character's advance with the spacing is negative. Then a line looks no
    // earlier than the line before it did: the last positions of a wrap's lines never fall.
    bool WrapStopsRise() const;

    void DrawText(std::uint32_t target, GPoint point, int anchor, const char* text, int length,
                  const GRect* clip, const GBlitFx* fx) const;
    void DrawTextAligned(std::uint32_t target, GPoint point, int anchor, int align,
                         const char* text, int length, const GRect* clip, const GBlitFx* fx) const;
    void DrawTextInRect(std::uint32_t target, const GRect& rect, int anchor, int align,
                        const char* text, int length, const GRect* clip, const GBlitFx* fx) const;

    bool IsSameAs(const Font& other) const;

    const std::string& GetName() const { return mName; }
    std::uint32_t GetBitmap() const { return mBitmap; }
    int GetBitmapWidth() const { return mBitmapWidth; }
    int GetGlyphHeight() const { return mGlyphHeight; }
    int GetAscent() const { return mAscent; }
    int GetWidestGlyph() const { return mWidestGlyph; }
    int GetCharExtra() const { return mCharExtra; }
    int GetLineExtra() const { return mLineExtra; }
    int GetLineCount() const { return mLineCount; }
    int GetGlyphCount() const { return mGlyphCount; }
    int GetLineStep() const { return mGlyphHeight + mLineExtra; }
    // Left edge of the glyph in the font's x space (its source x plus its row's offset).
    int GetGlyphEdge(int glyph) const { return mEdges[static_cast<std::size_t>(glyph)]; }

private:
    void ScanGlyphs(const std::uint16_t* pixels, int pitch, int width, int height);
    void Recolour(const ConfigFile& description, int width, int height);
    // The glyph's source rectangle in the bitmap.
    GRect GlyphSource(int glyph) const;

    std::string mName;
    std::uint32_t mBitmap = 0;
    GAutoSprite mRecoloured;
    GBlitFx mBlitFx;
    int mBitmapWidth = 0;
    int mGlyphHeight = 0;
    int mAscent = 0;
    int mWidestGlyph = 0;
    int mCharExtra = 0;
    int mLineExtra = 0;
    int mLineCount = 1;
    int mGlyphCount = 0;
    std::array<std::uint16_t, kMaxGlyphs + 1> mEdges{};
    std::array<std::uint8_t, kMaxGlyphs> mGlyphRow{};
    std::array<std::uint16_t, kMaxRows> mRowOffset{};
    std::array<std::uint16_t, kMaxRows> mRowTop{};
    std::array<std::uint8_t, 256> mCharMap{};
    // The advance of every character's glyph (the default's for those without one), so text
    // is measured without two look-ups a character.
    std::array<int, 256> mCharWidth{};
    unsigned char mDefaultChar = ' ';
};
