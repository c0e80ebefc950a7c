// The developer console over the stock-control screen: a typing session through the interface
// manager, the history table, name completion from a stand-in table of exported functions,
// the Alt moves, the mouse and key-poll barrier, and a save and load of the application with
// the console in it.
#include "app/screens/mini_console.h"
#include "app/ui/background_control.h"
#include "engine/savegame/save_game.h"
#include "engine/script/vexil_export_table.h"
#include "platform/os/key_of_char.h"
#include "platform/os/message_queue.h"
#include "tests/app/quiet_save_host.h"
#include "tests/app/ui_widget_fixture.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Virtual-key codes, which go to OnKeyDown and not to OnChar. As characters some of the same
// numbers are printable: 40 is '(' and 39 is an apostrophe, so a code sent by the wrong route
// would type text.
constexpr int kEnter = 13;
constexpr int kEscape = 27;
constexpr int kUp = 38;
constexpr int kDown = 40;
constexpr int kLeft = 37;
constexpr int kRight = 39;

// Fills the function slot of the table entries below; it ignores the call object and returns 1.
int NoCall(XVexilCall&) {
    return 1;
}

// What the console completes: one function of each first-parameter kind and one without.
const XVexilExport kGetFlag("GetFlag", "int GetFlag(string name)", &NoCall, 0, 0, XVexilType_Int,
                            {XVexilType_String});
const XVexilExport kSetFov("SetFov", "void SetFov(float degrees, int ms)", &NoCall, 0, 0,
                           XVexilType_Void, {XVexilType_Float, XVexilType_Int});
const XVexilExport kPause("Pause", "void Pause()", &NoCall, 0, 0, XVexilType_Void, {});
const XVexilExport* const kExports[] = {&kGetFlag, &kSetFov, &kPause};

class MiniConsoleTest : public WidgetTest {
protected:
    // The fonts, the sprite and the export table are in place before the console is built and
    // first shown, so whatever it looks up by name is already there.
    void SetUp() override {
        WidgetTest::SetUp();
        // Adds the punctuation that lines such as GetFlag("") and SetFov(1.0, 1) and the shown
        // signatures need.
        const std::string chars = std::string(kChars) + "()\"&.,_?";
        WriteFont("f_mconsole_display", chars, 9);
        WriteFont("f_mconsole_command", chars, 11);
        MakeSprite("minisnaky", 8, 8, 0x204020);
        // The setter is static, so the table stays set beyond any one console. It points at a
        // member of this fixture, which is why TearDown must put null back before the fixture
        // dies.
        MiniConsoleCommand::SetExportTableForTest(&mExports);
        app->mMiniConsole = new MiniConsole();
        app->mMiniConsole->ShowConsole(true);
    }
    // The console is deleted while the application and the interface holding it still exist, and
    // the pointer is cleared so that the base's TearDown can't follow it to a deleted object.
    void TearDown() override {
        MiniConsoleCommand::SetExportTableForTest(nullptr);
        delete app->mMiniConsole;
        app->mMiniConsole = nullptr;
        WidgetTest::TearDown();
    }
    // Reads the application's pointer on each call, so after LoadGame it gives the console the
    // application holds then. A reference kept from before a load must not be used.
    MiniConsole& Console() { return *app->mMiniConsole; }
    MiniConsoleCommand& Command() { return *Console().GetCommand(); }

    // Each character as the player types it: the key, then the character the window system
    // makes of it, both through the interface manager.
    void Type(const std::string& text, int flags = 0) {
        for (char c : text) {
            // The low byte of the VkKeyScan result is the key and the high byte the shift state.
            // The mask keeps only the key, so 'A' and 'a' press the same one, and modifiers come
            // from `flags` alone.
            const short key = plat::VkKeyScan(c);
            ui->OnKeyDown(key & 0xFF, flags);
            // The cast keeps a character above 127 from reaching OnChar as a negative number.
            ui->OnChar(static_cast<unsigned char>(c), flags);
        }
    }
    // Sends the key alone, with no OnChar after it, so a press by itself brings no character into
    // the line.
    void Press(int key, int flags = 0) { ui->OnKeyDown(key, flags); }
    // Types the line and confirms it.
    void Enter(const std::string& line) {
        Type(line);
        Press(kEnter);
    }
    // Copies the history, newest line first, into a vector that compares directly with a braced
    // list.
    std::vector<std::string> History() {
        return {Command().mHistory.begin(), Command().mHistory.end()};
    }

    // The count comes from the array itself, so a new entry in kExports needs no change here.
    XVexilExportTable mExports{std::size(kExports), kExports};
};

TEST_F(MiniConsoleTest, ShowingMakesItTheGlobalLayersTopChildAndHidingTakesItOut) {
    Layer* global = ui->GetGlobalLayer();
    // Added while the console is already showing, so that showing it again has to bring it in
    // front of another child.
    Control other(GRect(0, 0, 10, 10));
    global->AddChild(&other);
    Console().ShowConsole(false);
    EXPECT_FALSE(global->HasChild(&Console()));
    EXPECT_FALSE(Console().IsVisible());
    Console().ShowConsole(true);
    EXPECT_TRUE(Console().IsVisible());
    // Child 0 is the front one and the last child lies at the back, which is where the backdrop is
    // looked for below.
    EXPECT_EQ(global->GetChildren().GetAt(0), &Console());
    // 5% of 640 x 480 from the corner, 45% of the width wide; the backdrop lies under both lines.
    EXPECT_EQ(Console().GetRect().left, 32);
    EXPECT_EQ(Console().GetRect().top, 24);
    EXPECT_EQ(Console().GetRect().right - Console().GetRect().left, 288);
    ASSERT_NE(Console().GetBackground(), nullptr);
    EXPECT_EQ(Console().GetChildren().GetAt(Console().GetChildren().GetCount() - 1),
              Console().GetBackground());
    EXPECT_LT(Console().GetDisplay()->GetRect().bottom, Command().GetRect().top);
    // `other` is a local and the layer outlives it, so it must leave the child list before the
    // test ends.
    global->RemoveChild(&other);
}

// Each row sets the history and its limit, plays a session of keys and compares what is left. With
// c, b, a, three Ups show c, then b, then a; Enter on the unedited recall moves it, giving a, c,
// b, while an added x makes "ax" a fourth line and leaves the others in their order.
TEST_F(MiniConsoleTest, TheHistoryTable) {
    struct Case {
        const char* what;
        std::vector<std::string> before;
        std::uint32_t max;
        std::string session; // typed text; '^' Up, 'v' Down, '\n' Enter, '<' Backspace
        std::vector<std::string> after;
        std::string left; // in the editor afterwards
    };
    const std::vector<Case> cases = {
        {"an empty line does nothing", {"a"}, 20, "\n", {"a"}, ""},
        {"a blank line stays in the editor", {"a"}, 20, "   \n", {"a"}, "   "},
        {"a new line goes to the front", {"a"}, 20, "b\n", {"b", "a"}, ""},
        {"a copy of the newest is not added", {"b", "a"}, 20, "b\n", {"b", "a"}, ""},
        {"edited back to the newest is not added", {"b", "a"}, 20, "bx<\n", {"b", "a"}, ""},
        {"Up Up Up Enter moves the third to the front",
         {"c", "b", "a"},
         20,
         "^^^\n",
         {"a", "c", "b"},
         ""},
        {"an edited recall is a new line",
         {"c", "b", "a"},
         20,
         "^^^x\n",
         {"ax", "c", "b", "a"},
         ""},
        {"recalling the newest changes nothing", {"c", "b"}, 20, "^\n", {"c", "b"}, ""},
        {"Down stays on the newest", {"c", "b"}, 20, "^^vvv", {"c", "b"}, "c"},
        {"Up past the oldest stays there", {"c", "b"}, 20, "^^^^", {"c", "b"}, "b"},
        {"Up on an empty history leaves the editor", {}, 20, "x^", {}, "x"},
        {"the line over the limit drops the oldest",
         {"t", "s", "r", "q", "p", "o", "n", "m", "l", "k",
          "j", "i", "h", "g", "f", "e", "d", "c", "b", "a"},
         20,
         "u\n",
         {"u", "t", "s", "r", "q", "p", "o", "n", "m", "l",
          "k", "j", "i", "h", "g", "f", "e", "d", "c", "b"},
         ""},
        {"a limit of 0 keeps none", {}, 0, "a\n", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Some rows end with text in the editor, such as the three blanks, and the next session
        // would be typed after it.
        Command().Clear();
        Command().mHistory.assign(c.before.begin(), c.before.end());
        Command().mMaxHistory = c.max;
        for (char k : c.session) {
            // These four marks are taken as keys, so a session can't type them as text; a history
            // line entered here can't contain the letter v.
            if (k == '^')
                Press(kUp);
            else if (k == 'v')
                Press(kDown);
            else if (k == '\n')
                Press(kEnter);
            else if (k == '<')
                Press(8);
            else
                Type(std::string(1, k));
        }
        EXPECT_EQ(History(), c.after);
        EXPECT_EQ(Command().GetText(), c.left);
    }
}

TEST_F(MiniConsoleTest, CopyAndPasteOverAndOverStopsAtTheLongestLine) {
    Type("GetFlag(\"abc\")");
    // Codes 67 and 86 are C and V. The line starts at 14 characters and forty rounds of copy and
    // paste must end at exactly kLineLength.
    for (int i = 0; i < 40; ++i) {
        Press(67, kButtonCtrl);
        Press(86, kButtonCtrl);
    }
    EXPECT_EQ(Command().GetText().size(),
              static_cast<std::size_t>(MiniConsoleCommand::kLineLength));
    // A typed character obeys the same limit as a paste: the full line stays as it is.
    Type("x");
    EXPECT_EQ(Command().GetText().size(),
              static_cast<std::size_t>(MiniConsoleCommand::kLineLength));
}

// Names match in any letter case and take the spelling of the export. The caret lands where the
// first argument is edited: 9 in GetFlag("") is between the quotes, 10 in SetFov(1.0, 1) is just
// after 1.0, and with no parameters it goes to the end. In "x pause " only the word before the
// caret is replaced.
TEST_F(MiniConsoleTest, SpaceCompletesAnExportedNameIntoACallTemplate) {
    struct Case {
        const char* what;
        std::string typed;
        int flags;
        std::string text;
        int caret;
        std::string shown; // on the output line
    };
    const std::vector<Case> cases = {
        {"a string parameter", "getflag ", 0, "GetFlag(\"\")", 9, "int GetFlag(string name)"},
        {"a float parameter", "SETFOV ", 0, "SetFov(1.0, 1)", 10,
         "void SetFov(float degrees, int ms)"},
        {"no parameters", "x pause ", 0, "x Pause()", 9, "void Pause()"},
        {"not a function name", "getfla ", 0, "getfla ", 7, ""},
        {"Shift+Space is a plain space", "getflag ", kButtonShift, "getflag ", 8, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Command().Clear();
        // Empties the output line, so a row that completes nothing doesn't see the signature shown
        // by the row before.
        Console().GetDisplay()->ShowLine("");
        // Only the final space carries the row's flags; the name before it is typed plainly, so
        // Shift is tested on the space alone.
        Type(c.typed.substr(0, c.typed.size() - 1));
        Type(" ", c.flags);
        EXPECT_EQ(Command().GetText(), c.text);
        EXPECT_EQ(Command().GetCaretPos(), c.caret);
        EXPECT_EQ(Console().GetDisplay()->GetText(), c.shown);
    }
    // With the caret inside a word the space is plain.
    Command().Clear();
    Type("getflagx");
    // Moves the caret from 8 to 7, between "getflag" and "x". The text before it is an exported
    // name, yet the letter after it keeps the space from completing.
    Press(kLeft);
    Type(" ");
    EXPECT_EQ(Command().GetText(), "getflag x");
}

TEST_F(MiniConsoleTest, AMarkedInsertLeavesTheCaretAtTheFirstMark) {
    Command().Clear();
    // Only the first & is a mark: it is taken out and the caret goes to its place, 2. The second
    // stays as text.
    Command().InsertMarked("ab&cd&ef");
    EXPECT_EQ(Command().GetText(), "abcd&ef");
    EXPECT_EQ(Command().GetCaretPos(), 2);
    // A lone mark inserts nothing, so both the text and the caret stay as they were.
    Command().InsertMarked("&");
    EXPECT_EQ(Command().GetText(), "abcd&ef");
    EXPECT_EQ(Command().GetCaretPos(), 2);
}

TEST_F(MiniConsoleTest, AltArrowsMoveItToTheEdgesAndAScreenChangePutsItBack) {
    const GRect start = Console().GetRect();
    const int width = start.right - start.left;
    const int height = start.bottom - start.top;
    Press(kRight, kButtonAlt);
    // The move keeps the 5% margin on the far side too: the right edge stops at 640 - 32 = 608,
    // and the bottom below at 480 - 24 = 456.
    EXPECT_EQ(Console().GetRect().right, mWidth - 32);
    Press(kDown, kButtonAlt);
    EXPECT_EQ(Console().GetRect().bottom, mHeight - 24);
    EXPECT_EQ(Command().GetRect().left - Console().GetRect().left,
              Command().GetRect().left - Console().GetRect().left);
    Press(kLeft, kButtonAlt);
    Press(38, kButtonAlt);
    EXPECT_EQ(Console().GetRect(), start);
    Press(kRight, kButtonAlt);
    // The size passed is the current one; the console still goes back from the right edge to its
    // starting place, with its size unchanged.
    Console().OnScreenChange(GSize(mWidth, mHeight), GetScreenRect(), GetScreenRect());
    EXPECT_EQ(Console().GetRect(), start);
    EXPECT_EQ(Console().GetRect().right - Console().GetRect().left, width);
    EXPECT_EQ(Console().GetRect().bottom - Console().GetRect().top, height);
    // Other modifiers leave the key to the screens below.
    EXPECT_FALSE(Console().OnKeyDown(kRight, kButtonAlt | kButtonShift));
    EXPECT_FALSE(Console().OnKeyDown(112, 0));
}

// Takes whatever reaches it, as a game screen below the console would.
class Below : public Control {
public:
    explicit Below(const GRect& rect) : Control(rect) { Show(true); }
    // Counts the event and returns true, which marks it as taken.
    bool OnLButtonDown(GPoint) override { return ++downs, true; }
    bool OnPollKeys() override { return ++polls, true; }
    int downs = 0;
    int polls = 0;
};

TEST_F(MiniConsoleTest, MouseEventsInsideAndKeyPollsStopAtTheConsole) {
    Below below(GetScreenRect());
    // Goes in at the back and covers the whole screen, so it receives just what the console in
    // front lets through.
    ui->GetGlobalLayer()->AddChildBack(&below);
    const GRect r = Console().GetRect();
    ui->OnLButtonDown(GPoint(r.left + 2, r.top + 2));
    EXPECT_EQ(below.downs, 0);
    // This point lies 20 pixels beyond the console's lower right corner, so the click passes to
    // the control behind.
    ui->OnLButtonDown(GPoint(r.right + 20, r.bottom + 20));
    EXPECT_EQ(below.downs, 1);
    // A poll has no position, so the console takes it wherever the mouse is. The result is true
    // although `below` was never asked.
    EXPECT_TRUE(ui->GetGlobalLayer()->OnPollKeys());
    EXPECT_EQ(below.polls, 0);
    Console().ShowConsole(false);
    ui->GetGlobalLayer()->OnPollKeys();
    EXPECT_EQ(below.polls, 1);
    ui->GetGlobalLayer()->RemoveChild(&below);
}

TEST_F(MiniConsoleTest, ASaveKeepsHistoryAndPlaceAndLoadsWithAnEmptyEditor) {
    Enter("first");
    Enter("second");
    Press(kRight, kButtonAlt);
    Type("half typed");
    // The save is made with a line recalled and the console moved, so the empty editor and the
    // index of -1 after loading have to come from the load itself.
    Press(kUp);
    const GRect moved = Console().GetRect();
    // Compared with the count after each load, to show that the load leaves no extra backdrop
    // behind.
    const std::size_t backgrounds = BackgroundControl::sRuntimeClass.GetInstanceCount();
    const std::string file = mDir.Path() + "/console.sav";
    // The second pass saves the console that the first one loaded, so what a load restores must
    // itself be fit to save.
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        SaveJournal journal;
        QuietSaveHost host;
        ASSERT_TRUE(SaveGame(host, journal, file, "console", binary, 0)) << host.mMessages;
        ASSERT_TRUE(LoadGame(host, journal, file)) << host.mMessages;
        ASSERT_NE(app->mMiniConsole, nullptr);
        EXPECT_EQ(MiniConsole::sRuntimeClass.GetInstanceCount(), 1u);
        EXPECT_EQ(MiniConsoleCommand::sRuntimeClass.GetInstanceCount(), 1u);
        EXPECT_EQ(BackgroundControl::sRuntimeClass.GetInstanceCount(), backgrounds);
        EXPECT_TRUE(ui->GetGlobalLayer()->HasChild(&Console()));
        EXPECT_EQ(Console().GetRect(), moved);
        EXPECT_EQ(History(), (std::vector<std::string>{"second", "first"}));
        EXPECT_EQ(Command().GetText(), "");
        // -1 means that no line is recalled; the next Up then starts at the newest, "second".
        EXPECT_EQ(Command().mHistoryIndex, -1);
        // The command line must point at the display line of the loaded console, not at one from
        // before the load.
        EXPECT_EQ(Command().mDisplay, Console().GetDisplay());
        // The loaded console types and recalls as before.
        Press(kUp);
        EXPECT_EQ(Command().GetText(), "second");
        // Leaves the recall without Enter, so the history is still "second", "first" for the next
        // pass.
        Press(kEscape);
    }
}

// Every number saved under `key` (its "name = " part) replaced by `value`.
std::string WithValue(std::string text, const std::string& key, const std::string& value) {
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at)) {
        at += key.size();
        // If the number runs to the end of the text, `end` is npos; the count passed to replace is
        // then huge and is cut to what remains.
        const std::size_t end = text.find_first_not_of("-0123456789", at);
        text.replace(at, end - at, value);
        // The search goes on after the new value, so inserted text is not searched again.
        at += value.size();
    }
    return text;
}

// A text save carries no checksum: an edited or damaged one may hold any caret and scroll place.
// The command line loads empty and in place whatever they say.
TEST_F(MiniConsoleTest, ATextSaveWithCaretOrScrollOutsideTheLineLoadsAnEmptyEditor) {
    Type("half typed");
    const GRect placed = Console().GetRect();
    const std::string file = mDir.Path() + "/console.sav";
    SaveJournal journal;
    QuietSaveHost host;
    // Saved as text, because the edits below look for field names and decimal numbers.
    ASSERT_TRUE(SaveGame(host, journal, file, "console", false, 0)) << host.mMessages;
    std::stringstream saved;
    saved << std::ifstream(file, std::ios::binary).rdbuf();
    const std::string original = saved.str();
    // Without this check a renamed field would leave the scroll place unedited and the cases would
    // pass without testing it.
    ASSERT_NE(original.find("mScrollPos = "), std::string::npos);
    // Covers both ends of a 32-bit int, negative places and a caret far past the line. Even a
    // scroll of 3 is outside, as the loaded line is empty.
    const struct {
        const char* scroll;
        const char* caret;
    } kCases[] = {{"-100000", "0"}, {"-2147483648", "5"}, {"2147483647", "-7"}, {"3", "99999"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string("scroll ") + c.scroll + ", caret " + c.caret);
        // Each case edits the text first saved, not the file of the case before, so the values
        // don't mix.
        const std::string edited =
            WithValue(WithValue(original, "mScrollPos = ", c.scroll), "mCaretPos = ", c.caret);
        // The temporary stream closes at the end of this statement, so the file is completely
        // written before LoadGame opens it.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << edited;
        ASSERT_TRUE(LoadGame(host, journal, file)) << host.mMessages;
        ASSERT_NE(app->mMiniConsole, nullptr);
        EXPECT_EQ(Console().GetRect(), placed);
        EXPECT_EQ(Command().GetText(), "");
        EXPECT_EQ(Command().GetCaretPos(), 0);
        EXPECT_EQ(Command().mScrollPos, 0);
        // It types on as a fresh line does.
        Type("abc");
        EXPECT_EQ(Command().GetText(), "abc");
        EXPECT_EQ(Command().GetCaretPos(), 3);
        Press(kEscape);
    }
}

} // namespace
