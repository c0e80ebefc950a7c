// Flashers: toggling at a period, the halved off colour, the rectangle on the screen.
#include "engine/core/ui_hooks.h"
#include "engine/display/flasher.h"
#include "engine/display/sprite.h"
#include "engine/display/surface.h"
#include "tests/display/display_fixture.h"

namespace {

class RecordingFlasher : public Flasher {
public:
    using Flasher::Flasher;
    std::vector<bool> toggles;
    bool reenter = false;

protected:
    bool OnToggle(bool state) override {
        toggles.push_back(state);
        if (reenter)
            SetState(!state); // dropped: the flasher is busy
        return true;
    }
};

} // namespace

TEST(Flasher, AdvancingTogglesOncePerWholePeriodStartingWithOff) {
    RecordingFlasher f(100);
    f.Advance(100); // equal to the period: no toggle
    EXPECT_TRUE(f.toggles.empty());
    f.Advance(200); // 300 in all: two toggles, one period kept
    EXPECT_EQ(f.toggles, (std::vector<bool>{false, true}));
    EXPECT_EQ(f.GetAccumulated(), 100);
    for (int period : {0, -5}) {
        RecordingFlasher never(period);
        never.Advance(1000);
        EXPECT_TRUE(never.toggles.empty()) << period;
    }
    RecordingFlasher busy(10);
    busy.reenter = true;
    busy.SetState(true);
    EXPECT_EQ(busy.toggles, (std::vector<bool>{true}));
}

TEST(Flasher, OffColourHalvesEveryChannel) {
    EXPECT_EQ(RectFlasher::HalfColor(0xFF8040), 0x7F4020u);
    EXPECT_EQ(RectFlasher(0xFFFFFF, GRect(), 10).GetOffColor(), 0x7F7F7Fu);
}

// The dirty region the game keeps: what a toggle adds to it is drawn and flipped next.
class DirtyRegionHooks : public GUIHooks {
public:
    std::vector<GRect> dirty;
    void InvalidateRect(const GRect& rect) override { dirty.push_back(rect); }
};

class FlasherOnScreen : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        InstallUIHooks(&mHooks);
    }
    void TearDown() override {
        InstallUIHooks(nullptr);
        DisplayTest::TearDown();
    }
    static std::uint16_t ScreenAt(int x, int y) {
        const plat::SurfaceMemory m = GetDisplayState().mScreen->Memory();
        return reinterpret_cast<const std::uint16_t*>(m.bits + y * m.pitch)[x];
    }
    // A sprite of one colour with a see-through (magenta) pixel at its top-left corner.
    std::uint32_t KeyedSprite(const char* name, std::uint32_t color) {
        const std::uint32_t sprite = engine->CreateSprite(name, 4, 3, kKindScreen);
        engine->FillSprite(sprite, color, nullptr, 1.0f);
        const GRect corner(0, 0, 1, 1);
        engine->FillSprite(sprite, 0xFF00FF, &corner, 1.0f);
        engine->GetSprite(sprite)->SetTransparent(true);
        return sprite;
    }
    DirtyRegionHooks mHooks;
};

TEST_F(FlasherOnScreen, TogglingFillsTheRectangleOnTheScreen) {
    Start(kRasterDetect, 640, 480, false);
    RectFlasher f(0xF80000, GRect(630, 10, 700, 20), 50); // red, partly off screen
    f.SetState(true);
    EXPECT_EQ(ScreenAt(635, 15), 0xF800); // 565 red
    f.SetState(false);
    EXPECT_EQ(ScreenAt(639, 19), 0x7800);
    EXPECT_EQ(ScreenAt(629, 15), 0);
    // Each toggle puts the whole rectangle in the dirty region, so the next flip shows it.
    EXPECT_EQ(mHooks.dirty, (std::vector<GRect>{GRect(630, 10, 700, 20), GRect(630, 10, 700, 20)}));
}

TEST_F(FlasherOnScreen, AToggleWhileTheDisplayIsTakenDownDrawsNothing) {
    Start(kRasterDetect, 640, 480, false);
    RectFlasher rect(0xF80000, GRect(10, 10, 20, 20), 50);
    SpriteFlasher sprite("on", "off", GPoint(30, 10), 50);
    GetDisplayState().mShuttingDown = true;
    rect.SetState(true);
    sprite.SetState(true);
    GetDisplayState().mShuttingDown = false;
    EXPECT_EQ(ScreenAt(15, 15), 0);
    EXPECT_TRUE(mHooks.dirty.empty());
    EXPECT_EQ(sprite.GetOffscreen(), 0u);
}

TEST_F(FlasherOnScreen, ASpriteFlasherComposesItsSpritesOverTheScreenThroughOneOffscreenSprite) {
    Start(kRasterDetect, 640, 480, false);
    // Sprite fills take red in the low byte.
    KeyedSprite("lamp_on", 0x0000F8);  // red
    KeyedSprite("lamp_off", 0xF80000); // blue
    const GRect ground(100, 50, 104, 53);
    engine->FillSprite(GetDisplayState().mScreenSprite, 0x00FC00, &ground, 1.0f); // green
    {
        SpriteFlasher flasher("lamp_on", "lamp_off", GPoint(100, 50), 50);
        flasher.SetState(true);
        const std::uint32_t offscreen = flasher.GetOffscreen();
        ASSERT_NE(offscreen, 0u);
        EXPECT_STRCASEEQ(engine->GetSprite(offscreen)->GetName(), "lamp_on#Offscreen");
        EXPECT_EQ(engine->GetSpriteSize(offscreen), GSize(4, 3));
        EXPECT_EQ(ScreenAt(101, 51), 0xF800);
        EXPECT_EQ(ScreenAt(100, 50), 0x07E0); // the screen shows through the key
        EXPECT_EQ(ScreenAt(104, 51), 0);      // the rectangle has the on sprite's size
        flasher.SetState(false);
        EXPECT_EQ(flasher.GetOffscreen(), offscreen); // made once, then reused
        EXPECT_EQ(ScreenAt(103, 52), 0x001F);
        EXPECT_EQ(ScreenAt(100, 50), 0x07E0);
        EXPECT_EQ(mHooks.dirty,
                  (std::vector<GRect>{GRect(100, 50, 104, 53), GRect(100, 50, 104, 53)}));
    }
    // The flasher takes its offscreen sprite with it.
    int slot = -1;
    EXPECT_EQ(engine->m_Sprites.FindByName("lamp_on#Offscreen", &slot), nullptr);
}
