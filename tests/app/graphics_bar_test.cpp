// The graphics bars: the resolution table, driver and size choices written for the next
// start, gamma and level of detail along their tracks, and the quality, lighting and filtering
// choices written to the settings.
#include "app/screens/graphics_bar_game.h"
#include "app/screens/graphics_options_bar.h"
#include "tests/app/rc_bar_fixture.h"

#include <gtest/gtest.h>

namespace {

class FakeDisplay : public GraphicsBarGame {
public:
    std::vector<GDisplayDeviceChoice> GetDevices() override { return devices; }
    int GetCurrentDevice() override { return current; }
    std::vector<std::pair<int, int>> GetScreenSizes() override { return sizes; }
    std::pair<int, int> GetScreenSize() override { return screen; }
    int GetVideoMemoryClass() override { return videoMemory; }
    bool IsHardware3D() override { return hardware; }
    bool HasGammaControl() override { return gammaControl; }
    // Nothing restarts here. The count tells a choice that was written for the next start (1) from
    // one that only closed the list (0).
    void RequestRestart() override { ++restarts; }
    bool OffersIncremental() override { return incrementalOffered; }
    bool IsIncremental() override { return incremental; }
    void SetIncremental(bool on) override { incremental = on; }
    float GetGamma() override { return gamma; }
    void ApplyGamma(float value) override { gamma = value; }
    bool CanMipMap() override { return canMipMap; }
    bool CanTrilinear() override { return canTrilinear; }
    void SetMipMapping(bool on) override { mipMapping = on; }
    void SetTrilinear(bool on) override { trilinear = on; }
    void RefreshTextures() override { ++refreshes; }
    void SetInterpolation(bool on) override { interpolation = on; }
    void SetSurfaceQuality(int value) override { quality = value; }
    float GetLod() override { return lod; }
    void SetLod(float value) override { lod = value; }
    void SetShadeModes(int model, int scene) override { shades = {model, scene}; }

    std::vector<GDisplayDeviceChoice> devices{{GGuid{1, 0, 0, {}}, "Software"},
                                              {GGuid{2, 0, 0, {}}, "Accelerator"}};
    // An index into devices. No setter changes it, so a chosen driver shows up in the written
    // display mode and the bar's text while the device in use stays "Software".
    int current = 0;
    // With the 4 of videoMemory and no hardware rasterizer, only the first two of these pass
    // IsResolutionAllowed: 1024 x 768 needs 8 in software, and 1280 x 1024 is refused even with 16
    // and hardware.
    std::vector<std::pair<int, int>> sizes{{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}};
    std::pair<int, int> screen{640, 480};
    int videoMemory = 4;
    bool hardware = false;
    bool gammaControl = true;
    int restarts = 0;
    bool incrementalOffered = true;
    bool incremental = false;
    float gamma = 1.0f;
    bool canMipMap = true;
    bool canTrilinear = true;
    bool mipMapping = true;
    bool trilinear = false;
    int refreshes = 0;
    bool interpolation = true;
    // -1 is none of the levels the tests choose, so it stays visible when a choice does not reach
    // the display. The -1 pair in shades serves the same way.
    int quality = -1;
    float lod = 1.0f;
    std::pair<int, int> shades{-1, -1};
};

class GraphicsBarTest : public RCBarTest {
protected:
    // The sprites and the layout have to be in place before a test pops its bar, which is why they
    // are made here and not in Graphics().
    void SetUp() override {
        RCBarTest::SetUp();
        SetGraphicsBarGame(&display);
        for (const char* name : {"rc_box_corner_tl", "rc_box_corner_br", "rc_box_corner_bl",
                                 "rc_box_corner_tr", "rc_box_top", "rc_box_side"})
            MakeSprite(name, 3, 3, 0xC0C0C0);
        // A gamma track 200 pixels long.
        std::string layout = ReadSourceFile("tests/app/fixtures/rc_layout.txt");
        const std::string flat = "optGammaSliderMax = 100,20";
        // If the fixture no longer holds this exact text, find gives npos and replace throws, so
        // the tests stop here and do not run on over a track without length.
        layout.replace(layout.find(flat), flat.size(), "optGammaSliderMax = 300,20");
        mDir.Write("rc_layout.txt", layout);
    }
    // The installed pointer leads to a member of this fixture, so it is cleared before the fixture
    // is destroyed and the next test makes its own. The base is torn down first, while the display
    // is still installed.
    void TearDown() override {
        RCBarTest::TearDown();
        SetGraphicsBarGame(nullptr);
    }
    // Opens the bars in the order a player does: right-click bar, options, advanced options,
    // graphics. The result is reached through the bar just popped, so after a second call in the
    // same test use the new reference and not the earlier one.
    GraphicsOptionsBar& Graphics() {
        RCBar& bar = Pop();
        bar.ToggleOptionsBar();
        bar.mOptionsBar.Notify(OptionsBar::kAdvanced);
        AdvancedOptionsBar& advanced = bar.mOptionsBar.mAdvancedBar;
        advanced.Notify(AdvancedOptionsBar::kGraphics);
        return advanced.mGraphicsBar;
    }
    // Keeps the order of the list, so the comparisons check the order of the rows as well as their
    // texts.
    static std::vector<std::string> Rows(const SelectionDisplayBox& box) {
        std::vector<std::string> rows;
        for (const SelectionItem& item : box.mItems)
            rows.push_back(item.mText);
        return rows;
    }
    FakeDisplay display;
};

TEST(GraphicsOptions, TheResolutionTableByVideoMemoryAndRasterizer) {
    struct Case {
        int width, height, memory;
        bool hardware, allowed;
    };
    // The rows stand on both sides of each limit: 640 x 480 is refused at 1 and allowed at 2 in
    // software, 800 x 600 needs 2 with hardware but 4 without, and 1024 x 768 needs 4 with
    // hardware but 8 without. The last two sizes are refused whatever the memory given here.
    const Case cases[] = {
        {640, 480, 1, false, false},  {640, 480, 2, false, true},  {800, 600, 2, false, false},
        {800, 600, 2, true, true},    {800, 600, 4, false, true},  {1024, 768, 4, false, false},
        {1024, 768, 4, true, true},   {1024, 768, 8, false, true}, {1280, 1024, 16, true, false},
        {640, 400, 16, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GraphicsOptionsBar::IsResolutionAllowed(c.width, c.height, c.memory, c.hardware),
                  c.allowed)
            << c.width << "x" << c.height << " " << c.memory << (c.hardware ? " hw" : " sw");
}

TEST_F(GraphicsBarTest, FourMegabytesInSoftwareOfferTwoSizes) {
    GraphicsOptionsBar& bar = Graphics();
    bar.Notify(GraphicsOptionsBar::kResolution);
    // Asserted, not expected, because the next line dereferences the box.
    ASSERT_NE(bar.mpSelectionBox, nullptr);
    EXPECT_EQ(Rows(*bar.mpSelectionBox), (std::vector<std::string>{"640 x 480", "800 x 600"}));
    EXPECT_EQ(bar.mResolutionText.GetText(), "640 x 480");
    // The same button closes the list.
    bar.Notify(GraphicsOptionsBar::kResolution);
    EXPECT_EQ(bar.mpSelectionBox, nullptr);
}

TEST_F(GraphicsBarTest, ANewSizeIsWrittenForARestartAndTheCurrentWidthOnlyCloses) {
    struct Case {
        int index;
        int writtenWidth;
        int restarts;
    };
    // 640 x 400 shares the current width.
    display.sizes = {{640, 480}, {800, 600}, {640, 400}};
    for (const Case& c : {Case{1, 800, 1}, Case{2, 0, 0}}) {
        // Clears the 800 the first case wrote, so that no case finds the mode of the one before
        // it.
        game.settings.SetDisplayMode(GDisplayMode{});
        display.restarts = 0;
        GraphicsOptionsBar& bar = Graphics();
        bar.Notify(GraphicsOptionsBar::kResolution);
        bar.Notify(GraphicsOptionsBar::kSizeChosen + c.index);
        EXPECT_EQ(bar.mpSelectionBox, nullptr);
        EXPECT_EQ(display.restarts, c.restarts) << c.index;
        if (c.restarts > 0) {
            EXPECT_EQ(game.settings.GetDisplayMode().mWidth, c.writtenWidth);
            EXPECT_EQ(bar.mResolutionText.GetText(), "800 x 600");
        }
        // The right-click bar goes away on the tick, not inside Notify. Everything read through
        // `bar` therefore has to come before this line.
        Tick(0);
        EXPECT_EQ(Bar(), nullptr) << "the right-click bar closes";
    }
}

TEST_F(GraphicsBarTest, ADriverChangeKeepsTheCurrentSizeOrTakesTheSmallest) {
    struct Case {
        std::pair<int, int> screen;
        int chosen;
        int width, height, restarts;
    };
    // Device 0 is in use, so choosing 1 is a change and choosing 0 is not. In the first case 800 x
    // 600 is a size of the table and is kept; in the second 1280 x 1024 is not, and 640 x 480 is
    // written with the new driver.
    const Case cases[] = {
        {{800, 600}, 1, 800, 600, 1},
        // Not a size of the table: the one every display allows.
        {{1280, 1024}, 1, 640, 480, 1},
        // The device in use: nothing is written.
        {{800, 600}, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        display.screen = c.screen;
        display.restarts = 0;
        game.settings.SetDisplayMode(GDisplayMode{});
        GraphicsOptionsBar& bar = Graphics();
        EXPECT_EQ(bar.mDriverText.GetText(), "Software");
        bar.Notify(GraphicsOptionsBar::kDriver);
        ASSERT_NE(bar.mpSelectionBox, nullptr);
        EXPECT_EQ(Rows(*bar.mpSelectionBox), (std::vector<std::string>{"Software", "Accelerator"}));
        bar.Notify(GraphicsOptionsBar::kDriverChosen + c.chosen);
        EXPECT_EQ(display.restarts, c.restarts);
        if (c.restarts == 0)
            continue;
        const GDisplayMode mode = game.settings.GetDisplayMode();
        EXPECT_EQ(mode.mWidth, c.width);
        EXPECT_EQ(mode.mHeight, c.height);
        EXPECT_EQ(mode.mRasterizerGuid, display.devices[1].mGuid);
        EXPECT_EQ(bar.mDriverText.GetText(), "Accelerator");
    }
}

// Drags the bar's first thumb by dx with the mouse held in place.
void DragThumb(SliderBar& bar, int dx) {
    // The drag starts at the middle of the thumb so that it takes hold of it. The mouse position
    // stays the same throughout, and the movement is given by the offset alone. A failed ASSERT
    // leaves only this helper, and the calling test goes on.
    const GRect thumb = bar.GetSliders().GetThumb(0).GetRect();
    const GPoint on((thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2);
    ASSERT_TRUE(bar.OnDragStart(on, on, 0));
    bar.OnDrag(on, GPoint(dx, 0), 0);
    bar.OnDragEnd(on, 0);
}

TEST_F(GraphicsBarTest, GammaRunsAlongTheTrackIsAppliedAndWritten) {
    GraphicsOptionsBar& bar = Graphics();
    ASSERT_NE(bar.mpSlider, nullptr);
    EXPECT_EQ(bar.mpGammaText, nullptr);
    const int left = bar.GetSliders().GetMin(0);
    // Gamma 1.0 stands 0.5 / 2.079 of the 200 pixels along.
    EXPECT_EQ(bar.mpSlider->GetRect().left, left + 48);
    struct Case {
        int dx;
        float gamma;
    };
    // The order matters, as each drag starts where the last one ended. The first is stopped at the
    // left end, 0.5; the second goes 100 of 200 pixels from there, 0.5 + 0.5 * 2.0794 = 1.5397;
    // the third is stopped at the right end, 0.5 + 2.0794 = 2.5794.
    for (const Case& c : {Case{-1000, 0.5f}, Case{100, 1.5397f}, Case{1000, 2.5794f}}) {
        DragThumb(bar, c.dx);
        EXPECT_NEAR(game.settings.GetGamma(0.0f), c.gamma, 1e-3) << c.dx;
        EXPECT_NEAR(display.gamma, c.gamma, 1e-3) << c.dx;
    }
    // The gamma keys move the thumb.
    display.gamma = 0.5f;
    // The last drag left the thumb at the right end, so finding it at the left shows that the
    // message makes the bar read the display's gamma again.
    bar.OnMessage(GraphicsOptionsBar::kMsgGammaChanged);
    EXPECT_EQ(bar.mpSlider->GetRect().left, left);
}

TEST_F(GraphicsBarTest, WithoutGammaControlTheDisabledPictureShowsAndNoSlider) {
    display.gammaControl = false;
    display.hardware = false;
    GraphicsOptionsBar& bar = Graphics();
    EXPECT_EQ(bar.mpSlider, nullptr);
    ASSERT_NE(bar.mpGammaText, nullptr);
    EXPECT_TRUE(bar.mpGammaText->IsVisible());
    EXPECT_EQ(bar.mpGammaText->GetSprite(), bar.mLayout->mGammaTextDisabled);
    EXPECT_EQ(bar.GetSliders().GetCount(), 0);
}

TEST_F(GraphicsBarTest, AGammaTrackWhoseEndsCoincideGivesTheLowestGamma) {
    // Puts back the fixture's own layout, where both ends of the track are at 100, and must do so
    // before the bar is opened. A track of no length gives no fraction to work out, so the thumb
    // stays put and the lowest gamma, 0.5, is written although the display began at 1.0.
    mDir.Write("rc_layout.txt", ReadSourceFile("tests/app/fixtures/rc_layout.txt"));
    GraphicsOptionsBar& bar = Graphics();
    const int left = bar.GetSliders().GetMin(0);
    EXPECT_EQ(bar.mpSlider->GetRect().left, left);
    DragThumb(bar, 50);
    EXPECT_EQ(bar.mpSlider->GetRect().left, left);
    EXPECT_FLOAT_EQ(game.settings.GetGamma(0.0f), 0.5f);
}

TEST_F(GraphicsBarTest, IncrementalRenderingFollowsWhatTheDisplayOffers) {
    display.incremental = true;
    GraphicsOptionsBar& offered = Graphics();
    EXPECT_EQ(offered.mIncrementalText.GetSprite(), offered.mLayout->mIncrementalEnabled);
    // A button that is not down stands for on. Toggle flips the button, and Notify then has the
    // bar carry the new state to the display.
    EXPECT_FALSE(offered.mpIncremental->mDown);
    offered.mpIncremental->Toggle();
    offered.Notify(GraphicsOptionsBar::kIncremental);
    EXPECT_FALSE(display.incremental);

    display.incrementalOffered = false;
    GraphicsOptionsBar& refused = Graphics();
    EXPECT_EQ(refused.mIncrementalText.GetSprite(), refused.mLayout->mIncrementalDisabled);
    EXPECT_FALSE(refused.mpIncremental->IsEnabled());
}

// ---- the advanced graphics bar ----

class AdvancedGraphicsBarTest : public GraphicsBarTest {
protected:
    AdvancedGraphicsOptionsBar& Advanced() {
        GraphicsOptionsBar& graphics = Graphics();
        graphics.Notify(GraphicsOptionsBar::kAdvanced);
        // An EXPECT, because an ASSERT can only stand in a function that returns void.
        EXPECT_TRUE(graphics.mAdvancedBar.IsVisible());
        return graphics.mAdvancedBar;
    }
};

TEST_F(AdvancedGraphicsBarTest, LightingChoicesWriteBothShadeModesUnlessAlreadySo) {
    struct Case {
        int model, scene; // in the settings before
        int choice;       // 0 low, 1 medium, 2 high
        int newModel, newScene;
        const char* text;
    };
    // Low is the pair 3, 3 and medium 3, 4. High is told by the model's 5 alone: from 3, 3 it
    // writes 5, 4, but 5, 3 already counts as high and keeps its scene mode. A null text marks the
    // cases where the level is already set.
    const Case cases[] = {
        {5, 4, 0, 3, 3, "Low"},   {3, 3, 0, 3, 3, nullptr}, {5, 4, 1, 3, 4, "Medium"},
        {3, 4, 1, 3, 4, nullptr}, {3, 3, 2, 5, 4, "High"},  {5, 3, 2, 5, 3, nullptr},
    };
    game.strings["23105"] = "Low";
    game.strings["23106"] = "Medium";
    game.strings["23107"] = "High";
    for (const Case& c : cases) {
        game.settings.SetModelShadeMode(c.model);
        game.settings.SetSceneShadeMode(c.scene);
        display.shades = {-1, -1};
        AdvancedGraphicsOptionsBar& bar = Advanced();
        const std::string before = bar.mLightingText.GetText();
        bar.Notify(AdvancedGraphicsOptionsBar::kLighting);
        ASSERT_NE(bar.mpSelectionBox, nullptr);
        EXPECT_EQ(Rows(*bar.mpSelectionBox), (std::vector<std::string>{"Low", "Medium", "High"}));
        bar.Notify(AdvancedGraphicsOptionsBar::kLightingLow + c.choice);
        EXPECT_EQ(bar.mpSelectionBox, nullptr);
        EXPECT_EQ(game.settings.GetModelShadeMode(), c.newModel) << c.model << c.scene << c.choice;
        EXPECT_EQ(game.settings.GetSceneShadeMode(), c.newScene) << c.model << c.scene << c.choice;
        if (c.text != nullptr) {
            EXPECT_EQ(display.shades, std::make_pair(c.newModel, c.newScene));
            EXPECT_EQ(bar.mLightingText.GetText(), c.text);
        } else {
            EXPECT_EQ(display.shades, std::make_pair(-1, -1)) << "only closes";
            EXPECT_EQ(bar.mLightingText.GetText(), before);
        }
    }
}

TEST_F(AdvancedGraphicsBarTest, AQualityChoiceIsAppliedWrittenAndShown) {
    // No string is given for the middle level, which is what lets the last check of this test see
    // the built-in name.
    game.strings["23102"] = "Coarse";
    game.strings["23104"] = "Fine";
    game.settings.SetSurfaceQuality(0);
    AdvancedGraphicsOptionsBar& bar = Advanced();
    EXPECT_EQ(bar.mQualityText.GetText(), "Coarse");
    bar.Notify(AdvancedGraphicsOptionsBar::kQuality);
    bar.Notify(AdvancedGraphicsOptionsBar::kQualityLow + 2);
    EXPECT_EQ(display.quality, 2);
    EXPECT_EQ(game.settings.GetSurfaceQuality(), 2);
    EXPECT_EQ(bar.mQualityText.GetText(), "Fine");
    // The level already set changes nothing.
    display.quality = -1;
    bar.Notify(AdvancedGraphicsOptionsBar::kQualityLow + 2);
    EXPECT_EQ(display.quality, -1);
    // A missing string reads as the level's own name.
    EXPECT_EQ(AdvancedGraphicsOptionsBar::QualityName(1), "Medium");
}

TEST_F(AdvancedGraphicsBarTest, TheTogglesWriteTheirKeysAndFollowTheDevice) {
    game.settings.SetMipMapping(true);
    game.settings.SetTrilinearFiltering(false);
    game.settings.SetInterpolation(true);
    AdvancedGraphicsOptionsBar& bar = Advanced();
    // Moved from its first look means on.
    EXPECT_FALSE(bar.mpMipMap->mDown);
    EXPECT_TRUE(bar.mpTriLinear->mDown);
    EXPECT_FALSE(bar.mpInterpolation->mDown);
    for (ToggleButton* toggle : {bar.mpMipMap, bar.mpTriLinear, bar.mpInterpolation})
        toggle->Toggle();
    bar.Notify(AdvancedGraphicsOptionsBar::kMipMap);
    bar.Notify(AdvancedGraphicsOptionsBar::kFiltering);
    bar.Notify(AdvancedGraphicsOptionsBar::kInterpolation);
    EXPECT_FALSE(game.settings.GetMipMapping());
    EXPECT_FALSE(display.mipMapping);
    EXPECT_TRUE(game.settings.GetTrilinearFiltering(false));
    EXPECT_TRUE(display.trilinear);
    EXPECT_FALSE(game.settings.GetInterpolation());
    EXPECT_FALSE(display.interpolation);
    // Three toggles were told but the textures are refreshed twice in all, so a refresh does not
    // follow every one of them.
    EXPECT_EQ(display.refreshes, 2);
    // Mip mapping has just been switched off, yet the enabled picture stays: the picture tells
    // what the device can do, and the button tells the setting.
    EXPECT_EQ(bar.mTextSprites[AdvancedGraphicsOptionsBar::kMipMapText]->GetSprite(),
              bar.mLayout->mMipMapEnabled);

    // A device without them shows the disabled pictures and its toggles refuse.
    display.canMipMap = false;
    display.canTrilinear = false;
    AdvancedGraphicsOptionsBar& plain = Advanced();
    EXPECT_FALSE(plain.mpMipMap->IsEnabled());
    EXPECT_FALSE(plain.mpTriLinear->IsEnabled());
    EXPECT_EQ(plain.mTextSprites[AdvancedGraphicsOptionsBar::kMipMapText]->GetSprite(),
              plain.mLayout->mMipMapDisabled);
    EXPECT_EQ(plain.mTextSprites[AdvancedGraphicsOptionsBar::kFilteringText]->GetSprite(),
              plain.mLayout->mFilteringDisabled);
}

TEST_F(AdvancedGraphicsBarTest, TheDetailSliderRunsFromOneToFourAndWritesThePercent) {
    display.lod = 2.0f;
    // The scale runs as 4 to the power of the fraction along the track, so 2 is 4 to the 0.5, or
    // 50 percent. The tolerance of 1 leaves room for the thumb standing on whole pixels.
    AdvancedGraphicsOptionsBar& bar = Advanced();
    // 2 is half way on the logarithmic scale.
    EXPECT_NEAR(bar.GetSliders().GetPercent(0), 50, 1);
    struct Case {
        int dx;
        int percent;
        float lod;
    };
    // The settings receive the whole percent while the display receives the level of detail worked
    // out from it: 0 gives 1.0 and 100 gives 4.0.
    for (const Case& c : {Case{-1000, 0, 1.0f}, Case{1000, 100, 4.0f}}) {
        DragThumb(bar, c.dx);
        EXPECT_EQ(game.settings.GetLod(), c.percent);
        EXPECT_NEAR(display.lod, c.lod, 1e-4);
    }
}

TEST_F(AdvancedGraphicsBarTest, HidingTheGraphicsBarClosesTheAdvancedBarAndItsList) {
    AdvancedGraphicsOptionsBar& bar = Advanced();
    RCBar& rc = *Bar();
    // Measured with both bars open and before the list is. Telling the advanced options kGraphics
    // a second time hides the graphics bar and takes the advanced one with it, so the height falls
    // by two bars of equal height.
    const int tall = rc.GetRect().GetSize().cy;
    bar.Notify(AdvancedGraphicsOptionsBar::kQuality);
    ASSERT_NE(bar.mpSelectionBox, nullptr);
    rc.mOptionsBar.mAdvancedBar.Notify(AdvancedOptionsBar::kGraphics);
    EXPECT_FALSE(bar.IsVisible());
    EXPECT_EQ(bar.mpSelectionBox, nullptr);
    EXPECT_EQ(rc.GetRect().GetSize().cy, tall - 2 * bar.GetHeight());
}

} // namespace
