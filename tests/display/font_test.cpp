// Bitmap fonts: the glyph scan, measuring, wrapping and drawing, with fonts made by the font
// tool's layout library.
#include "engine/core/ventrix.h"
#include "engine/display/font_mgr.h"
#include "engine/display/image_reader.h"
#include "engine/display/surface.h"
#include "engine/storage/config_file.h"
#include "tests/display/font_fixture.h"

#include <map>
#include <set>
#include <utility>
#include <vector>

namespace {
constexpr std::uint32_t kWhite565 = 0xF8FCF8; // white as a 565 pixel reads back

// Wraps the text at the width and expects the lines to end and measure as given.
void ExpectWrap(Font& font, const char* text, int width, const std::vector<int>& ends,
                const std::vector<int>& widths) {
    int gotEnds[8] = {};
    int gotWidths[8] = {};
    const int lines = font.WrapText(gotEnds, gotWidths, 8, nullptr, width, text, -1);
    ASSERT_EQ(lines, static_cast<int>(ends.size()));
    for (int i = 0; i < lines; ++i) {
        EXPECT_EQ(gotEnds[i], ends[static_cast<std::size_t>(i)]) << i;
        EXPECT_EQ(gotWidths[i], widths[static_cast<std::size_t>(i)]) << i;
    }
}
} // namespace

TEST_F(FontTest, TwoRowFontCentredInARectPutsEveryGlyphWhereItBelongs) {
    WriteFont(PatternLayout("two", "ABCDEFGH", 2));
    Font font("two");
    ASSERT_EQ(font.GetGlyphCount(), 8);
    EXPECT_EQ(font.GetLineCount(), 2);
    EXPECT_EQ(font.GetGlyphHeight(), 7);
    EXPECT_EQ(font.GetAscent(), 5);
    EXPECT_EQ(font.GetWidestGlyph(), 5);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(font.GetGlyphWidth(i), 2 + i % 4) << i;

    const std::uint32_t canvas = mEngine.CreateSprite("canvas", 80, 40, kKind565);
    ASSERT_TRUE(mEngine.FillSprite(canvas, 0, nullptr, 1.0f));
    font.DrawTextInRect(canvas, GRect(0, 0, 80, 40), kFontAnchorMiddle,
                        kAlignCenter | kAlignVCenter, "AB\nCDE", -1, nullptr, nullptr);

    // Two lines of 7 pixels centred on y = 20; each line centred on x = 40.
    std::set<std::pair<int, int>> ink;
    const struct {
        const char* text;
        int top;
    } lines[] = {{"AB", 14}, {"CDE", 21}};
    for (const auto& line : lines) {
        int width = 0;
        for (const char* c = line.text; *c; ++c)
            width += 2 + (*c - 'A') % 4;
        int x = 40 - width / 2;
        for (const char* c = line.text; *c; ++c) {
            const int glyph = *c - 'A';
            for (int y = 0; y < 7; ++y)
                for (int gx = 0; gx < 2 + glyph % 4; ++gx)
                    if (Ink(glyph, gx, y))
                        ink.insert({x + gx, line.top + y});
            x += 2 + glyph % 4;
        }
    }
    int wrong = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 80; ++x) {
            const std::uint32_t expected = ink.count({x, y}) ? kWhite565 : 0;
            if (mEngine.GetSpritePixel(canvas, x, y) != expected && ++wrong < 5)
                ADD_FAILURE() << "pixel " << x << "," << y;
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(FontTest, MeasuringCountsLinesAndUnmappedCharactersHaveNoWidth) {
    // "Font" names fewer characters than there are glyphs; the space has no glyph either.
    WriteFont(PatternLayout("short", "abcd", 1), "Font = ab\n");
    Font font("short");
    EXPECT_EQ(font.GetGlyphCount(), 4);
    EXPECT_EQ(font.GetGlyphIndex('a'), 0);
    EXPECT_EQ(font.GetGlyphIndex('c'), Font::kNoGlyph);
    const struct {
        const char* text;
        GSize size;
        int count;
    } cases[] = {
        {"", GSize(0, 7), 0},       {"a", GSize(2, 7), 1},     {"a\n", GSize(2, 14), 1},
        {"ab\nb", GSize(5, 14), 2}, {"abc d", GSize(5, 7), 5}, {"a\r\nb", GSize(3, 14), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        GSize size;
        int count = -1;
        font.MeasureText(&size, &count, 1000, c.text, -1);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(count, c.count);
    }
    GSize size;
    int count = 0;
    font.MeasureText(&size, &count, 4, "abab", -1);
    EXPECT_EQ(count, 1); // "ab" is 5 wide
    EXPECT_EQ(size.cx, 2);
}

TEST_F(FontTest, WrappingBreaksAfterBreakCharactersAndAlwaysMakesProgress) {
    // Widths: a 2, blank 3, b 4, c 5, d 2.
    WriteFont(PatternLayout("wrap", "a bcd", 1));
    Font font("wrap");
    const struct {
        const char* text;
        int width;
        std::vector<int> ends;
        std::vector<int> widths;
    } cases[] = {
        {"ab cd", 14, {3, 5}, {9, 7}},         // fits "ab c": breaks after the blank
        {"abc", 1, {1, 2, 3}, {2, 4, 5}},      // narrower than any glyph: one character a line
        {"a\n\nb", 100, {2, 3, 4}, {2, 0, 4}}, // an empty line between
        {"a\n", 100, {2}, {2}},                // a final line feed starts no line
        {"bcbc", 10, {2, 4}, {9, 9}},          // no break character: cut where it stops fitting
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ExpectWrap(font, c.text, c.width, c.ends, c.widths);
    }
    // More lines than recorded are still counted.
    int end = 0;
    EXPECT_EQ(font.WrapText(&end, nullptr, 1, nullptr, 1, "abcd", -1), 4);
    EXPECT_EQ(end, 1);
}

// The spacing after each glyph counts while a line fills and not at its end; with positive
// spacing a run of glyphs is measured whole, so a run that stops fitting part-way, or fits to
// the last pixel, is where a wrong sum would show.
TEST_F(FontTest, WrappingCountsTheCharacterSpacingPositiveOrNegative) {
    // Widths: a 2, blank 3, b 4, c 5, d 2.
    const struct {
        int extra;
        const char* text;
        int width;
        std::vector<int> ends;
        std::vector<int> widths;
    } cases[] = {
        {1, "ab cd", 14, {3, 5}, {11, 8}}, // "ab " is 12 with its spacing; "c" would end at 17
        {1, "bcbc", 10, {2, 4}, {10, 10}}, // the run stops fitting at its third glyph
        {1, "bcbc", 21, {4}, {21}},        // the last glyph ends on the last pixel
        {1, "bcbc", 20, {3, 4}, {15, 5}},  // one pixel short
        {-1, "ab cd", 9, {3, 5}, {7, 6}},  {-1, "bcbc", 10, {2, 4}, {8, 8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " spacing " + std::to_string(c.extra) + " width " +
                     std::to_string(c.width));
        fonttools::FontLayout layout = PatternLayout("spaced", "a bcd", 1);
        layout.charExtra = c.extra;
        WriteFont(layout);
        Font font("spaced");
        ExpectWrap(font, c.text, c.width, c.ends, c.widths);
    }
}

// An edit box lays out again only the lines an edit can reach, trusting two things of a wrap's
// lines: a line is the same whatever the text does after the last position it looked at, and
// where no advance is negative those positions never fall from one line to the next. Seeded
// texts of every kind of break, at spacings below, at and above zero, edited at every place
// past that position.
TEST_F(FontTest, AWrappedLineIsTheSameWhateverFollowsWhereItStoppedLooking) {
    // Widths: a 2, blank 3, b 4, c 5, d 2, - 3, / 4.
    unsigned seed = 77;
    auto next = [&seed](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    static const char kAlphabet[] = "aaabbcd  \n\r\t-/";
    for (const int extra : {-1, 0, 2}) {
        fonttools::FontLayout layout = PatternLayout("edited", "a bcd-/", 1);
        layout.charExtra = extra;
        WriteFont(layout);
        Font font("edited");
        EXPECT_EQ(font.WrapStopsRise(), extra >= 0);
        const Font::WrapTables tables = font.MakeWrapTables(nullptr);
        for (int round = 0; round < 40; ++round) {
            std::string text;
            for (unsigned n = 1 + next(40); n > 0; --n)
                text += kAlphabet[next(sizeof kAlphabet - 1)];
            const int width = static_cast<int>(next(30));
            const int end = static_cast<int>(text.size());
            SCOPED_TRACE(testing::Message()
                         << "spacing " << extra << " width " << width << " \"" << text << "\"");
            int lines = 0;
            int lastStop = -1;
            for (int pos = 0; pos < end; ++lines) {
                const Font::WrappedLine line = font.WrapLine(tables, width, text.c_str(), pos, end);
                ASSERT_GT(line.next, pos);
                ASSERT_GE(line.stop, line.next - 1);
                if (extra >= 0) {
                    EXPECT_GE(line.stop, lastStop);
                }
                lastStop = line.stop;
                for (int at = line.stop + 1; at <= end; ++at) {
                    const std::string before = text.substr(0, static_cast<std::size_t>(at));
                    const std::string after = text.substr(static_cast<std::size_t>(at));
                    std::vector<std::string> edited = {before, before + "b" + after,
                                                       before + " " + after, before + "\n" + after};
                    if (!after.empty())
                        edited.push_back(before + after.substr(1));
                    for (const std::string& changed : edited) {
                        const Font::WrappedLine again = font.WrapLine(
                            tables, width, changed.c_str(), pos, static_cast<int>(changed.size()));
                        EXPECT_EQ(again.next, line.next) << "edit at " << at << ": " << changed;
                        EXPECT_EQ(again.width, line.width) << "edit at " << at << ": " << changed;
                        EXPECT_EQ(again.stop, line.stop) << "edit at " << at << ": " << changed;
                    }
                }
                pos = line.next;
            }
            // The wrap is these lines.
            EXPECT_EQ(font.WrapText(nullptr, nullptr, 0, nullptr, width, text.c_str(), end), lines);
        }
    }
}

// A font of type "Color Replacement" draws its ink (the colour at (0, 1) of its bitmap) in the
// description's "Color" and every other glyph pixel as it is.
TEST_F(FontTest, ColorReplacementDrawsTheInkInTheFontsColourAndKeepsTheRest) {
    constexpr std::uint32_t kMagenta = 0xFF00FF, kInk = 0xFFFFFF, kGrey = 0x808080;
    // One glyph in columns 1 to 3, a marker above it; column 0 carries the ink at (0, 1).
    const char* rows[] = {"MKMM", "IIGM", "MMIG", "MGMI", "MIIM"};
    TestImage image{4, 5, std::vector<std::uint8_t>(4 * 5 * 3)};
    int inks = 0, greys = 0;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 4; ++x) {
            const char c = rows[y][x];
            image.Set(x, y, c == 'I' ? kInk : c == 'G' ? kGrey : c == 'K' ? 0u : kMagenta);
            if (x > 0 && y > 0) {
                inks += c == 'I';
                greys += c == 'G';
            }
        }
    WriteFile("swap.bmp", EncodeImage(image, kImageBmp24));
    WriteFile("swap.fon", "Bitmap Name = swap\nLine Count = 1\nType = Color Replacement\n"
                          "Color = 0/255/0\nFont = A\n");
    Font font("swap");
    ASSERT_EQ(font.GetGlyphCount(), 1);
    const std::uint32_t canvas = mEngine.CreateSprite("canvas", 12, 12, kKind565);
    ASSERT_TRUE(mEngine.FillSprite(canvas, 0, nullptr, 1.0f));
    font.DrawText(canvas, GPoint(4, 8), kFontAnchorBaseline, "A", -1, nullptr, nullptr);
    std::map<std::uint32_t, int> drawn;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            if (const std::uint32_t p = mEngine.GetSpritePixel(canvas, x, y); p != 0)
                ++drawn[p];
    EXPECT_EQ(drawn, (std::map<std::uint32_t, int>{{0x00FC00, inks}, {kGrey, greys}}));
}

TEST_F(FontTest, DrawingOutsideTheClipDrawsNothing) {
    WriteFont(PatternLayout("clip", "ABCD", 1));
    Font font("clip");
    const std::uint32_t canvas = mEngine.CreateSprite("canvas", 30, 30, kKind565);
    ASSERT_TRUE(mEngine.FillSprite(canvas, 0, nullptr, 1.0f));
    const GRect clip(5, 5, 25, 15);
    font.DrawText(canvas, GPoint(5, 15), kFontAnchorBottom + 0, "ABCD", -1, &clip, nullptr);
    font.DrawText(canvas, GPoint(5, 30), kFontAnchorBaseline, "ABCD", -1, &clip, nullptr);
    font.DrawText(canvas, GPoint(25, 10), kFontAnchorMiddle, "ABCD", -1, &clip, nullptr);
    // The first line is drawn, cut at the clip; nothing lands outside it.
    int inside = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            if (mEngine.GetSpritePixel(canvas, x, y) != 0) {
                EXPECT_TRUE(x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom)
                    << x << "," << y;
                ++inside;
            }
    EXPECT_GT(inside, 0);
}

TEST_F(FontTest, OddLineCountsAreClampedAndAMissingDescriptionIsReported) {
    for (const char* count : {"0", "-3", "1000"}) {
        SCOPED_TRACE(count);
        WriteFont(PatternLayout("odd", "ABCD", 1), std::string("Line Count = ") + count + "\n");
        Font font("odd");
        EXPECT_GE(font.GetLineCount(), 1);
        EXPECT_LE(font.GetLineCount(), 4);
        font.GetTextExtent("ABCD", -1);
        mEngine.m_Sprites.Clear();
    }
    EXPECT_ANY_THROW(Font("nowhere"));
    bool reported = false;
    for (const std::string& line : mEngine.errors)
        reported |= line.find("Unable to initialize font 'nowhere' - cannot find configuration "
                              "file.") != std::string::npos;
    EXPECT_TRUE(reported);
}

TEST_F(FontTest, TheManagerKeepsOneFontPerNameIgnoringCase) {
    WriteFont(PatternLayout("f_arial_t12", "ABCD", 1));
    WriteFont(PatternLayout("other", "ABCD", 1));
    FontMgr fonts;
    EXPECT_EQ(GetFontMgr(), &fonts);
    Font* standard = fonts.GetFont(nullptr);
    EXPECT_EQ(standard->GetName(), "f_arial_t12");
    EXPECT_EQ(fonts.GetFont(""), standard);
    EXPECT_EQ(fonts.GetFont("F_Arial_T12"), standard);
    Font* other = fonts.GetFont("Other");
    EXPECT_NE(other, standard);
    EXPECT_EQ(fonts.GetCount(), 2);
    EXPECT_TRUE(other->IsSameAs(*standard)); // the same glyphs under two names
}

TEST_F(FontTest, ATallBitmapWithManyRowsKeepsItsTablesInBounds) {
    // 600 rows of one two-pixel glyph each, over a 4 x 1200 bitmap: more rows than a glyph's row
    // byte can name and more glyphs than the font holds.
    const int width = 4, height = 1200, rows = 600;
    const std::uint32_t bitmap = mEngine.CreateSprite("tall", width, height, kKindScreen);
    int pitch = 0;
    std::uint16_t* pixels = mEngine.LockSpritePixels(bitmap, &pitch);
    ASSERT_NE(pixels, nullptr);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[static_cast<std::size_t>(y) * (pitch / 2) + x] =
                y % (height / rows) == 0 && (x == 1 || x == 3) ? 0xFFFF : 0;
    mEngine.UnlockSpritePixels(bitmap);
    ConfigFile description;
    description.Scan("Bitmap Name = tall\nLine Count = 600\nFont = ABC\n");
    description.SetSection("");
    Font font;
    font.Configure(description);
    EXPECT_EQ(font.GetLineCount(), rows);
    EXPECT_LE(font.GetGlyphCount(), Font::kMaxGlyphs);
    EXPECT_GE(font.GetGlyphCount(), 200);
    EXPECT_EQ(font.GetGlyphWidth(200), 2);
    EXPECT_EQ(font.GetTextExtent("ABC", -1).cx, 6);
}

// An outlined font rings each glyph's ink, inside its cell, with the ramp's background colour,
// so that pale text keeps a dark edge over pale ground; without the outline the ground shows
// round the ink.
TEST_F(FontTest, AnOutlinedGlyphsInkIsRingedWithTheBackgroundColourInsideItsCell) {
    // As pixels read back: 0x00BBGGRR, 565 precision.
    constexpr std::uint32_t kGround = 0x808080, kBlue = 0xF80000;
    for (const bool outline : {false, true}) {
        SCOPED_TRACE(outline ? "outlined" : "plain");
        // One glyph, 4 wide and 7 high, its ink at (1, 3) and (2, 3): the ring's right column
        // is the cell's last; its left one the first.
        fonttools::FontLayout layout;
        layout.name = outline ? "ringed" : "bare";
        layout.cellHeight = 7;
        layout.ascent = 5;
        layout.background = 0xFF0000; // blue, 0xBBGGRR
        layout.outline = outline;
        fonttools::Glyph glyph;
        glyph.code = 'o';
        glyph.width = 4;
        glyph.coverage.assign(4 * 7, 0);
        glyph.coverage[3 * 4 + 1] = glyph.coverage[3 * 4 + 2] = 255;
        layout.glyphs.push_back(glyph);
        WriteFont(layout);
        Font font(layout.name.c_str());
        ASSERT_EQ(font.GetGlyphCount(), 1);
        const std::uint32_t canvas =
            mEngine.CreateSprite(outline ? "ringed canvas" : "bare canvas", 12, 12, kKind565);
        ASSERT_TRUE(mEngine.FillSprite(canvas, kGround, nullptr, 1.0f));
        // The baseline 5 rows below the cell's top: the cell's top-left at (4, 2).
        font.DrawText(canvas, GPoint(4, 7), kFontAnchorBaseline, "o", -1, nullptr, nullptr);
        int wrong = 0;
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x) {
                const int gx = x - 4, gy = y - 2;
                const bool ink = gy == 3 && (gx == 1 || gx == 2);
                const bool ring = !ink && gx >= 0 && gx <= 3 && gy >= 2 && gy <= 4;
                const std::uint32_t p = mEngine.GetSpritePixel(canvas, x, y);
                const bool right = ink    ? p != kGround && p != kBlue
                                   : ring ? p == (outline ? kBlue : kGround)
                                          : p == kGround;
                if (!right && ++wrong < 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << " reads " << std::hex << p;
            }
        EXPECT_EQ(wrong, 0);
    }
}
