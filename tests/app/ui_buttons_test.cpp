// Push, toggle and hold buttons in the global layer, driven through the interface manager
// with plain mouse and key events: pictures per state, notifications, click sounds, keys.
#include "app/ui/button.h"
#include "app/ui/hold_button.h"
#include "app/ui/toggle_button.h"
#include "engine/core/sound_services.h"
#include "platform/os/clock.h"
#include "tests/app/ui_fixture.h"

#include <string>

namespace {

// Places buttons over sprites of one plain colour each, so that a single pixel tells which picture
// is drawn. Mouse and key events enter through the interface manager, the button changes its mode
// and posts a notification, and the engine's delivery brings the code to the log. Nothing reaches
// the log before DeliverNotifications runs, which Release and EndAll do themselves and the key
// tests do by hand. ClickSounds stands in for the sound manager, so a test decides when a sound
// ends.
constexpr std::uint32_t kUpColor = 0xFF0000;
constexpr std::uint32_t kDownColor = 0x00FF00;
constexpr std::uint32_t kHoverColor = 0x0000FF;
constexpr std::uint32_t kOffColor = 0x808080;

// Records the sounds started and keeps their completions for the test to deliver.
class ClickSounds : public GSoundMgr {
public:
    int PlaySound(int type, const char* name, float loudness, bool loop, int priority,
                  const GNotification* notify) override {
        // Each call becomes one line of text: type, name, loudness cut to a whole number, loop or
        // once, priority.
        mPlayed.push_back(std::to_string(type) + " " + name + " " +
                          std::to_string(static_cast<int>(loudness)) + " " +
                          (loop ? "loop" : "once") + " " + std::to_string(priority));
        // A sound without a notification still gets an entry, an invalid one, which EndAll skips.
        mCompletions.push_back(notify != nullptr ? *notify : GNotification());
        // The id is the number of sounds so far, so the first is 1 and a started sound does not
        // return 0.
        return static_cast<int>(mPlayed.size());
    }
    void EndAll() {
        for (const GNotification& n : mCompletions)
            if (n.IsValid())
                GetEngine()->PostNotify(n);
        // The list is emptied before delivery, so a sound that a receiver starts during delivery
        // stays for the next EndAll.
        mCompletions.clear();
        GetEngine()->DeliverNotifications();
    }
    std::vector<std::string> mPlayed;
    std::vector<GNotification> mCompletions;
};

class ButtonsTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // The up picture has a see-through top-left corner: no press there.
        up = MakeSprite("b_up", 40, 20, kUpColor, GRect(0, 0, 5, 5));
        down = MakeSprite("b_down", 40, 20, kDownColor);
        hover = MakeSprite("b_hover", 40, 20, kHoverColor);
        off = MakeSprite("b_off", 40, 20, kOffColor);
    }
    // The sound manager goes first, so the base teardown runs with none installed. Pointers from
    // InstallSounds end here.
    void TearDown() override {
        engine->m_SoundMgr.reset();
        UiTest::TearDown();
    }
    // A visible button at (100, 100) in the global layer posting `code` to the log.
    void Place(Button& b, int code, bool withOff = true) {
        const GNotification n(&log, code);
        b.Setup(GPoint(100, 100), up, down, hover, withOff ? off : 0, nullptr, nullptr, &n);
        b.Show(true);
        ui->GetGlobalLayer()->AddChild(&b);
    }
    void Move(int x, int y) { ui->OnMouseMove(GPoint(x, y)); }
    // Tells whether a control holds the mouse capture after the press.
    bool Press(int x, int y) {
        ui->OnLButtonDown(GPoint(x, y));
        return ui->GetMouseCapture() != nullptr;
    }
    // Delivers at once, so the log can be checked as soon as this returns.
    void Release(int x, int y) {
        ui->RouteMouse(GPoint(x, y), &EventHandler::OnLButtonUp);
        engine->DeliverNotifications();
    }
    // Draws a fresh frame and reads (120, 110), the middle of a 40 x 20 button placed at (100,
    // 100).
    std::uint16_t Shown() {
        Frame();
        return Pixel(120, 110);
    }
    // The engine owns the recorder; the returned pointer is for looking at it while it stays
    // installed.
    ClickSounds* InstallSounds() {
        auto sounds = std::make_unique<ClickSounds>();
        ClickSounds* raw = sounds.get();
        engine->m_SoundMgr = std::move(sounds);
        return raw;
    }

    // Sprite handles; a 0 passed to Setup means the button has no such picture.
    std::uint32_t up = 0, down = 0, hover = 0, off = 0;
    NotifyLog log;
};

} // namespace

TEST_F(ButtonsTest, ARecordedMouseSessionShowsThePictureOfEachStateAndPostsOnce) {
    Button b;
    Place(b, 1);
    // While the button is held with the pointer off it, the hover picture shows, not the up one. A
    // release on the button goes back to up although the pointer is still over it, and hover
    // returns with the next move.
    const struct {
        const char* what;
        char event; // m move, d press, u release
        int x, y;
        std::uint32_t color;
        int mode;
    } steps[] = {
        {"pointer away", 'm', 10, 10, kUpColor, Button::kUp},
        {"hover", 'm', 120, 110, kHoverColor, Button::kHover},
        {"press", 'd', 120, 110, kDownColor, Button::kPressed},
        {"off the button", 'm', 300, 300, kHoverColor, Button::kPressedOutside},
        {"back on", 'm', 125, 112, kDownColor, Button::kPressed},
        {"release", 'u', 125, 112, kUpColor, Button::kUp},
        {"hover again", 'm', 121, 111, kHoverColor, Button::kHover},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.event == 'm')
            Move(s.x, s.y);
        else if (s.event == 'd')
            Press(s.x, s.y);
        else
            Release(s.x, s.y);
        EXPECT_EQ(Shown(), To565(s.color));
        EXPECT_EQ(b.mMode, s.mode);
    }
    EXPECT_EQ(log.mCodes, std::vector<int>{1});
}

TEST_F(ButtonsTest, AReleaseOffTheButtonPostsNothing) {
    Button b;
    Place(b, 1);
    Move(120, 110);
    Press(120, 110);
    Move(300, 300);
    Release(300, 300);
    EXPECT_TRUE(log.mCodes.empty());
    EXPECT_EQ(b.mMode, Button::kUp);
}

TEST_F(ButtonsTest, APressOnASeeThroughPixelIsNotHandled) {
    Button b;
    Place(b, 1);
    // (102, 102) lies 2 pixels inside the button, within the 5 x 5 clear corner of the up picture,
    // while (110, 110) lies on a solid pixel.
    EXPECT_FALSE(ui->RouteMouse(GPoint(102, 102), &EventHandler::OnLButtonDown));
    EXPECT_EQ(b.mMode, Button::kUp);
    EXPECT_TRUE(ui->RouteMouse(GPoint(110, 110), &EventHandler::OnLButtonDown));
    EXPECT_EQ(b.mMode, Button::kPressed);
}

TEST_F(ButtonsTest, EnterEscapeAndShortcutClickOnlyTheirButtons) {
    Button ok, cancel, shortcut, hidden, disabled;
    Place(ok, 1);
    Place(cancel, 2);
    Place(shortcut, 3);
    Place(hidden, 4);
    Place(disabled, 5);
    ok.mDefault = true;
    cancel.mCancel = true;
    shortcut.mShortcutKey = 'X';
    // The hidden and the disabled button claim the same keys as the first three, so a code 4 or 5
    // in the log would show that one of them had answered.
    hidden.mDefault = hidden.mCancel = true;
    hidden.mShortcutKey = 'X';
    hidden.Show(false);
    disabled.mDefault = disabled.mCancel = true;
    disabled.SetEnabled(false);
    const struct {
        int key;
        std::vector<int> posted;
    } keys[] = {{13, {1}}, {27, {2}}, {'X', {3}}, {'Y', {}}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.key);
        log.mCodes.clear();
        ui->OnKeyDown(k.key, 0);
        engine->DeliverNotifications();
        EXPECT_EQ(log.mCodes, k.posted);
    }
    EXPECT_EQ(ok.mMode, Button::kUp) << "the click's feedback is over";
}

TEST_F(ButtonsTest, DisabledWithoutItsPictureHidesAndEnablingDoesNotShow) {
    Button with, without;
    Place(with, 1);
    Place(without, 2, false);
    // Moved away so that it cannot cover the pixel that Shown reads from the other button.
    without.MoveWithChildren(GPoint(300, 300));
    with.SetEnabled(false);
    EXPECT_TRUE(with.IsVisible());
    EXPECT_EQ(Shown(), To565(kOffColor));
    without.SetEnabled(false);
    EXPECT_FALSE(without.IsVisible());
    without.SetEnabled(true);
    EXPECT_FALSE(without.IsVisible());
    EXPECT_TRUE(without.IsEnabled());
}

TEST_F(ButtonsTest, AButtonWithOnlyAnUpPictureShowsItInEveryState) {
    Button b;
    const GNotification n(&log, 1);
    b.Setup(GPoint(100, 100), up, 0, 0, 0, nullptr, nullptr, &n);
    b.Show(true);
    ui->GetGlobalLayer()->AddChild(&b);
    Move(120, 110);
    EXPECT_EQ(Shown(), To565(kUpColor));
    Press(120, 110);
    EXPECT_EQ(Shown(), To565(kUpColor));
    EXPECT_EQ(b.mMode, Button::kPressed);
}

TEST_F(ButtonsTest, ToggleButtonFlipsOnEveryRelease) {
    ToggleButton t;
    Place(t, 1);
    EXPECT_TRUE(t.mDown);
    // Starting from true, the first click gives false and the second true again, which also brings
    // the up picture back into mUpSprite.
    for (bool expected : {false, true}) {
        Move(120, 110);
        Press(120, 110);
        Release(120, 110);
        EXPECT_EQ(t.mDown, expected);
    }
    EXPECT_EQ(t.mUpSprite, up);
    Press(120, 110);
    Move(300, 300);
    Release(300, 300);
    EXPECT_FALSE(t.mDown) << "a release off the button flips the look";
    EXPECT_EQ(t.mUpSprite, down);
    // Three flips but two codes: the release off the button changes the look without posting.
    EXPECT_EQ(log.mCodes, (std::vector<int>{1, 1}));
    ToggleButton toggled(true);
    EXPECT_FALSE(toggled.mDown);
}

TEST_F(ButtonsTest, HoldButtonPostsAfterTheInitialDelayThenOnEveryUpdate) {
    HoldButton h;
    Place(h, 9);
    Move(120, 110);
    Press(120, 110);
    // The times below count from the moment the press stored, and they are handed over in update
    // messages, so the test does not wait.
    const int start = h.mLastUpdate;
    // Nothing is posted at 499 ms and the first post comes at 500. After that every update posts,
    // even a second one with the same time, so the repeat rate is the update rate.
    const struct {
        int at;
        int posted;
    } updates[] = {{499, 0}, {500, 1}, {500, 2}, {510, 3}};
    for (const auto& u : updates) {
        SCOPED_TRACE(u.at);
        h.HandleMessage(CreateTimeMessage(kMsgUpdate, start + u.at));
        engine->DeliverNotifications();
        EXPECT_EQ(log.Count(9), u.posted);
    }
    Move(300, 300); // held off the button: the repeats go on
    h.HandleMessage(CreateTimeMessage(kMsgUpdate, start + 520));
    engine->DeliverNotifications();
    EXPECT_EQ(log.Count(9), 4);
    // The count stays at 4 through the release and a much later update: letting go posts nothing
    // itself and ends the repeats.
    Release(300, 300);
    h.HandleMessage(CreateTimeMessage(kMsgUpdate, start + 2000));
    engine->DeliverNotifications();
    EXPECT_EQ(log.Count(9), 4);
}

TEST_F(ButtonsTest, ClickSoundPlaysThroughTheSoundManager) {
    ClickSounds* sounds = InstallSounds();
    Button b;
    Place(b, 1);
    b.mClickSound = "click";
    Move(120, 110);
    Press(120, 110);
    EXPECT_EQ(sounds->mPlayed, std::vector<std::string>{"1 click 100 once 10"});
    // Without mWaitForSound the button asks for no completion, and the release posts directly.
    EXPECT_FALSE(sounds->mCompletions[0].IsValid());
    Release(120, 110);
    EXPECT_EQ(log.mCodes, std::vector<int>{1});
}

TEST_F(ButtonsTest, WaitForSoundPostsWhenTheSoundEnds) {
    ClickSounds* sounds = InstallSounds();
    Button b;
    Place(b, 1);
    b.mClickSound = "click";
    b.mWaitForSound = true;
    Move(120, 110);
    Press(120, 110);
    Release(120, 110);
    EXPECT_TRUE(log.mCodes.empty()) << "the sound still plays";
    // The release came first, so the button remembers to post once the sound's completion arrives.
    EXPECT_EQ(b.mWaitMode, Button::kNotifyAtSoundEnd);
    sounds->EndAll();
    EXPECT_EQ(log.mCodes, std::vector<int>{1});
    EXPECT_EQ(b.mWaitMode, Button::kIdle);

    // The sound ends while the button is held: the release posts.
    log.mCodes.clear();
    // The opposite order: the completion comes while the button is held and is remembered as
    // kSoundEnded, so the release need not wait.
    Move(121, 110);
    Press(121, 110);
    sounds->EndAll();
    EXPECT_EQ(b.mWaitMode, Button::kSoundEnded);
    Release(121, 110);
    EXPECT_EQ(log.mCodes, std::vector<int>{1});
}

TEST_F(ButtonsTest, ASoundThatCannotStartStillCompletes) {
    engine->m_SoundMgr = std::make_unique<GSoundMgr>(); // starts nothing
    Button b;
    Place(b, 1);
    b.mClickSound = "missing";
    b.mWaitForSound = true;
    Move(120, 110);
    Press(120, 110);
    // Lets the completion arrive before the release. Without one the button would keep waiting for
    // a sound end, and its code would not be posted.
    engine->DeliverNotifications();
    Release(120, 110);
    EXPECT_EQ(log.mCodes, std::vector<int>{1});
}

TEST_F(ButtonsTest, KeyClickWithWaitForSoundLetsTheSoundPost) {
    ClickSounds* sounds = InstallSounds();
    Button b;
    Place(b, 1);
    b.mClickSound = "click";
    b.mWaitForSound = true;
    b.mShortcutKey = 'K';
    // The key click sleeps inside OnKeyDown to show its feedback, so the clock has to answer
    // sleeps before the key goes in.
    session.clock().AnswerSleeps();
    const std::uint32_t before = plat::TimeGetTime();
    ui->OnKeyDown('K', 0);
    EXPECT_GE(plat::TimeGetTime() - before, 120u) << "the feedback sleeps on the clock";
    engine->DeliverNotifications();
    // A key click has no release to wait for, so the end of the sound is what posts the code.
    EXPECT_TRUE(log.mCodes.empty());
    sounds->EndAll();
    EXPECT_EQ(log.mCodes, std::vector<int>{1});
}
