// The message box: how a text widens and where the buttons go, the answers reaching the asker
// (or nobody, once the asker is gone), and the box without its layout file.
#include "app/screens/modal_message_layer.h"
#include "app/screens/rc_bar_game.h"
#include "app/ui/button.h"
#include "app/ui/cursor_scopes.h"
#include "app/ui/layer_mgr.h"
#include "app/ui/text_box.h"
#include "engine/core/report_host.h"
#include "engine/core/report_mgr.h"
#include "engine/core/report_stream.h"
#include "engine/display/mouse_painter.h"
#include "engine/savegame/save_game.h"
#include "tests/app/log_host.h"
#include "tests/app/quiet_save_host.h"
#include "tests/app/ui_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace {

// A text of `length` pixels without breaks, in lines 10 high.
MeasureWrapped Unbroken(int length) {
    return [length](int width) {
        if (width <= 0)
            return GSize(length, length > 0 ? 10 * length : 0);
        const int lines = (length + width - 1) / width;
        return GSize(std::min(length, width), 10 * lines);
    };
}

// Checks whole rectangles against numbers worked out by hand. The first case: the smallest box is
// 200 wide, so the text gets 200 - 2 * 10 = 180. The height is 10 above the text, 10 of text, 10
// between, 20 of button and 10 below, 60 in all. Centred on 640 by 480, the box starts at (220,
// 210). In the yes and no case the button centres lie at 220 + 66 and 220 + 133, and half a
// button's width, 20, comes off each for the left edges 266 and 333.
TEST(MessageBoxLayout, WideningAndPlacementTable) {
    const struct Case {
        const char* what;
        int type;
        GSize screen;
        MeasureWrapped measure;
        GRect box;
        GRect text;
        std::vector<GRect> buttons;
    } cases[] = {
        {"short text keeps the smallest box, OK centred, its bottom at the margin",
         ModalMessageLayer::kTypeOk,
         {640, 480},
         Unbroken(100),
         {220, 210, 420, 270},
         {230, 220, 410, 230},
         {{300, 240, 340, 260}}},
        {"yes and no on the thirds of the box",
         ModalMessageLayer::kTypeYesNo,
         {640, 480},
         Unbroken(100),
         {220, 210, 420, 270},
         {230, 220, 410, 230},
         {{266, 240, 306, 260}, {333, 240, 373, 260}}},
        {"18 lines at 180 (twice as high as wide) widen by 180 to 9 lines at 360",
         ModalMessageLayer::kTypeOk,
         {640, 480},
         Unbroken(3240),
         {130, 170, 510, 310},
         {140, 180, 500, 270},
         {{300, 280, 340, 300}}},
        {"a text measuring nothing wide grows by 5 up to 640 on a large screen",
         ModalMessageLayer::kTypeOk,
         {800, 600},
         [](int) { return GSize(0, 10); },
         {70, 270, 730, 330},
         {80, 280, 720, 290},
         {{380, 300, 420, 320}}},
        {"on a 640 screen the text stops where the box still fits",
         ModalMessageLayer::kTypeOk,
         {640, 480},
         [](int) { return GSize(0, 10); },
         {0, 210, 640, 270},
         {10, 220, 630, 230},
         {{300, 240, 340, 260}}},
    };
    // Two sizes are passed for both types; the OK cases expect a single rectangle, so the second
    // size must be ignored there.
    const std::vector<GSize> buttons = {{40, 20}, {40, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The smallest box is 200 by 50 and the text offset 10 by 10. In the cases that measure
        // nothing wide, a width of 0 can never reach twice the height, so only a limit ends the
        // widening: 640 for the text on the 800 screen, which gives a box of 660, and 640 - 2 * 10
        // = 620 on the 640 screen.
        const MessageBoxLayout l =
            LayOutMessageBox(c.type, c.screen, {200, 50}, {10, 10}, buttons, c.measure);
        EXPECT_EQ(l.mBox, c.box);
        EXPECT_EQ(l.mText, c.text);
        EXPECT_EQ(l.mButtons, c.buttons);
    }
}

// Checks rules instead of exact widths, over lengths from one that fits the goal at once to one
// that never can. 1000 pixels at 180 make 6 lines, 60 high, and 180 is already more than 120.
// 200000 pixels still make 313 lines at 640, 3130 high.
TEST(MessageBoxLayout, ALongTextWidensTowardTwiceAsWideAsHighButNeverPast640) {
    for (int length : {1000, 5000, 20000, 200000}) {
        SCOPED_TRACE(length);
        const MeasureWrapped measure = Unbroken(length);
        const int width = WidenMessageText(180, 640, measure);
        EXPECT_LE(width, 640);
        const GSize text = measure(width);
        // Either the goal is met or the next step would have passed the limit.
        if (text.cx < 2 * text.cy) {
            // The step is taken from what is missing to twice the height, but is at least 5, so a
            // text just short of the goal still counts as able to grow. A text may therefore stop
            // well below 640 when its next step would overshoot.
            EXPECT_GT(width + std::max(5, 2 * text.cy - text.cx - 1), 640);
        }
        const MessageBoxLayout l = LayOutMessageBox(ModalMessageLayer::kTypeOk, {800, 600},
                                                    {200, 50}, {10, 10}, {{40, 20}}, measure);
        EXPECT_LE(l.mText.right - l.mText.left, 640);
        // Holds for the longest text too, although its lines alone are far higher than the screen:
        // the box itself must stay on it.
        EXPECT_TRUE(l.mBox.left >= 0 && l.mBox.top >= 0 && l.mBox.right <= 800 &&
                    l.mBox.bottom <= 600);
    }
}

class MessageBoxTest : public UiTest {
protected:
    // Makes the button pictures under the names the layout file uses. The file itself is left to
    // WriteLayout, so that a test can also run without it.
    void SetUp() override {
        UiTest::SetUp();
        for (const char* name : {"mb_ok_u", "mb_ok_d", "mb_ok_h", "mb_yes_u", "mb_yes_d",
                                 "mb_yes_h", "mb_no_u", "mb_no_d", "mb_no_h"})
            MakeSprite(name, 40, 20, 0x808080);
        layers = app->mLayerMgr;
    }
    void WriteLayout() {
        mDir.Write("msgbox.txt", "okSpriteUp = mb_ok_u\nokSpriteDown = mb_ok_d\n"
                                 "okSpriteHov = mb_ok_h\nyesSpriteUp = mb_yes_u\n"
                                 "yesSpriteDown = mb_yes_d\nyesSpriteHov = mb_yes_h\n"
                                 "noSpriteUp = mb_no_u\nnoSpriteDown = mb_no_d\n"
                                 "noSpriteHov = mb_no_h\nbackgroundColor = 32/48/96\n"
                                 "minSize = 200, 50\ntextOffset = 10, 10\n");
    }
    // Type, target and text are set before Build, and Build runs before the layer is opened. A
    // check that returns early cannot be used in a function with a result, hence EXPECT. The same
    // layer may serve several calls, so each call sets everything anew.
    ModalMessageLayer* Open(int type, GNotifyTarget* target, const std::string& text) {
        auto* box = dynamic_cast<ModalMessageLayer*>(layers->GetLayer(kLayerModalMessage, true));
        box->SetType(type);
        box->SetTarget(target);
        box->SetText(text);
        box->Build();
        EXPECT_TRUE(layers->OpenLayer(kLayerModalMessage, 0));
        return box;
    }
    // The player presses the button with the key it answers to.
    void Press(ModalMessageLayer* box, std::size_t button, int key) {
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_LT(button, box->mpButtons.size());
        ASSERT_TRUE(box->mpButtons[button]->OnKeyDown(key, 0));
        // The answer is not expected at once: the key is released and a few ticks run before the
        // caller looks at the results.
        box->mpButtons[button]->OnKeyUp(key, 0);
        for (int i = 0; i < 4; ++i)
            Tick(10);
    }
    LayerMgr* layers = nullptr;
};

TEST_F(MessageBoxTest, AnswersReachTheTargetAndTheBoxCloses) {
    WriteLayout();
    // Enter gives OK or "Yes" on the first button, and Escape gives "No" on the second.
    const struct {
        int type;
        std::size_t button;
        int key;
        int answer;
    } cases[] = {{ModalMessageLayer::kTypeOk, 0, 13, ModalMessageLayer::kAnswerOk},
                 {ModalMessageLayer::kTypeYesNo, 0, 13, ModalMessageLayer::kAnswerYes},
                 {ModalMessageLayer::kTypeYesNo, 1, 27, ModalMessageLayer::kAnswerNo}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        NotifyLog asker;
        const int shown = GMouse::Get().GetShowCount();
        ModalMessageLayer* box = Open(c.type, &asker, "Are you sure");
        EXPECT_EQ(box->mpButtons.size(), c.type == ModalMessageLayer::kTypeOk ? 1u : 2u);
        ASSERT_NE(box->mpText, nullptr);
        EXPECT_EQ(box->mpText->textData, "Are you sure");
        EXPECT_TRUE(box->mpText->IsVisible());
        EXPECT_NE(box->mShowCursor, nullptr);
        // Opening the box must not lower the show count; it may leave it unchanged.
        EXPECT_GT(GMouse::Get().GetShowCount(), shown - 1);
        Press(box, c.button, c.key);
        // Compares the whole list, so an answer delivered twice fails as well as a wrong one.
        EXPECT_EQ(asker.mCodes, std::vector<int>{c.answer});
        EXPECT_FALSE(layers->IsLayerInStack(kLayerModalMessage));
        // Closing drops the buttons, the text and the cursor scope, while the layer object itself
        // can still be read. Pointers to its buttons must not be kept past the answer.
        EXPECT_TRUE(box->mpButtons.empty());
        EXPECT_EQ(box->mpText, nullptr);
        EXPECT_EQ(box->mShowCursor, nullptr);
    }
}

TEST_F(MessageBoxTest, WithoutATargetOrWithADeletedOneTheAnswerOnlyClosesTheBox) {
    WriteLayout();
    ModalMessageLayer* box = Open(ModalMessageLayer::kTypeOk, nullptr, "Hello");
    Press(box, 0, 13);
    EXPECT_FALSE(layers->IsLayerInStack(kLayerModalMessage));

    // Held by a unique_ptr so it can be destroyed in the middle of the test; the box is only given
    // a plain pointer to it.
    auto asker = std::make_unique<NotifyLog>();
    box = Open(ModalMessageLayer::kTypeYesNo, asker.get(), "Hello");
    // The asker goes while the box is up: the answer must not reach freed memory.
    asker.reset();
    Press(box, 1, 27);
    EXPECT_FALSE(layers->IsLayerInStack(kLayerModalMessage));
}

TEST_F(MessageBoxTest, TheGamesMessageOpensALaidOutBoxWithItsTextAndOnlyAnOK) {
    WriteLayout();
    // The box asked a question before: the game's message is a plain one all the same.
    NotifyLog asker;
    // Leaves a two-button type and a target behind in the layer. ShowMessage has to replace both,
    // or the next box would show "No" again and send its OK to this asker.
    Press(Open(ModalMessageLayer::kTypeYesNo, &asker, "Are you sure"), 1, 27);
    RCBarGame game;
    game.ShowMessage("Cinematic camera moves are off.");
    ASSERT_TRUE(layers->IsLayerOnTop(kLayerModalMessage));
    auto* box = dynamic_cast<ModalMessageLayer*>(layers->GetLayer(kLayerModalMessage, false));
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->mpText, nullptr);
    EXPECT_EQ(box->mpText->textData, "Cinematic camera moves are off.");
    EXPECT_TRUE(box->mpText->IsVisible());
    // A box in the middle of the screen, not a layer over all of it.
    const GRect r = box->GetRect();
    // A layer covering the whole screen would start at 0, 0.
    EXPECT_GT(r.left, 0);
    EXPECT_GT(r.top, 0);
    ASSERT_EQ(box->mpButtons.size(), 1u);
    Press(box, 0, 13);
    EXPECT_FALSE(layers->IsLayerInStack(kLayerModalMessage));
    // Still just the "No" from the first box: the OK pressed above did not reach the old asker.
    EXPECT_EQ(asker.mCodes, std::vector<int>{ModalMessageLayer::kAnswerNo});
}

// WriteLayout is left out on purpose, so Build finds no layout file.
TEST_F(MessageBoxTest, AMissingLayoutFileIsReportedAndTheBoxStillAnswers) {
    TempDir logs;
    LogHost host(logs.Path());
    SetReportHost(&host);
    NotifyLog asker;
    ModalMessageLayer* box = Open(ModalMessageLayer::kTypeOk, &asker, "Hello");
    // The host is a local object, so it is unhooked as soon as the opening has been logged and
    // well before it goes out of scope.
    SetReportHost(nullptr);
    EXPECT_NE(host.Read().find("Unable to find/load/read modal message box layout file 'msgbox'."),
              std::string::npos);
    // Without the file there are no sprite names to read, yet the one OK button must exist and the
    // box must lie on the screen.
    ASSERT_EQ(box->mpButtons.size(), 1u);
    const GRect r = box->GetRect();
    EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= 640 && r.bottom <= 480);
    box->Notify(ModalMessageLayer::kAnswerOk);
    // The answer is given through Notify here, and notifications are delivered before the asker's
    // list is checked.
    engine->DeliverNotifications();
    EXPECT_EQ(asker.mCodes, std::vector<int>{ModalMessageLayer::kAnswerOk});
    EXPECT_FALSE(layers->IsLayerInStack(kLayerModalMessage));
}

// Follows the pointer count through a save and a load: 0 before the box, above 0 while it is open,
// forced back to 0, above 0 again after the load, and 0 once the box is answered.
TEST_F(MessageBoxTest, ABoxUpAtTheSaveShowsThePointerAfterTheLoadAndGivesItBackWhenAnswered) {
    WriteLayout();
    // The game had the pointer hidden when the box came up.
    GMouse::Get().SetShowCount(0);
    ModalMessageLayer* box = Open(ModalMessageLayer::kTypeOk, nullptr, "Saved while asking");
    ASSERT_NE(box->mShowCursor, nullptr);
    // Confirms that the box really raised the count; otherwise the checks after the load would
    // prove nothing.
    const int shown = GMouse::Get().GetShowCount();
    ASSERT_GT(shown, 0);
    const std::string file = mDir.Path() + "/asking.sav";
    SaveJournal journal;
    QuietSaveHost host;
    ASSERT_TRUE(SaveGame(host, journal, file, "asking", false, 0)) << host.mMessages;

    // Freed before the load: only the saved state can show the pointer again.
    box->mShowCursor.reset();
    // Set after the scope is released, so the count is 0 at the load whatever the release did to
    // it.
    GMouse::Get().SetShowCount(0);
    ASSERT_TRUE(LoadGame(host, journal, file)) << host.mMessages;
    // The layer is fetched again after the load instead of relying on the pointer from before it.
    box = dynamic_cast<ModalMessageLayer*>(layers->GetLayer(kLayerModalMessage, false));
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(layers->IsLayerOnTop(kLayerModalMessage));
    EXPECT_NE(box->mShowCursor, nullptr);
    EXPECT_GT(GMouse::Get().GetShowCount(), 0);
    // Answered after the load, the box gives back the hidden pointer it found at the save.
    box->Notify(ModalMessageLayer::kAnswerOk);
    engine->DeliverNotifications();
    EXPECT_FALSE(layers->IsLayerInStack(kLayerModalMessage));
    EXPECT_EQ(box->mShowCursor, nullptr);
    // The count returns to 0, the value from before the box and not the raised one that was in
    // force during the save.
    EXPECT_EQ(GMouse::Get().GetShowCount(), 0);
}

} // namespace
