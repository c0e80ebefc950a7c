// Captions: balanced and centred lines, at most three on screen with the newest at the bottom,
// each in its speaker's colour from the colour file, and gone when their time is up.
#include "app/actions/noun_table.h"
#include "app/screens/caption_mgr.h"
#include "app/ui/layer.h"
#include "app/ui/layer_mgr.h"
#include "app/world/game/game_state.h"
#include "engine/core/timer.h"
#include "engine/display/font.h"
#include "engine/display/font_mgr.h"
#include "engine/storage/registry.h"
#include "platform/os/settings_hive.h"
#include "tests/app/ui_fixture.h"

#include <algorithm>
#include <string>

namespace {

// Runs captions and their manager against a real layer, with fonts made for the test. SetUp writes
// the colour file and four fonts, then hangs the manager in the global layer, so the tests reach
// it through one pointer. Adding a caption returns a handle, zero when nothing is shown, and
// FindCaption turns a handle into the live caption or null once it has gone. The tests compare
// rectangles measured up from the screen's bottom edge at 480, move time on with Tick, and read
// pixels back after a Frame.
constexpr const char* kColorFile = "[FONTCOLORS]\n"
                                   "WREN = lime\n"
                                   "TOBIAH = tangerine\n"
                                   "MAID = limme\n"
                                   "NOTLISTED = Ivory\n";

class CaptionTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        mDir.Write("fontcolor.txt", kColorFile);
        for (const char* name : {"f_lime", "f_tangerine", "f_ivory", "f_cherryred"})
            WriteColorFont(name, Ink(name), std::string(kChars) + ".,");
        captions = GetCaptionMgr();
        ASSERT_NE(captions, nullptr);
        ui->GetGlobalLayer()->AddChild(captions, true);
    }
    // A name that matches none of the three falls through to the last value, which is how f_ivory
    // gets its ink. No ink is zero, because the pixel test takes zero for background.
    static std::uint32_t Ink(const std::string& font) {
        if (font == "f_lime")
            return 0x00FF00;
        if (font == "f_tangerine")
            return 0x0080FF;
        if (font == "f_cherryred")
            return 0x2000C0;
        return 0xF0FFFF;
    }
    // Gives 5n - 1 characters, since the first word has no space before it: Words(33) is 33 * 4 +
    // 32 = 164.
    static std::string Words(int n) {
        std::string text;
        for (int i = 0; i < n; ++i)
            text += i == 0 ? "word" : " word";
        return text;
    }
    static int LineWidth(const Caption& c, int line) {
        const int start = line == 0 ? 0 : c.mBreakOffsets[static_cast<std::size_t>(line - 1)];
        const int end = c.mBreakOffsets[static_cast<std::size_t>(line)];
        return c.mFont->GetTextExtent(c.mText.c_str() + start, end - start).cx;
    }
    CaptionMgr* captions = nullptr;
};

} // namespace

TEST_F(CaptionTest, LinesAreBalancedCentredAndCutAtTwenty) {
    Font* font = mFonts->GetFont("f_lime");
    const struct {
        std::string text;
        int width;
        int lines;
    } cases[] = {
        {"short line", 640, 1},
        // 160 glyphs wide at 640 (four short of the width): the second line holds one word; the
        // balanced wrap spreads the words over two even lines.
        {Words(33), 640, 2},
        {Words(300), 100, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.size());
        Caption caption(GPoint(0, 480), c.width, c.text, font);
        // An assertion, because the loop below reads the offsets of exactly this many lines.
        ASSERT_EQ(caption.mNumLines, c.lines);
        EXPECT_EQ(caption.mYOffset, c.lines * font->GetLineStep() + font->GetLineExtra());
        // The point given is the bottom left corner: the caption grows upwards from 480 by its own
        // height.
        EXPECT_EQ(caption.GetRect(), GRect(0, 480 - caption.mYOffset, c.width, 480));
        for (int i = 0; i < c.lines; ++i)
            EXPECT_EQ(caption.mXOffsets[static_cast<std::size_t>(i)],
                      c.width / 2 - LineWidth(caption, i) / 2)
                << "line " << i << " is not centred";
        if (c.lines == 2) {
            // One word and its space are five glyphs of 4 pixels, so the lines may differ by 20
            // pixels at most.
            EXPECT_LE(std::abs(LineWidth(caption, 0) - LineWidth(caption, 1)), 5 * 4)
                << "the two lines are not balanced";
        }
    }
    Caption single(GPoint(0, 480), 640, "short line", font);
    // The only line ends at the end of the text, and "short line" has ten characters.
    EXPECT_EQ(single.mBreakOffsets[0], 10);
}

TEST_F(CaptionTest, AFontWithoutGlyphsStillLaysOutInBoundedSteps) {
    Font empty;
    // With no glyph to measure, 999 characters must still end in a bounded number of lines; the
    // exact number is left open.
    Caption caption(GPoint(0, 480), 640, Words(200), &empty);
    EXPECT_LE(caption.mNumLines, Caption::kMaxLines);
}

TEST_F(CaptionTest, TheNewestStandsAtTheBottomAndAFourthPushesTheOldestOut) {
    const int a = captions->AddCaptionForNoun("first", NounTable::GetId("WREN"));
    const int b = captions->AddCaptionForNoun("second", NounTable::GetId("TOBIAH"));
    const int c = captions->AddCaption("third", "lime");
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    ASSERT_NE(c, 0);
    // Each text here fits on one line, so one caption's height serves as the unit for the whole
    // stack.
    const int step = captions->FindCaption(c)->GetRect().GetSize().cy;
    EXPECT_EQ(captions->FindCaption(c)->GetRect().bottom, 480);
    EXPECT_EQ(captions->FindCaption(b)->GetRect().bottom, 480 - step);
    EXPECT_EQ(captions->FindCaption(a)->GetRect().bottom, 480 - 2 * step);

    // The middle one goes: the oldest comes down onto the newest.
    captions->RemoveCaption(b);
    EXPECT_EQ(captions->FindCaption(b), nullptr);
    EXPECT_EQ(captions->FindCaption(a)->GetRect().bottom, 480 - step);
    EXPECT_EQ(captions->FindCaption(c)->GetRect().bottom, 480);
    captions->RemoveCaption(b); // no longer shown: nothing changes
    EXPECT_EQ(captions->GetCaptions().size(), 2u);

    // Two captions are left after the removal, so this one makes three and only the next pushes
    // the oldest out.
    const int d = captions->AddCaption("fourth", "lime");
    const int e = captions->AddCaption("fifth", "lime");
    EXPECT_EQ(captions->FindCaption(a), nullptr) << "the oldest stays past three";
    ASSERT_EQ(captions->GetCaptions().size(), 3u);
    // The list runs from newest to oldest, the front being the caption at the bottom.
    EXPECT_EQ(captions->GetCaptions().front()->mHandle, e);
    EXPECT_EQ(captions->FindCaption(e)->GetRect().bottom, 480);
    EXPECT_EQ(captions->FindCaption(d)->GetRect().bottom, 480 - step);
    EXPECT_EQ(captions->FindCaption(c)->GetRect().bottom, 480 - 2 * step);
    // The manager's own rectangle covers its three captions over the full width.
    EXPECT_EQ(captions->GetRect(), GRect(0, 480 - 3 * step, 640, 480));
    captions->ClearCaptions();
    EXPECT_TRUE(captions->GetCaptions().empty());
}

TEST_F(CaptionTest, EachSpeakerTakesItsColourAndUnknownsTheirFallbacks) {
    EXPECT_EQ(captions->GetColorForName("WREN"), "lime");
    EXPECT_EQ(captions->GetColorForName("NOBODY"), "ivory") << "an unlisted noun";
    const struct {
        const char* noun;
        const char* font;
    } cases[] = {
        {"WREN", "f_lime"},
        {"TOBIAH", "f_tangerine"},
        {"LAMP", "f_ivory"},
        // A misspelt colour is no colour: the default colour, never a font "f_limme".
        {"MAID", "f_cherryred"},
    };
    // The fourth caption pushes out the first, so each one is checked straight after it is added.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.noun);
        const int handle = captions->AddCaptionForNoun("Hello", NounTable::GetId(c.noun));
        ASSERT_NE(handle, 0);
        EXPECT_EQ(captions->FindCaption(handle)->mFont->GetName(), c.font);
    }
}

TEST_F(CaptionTest, TheColourTestTakesExactlyTheFortyFourColours) {
    // With a font for each colour in the list, a null below for a listed name cannot come from a
    // missing font file.
    for (std::string_view name : kCaptionColors)
        WriteColorFont("f_" + std::string(name), 0xFFFFFF);
    for (std::string_view name : kCaptionColors) {
        Font* font = captions->GetColorFont(std::string(name));
        ASSERT_NE(font, nullptr) << name;
        EXPECT_EQ(font->GetName(), "f_" + std::string(name));
    }
    std::string upper = "ThIsTlE";
    EXPECT_NE(captions->GetColorFont(upper), nullptr) << "case does not matter";
    // Near misses: beginnings of colour names, a letter too many and a trailing space must not
    // match.
    for (const char* wrong :
         {"", "a", "g", "gr", "li", "limme", "lim", "pu", "thistles", "zebra", "cherry", "almond "})
        EXPECT_EQ(captions->GetColorFont(wrong), nullptr) << '"' << wrong << '"';
}

TEST_F(CaptionTest, NothingIsShownWhileSkippingWithCaptionsOffOrWithoutText) {
    EXPECT_EQ(captions->AddCaption("", "lime"), 0);
    {
        // The inner block ends the skipping state, so that the refusal further down can only come
        // from the setting.
        GameStateLock skipping(kSkippingActionState);
        EXPECT_EQ(captions->AddCaption("skipped", "lime"), 0);
    }
    Registry settings(nullptr, nullptr, std::string());
    captions->SetSettings(&settings);
    settings.SetCaptions(false);
    // Follows each change of the setting, so that the manager takes up the new value.
    captions->UpdateEnabled(true);
    EXPECT_EQ(captions->AddCaption("off", "lime"), 0);
    EXPECT_TRUE(captions->GetCaptions().empty());
    settings.SetCaptions(true);
    captions->UpdateEnabled(true);
    EXPECT_NE(captions->AddCaption("on", "lime"), 0);
    captions->SetCaptionTimeout(0, 10, Timer::kGameTime); // handle 0: nothing
    // The registry is a local and the manager outlives it, so the pointer must be taken back
    // before the test returns.
    captions->SetSettings(nullptr);
}

TEST_F(CaptionTest, ATimedOutCaptionLeavesAndTheOthersCloseTheGap) {
    const int old = captions->AddCaption("older", "lime");
    const int timed = captions->AddCaption("timed", "lime");
    captions->SetCaptionTimeout(timed, 1000, Timer::kGameTime);
    Tick(999);
    EXPECT_NE(captions->FindCaption(timed), nullptr);
    // This makes 1001 ms in all. The test pins 999 as still shown and 1001 as gone, and leaves
    // 1000 itself open.
    Tick(2);
    EXPECT_EQ(captions->FindCaption(timed), nullptr);
    EXPECT_EQ(captions->FindCaption(old)->GetRect().bottom, 480);
}

TEST_F(CaptionTest, CaptionPixelsAreTheSpeakersColour) {
    // On a black screen, whatever is not zero inside a caption's rectangle must be its text.
    ClearScreen(0);
    const int wren = captions->AddCaptionForNoun("Wren", NounTable::GetId("WREN"));
    const int toby = captions->AddCaptionForNoun("Toby", NounTable::GetId("TOBIAH"));
    ui->GetGlobalLayer()->Invalidate();
    Frame();
    for (const auto& [handle, ink] :
         {std::pair{wren, Ink("f_lime")}, std::pair{toby, Ink("f_tangerine")}}) {
        const GRect r = captions->FindCaption(handle)->GetRect();
        int inked = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const std::uint16_t p = Pixel(x, y);
                if (p == 0)
                    continue;
                ++inked;
                // Compared exactly, so a blended edge pixel would fail as much as a wrong colour.
                ASSERT_EQ(p, To565(ink)) << x << "," << y;
            }
        EXPECT_GT(inked, 4 * 3 * 5) << "no text drawn";
    }
}
