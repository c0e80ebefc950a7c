// Single- and multi-line edit boxes: a typing session made of key-downs and the characters the
// window system translates from them, in every limit mode; the edit keys; the clipboard; the
// caret's blink on the virtual clock and its pixels.
#include "app/ui/edit_box.h"
#include "app/ui/edit_box_multi.h"
#include "app/world/stage/inset_widgets.h"
#include "engine/core/clipboard.h"
#include "engine/core/parent_control.h"
#include "platform/backend/headless/headless_backend.h"
#include "platform/os/key_of_char.h"
#include "platform/os/message_queue.h"
#include "tests/app/ui_widget_fixture.h"

#include <iterator>
#include <string>

namespace {

constexpr int kCtrl = kButtonCtrl;
constexpr std::uint32_t kCaretColor = 0x00FF00;

class EditBoxTest : public WidgetTest {
protected:
    // Each character as the player types it: the key goes down, the window system makes the
    // character from it, and both reach the box through the interface manager.
    void Type(const std::string& text) {
        for (char c : text) {
            const short key = plat::VkKeyScan(c);
            ASSERT_GE(key, 0) << c;
            PressKey(key & 0xFF);
        }
    }
    void PressKey(int key, int flags = 0) {
        ui->OnKeyDown(key, flags);
        plat::MSG down{};
        down.message = plat::WM_KEYDOWN;
        down.wParam = static_cast<plat::WPARAM>(key);
        if (flags == 0 && plat::TranslateMessage(&down)) {
            plat::MSG ch{};
            while (plat::PeekMessage(&ch, nullptr, plat::WM_CHAR, plat::WM_CHAR, plat::PM_REMOVE))
                ui->OnChar(static_cast<int>(ch.wParam), 0);
        }
    }
    void SetClipboard(const std::string& text) {
        GClipboard clipboard;
        ASSERT_TRUE(clipboard.Open());
        clipboard.SetText(text.c_str(), static_cast<int>(text.size()));
    }
    std::string Clipboard() {
        GClipboard clipboard;
        return clipboard.Open() ? clipboard.GetText() : std::string();
    }
    template <class Box> void Focus(Box& box) {
        box.Show(true);
        ui->SetKeyCapture(&box);
    }
};

TEST_F(EditBoxTest, ATypingSessionStopsWhereEachLimitModeSays) {
    // 4-pixel glyphs: 25 fit the single box's 100 pixels, 10 a line of the multi-line box,
    // whose 15 pixels hold two lines.
    const std::string typed = "hello world 0123456789 abcdefghij";
    const struct {
        const char* what;
        bool multi;
        int mode;
        std::string expected;
    } cases[] = {
        {"single, no limit", false, 0, typed},
        {"single, five characters", false, 1, "hello"},
        {"single, the width", false, 2, typed.substr(0, 25)},
        {"multi, no limit", true, 0, typed},
        {"multi, five characters", true, 1, "hello"},
        {"multi, the width", true, 2, typed.substr(0, 10)},
        {"multi, the box", true, 3, "hello world 0123"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<SingleLineEditBox> box;
        if (c.multi)
            box = std::make_unique<MultiLineEditBox>(GRect(100, 100, 140, 115));
        else
            box = std::make_unique<SingleLineEditBox>(GRect(100, 100, 200, 110));
        if (c.mode == 1)
            box->SetMaxChars(5);
        else if (c.mode == 2)
            box->LimitToWidth();
        else if (c.mode == 3)
            static_cast<MultiLineEditBox&>(*box).LimitToBox();
        Place(*box);
        Focus(*box);
        Type(typed);
        EXPECT_EQ(box->GetText(), c.expected);
        EXPECT_EQ(box->GetCaretPos(), static_cast<int>(c.expected.size()));
        PressKey(8); // Backspace, with its translated character
        EXPECT_EQ(box->GetText(), c.expected.substr(0, c.expected.size() - 1));
        ui->ReleaseKeyCapture();
        ui->GetGlobalLayer()->RemoveChild(box.get());
    }
}

TEST_F(EditBoxTest, PastingStopsAtTheLimitAndBreaksBecomeSpacesOnOneLine) {
    SingleLineEditBox box(GRect(100, 100, 200, 110));
    Place(box);
    Focus(box);
    box.SetMaxChars(5);
    box.SetText("abc");
    box.SetCaretPos(3);
    SetClipboard("abcdefgh");
    PressKey(86, kCtrl);
    EXPECT_EQ(box.GetText(), "abcab");
    EXPECT_EQ(box.GetCaretPos(), 5);

    box.ClearLimits();
    box.SetText("");
    SetClipboard("one\rtwo\nthree");
    PressKey(86, kCtrl);
    EXPECT_EQ(box.GetText(), "one two three");

    MultiLineEditBox multi(GRect(100, 120, 200, 160));
    Place(multi);
    Focus(multi);
    PressKey(86, kCtrl);
    EXPECT_EQ(multi.GetText(), "one two\nthree");
    EXPECT_EQ(multi.mNumLines, 2);

    PressKey(88, kCtrl); // cut: the whole text goes to the clipboard
    EXPECT_EQ(multi.GetText(), "");
    EXPECT_EQ(Clipboard(), "one two\nthree");
    multi.SetText("kept");
    PressKey(67, kCtrl);
    EXPECT_EQ(Clipboard(), "kept");
    EXPECT_EQ(multi.GetText(), "kept");
}

TEST_F(EditBoxTest, CopyAndPasteOverAndOverStopsAtTheLongestTextAndAPastePastItIsRefused) {
    // A box without a limit mode: each copy and paste doubles the text until the next doubling
    // would pass the ceiling, which is then refused whole.
    for (bool multi : {false, true}) {
        SCOPED_TRACE(multi ? "multi" : "single");
        std::unique_ptr<SingleLineEditBox> box;
        if (multi)
            box = std::make_unique<MultiLineEditBox>(GRect(100, 100, 200, 160));
        else
            box = std::make_unique<SingleLineEditBox>(GRect(100, 100, 200, 110));
        Place(*box);
        Focus(*box);
        Type("abcdefgh");
        for (int i = 0; i < 40; ++i) {
            PressKey(67, kCtrl);
            PressKey(86, kCtrl);
        }
        EXPECT_EQ(box->GetText().size(), 4096u);
        EXPECT_EQ(box->GetCaretPos(), 4096);
        Type("x");
        EXPECT_EQ(box->GetText().size(), 4096u);
        box->SetText(std::string(10000, 'y'));
        EXPECT_EQ(box->GetText().size(), 4096u);
        ui->ReleaseKeyCapture();
        ui->GetGlobalLayer()->RemoveChild(box.get());
    }
}

TEST_F(EditBoxTest, APasteIntoABoxLimitedToItsLinesTakesOnlyWhatKeepsTheTextInsideIt) {
    // Built as a desk's note is: the limit first, then the text. 7-pixel lines: the box holds
    // three lines of ten characters.
    const struct {
        const char* what;
        const char* text;
        const char* pasted;
        const char* expected;
    } cases[] = {
        {"a box with room for more lines", "abc", "one\ntwo\nthree\nfour\nfive",
         "abcone\ntwo\nthree"},
        {"a full box's empty last line", "a\nb\n", "one\ntwo\nthree", "a\nb\none"},
        {"a long word into a box with room", "abc", "abcdefghijabcdefghijabcdefghijabcdefghij",
         "abcabcdefghijabcdefghijabcdefg"},
        {"a line feed into a full box", "a\nb\nc", "\nd", "a\nb\nc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MultiLineEditBox box(GRect(100, 100, 140, 121));
        box.LimitToBox();
        box.SetText(c.text);
        Place(box);
        Focus(box);
        box.SetCaretPos(static_cast<int>(box.GetText().size()));
        SetClipboard(c.pasted);
        PressKey(86, kCtrl);
        EXPECT_EQ(box.GetText(), c.expected);
        EXPECT_EQ(box.GetCaretPos(), static_cast<int>(box.GetText().size()));
        EXPECT_LE(box.mNumLines, 3);
        ui->ReleaseKeyCapture();
        ui->GetGlobalLayer()->RemoveChild(&box);
    }

    // In a full box the room is the caret's line's: an insertion on another line that would wrap
    // it onto a fourth line is refused.
    {
        MultiLineEditBox box(GRect(100, 100, 140, 121));
        box.LimitToBox();
        box.SetText("abcdefghij\nb\nc");
        box.SetCaretPos(15);
        EXPECT_EQ(box.InsertText(0, "xxxxx"), 0);
        EXPECT_EQ(box.GetText(), "abcdefghij\nb\nc");
        EXPECT_EQ(box.mNumLines, 3);
        EXPECT_EQ(box.InsertText(12, "xxxxx"), 5);
        EXPECT_EQ(box.GetText(), "abcdefghij\nbxxxxx\nc");
    }

    // Copying the whole note and pasting it after itself over and over fills the box and stops.
    MultiLineEditBox note(GRect(100, 100, 140, 121));
    note.LimitToBox();
    note.SetText("ab cd\n");
    Place(note);
    Focus(note);
    note.SetCaretPos(6);
    for (int i = 0; i < 6; ++i) {
        PressKey(67, kCtrl);
        PressKey(86, kCtrl);
        EXPECT_LE(note.mNumLines, 3) << i;
    }
    // The third paste fills the empty last line; the fourth the room left on it.
    EXPECT_EQ(note.GetText(), "ab cd\nab cd\nab cdab cd");
}

TEST_F(EditBoxTest, ADesksNoteTakesOnlyTheStartOfAPasteThatWouldRunPastItsPaper) {
    // The note as a desk's inset makes it from its description: the lists' lettering (14-pixel
    // lines here), limited to its paper of four lines, its first text, the caret after it.
    ParentControl desk(GRect(0, 0, 640, 480));
    Place(desk);
    InsetWidgetLine line;
    line.kind = InsetWidgetLine::kNote;
    line.text = "Notes";
    line.rect = GRect(280, 40, 616, 96);
    InsetWidgets widgets(desk, {line});
    MultiLineEditBox* note = widgets.FindNote(0);
    ASSERT_NE(note, nullptr);
    ASSERT_EQ(note->BoxLines(), 4);
    Focus(*note);
    SetClipboard("one\ntwo\nthree\nfour\nfive\nsix");
    PressKey(86, kCtrl);
    EXPECT_EQ(note->GetText(), "Notesone\ntwo\nthree\nfour");
    EXPECT_EQ(note->mNumLines, 4);
    EXPECT_EQ(note->GetCaretPos(), static_cast<int>(note->GetText().size()));
    ui->ReleaseKeyCapture();
}

TEST_F(EditBoxTest, ABoxLimitedToItsLinesKeepsWhatFitsWhenItsFontGrows) {
    // Three 7-pixel lines; the 14-pixel font leaves room for one.
    MultiLineEditBox box(GRect(100, 100, 140, 121));
    box.LimitToBox();
    box.SetText("one\ntwo\nthree");
    ASSERT_EQ(box.mNumLines, 3);
    box.SetCaretPos(13);
    box.SetFont(GetFontMgr()->GetFont("ruv_text_14"));
    EXPECT_EQ(box.GetText(), "one");
    EXPECT_EQ(box.mNumLines, 1);
    EXPECT_EQ(box.GetCaretPos(), 3);
}

TEST_F(EditBoxTest, EditKeysOnOneLine) {
    SingleLineEditBox box(GRect(100, 100, 200, 110));
    Place(box);
    Focus(box);
    const struct {
        const char* text;
        int caret, key, flags;
        const char* after;
        int caretAfter;
        bool handled;
    } cases[] = {
        {"abc", 0, 8, 0, "abc", 0, true},  // Backspace at the start
        {"abc", 2, 8, 0, "ac", 1, true},   //
        {"abc", 3, 46, 0, "abc", 3, true}, // Delete at the end
        {"abc", 1, 46, 0, "ac", 1, true},  //
        {"abc", 2, 36, 0, "abc", 0, true}, // Home
        {"abc", 0, 35, 0, "abc", 3, true}, // End
        {"abc", 0, 37, 0, "abc", 0, true}, // Left at the start
        {"abc", 3, 39, 0, "abc", 3, true}, // Right at the end
        {"abc", 3, 13, 0, "abc", 3, true}, // Enter does nothing on one line
        {"one two three", 13, 37, kCtrl, "one two three", 8, true},
        {"one two three", 8, 37, kCtrl, "one two three", 4, true},
        {"one two three", 0, 39, kCtrl, "one two three", 4, true},
        {"a+-b c", 1, 39, kCtrl, "a+-b c", 3, true},
        {"a+-b c", 3, 37, kCtrl, "a+-b c", 1, true},
        {"a+-b c", 4, 39, kCtrl, "a+-b c", 5, true},
        {"abc", 1, 37, kButtonShift, "abc", 1, false}, // Shift+arrow: not an edit key
        {"abc", 1, 65, 0, "abc", 1, true},             // a typing key stops; its character types
        {"abc", 1, 65, kCtrl, "abc", 1, false},
        {"abc", 1, 112, 0, "abc", 1, false}, // F1 types nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " at " << c.caret << " key " << c.key);
        box.SetText(c.text);
        box.SetCaretPos(c.caret);
        EXPECT_EQ(box.OnKeyDown(c.key, c.flags), c.handled);
        EXPECT_EQ(box.GetText(), c.after);
        EXPECT_EQ(box.GetCaretPos(), c.caretAfter);
    }
}

TEST_F(EditBoxTest, ADeletionLeavesTheCaretAndTheScrollInsideTheShorterText) {
    // Without auto-scroll Backspace at the shown start moves the caret before the scroll
    // position and leaves the scroll where the text's end was; a deletion before the caret
    // leaves the caret past the new end.
    for (bool multi : {false, true}) {
        SCOPED_TRACE(multi ? "multi" : "single");
        std::unique_ptr<SingleLineEditBox> box;
        if (multi)
            box = std::make_unique<MultiLineEditBox>(GRect(100, 100, 140, 150));
        else
            box = std::make_unique<SingleLineEditBox>(GRect(100, 100, 200, 110));
        Place(*box);
        Focus(*box);
        box->SetAutoScroll(false);
        box->SetText("abcdefghi");
        box->SetCaretPos(9);
        box->SetScrollPos(9);
        PressKey(8);
        EXPECT_EQ(box->GetText(), "abcdefgh");
        EXPECT_EQ(box->GetCaretPos(), 8);
        EXPECT_EQ(box->mScrollPos, 8);
        EXPECT_TRUE(box->IsCaretInView());

        box->SetScrollPos(0);
        box->DeleteText(0, 5);
        EXPECT_EQ(box->GetText(), "fgh");
        EXPECT_EQ(box->GetCaretPos(), 3);
        EXPECT_EQ(box->mCaretX, 3 * 4 - box->mBorderWidth);
        ui->ReleaseKeyCapture();
        ui->GetGlobalLayer()->RemoveChild(box.get());
    }
}

TEST_F(EditBoxTest, LineMovesInAMultiLineBox) {
    // 10 characters a line.
    MultiLineEditBox box(GRect(100, 100, 140, 150));
    Place(box);
    Focus(box);
    box.SetText("abcdefghij\nabcdefghij\nabc");
    const struct {
        const char* what;
        int caret, key, caretAfter;
    } cases[] = {
        {"down keeps x", 5, 40, 16},
        {"down again onto a shorter line: its end", 16, 40, 25},
        {"up from the short line", 25, 38, 14},
        {"up at the first line", 3, 38, 3},
        {"down at the last line", 23, 40, 23},
        {"home: the line's start", 16, 36, 11},
        {"home again: the text's start", 11, 36, 0},
        {"end: before the line's break", 12, 35, 21},
        {"end again: the text's end", 21, 35, 25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        box.SetCaretPos(c.caret);
        EXPECT_TRUE(box.OnKeyDown(c.key, 0));
        EXPECT_EQ(box.GetCaretPos(), c.caretAfter);
    }
    box.SetCaretPos(5);
    box.OnKeyDown(40, 0);
    box.OnKeyDown(38, 0);
    EXPECT_EQ(box.GetCaretPos(), 5);

    box.SetText("hello world again");
    box.SetCaretPos(17);
    box.OnKeyDown(36, 0);
    EXPECT_EQ(box.GetCaretPos(), 12);
    box.OnKeyDown(36, 0);
    EXPECT_EQ(box.GetCaretPos(), 0);
    box.SetCaretPos(0);
    PressKey(13);
    EXPECT_EQ(box.GetText(), "\nhello world again");
    EXPECT_EQ(box.GetCaretPos(), 1);
}

TEST_F(EditBoxTest, TheLinesFollowEveryEditAndResizeEvenWhenTheTextKeepsItsLength) {
    // A box's lines must always be those a new box would lay out for the same text and width,
    // however the caret's moves between edits ask for them.
    auto expectFresh = [&](MultiLineEditBox& box, const char* what) {
        SCOPED_TRACE(what);
        MultiLineEditBox fresh(box.GetRect());
        fresh.SetText(box.GetText());
        fresh.Wrap(true);
        box.SetCaretPos(box.GetCaretPos());
        EXPECT_EQ(box.mBreakOffsets, fresh.mBreakOffsets);
        EXPECT_EQ(box.mNumLines, fresh.mNumLines);
    };
    // 10 characters a line.
    MultiLineEditBox box(GRect(100, 100, 140, 150));
    Place(box);
    Focus(box);
    Type("abcd efgh ijkl mnop");
    expectFresh(box, "typed");
    ASSERT_EQ(box.mNumLines, 2);
    box.SetRect(GRect(100, 100, 124, 150)); // 6 characters a line
    box.SetCaretPos(3);
    expectFresh(box, "narrower");
    EXPECT_EQ(box.mNumLines, 4);
    // The blank before "ijkl" becomes a letter: one word fewer to break at, same length.
    box.SetCaretPos(9);
    PressKey(46);
    Type("x");
    ASSERT_EQ(box.GetText(), "abcd efghxijkl mnop");
    expectFresh(box, "same length, a break gone");
    box.SetRect(GRect(100, 100, 140, 150));
    box.SetCaretPos(0);
    expectFresh(box, "wider again");
    box.SetText("");
    box.SetCaretPos(0);
    expectFresh(box, "emptied");
    EXPECT_TRUE(box.mBreakOffsets.empty());
}

TEST_F(EditBoxTest, EveryEditOfALongTextLeavesTheLinesANewBoxLaysOut) {
    // A box lays out again only the lines an edit can reach; whatever the edit, its lines must
    // be a new box's for the same text and width. A text of some 130 lines (more than a box
    // keeps) with every kind of break, edited at seeded places by the player's keys, pastes,
    // a limit that cuts it and a change of width.
    unsigned seed = 4242;
    auto next = [&seed](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    static const char* const kPieces[] = {
        "word ", "a ", "hyphen-ated ", "slash/ed ", "tab\tbed ", "averyveryverylongword", "x"};
    auto piece = [&] { return std::string(kPieces[next(std::size(kPieces))]); };
    auto expectFresh = [&](MultiLineEditBox& box, int step) {
        MultiLineEditBox fresh(box.GetRect());
        fresh.SetText(box.GetText());
        fresh.Wrap(true);
        // As every move of the caret asks (a change of width alone lays nothing out).
        box.Wrap(true);
        ASSERT_EQ(box.mBreakOffsets, fresh.mBreakOffsets) << "step " << step;
        ASSERT_EQ(box.mNumLines, fresh.mNumLines) << "step " << step;
    };
    // 10 characters a line.
    MultiLineEditBox box(GRect(100, 100, 140, 150));
    Place(box);
    Focus(box);
    std::string text;
    while (text.size() < 1300)
        text += piece() + (next(6) == 0 ? "\n" : "");
    box.SetText(text);
    expectFresh(box, -1);
    ASSERT_GT(box.mNumLines, MultiLineEditBox::kMaxLines);
    for (int step = 0; step < 300; ++step) {
        const int length = static_cast<int>(box.GetText().size());
        box.SetCaretPos(static_cast<int>(next(static_cast<unsigned>(length) + 1)));
        switch (next(9)) {
        case 0:
        case 1:
            Type(piece());
            break;
        case 2:
            PressKey(13);
            break;
        case 3:
            PressKey(8);
            break;
        case 4:
            PressKey(46);
            break;
        case 5:
            SetClipboard(piece() + piece() + "\n" + piece());
            PressKey(86, kCtrl);
            break;
        case 6:
            // A limit below the length cuts the text's end, and is lifted again.
            box.SetMaxChars(length - static_cast<int>(next(20)));
            box.ClearLimits();
            break;
        case 7:
            box.SetRect(GRect(100, 100, 124 + 4 * static_cast<int>(next(6)), 150));
            break;
        default:
            // The caret's moves alone ask for the lines again.
            PressKey(40);
            PressKey(36);
            break;
        }
        expectFresh(box, step);
    }
}

TEST_F(EditBoxTest, ACaretBlinksOnTheVirtualClockAndShowsAtOnceAfterAnEdit) {
    SingleLineEditBox box(GRect(100, 100, 200, 110));
    box.SetCaretColor(kCaretColor);
    Place(box);
    Focus(box);
    EXPECT_EQ(box.mCaretDelay, 530);
    Type("ab");
    // The caret stands after "ab": column 108, clear of the glyphs' ink.
    auto caretShown = [&] {
        ClearScreen(0x404040);
        GetGameUIHooks()->InvalidateRect(GRect(100, 100, 200, 110));
        Frame();
        return Pixel(108, 103) == To565(kCaretColor);
    };
    const struct {
        int at;
        bool shown;
    } updates[] = {{1000, true},  {1529, true}, {1530, false},
                   {2059, false}, {2060, true}, {2590, false}};
    for (const auto& u : updates) {
        box.OnUpdate(u.at);
        EXPECT_EQ(caretShown(), u.shown) << u.at;
    }
    EXPECT_EQ(CountColor(GRect(100, 100, 200, 110), kCaretColor), 0);
    Type("c");
    EXPECT_FALSE(caretShown()); // moved on past "c"
    EXPECT_EQ(Pixel(112, 103), To565(kCaretColor));
    EXPECT_EQ(CountColor(GRect(100, 100, 200, 110), kCaretColor), 7); // 1 x 7

    plat::headless::Current()->SetCaretBlinkTime(plat::Backend::kNoCaretBlink);
    SingleLineEditBox steady(GRect(100, 120, 200, 130));
    EXPECT_EQ(steady.mCaretDelay, SingleLineEditBox::kNoBlink);
    for (int t = 0; t < 5000; t += 100)
        steady.OnUpdate(t);
    EXPECT_TRUE(steady.mCaretVisible);
    plat::headless::Current()->SetCaretBlinkTime(plat::Backend::kDefaultCaretBlinkMs);
}

TEST_F(EditBoxTest, ANarrowBoxScrollsToKeepTheCaretInView) {
    SingleLineEditBox box(GRect(100, 100, 110, 110)); // two glyphs wide
    Place(box);
    Focus(box);
    Type("abcdefghijklmnop");
    EXPECT_TRUE(box.IsCaretInView());
    PressKey(36);
    EXPECT_TRUE(box.IsCaretInView());
    EXPECT_EQ(box.mScrollPos, 0);
    PressKey(35);
    EXPECT_TRUE(box.IsCaretInView());
}

TEST_F(EditBoxTest, ClicksAndDragsPlaceTheCaret) {
    SingleLineEditBox box(GRect(100, 100, 200, 110));
    Place(box);
    box.Show(true);
    box.SetText("abcdefgh");
    const struct {
        const char* what;
        char event; // d press, m move, u release
        int x, caret;
    } steps[] = {
        {"press in the third glyph's right half", 'd', 111, 3},
        {"drag on", 'm', 117, 4},
        {"drag off to the left", 'm', 50, 0},
        {"release", 'u', 50, 0},
        {"a move without the capture", 'm', 120, 0},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.event == 'd')
            Press(s.x, 103);
        else if (s.event == 'm')
            Move(s.x, 103);
        else
            Release(s.x, 103);
        EXPECT_EQ(box.GetCaretPos(), s.caret);
    }
    EXPECT_EQ(ui->GetMouseCapture(), nullptr);
}

} // namespace
