// The help screen and the controls screen opened as the game opens them: pages turning within
// their limits, key entries showing the keys bound now, rebinding a command and what it
// refuses, and both screens through a save.
#include "app/screens/controls_screen.h"
#include "app/screens/help_screen.h"
#include "app/screens/help_text.h"
#include "app/ui/button.h"
#include "app/ui/layer_mgr.h"
#include "app/ui/text_control.h"
#include "app/world/base/game_enums.h"
#include "app/world/game/ui_translator.h"
#include "engine/display/font.h"
#include "engine/display/font_mgr.h"
#include "engine/display/hide_cursor.h"
#include "engine/display/image_writer.h"
#include "engine/display/mouse_painter.h"
#include "engine/display/screen_sprite.h"
#include "engine/savegame/save_game.h"
#include "engine/storage/string_output_stream.h"
#include "tests/app/log_host.h"
#include "tests/app/png_rows.h"
#include "tests/app/quiet_save_host.h"
#include "tests/app/ui_widget_fixture.h"
#include "tq5_paths.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Three pages: the first without a size, the second with key entries (one naming no command),
// the third two pictures (one of them missing) and a text of short words.
constexpr const char* kHelpLayout = R"(NumPages = 3
TitleFont = f_arial_t12
KeyFont = f_arial_t12
UseFont = f_arial_t12
NextBtnUp = next
PrevBtnUp = prev
ExitBtnUp = closewin_up
NextBtnPos1 = 280, 210
Title1 = First
PageSections1 = use1
Size2 = 400, 300
NextBtnPos2 = 340, 260
PrevBtnPos2 = 10, 260
Title2 = Keys
PageSections2 = letter, digit, unknown, space, use2
Size3 = 400, 300
PrevBtnPos3 = 10, 260
PageSections3 = picture, lost, short
[use1]
Pos = 20, 40
Width = 200
UseText = first page
[letter]
Pos = 20, 40
Width = 60
KeyCode = UIKeyType_Inventory
[digit]
Pos = 20, 60
Width = 60
KeyCode = UIKeyType_QuickSave
[unknown]
Pos = 20, 80
Width = 60
KeyCode = UIKeyType_Nonsense
[space]
Pos = 20, 100
Width = 60
KeyCode = UIKeyType_LevelCamera
[use2]
Pos = 20, 120
Width = 200
UseText = after the keys
[picture]
Pos = 20, 40
Sprite = next
[lost]
Pos = 100, 40
Sprite = no_such_picture
[short]
Pos = 20, 80
Width = 8
UseText = a b c d e f g h
)";

constexpr const char* kKeyboard = "space = Space bar\nf12 = F12\nescape = Esc\n";

constexpr const char* kControlsLayout = R"(Size = 400, 300
KeyFont = f_arial_t12
DescFont = f_arial_t12
Title = Controls
Instructions = Click a key
[a_inventory]
DescPos = 20, 60
DescText = Inventory
DescWidth = 100
KeyCode = UIKeyType_Inventory
KeyPos = 200, 60
[b_nonsense]
DescPos = 20, 90
DescText = Nothing
DescWidth = 100
KeyCode = UIKeyType_Nonsense
KeyPos = 200, 90
[c_back]
DescPos = 20, 120
DescText = Back
DescWidth = 100
KeyCode = UIKeyType_Back
KeyPos = 200, 120
)";

class HelpScreenTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        WriteFont("f_arial_t12", kChars, 12);
        mDir.Write("HelpScreen.txt", kHelpLayout);
        mDir.Write("Keyboard.txt", kKeyboard);
        mDir.Write("ConfigScreen.txt", kControlsLayout);
        // The picture the game ships to stand in for a missing one.
        GStringOutputStream picture;
        GImageFileWriter writer(2, 2, kImageBmp24, true);
        writer.Begin(picture);
        const std::uint8_t grey[6] = {0x80, 0x80, 0x80, 0x80, 0x80, 0x80};
        writer.WriteRow(picture, grey);
        writer.WriteRow(picture, grey);
        writer.End(picture);
        mDir.Write("default.bmp", picture.TakeData());
        MakeSprite("next", 30, 16, 0x00C000);
        MakeSprite("prev", 30, 16, 0xC00000);
        for (const char* cap : {"smbuttonup", "smbuttondwn"})
            MakeSprite(cap, 20, 20, 0x404040);
        for (const char* cap : {"lgbuttonup", "lgbuttondwn"})
            MakeSprite(cap, 60, 20, 0x404040);
        keys = ui->GetUITranslator();
        layers = app->mLayerMgr;
        layers->OpenLayer(kLayerScene, 2);
    }
    GameHelpLayer* OpenHelp() {
        EXPECT_TRUE(layers->OpenLayer(kLayerGameHelp, 1));
        return dynamic_cast<GameHelpLayer*>(ui->GetCurrentLayer());
    }
    ConfigControlsLayer* OpenControls() {
        EXPECT_TRUE(layers->OpenLayer(kLayerConfigControls, 1));
        return dynamic_cast<ConfigControlsLayer*>(ui->GetCurrentLayer());
    }
    static std::vector<std::string> Texts(const std::vector<GameHelpText*>& controls) {
        std::vector<std::string> out;
        for (const GameHelpText* text : controls)
            out.push_back(text->GetText());
        return out;
    }
    UITranslator* keys = nullptr;
    LayerMgr* layers = nullptr;
};

TEST_F(HelpScreenTest, PagesTurnWithinTheirLimitsShowingNextAndPreviousWhereTheyLead) {
    GameHelpLayer* help = OpenHelp();
    ASSERT_NE(help, nullptr);
    const struct {
        int key;
        int page;
        bool next;
        bool prev;
    } steps[] = {
        {0, 0, true, false},  {37, 0, true, false}, {38, 0, true, false}, {39, 1, true, true},
        {40, 2, false, true}, {39, 2, false, true}, {38, 1, true, true},  {37, 0, true, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << "key " << step.key);
        if (step.key != 0)
            Key(step.key);
        EXPECT_EQ(help->GetCurrentPage(), step.page);
        EXPECT_EQ(help->GetNextButton()->IsVisible(), step.next);
        EXPECT_EQ(help->GetPrevButton()->IsVisible(), step.prev);
        EXPECT_TRUE(help->GetExitButton()->IsVisible());
    }
    // The Next button's click turns the page as Right does.
    const GRect next = help->GetNextButton()->GetRect();
    ASSERT_EQ(GPoint(next.left, next.top), GPoint(440, 330));
    Click(next.left + 2, next.top + 2);
    EXPECT_EQ(help->GetCurrentPage(), 1);
    EXPECT_EQ(help->GetTitle()->GetText(), "Keys");
}

TEST_F(HelpScreenTest, KeyEntriesShowTheKeysBoundNow) {
    keys->SetKey(UIKeyType_Inventory, 'A');
    keys->SetKey(UIKeyType_QuickSave, '5');
    TempDir logs;
    LogHost host(logs.Path());
    SetReportHost(&host);
    GameHelpLayer* help = OpenHelp();
    Key(39);
    SetReportHost(nullptr);
    ASSERT_NE(help, nullptr);
    // The command the game does not know makes no entry; the page goes on after it.
    EXPECT_EQ(Texts(help->GetTextControls()),
              (std::vector<std::string>{"A", "5", "Space bar", "after the keys"}));
    EXPECT_NE(host.Read().find("'UIKeyType_Nonsense' names no command"), std::string::npos);
}

TEST_F(HelpScreenTest, TheHelpKeyKeepsItOpenAndItReopensOnTheSamePage) {
    GameHelpLayer* help = OpenHelp();
    ASSERT_NE(help, nullptr);
    Key(39);
    Key(keys->GetKey(UIKeyType_Help));
    Key(keys->GetKey(UIKeyType_Help2));
    EXPECT_TRUE(layers->IsLayerOnTop(kLayerGameHelp));
    EXPECT_EQ(help->GetCurrentPage(), 1);
    Key(27);
    EXPECT_FALSE(layers->IsLayerInStack(kLayerGameHelp));
    // Closed, the panel waits as a 2 x 2 rectangle in the middle of the screen.
    EXPECT_EQ(help->GetRect(), GRect(319, 239, 321, 241));
    Key(keys->GetKey(UIKeyType_Help));
    EXPECT_EQ(ui->GetCurrentLayer(), help);
    EXPECT_EQ(help->GetCurrentPage(), 1);
    EXPECT_EQ(help->GetTitle()->GetText(), "Keys");
}

TEST_F(HelpScreenTest, APageWithoutSizeIsACentred320By240Panel) {
    GameHelpLayer* help = OpenHelp();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->GetRect(), GRect(160, 120, 480, 360));
    const GRect next = help->GetNextButton()->GetRect();
    EXPECT_EQ(GPoint(next.left, next.top), GPoint(440, 330));
    EXPECT_EQ(Texts(help->GetTextControls()), std::vector<std::string>{"first page"});
}

TEST_F(HelpScreenTest, BreakOffsetsHoldEveryWrappedLineOfShortWords) {
    GameHelpLayer* help = OpenHelp();
    ASSERT_NE(help, nullptr);
    Key(39);
    Key(39);
    ASSERT_EQ(help->GetSpriteControls().size(), 2u);
    ASSERT_EQ(help->GetTextControls().size(), 1u);
    const GameHelpText& text = *help->GetTextControls()[0];
    // Eight one-letter words 4 pixels each in a column 8 pixels wide: a line each, more
    // lines than half the text's length.
    const int lines = text.GetNumLines();
    EXPECT_EQ(lines, 8);
    EXPECT_GT(lines, static_cast<int>(text.GetText().size()) / 2);
    ASSERT_EQ(text.GetBreakOffsets().size(), static_cast<std::size_t>(lines));
    EXPECT_EQ(text.GetBreakOffsets().back(), static_cast<int>(text.GetText().size()));
    const Font& font = *text.mpFont;
    EXPECT_EQ(text.GetRect().GetSize().cy,
              lines * (font.GetGlyphHeight() + 2 * font.GetLineExtra()));
    // Drawn, every page's entries stay inside the panel's screen.
    ClearScreen();
    ui->Draw(Screen(), nullptr);
    EXPECT_GT(CountColor(help->GetSpriteControls()[0]->GetRect(), 0x00C000), 0);
}

// A picture the files lack still makes its entry, at its place: what it shows is the sprite
// table's business, as for any picture a control names.
TEST_F(HelpScreenTest, APictureTheFilesLackKeepsItsEntry) {
    GameHelpLayer* help = OpenHelp();
    ASSERT_NE(help, nullptr);
    Key(39);
    Key(39);
    const std::vector<SpriteControl*>& pictures = help->GetSpriteControls();
    ASSERT_EQ(pictures.size(), 2u);
    const GRect panel = help->GetRect();
    EXPECT_EQ(GPoint(pictures[1]->GetRect().left, pictures[1]->GetRect().top),
              GPoint(panel.left + 100, panel.top + 40));
    EXPECT_TRUE(pictures[1]->IsVisible());
    ClearScreen();
    ui->Draw(Screen(), nullptr);
}

TEST_F(HelpScreenTest, PlacesFarOffAPanelAreHeldAtItsReach) {
    // Offsets near the ends of an int in both screens' layouts: each entry stands at the
    // panel's reach from its corner, and laying out and drawing it overflows nothing.
    constexpr int kReach = 4096;
    mDir.Write("HelpScreen.txt", "NumPages = 1\nUseFont = f_arial_t12\nPageSections1 = far\n"
                                 "[far]\nPos = 2147483527, -2147483600\nWidth = 290\n"
                                 "UseText = far away\n");
    GameHelpLayer* help = OpenHelp();
    ASSERT_NE(help, nullptr);
    ASSERT_EQ(help->GetTextControls().size(), 1u);
    const GRect panel = help->GetRect();
    const GRect far = help->GetTextControls()[0]->GetRect();
    EXPECT_EQ(GPoint(far.left, far.top), GPoint(panel.left + kReach, panel.top - kReach));
    ui->Draw(Screen(), nullptr);
    Key(27);

    mDir.Write("ConfigScreen.txt",
               "Size = 400, 300\nKeyFont = f_arial_t12\nDescFont = f_arial_t12\n"
               "[a_inventory]\nDescPos = -2147483600, 2147483600\n"
               "DescText = Inventory\nDescWidth = 100\n"
               "KeyCode = UIKeyType_Inventory\nKeyPos = 2147483600, 20\n");
    ConfigControlsLayer* controls = OpenControls();
    ASSERT_NE(controls, nullptr);
    ASSERT_EQ(controls->mTextControls.size(), 2u); // the instructions, then the row
    ASSERT_EQ(controls->mButtons.size(), 1u);
    const GRect box = controls->GetRect();
    const GRect description = controls->mTextControls[1]->GetRect();
    EXPECT_EQ(GPoint(description.left, description.top),
              GPoint(box.left - kReach, box.top + kReach));
    const GRect cap = controls->mButtons[0]->GetRect();
    EXPECT_EQ(GPoint(cap.left, cap.top), GPoint(box.left + kReach, box.top + 20));
    ui->Draw(Screen(), nullptr);
}

TEST_F(HelpScreenTest, MissingLayoutsAreReportedAndLeaveAnEmptyScreenThatCloses) {
    std::filesystem::remove(mDir / "HelpScreen.txt");
    TempDir logs;
    LogHost host(logs.Path());
    SetReportHost(&host);
    GameHelpLayer* help = OpenHelp();
    SetReportHost(nullptr);
    ASSERT_NE(help, nullptr);
    EXPECT_NE(host.Read().find("Unable to find/load/read Game Help layout file 'HelpScreen'."),
              std::string::npos);
    EXPECT_EQ(help->GetNextButton(), nullptr);
    Key(39);
    Key(27);
    EXPECT_FALSE(layers->IsLayerInStack(kLayerGameHelp));
}

TEST_F(HelpScreenTest, BindingTheInventoryToJWritesItAndJThenOpensTheInventory) {
    TempDir logs;
    LogHost host(logs.Path());
    SetReportHost(&host);
    ConfigControlsLayer* controls = OpenControls();
    SetReportHost(nullptr);
    ASSERT_NE(controls, nullptr);
    EXPECT_NE(host.Read().find("'UIKeyType_Nonsense' names no command"), std::string::npos);
    // The unknown command makes no row.
    ASSERT_EQ(controls->mButtons.size(), 2u);
    EXPECT_EQ(controls->mUIKeyMap, (std::vector<int>{UIKeyType_Inventory, UIKeyType_Back}));
    EXPECT_EQ(controls->mButtonText[0]->GetText(), "I");
    EXPECT_EQ(controls->mButtonText[1]->GetText(), "Esc");
    const int shown = GMouse::Get().GetShowCount();

    const GRect cap = controls->mButtons[0]->GetRect();
    Click(cap.left + 2, cap.top + 2);
    EXPECT_EQ(controls->mSelected, 0);
    EXPECT_TRUE(controls->mButtonText[0]->mBlink);
    EXPECT_EQ(HideCursor::GetHideCount(), 1);
    EXPECT_EQ(ui->GetMouseCapture(), controls);
    // While a key is awaited, a click outside the panel does not close the screen.
    Click(5, 5);
    EXPECT_TRUE(layers->IsLayerOnTop(kLayerConfigControls));

    Key('J');
    EXPECT_EQ(controls->mSelected, -1);
    EXPECT_EQ(controls->mButtonText[0]->GetText(), "J");
    EXPECT_FALSE(controls->mButtonText[0]->mBlink);
    EXPECT_EQ(HideCursor::GetHideCount(), 0);
    EXPECT_EQ(ui->GetMouseCapture(), nullptr);
    EXPECT_EQ(GMouse::Get().GetShowCount(), shown);
    EXPECT_EQ(keys->GetKey(UIKeyType_Inventory), 'J');
    // Written to the settings store: the key table read again keeps it.
    keys->LoadKeys();
    EXPECT_EQ(keys->GetKey(UIKeyType_Inventory), 'J');

    // With no key awaited, a click outside closes the screen.
    Click(5, 5);
    EXPECT_FALSE(layers->IsLayerInStack(kLayerConfigControls));
    Key('J');
    EXPECT_EQ(layers->GetCurrentLayerType(), kLayerInventory);
}

TEST_F(HelpScreenTest, KeysTheControlsScreenRefusesAndTakes) {
    ConfigControlsLayer* controls = OpenControls();
    ASSERT_NE(controls, nullptr);
    const struct {
        int row;
        int key;
        bool taken;
    } cases[] = {
        {0, 'P', false}, // pause's
        {0, 122, false}, // F11
        {0, 37, false},  // the arrows: the camera's, and never bindable
        {0, 40, false},  //
        {0, 27, false},  // Escape is Back's
        {0, 145, false}, // Scroll Lock: not a key the screen binds
        {0, 123, true},  // F12
        {0, 123, true},  // the key the command has already
        {1, 'B', true},  // Back moves off Escape...
        {1, 27, true},   // ...and takes it back although the skip commands hold it
        {0, 27, false},  // which still refuses it to others
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " key " << c.key);
        controls->SelectKey(c.row);
        EXPECT_EQ(controls->IsKeyAllowed(c.key), c.taken);
        Key(c.key);
        EXPECT_EQ(controls->mSelected, c.taken ? -1 : c.row);
        if (!c.taken)
            Key(c.row == 0 ? 123 : 27); // ends the wait with a key the row may take
    }
    EXPECT_EQ(keys->GetKey(UIKeyType_Inventory), 123);
    EXPECT_EQ(controls->mButtonText[0]->GetText(), "F12");
    // A refused key leaves the pointer hidden until a key is taken.
    EXPECT_EQ(HideCursor::GetHideCount(), 0);
}

TEST_F(HelpScreenTest, RowsAreRebuiltOnEachOpening) {
    ConfigControlsLayer* controls = OpenControls();
    ASSERT_NE(controls, nullptr);
    Key(27);
    EXPECT_FALSE(layers->IsLayerInStack(kLayerConfigControls));
    EXPECT_TRUE(controls->mButtons.empty());
    keys->SetKey(UIKeyType_Inventory, 'K');
    OpenControls();
    ASSERT_EQ(controls->mButtonText.size(), 2u);
    EXPECT_EQ(controls->mButtonText[0]->GetText(), "K");
    EXPECT_EQ(controls->mTextControls.size(), 3u);
}

TEST_F(HelpScreenTest, BothScreensComeBackFromASave) {
    GameHelpLayer* help = OpenHelp();
    ASSERT_NE(help, nullptr);
    Key(39);
    Key(27);
    ConfigControlsLayer* controls = OpenControls();
    ASSERT_NE(controls, nullptr);
    controls->SelectKey(0);
    const std::string file = mDir.Path() + "/help.sav";
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        SaveJournal journal;
        QuietSaveHost host;
        ASSERT_TRUE(SaveGame(host, journal, file, "help", binary, 0)) << host.mMessages;
        ASSERT_TRUE(LoadGame(host, journal, file)) << host.mMessages;
        controls =
            dynamic_cast<ConfigControlsLayer*>(layers->GetLayer(kLayerConfigControls, false));
        ASSERT_NE(controls, nullptr);
        EXPECT_TRUE(layers->IsLayerOnTop(kLayerConfigControls));
        EXPECT_EQ(controls->mSelected, 0);
        ASSERT_EQ(controls->mButtonText.size(), 2u);
        for (Control* row : controls->mButtons)
            EXPECT_TRUE(controls->HasChild(row));
        help = dynamic_cast<GameHelpLayer*>(layers->GetLayer(kLayerGameHelp, false));
        ASSERT_NE(help, nullptr);
        EXPECT_EQ(help->GetCurrentPage(), 1);
    }
    Key('J');
    EXPECT_EQ(keys->GetKey(UIKeyType_Inventory), 'J');
    Key(27);
    EXPECT_FALSE(layers->IsLayerInStack(kLayerConfigControls));
    EXPECT_EQ(HideCursor::GetHideCount(), 0);
    OpenHelp();
    EXPECT_EQ(help->GetTitle()->GetText(), "Keys");
}

// To make the picture again after a deliberate change:
//   TQ5_WRITE_CONTROLS_GOLDEN=1 build/test/tests/test_app --gtest_filter='*AwaitingAKey*'
// writes tests/app/golden/controls_awaiting.png; look at it before committing it.
TEST_F(HelpScreenTest, TheControlsScreenAwaitingAKeyDrawsTheCommittedPicture) {
    const struct {
        const char* name;
        int w, h;
        std::uint32_t color;
    } frame[] = {{"help_box_top", 8, 8, 0x70B0C8},       {"help_box_side", 8, 8, 0x70B0C8},
                 {"help_box_corner_tl", 8, 8, 0x3080A0}, {"help_box_corner_tr", 8, 8, 0x3080A0},
                 {"help_box_corner_bl", 8, 8, 0x3080A0}, {"help_box_corner_br", 8, 8, 0x3080A0}};
    for (const auto& part : frame)
        MakeSprite(part.name, part.w, part.h, part.color);
    ConfigControlsLayer* controls = OpenControls();
    ASSERT_NE(controls, nullptr);
    const GRect cap = controls->mButtons[1]->GetRect();
    Click(cap.left + 2, cap.top + 2);
    ASSERT_EQ(controls->mSelected, 1);
    ClearScreen(0x204060);
    ui->Draw(Screen(), nullptr);

    const std::string golden =
        std::string(TQ5_SOURCE_DIR) + "/tests/app/golden/controls_awaiting.png";
    const std::string shot = mDir.Path() + "/controls.png";
    GSurface* screen = FindSpriteGSurface(*engine, Screen());
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->SaveImage(shot.c_str(), kImagePng, 0));
    if (std::getenv("TQ5_WRITE_CONTROLS_GOLDEN") != nullptr) {
        std::ofstream(golden, std::ios::binary) << ReadFileBytes(shot);
        GTEST_SKIP() << "wrote " << golden;
    }
    int w = 0, h = 0, gw = 0, gh = 0;
    const std::string now = DecodeRows(ReadFileBytes(shot), w, h);
    const std::string before = DecodeRows(ReadFileBytes(golden), gw, gh);
    ASSERT_EQ(gw, w);
    ASSERT_EQ(gh, h);
    int differing = 0;
    for (std::size_t i = 0; i < now.size(); i += 3)
        differing += now.compare(i, 3, before, i, 3) != 0;
    EXPECT_EQ(differing, 0) << "the picture is in " << shot;
}

} // namespace

namespace {
TEST_F(HelpScreenTest, ASavedControlsScreenWithoutItsSelectionWaitsForNoKey) {
    ConfigControlsLayer* controls = OpenControls();
    ASSERT_NE(controls, nullptr);
    controls->SelectKey(1);
    const std::string file = mDir.Path() + "/controls.sav";
    SaveJournal journal;
    QuietSaveHost host;
    ASSERT_TRUE(SaveGame(host, journal, file, "controls", false, 0)) << host.mMessages;
    std::string text = ReadFileBytes(file);
    const std::size_t at = text.find("mSelected");
    ASSERT_NE(at, std::string::npos);
    const std::size_t start = text.rfind('\n', at) + 1;
    text.erase(start, text.find('\n', at) + 1 - start);
    std::ofstream(file, std::ios::binary) << text;
    ASSERT_TRUE(LoadGame(host, journal, file)) << host.mMessages;
    controls = dynamic_cast<ConfigControlsLayer*>(layers->GetLayer(kLayerConfigControls, false));
    ASSERT_NE(controls, nullptr);
    EXPECT_EQ(controls->mSelected, -1);
    // The saved hider went with the selection.
    EXPECT_EQ(controls->mHideCursor, nullptr);
    EXPECT_EQ(HideCursor::GetHideCount(), 0);
    // With no key awaited, Escape closes the screen.
    Key(27);
    EXPECT_FALSE(layers->IsLayerInStack(kLayerConfigControls));
}
} // namespace

namespace {
TEST_F(HelpScreenTest, ASavedLineCountThatDoesNotFitItsTextIsLaidOutAgain) {
    GameHelpLayer* help = OpenHelp();
    ASSERT_NE(help, nullptr);
    Key(39);
    Key(39);
    ASSERT_EQ(help->GetTextControls().size(), 1u);
    const int lines = help->GetTextControls()[0]->GetNumLines();
    const std::string file = mDir.Path() + "/help.sav";
    SaveJournal journal;
    QuietSaveHost host;
    ASSERT_TRUE(SaveGame(host, journal, file, "help", false, 0)) << host.mMessages;
    std::string text = ReadFileBytes(file);
    // The help text's own count: the first after its class's name.
    const std::size_t at = text.find("mNumLines", text.find("GameHelpText"));
    ASSERT_NE(at, std::string::npos);
    const std::size_t end = text.find('\n', at);
    const std::size_t digits = text.find_last_not_of("0123456789", end - 1) + 1;
    text.replace(digits, end - digits, "100000");
    std::ofstream(file, std::ios::binary) << text;
    ASSERT_TRUE(LoadGame(host, journal, file)) << host.mMessages;
    help = dynamic_cast<GameHelpLayer*>(layers->GetLayer(kLayerGameHelp, false));
    ASSERT_NE(help, nullptr);
    ASSERT_EQ(help->GetTextControls().size(), 1u);
    const GameHelpText& loaded = *help->GetTextControls()[0];
    EXPECT_EQ(loaded.GetNumLines(), lines);
    EXPECT_EQ(loaded.GetBreakOffsets().size(), static_cast<std::size_t>(lines));
    ui->Draw(Screen(), nullptr);
}
} // namespace

namespace {
std::string ClassSection(const std::string& save, const char* name) {
    const std::size_t at = save.find(std::string("[Class:") + name + "]");
    if (at == std::string::npos)
        return {};
    return save.substr(at, save.find("\n[", at + 1) - at);
}

TEST_F(HelpScreenTest, AKeyAwaitedAtTheSaveKeepsThePointerHiddenAfterTheLoadAndNoMore) {
    ConfigControlsLayer* controls = OpenControls();
    ASSERT_NE(controls, nullptr);
    const int shown = GMouse::Get().GetShowCount();
    controls->SelectKey(0);
    const int hidden = GMouse::Get().GetShowCount();
    ASSERT_LT(hidden, shown);
    const std::string file = mDir.Path() + "/hidden.sav";
    SaveJournal journal;
    QuietSaveHost host;
    ASSERT_TRUE(SaveGame(host, journal, file, "hidden", false, 0)) << host.mMessages;
    // The save's own hider was alive while it wrote, but only the screen's is in it.
    const std::string hiders = ClassSection(ReadFileBytes(file), "HideCursor");
    EXPECT_NE(hiders.find("Instance Count = 1"), std::string::npos) << hiders;

    // The hider is freed from the screen before the load: only the saved one can hide it.
    controls->mHideCursor.reset();
    ASSERT_TRUE(LoadGame(host, journal, file)) << host.mMessages;
    controls = dynamic_cast<ConfigControlsLayer*>(layers->GetLayer(kLayerConfigControls, false));
    ASSERT_NE(controls, nullptr);
    EXPECT_NE(controls->mHideCursor, nullptr);
    EXPECT_EQ(HideCursor::GetHideCount(), 1);
    EXPECT_EQ(GMouse::Get().GetShowCount(), hidden);
    Key('J');
    EXPECT_EQ(HideCursor::GetHideCount(), 0);
    EXPECT_EQ(GMouse::Get().GetShowCount(), shown);
}

// The help saves the pointer it forces on, as the message box does: after a load, closing the
// help gives back the count the saved game had, not the one the running game had at the load.
// A save of version 7, without it, still loads with the pointer shown.
TEST_F(HelpScreenTest, TheHelpSavesThePointerItForcesOnAndAnOlderSaveStillLoads) {
    GMouse& mouse = GMouse::Get();
    while (mouse.GetShowCount() > 0)
        mouse.ShowCursor(false);
    const int hidden = mouse.GetShowCount();
    ASSERT_NE(OpenHelp(), nullptr);
    ASSERT_GT(mouse.GetShowCount(), 0);
    const std::string file = mDir.Path() + "/shown.sav";
    SaveJournal journal;
    QuietSaveHost host;
    ASSERT_TRUE(SaveGame(host, journal, file, "shown", false, 0)) << host.mMessages;
    const std::string saved = ReadFileBytes(file);
    EXPECT_NE(ClassSection(saved, "GameHelpLayer").find("@ Version = 8"), std::string::npos);
    const std::size_t instance = saved.find("[Instance:GameHelpLayer:0]");
    ASSERT_NE(instance, std::string::npos);
    const std::string members = saved.substr(instance, saved.find("[Class:", instance) - instance);
    const std::size_t line = members.find("mShowCursor = ");
    ASSERT_NE(line, std::string::npos) << members;
    EXPECT_NE(members.compare(line, 16, "mShowCursor = \"\""), 0) << "it names the shower";

    // The running game moves on: the help closes and the pointer shows for other reasons.
    Key(27);
    ASSERT_FALSE(layers->IsLayerInStack(kLayerGameHelp));
    while (mouse.GetShowCount() < 2)
        mouse.ShowCursor(true);
    ASSERT_TRUE(LoadGame(host, journal, file)) << host.mMessages;
    ASSERT_TRUE(layers->IsLayerOnTop(kLayerGameHelp));
    EXPECT_GT(mouse.GetShowCount(), 0);
    Key(27);
    EXPECT_EQ(mouse.GetShowCount(), hidden) << "the saved game's pointer was hidden";

    // The older form.
    std::string older = saved;
    older.replace(older.find("[Class:GameHelpLayer]\r\n@ Version = 8"), 36,
                  "[Class:GameHelpLayer]\r\n@ Version = 7");
    const std::size_t at = older.find("mShowCursor = ", instance);
    older.erase(at, older.find('\n', at) + 1 - at);
    const std::string olderFile = mDir.Path() + "/older.sav";
    std::ofstream(olderFile, std::ios::binary) << older;
    ASSERT_TRUE(LoadGame(host, journal, olderFile)) << host.mMessages;
    ASSERT_TRUE(layers->IsLayerOnTop(kLayerGameHelp));
    EXPECT_GT(mouse.GetShowCount(), 0);
    Key(27);
}

} // namespace
