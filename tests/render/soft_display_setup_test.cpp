// The software rasterizer set up by the display: its colour tables follow the screen's pixel
// format, so a 5-5-5 screen gets 5-5-5 pixels.
#include "engine/core/render_services.h"
#include "engine/display/pixel_utils.h"
#include "engine/render/soft/color_tables.h"
#include "engine/render/soft/soft_scene.h"
#include "tests/display/display_fixture.h"

namespace {

class SoftDisplaySetup : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        render::soft::GSoftwareScene::Install();
    }
    void TearDown() override {
        DisplayTest::TearDown();
        SceneRendererHooks() = GSceneRendererHooks();
        // The other tests of this program draw on 5-6-5 screens.
        render::soft::BuildGammaModulateTables(render::soft::ColorTables(), 1.0f,
                                               GetFormatInfo(plat::PixelFormat::Rgb565()), false);
    }
};

TEST_F(SoftDisplaySetup, ColourTablesFollowTheScreensFormat) {
    struct Case {
        bool desktop565;
        std::uint16_t white, red;
    };
    for (const Case c : {Case{false, 0x7FFF, 0x7C00}, Case{true, 0xFFFF, 0xF800}}) {
        SCOPED_TRACE(c.desktop565);
        system().desktop565 = c.desktop565;
        Start(kRasterSoftware, 640, 480, false);
        ASSERT_EQ(GetDisplayState().mScreenFormat,
                  c.desktop565 ? plat::PixelFormat::Rgb565() : plat::PixelFormat::Rgb555());
        const render::soft::GColorTables& tables = render::soft::ColorTables();
        EXPECT_EQ(tables.FlatColor(0xFFFFFFFF), c.white);
        EXPECT_EQ(tables.FlatColor(0xFFFF0000), c.red);
        engine->ShutdownDisplay();
    }
}

} // namespace
