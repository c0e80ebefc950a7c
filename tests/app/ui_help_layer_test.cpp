// The help screen opened as the game opens it: its list of sounds plays the one clicked, its
// note field takes typing, Escape closes it, and a save taken while it is open loads back with
// every widget held by the screen.
#include "app/screens/game_help_layer.h"
#include "app/ui/button.h"
#include "app/ui/cycler_control.h"
#include "app/ui/edit_box.h"
#include "app/ui/layer_mgr.h"
#include "app/ui/list_box.h"
#include "app/ui/list_item.h"
#include "app/ui/scroll_bar.h"
#include "app/ui/text_box.h"
#include "app/ui/title_bar.h"
#include "engine/core/sound_services.h"
#include "engine/savegame/save_game.h"
#include "tests/app/quiet_save_host.h"
#include "tests/app/ui_widget_fixture.h"

#include <string>
#include <vector>

namespace {

// Stands in for the sound manager: it plays nothing and keeps the names in the order asked for, so
// a test can compare them with what was clicked.
class SoundLog : public GSoundMgr {
public:
    int PlaySound(int, const char* name, float, bool, int, const GNotification*) override {
        mPlayed.push_back(name);
        // The count after the push serves as the id, so the first sound gets 1, the second 2, and
        // no two share one.
        return static_cast<int>(mPlayed.size());
    }
    std::vector<std::string> mPlayed;
};

class HelpLayerTest : public WidgetTest {
protected:
    // The base set-up comes first because the fonts and the sprite need the engine and the
    // directory it prepares. All of them, and the sound log, are in place before a test opens the
    // screen.
    void SetUp() override {
        WidgetTest::SetUp();
        WriteFont("f_arial_t12", std::string(kChars) + ".,:", 12);
        WriteFont("f_arial_t16", kChars, 16);
        MakeSprite("lamp", 96, 32, 0x2020E0);
        auto sounds = std::make_unique<SoundLog>();
        // Taken before the move, while the local pointer still holds the log. The engine owns the
        // log from then on, so this pointer is good only until TearDown resets the manager.
        played = &sounds->mPlayed;
        engine->m_SoundMgr = std::move(sounds);
    }
    void TearDown() override {
        // Done while the engine still exists, as the base tear-down may take it away.
        engine->m_SoundMgr.reset();
        WidgetTest::TearDown();
    }
    std::vector<std::string>* played = nullptr;
};

TEST_F(HelpLayerTest, ASoundClickedInTheListPlaysAndEscapeCloses) {
    ASSERT_TRUE(app->mLayerMgr->OpenLayer(kLayerGameHelp, 1));
    auto* help = dynamic_cast<GameHelpLayer*>(ui->GetCurrentLayer());
    ASSERT_NE(help, nullptr);
    ListBox& sounds = *help->GetSoundList();
    ASSERT_EQ(sounds.GetItemCount(), 5);
    // Items count from 0, so this is the third of the five rows; the click lands 2 pixels inside
    // its top left corner.
    const GRect drip = sounds.GetItem(2)->pControl->GetRect();
    Click(drip.left + 2, drip.top + 2);
    // Comparing the whole list also proves that one click played one sound, not two.
    EXPECT_EQ(*played, std::vector<std::string>{"drip.wav"});

    // The key press adds no text of its own: the note ends as "hi", from the two characters alone.
    Key('H');
    ui->OnChar('h', 0);
    ui->OnChar('i', 0);
    EXPECT_EQ(help->GetNote()->GetText(), "hi");

    Key(27);
    EXPECT_FALSE(app->mLayerMgr->IsLayerInStack(kLayerGameHelp));
}

TEST_F(HelpLayerTest, ASaveTakenWhileOpenLoadsWithEveryWidgetHeldByTheScreen) {
    ASSERT_TRUE(app->mLayerMgr->OpenLayer(kLayerGameHelp, 1));
    auto* help = dynamic_cast<GameHelpLayer*>(ui->GetCurrentLayer());
    ASSERT_NE(help, nullptr);
    ASSERT_NE(help->GetLamp(), nullptr);
    EXPECT_TRUE(help->GetLamp()->IsCycling());
    const GRect hum = help->GetSoundList()->GetItem(3)->pControl->GetRect();
    Click(hum.left + 2, hum.top + 2);
    // The click before this went to the list, so the note is given the keys explicitly before the
    // typing.
    ui->SetKeyCapture(help->GetNote());
    for (char c : std::string("note"))
        ui->OnChar(c, 0);
    const std::string file = mDir.Path() + "/help.sav";
    // The second pass saves what the first one loaded, so the binary save also checks that a
    // loaded screen can be saved again.
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        SaveJournal journal;
        QuietSaveHost host;
        ASSERT_TRUE(SaveGame(host, journal, file, "help", binary, 0)) << host.mMessages;
        ASSERT_TRUE(LoadGame(host, journal, file)) << host.mMessages;

        // Looked up anew, since the load builds its own screen and the earlier pointer must not be
        // used after it.
        help = dynamic_cast<GameHelpLayer*>(app->mLayerMgr->GetLayer(kLayerGameHelp, false));
        ASSERT_NE(help, nullptr);
        EXPECT_TRUE(app->mLayerMgr->IsLayerOnTop(kLayerGameHelp));
        ListBox* sounds = help->GetSoundList();
        ASSERT_NE(sounds, nullptr);
        EXPECT_EQ(sounds->GetItemCount(), 5);
        EXPECT_EQ(help->GetNote()->GetText(), "note");
        ASSERT_NE(help->GetLamp(), nullptr);
        EXPECT_TRUE(help->GetLamp()->IsCycling());
        // One of each: nothing the load made is left without its owner.
        EXPECT_EQ(GameHelpLayer::sRuntimeClass.GetInstanceCount(), 1u);
        EXPECT_EQ(ScrollBar::sRuntimeClass.GetInstanceCount(), 1u);
        EXPECT_EQ(TitleBar::sRuntimeClass.GetInstanceCount(), 1u);
        // One for each of the five rows; rows surviving from before the load would make it 10.
        EXPECT_EQ(ListItem::sRuntimeClass.GetInstanceCount(), 5u);
        EXPECT_EQ(CyclerControl::sRuntimeClass.GetInstanceCount(), 1u);
        for (Control* widget : std::initializer_list<Control*>{
                 sounds, help->GetNote(), help->GetCloseButton(), help->GetLamp()})
            EXPECT_TRUE(help->HasChild(widget));
    }
    // Sent to the screen from the last load, which must still answer Escape.
    Key(27);
    EXPECT_FALSE(app->mLayerMgr->IsLayerInStack(kLayerGameHelp));
}

} // namespace
