// The help screen opened as the game opens it: its list of sounds plays the one clicked, its
// note field takes typing, and Escape closes it.
#include "app/screens/game_help_layer.h"
#include "app/ui/edit_box.h"
#include "app/ui/layer_mgr.h"
#include "app/ui/list_box.h"
#include "app/ui/list_item.h"
#include "engine/core/sound_services.h"
#include "tests/app/ui_widget_fixture.h"

#include <string>
#include <vector>

namespace {

class SoundLog : public GSoundMgr {
public:
    int PlaySound(int, const char* name, float, bool, int, const GNotification*) override {
        mPlayed.push_back(name);
        return static_cast<int>(mPlayed.size());
    }
    std::vector<std::string> mPlayed;
};

class HelpLayerTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        WriteFont("f_arial_t12", std::string(kChars) + ".,:", 12);
        WriteFont("f_arial_t16", kChars, 16);
        auto sounds = std::make_unique<SoundLog>();
        played = &sounds->mPlayed;
        engine->m_SoundMgr = std::move(sounds);
    }
    void TearDown() override {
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
    const GRect drip = sounds.GetItem(2)->pControl->GetRect();
    Click(drip.left + 2, drip.top + 2);
    EXPECT_EQ(*played, std::vector<std::string>{"drip.wav"});

    Key('H');
    ui->OnChar('h', 0);
    ui->OnChar('i', 0);
    EXPECT_EQ(help->GetNote()->GetText(), "hi");

    Key(27);
    EXPECT_FALSE(app->mLayerMgr->IsLayerInStack(kLayerGameHelp));
}

} // namespace
