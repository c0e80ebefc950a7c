// Flashers: toggling at a period, the halved off colour, the rectangle on the screen.
#include "engine/display/flasher.h"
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

class RectFlasherTest : public DisplayTest {
protected:
    static std::uint16_t ScreenAt(int x, int y) {
        const plat::SurfaceMemory m = GetDisplayState().mScreen->Memory();
        return reinterpret_cast<const std::uint16_t*>(m.bits + y * m.pitch)[x];
    }
};

TEST_F(RectFlasherTest, TogglingFillsTheRectangleOnTheScreen) {
    Start(kRasterDetect, 640, 480, false);
    RectFlasher f(0xF80000, GRect(630, 10, 700, 20), 50); // red, partly off screen
    f.SetState(true);
    EXPECT_EQ(ScreenAt(635, 15), 0xF800); // 565 red
    f.SetState(false);
    EXPECT_EQ(ScreenAt(639, 19), 0x7800);
    EXPECT_EQ(ScreenAt(629, 15), 0);
}
