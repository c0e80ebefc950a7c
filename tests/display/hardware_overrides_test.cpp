// The keys of the local hardware description that the display's start-up itself obeys: the
// shadow permission reaching each frame's drawing, the default to the software rasterizer, and
// the frame buffer sizes that decide whether a resolution fits.
#include "engine/render/render_context.h"
#include "tests/display/display_fixture.h"
#include "tests/support/temp_dir_files.h"

#include <string>

namespace {

class HardwareOverrides : public DisplayTest {
protected:
    // The local description with one section that every device takes.
    void Local(const std::string& keys) {
        mFiles.Dir().Write("LOCALHW.CFG", keys.empty() ? "" : "[local]\nINCLUDE=?\n" + keys);
    }

    TempDirFiles mFiles;
};

TEST_F(HardwareOverrides, AllowModelShadowsReachesEachFramesDrawing) {
    const struct Case {
        const char* keys;
        int kind;
        bool allowed;
    } cases[] = {
        {"", kRasterHardware, true},
        {"AllowModelShadows=0\n", kRasterHardware, false},
        {"AllowModelShadows=1\n", kRasterHardware, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        Local(c.keys);
        Start(c.kind, 640, 480, false);
        EXPECT_EQ(GetDisplayState().mAllowModelShadows, c.allowed);
        render::StartRender(*engine, render::GetFrameSettings(*engine));
        EXPECT_EQ(render::RenderContext().settings.allowShadows, c.allowed);
        render::EndRender();
        engine->ShutdownDisplay();
    }
}

// "DefaultSoftware" turns only an automatic choice to the software rasterizer.
TEST_F(HardwareOverrides, DefaultSoftwareChangesOnlyTheAutomaticChoice) {
    const struct Case {
        const char* keys;
        int kind;
        bool software;
    } cases[] = {
        {"", kRasterDetect, false},
        {"DefaultSoftware=1\n", kRasterDetect, true},
        {"DefaultSoftware=1\n", kRasterHardware, false},
        {"DefaultSoftware=0\n", kRasterDetect, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.keys) + " kind " + std::to_string(c.kind));
        Local(c.keys);
        Start(c.kind, 640, 480, false);
        EXPECT_EQ(engine->m_SoftwareRenderer, c.software);
        EXPECT_EQ(GetDisplayState().mRasterizerKind,
                  c.software ? kRasterSoftware : kRasterHardware);
        engine->ShutdownDisplay();
    }
}

// The frame buffer sizes: "FrameBufferMBs" forces (or, below 0, adjusts) what the 3D card holds,
// "SWFrameBufferMBs" what the software rasterizer may take; either can make 800 x 600 fall back
// to 640 x 480.
TEST_F(HardwareOverrides, FrameBufferSizesDecideWhetherTheResolutionFits) {
    const struct Case {
        const char* name;
        const char* keys;
        int kind;
        int width;
    } cases[] = {
        {"hardware as it is", "", kRasterHardware, 800},
        {"hardware forced to 2 MB", "FrameBufferMBs=2\n", kRasterHardware, 640},
        {"hardware forced to 8 MB", "FrameBufferMBs=8\n", kRasterHardware, 800},
        {"software as it is", "", kRasterSoftware, 800},
        {"software given 1 MB", "SWFrameBufferMBs=1\n", kRasterSoftware, 640},
        {"the software key leaves hardware alone", "SWFrameBufferMBs=1\n", kRasterHardware, 800},
        {"the hardware key leaves software alone", "FrameBufferMBs=1\n", kRasterSoftware, 800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Local(c.keys);
        Start(c.kind, 800, 600, true);
        EXPECT_EQ(gScreenWidth, c.width);
        EXPECT_EQ(GetDisplayState().mFallbackFlags, c.width == 800 ? 0u : kFallbackResolution);
        engine->ShutdownDisplay();
    }
    // A negative size takes that many megabytes off what the card reports.
    Local("FrameBufferMBs=-100\n");
    Start(kRasterHardware, 800, 600, true);
    EXPECT_EQ(gScreenWidth, 640);
    bool adjusted = false;
    for (const std::string& line : engine->errors)
        adjusted =
            adjusted || line.rfind("OVERRIDE: Adjusting FrameBufferMBs by -100 from ", 0) == 0;
    EXPECT_TRUE(adjusted);
}

// The class of video memory the display reports: the software key sets it, the hardware key
// replaces it once the 3D device is made.
TEST_F(HardwareOverrides, TheVideoMemoryClassFollowsTheFrameBufferKeys) {
    Local("");
    Start(kRasterHardware, 640, 480, false);
    const int own = GetDisplayState().mVideoMemoryClass;
    engine->ShutdownDisplay();
    const struct Case {
        const char* keys;
        int kind;
        int memoryClass;
    } cases[] = {
        {"FrameBufferMBs=4\n", kRasterHardware, 4},
        {"SWFrameBufferMBs=2\n", kRasterSoftware, 2},
        {"SWFrameBufferMBs=2\n", kRasterHardware, own},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        Local(c.keys);
        Start(c.kind, 640, 480, false);
        EXPECT_EQ(GetDisplayState().mVideoMemoryClass, c.memoryClass);
        engine->ShutdownDisplay();
    }
}

} // namespace
