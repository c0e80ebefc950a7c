// Choice of adapter, rasterizer and resolution over fake driver sets.
#include "engine/core/debug_category.h"
#include "engine/core/render_services.h"
#include "engine/display/render_device.h"
#include "platform/display/d3d_codes.h"
#include "tests/display/display_fixture.h"

#include <algorithm>
#include <cstdint>
#include <string>

using namespace plat;

namespace {

// Starts the display over a fake set of drivers and checks what the set-up chose: adapter,
// rasterizer, resolution, window or full screen, and the fallbacks when a request can't be met.
// Each test adjusts the fake system first, calls Start, then reads the display state, the log
// lines and the message boxes. Tests that start more than once call ShutdownDisplay in between,
// since state such as the driver list, the fallback flags and the screen memory belongs to one
// display. Changes to the fake system and the shown boxes last across those starts.
const DisplayGuid kCardGuid{0x11112222, 0x3333, 0x4444, {1, 2, 3, 4, 5, 6, 7, 8}};

// A 3D add-on card: its own GUID, no monitor, not sharing the desktop.
DisplayDriverDesc SecondaryCard(std::uint32_t videoMemory = 16000000) {
    // Begins as a copy of a primary driver and changes only what makes it an add-on. Its caps2 is
    // emptied, so it has no primary gamma ramp, and the memory size is a parameter so that a test
    // can starve it.
    DisplayDriverDesc card = MakePrimaryDriver(1280, 1024);
    card.hasGuid = true;
    card.guid = kCardGuid;
    card.description = "Add-on 3D Card";
    card.attached = false;
    card.hasMonitor = false;
    card.hardware.caps = DDCAPS_3D | DDCAPS_BLTSTRETCH;
    card.hardware.caps2 = 0;
    card.hardware.videoMemoryTotal = videoMemory;
    card.identifier.description = "Add-on 3D Card";
    return card;
}

const char kDx6Message[] =
    "This product requires DirectX 6.0 or above to be installed for 3D hardware support "
    "(detect version 5 installed). The game will now run with the software rasterizer.\n\n"
    "Note: DirectX is included on the installation CD for this product.";

class DisplaySetup : public DisplayTest {};

TEST_F(DisplaySetup, OldDirectXFallsBackToSoftwareLoudlyOnlyWhenHardwareWasAsked) {
    struct Case {
        int kind;
        bool message;
    };
    // The message and the fallback flag belong together: they appear when a hardware kind was
    // named outright, and stay away when the choice was left open or software was asked for.
    for (const Case c : {Case{kRasterHardware, true}, Case{kRasterDetect, false},
                         Case{kRasterRgb, true}, Case{kRasterSoftware, false}}) {
        SCOPED_TRACE(c.kind);
        system().directXVersion = 5;
        Start(c.kind, 640, 480, false);
        EXPECT_TRUE(engine->m_SoftwareRenderer);
        // rfind with position 0 can match only at the start, so this tests for a prefix and lets
        // the rest of the name vary.
        EXPECT_EQ(GetDisplayState().mRasterizerName.rfind("Software Rasterizer", 0), 0u);
        EXPECT_EQ(GetDisplayState().mFallbackFlags & kFallbackRasterizer, c.message ? 1u : 0u);
        EXPECT_EQ(Boxes(),
                  c.message ? std::vector<std::string>{kDx6Message} : std::vector<std::string>{});
        // Entry 0 of the driver list is the software renderer, so this index agrees with the
        // rasterizer name.
        EXPECT_EQ(GetDisplayState().mDriverIndex, 0);
        EXPECT_TRUE(engine->HasError("Detected DirectX version 5"));
        // The software rasterizer's depth surface is plain memory, all save bits set untested.
        EXPECT_EQ(engine->m_DisplayFlags & 0x7, 0x7u);
        EXPECT_FALSE(GetDisplayState().mZBuffer->GetCaps() & DDSCAPS_ZBUFFER);
        EXPECT_EQ(GetRenderDevice(), nullptr);
        engine->ShutdownDisplay();
        // The backend gathers boxes for the whole session. Without clearing them the next case
        // would see this one's message, and the cast is needed because the list is handed out as
        // const.
        const_cast<std::vector<headless::HeadlessBackend::ShownBox>&>(
            session.backend().ShownBoxes())
            .clear();
    }
}

// The software rasterizer draws depth into plain memory laid out as the drawing surface: its
// depth surface is as wide as the drawing surface's pitch in pixels, a pitch wider than the
// screen is noted, and the depth save bits are all set without a test.
TEST_F(DisplaySetup, TheSoftwareDepthSurfaceIsAsWideAsTheDrawingSurfacesPitch) {
    // A row of 640 pixels takes 1280 bytes, and 64 more make the pitch 1344, which is 672 pixels
    // of 2 bytes.
    system().drivers[0].pitchPadding = 64;
    Start(kRasterSoftware, 640, 480, false);
    const GDisplayState& d = GetDisplayState();
    ASSERT_TRUE(engine->m_SoftwareRenderer);
    EXPECT_EQ(d.mScreen->Pitch(), 1344);
    EXPECT_EQ(d.mZBuffer->Width(), 672);
    EXPECT_EQ(d.mZBuffer->GetDesc().height, 480);
    // The mask includes DDSCAPS_ZBUFFER while the expected value does not, so the comparison also
    // proves that this bit is clear.
    EXPECT_EQ(d.mZBuffer->GetCaps() &
                  (DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY | DDSCAPS_ZBUFFER),
              DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY);
    EXPECT_TRUE(engine->HasError("Note: Offscreen pitch 1344, but expected 1280"));
    EXPECT_EQ(engine->m_DisplayFlags & 0x7, 0x7u);
    EXPECT_TRUE(engine->HasError("Z-buffer save/restore supported using Blt(): TRUE"));
    engine->ShutdownDisplay();
}

TEST_F(DisplaySetup, DetectPrefersASecondaryCardAndFullScreenGoesToIt) {
    system().drivers.push_back(SecondaryCard());
    Start(kRasterDetect, 640, 480, true);
    const GDisplayState& d = GetDisplayState();
    EXPECT_EQ(d.mRasterizerKind, kRasterSecondary);
    EXPECT_EQ(d.mRasterizerName, "Secondary 3D Adapter: Add-on 3D Card");
    // The list holds the software renderer at 0, the primary driver at 1 and the added card at 2.
    EXPECT_EQ(d.mDriverIndex, 2);
    ASSERT_EQ(d.mDriverList.size(), 3u);
    EXPECT_EQ(d.mDriverList[0].name, "Software Renderer");
    EXPECT_EQ(d.mDriverList[2].name, "Add-on 3D Card");
    EXPECT_TRUE(engine->HasError("Using Secondary 3D Adapter"));
    // Follows from the card's attached flag being false.
    EXPECT_TRUE(engine->HasError("DDraw device shares display hardware with GDI: FALSE"));
    EXPECT_TRUE(Boxes().empty());
    ASSERT_NE(GetRenderDevice(), nullptr);
    EXPECT_TRUE(engine->m_PageFlipping);
    // A full screen flips between two buffers, while a window on the hardware path has a count of
    // one.
    EXPECT_EQ(engine->GetScreenBufferCount(), 2);
}

TEST_F(DisplaySetup, GuidChoosesTheSavedDriverOrSaysTheHardwareChanged) {
    GGuid software;
    software.data1 = 0x4464E4AC;
    software.data2 = 0x3F9B;
    software.data3 = 0x11D3;
    const std::uint8_t tail[8] = {0x91, 0x13, 0x00, 0x60, 0x97, 0xA1, 0x8B, 0xF0};
    std::copy(tail, tail + 8, software.data4);
    // The GUID given is the one the software renderer is listed under. Being found, it counts as a
    // choice and not as a fallback, so there is no box and no flag.
    engine->m_DisplayMode.mRasterizerGuid = software;
    Start(kRasterGuid, 640, 480, false);
    EXPECT_TRUE(engine->m_SoftwareRenderer);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(GetDisplayState().mFallbackFlags, 0u);
    engine->ShutdownDisplay();

    // Changing one field is enough to match no driver. The result is software again, but this time
    // with a message and the fallback flag.
    engine->m_DisplayMode.mRasterizerGuid.data1 = 0x12345678;
    Start(kRasterGuid, 640, 480, false);
    EXPECT_TRUE(engine->m_SoftwareRenderer);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], "Unable to find the driver that this game has been configured to use - "
                          "has the hardware configuration of this machine changed recently? "
                          "Switching to the software rasterizer.");
    EXPECT_EQ(GetDisplayState().mFallbackFlags, 1u);
}

TEST_F(DisplaySetup, ADriverOfferedByBothListingsIsListedOnceWithTheDesktopMark) {
    Start(kRasterDetect, 640, 480, false);
    // One entry for software and one for the primary driver: the driver found by both listings
    // must not appear twice.
    ASSERT_EQ(GetDisplayState().mDriverList.size(), 2u);
    EXPECT_TRUE(engine->HasError("Driver list:"));
    EXPECT_TRUE(engine->HasError(
        "1: {00000000-0000-0000-0000-000000000000} 1 [3P G] Primary Display Driver"));
    // With no secondary card present, detection settles on the primary hardware driver.
    EXPECT_EQ(GetDisplayState().mRasterizerKind, kRasterHardware);
    EXPECT_EQ(GetDisplayState().mDriverIndex, 1);
}

TEST_F(DisplaySetup, AWindowAsLargeAsTheDesktopBecomesFullScreen) {
    Start(kRasterDetect, 1024, 768, false);
    // A window was asked for, yet full screen results. The size asked for is kept, so this does
    // not count as a fallback.
    EXPECT_TRUE(gFullScreen);
    EXPECT_EQ(gScreenWidth, 1024);
    EXPECT_EQ(gScreenHeight, 768);
    EXPECT_EQ(GetDisplayState().mFallbackFlags, 0u);
    EXPECT_TRUE(engine->HasError("Setting full screen mode 1024x768"));
}

TEST_F(DisplaySetup, AMissingModeFallsBackTo640x480) {
    auto& modes = system().drivers[0].modes;
    // Only the 16-bit 800x600 mode is taken away, so the driver itself stays usable and the
    // resolution is the one thing that can't be met.
    modes.erase(std::remove(modes.begin(), modes.end(), DisplayModeSize{800, 600, 16}),
                modes.end());
    Start(kRasterDetect, 800, 600, true);
    EXPECT_EQ(gScreenWidth, 640);
    EXPECT_EQ(gScreenHeight, 480);
    // Tests the whole value and not one bit, so a rasterizer fallback reported by mistake would
    // fail here too.
    EXPECT_EQ(GetDisplayState().mFallbackFlags, kFallbackResolution);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Requested resolution of 800x600 not supported "
                                                "by DirectX driver, falling back to 640x480."});
}

TEST_F(DisplaySetup, ShortVideoMemoryOnASeparateCardFallsBackBut640x480NeverDoes) {
    system().desktop = {1280, 1024, 16};
    // The display system and the window backend each hold a desktop size, and the test keeps the
    // two in step.
    session.backend().SetScreenSize(1280, 1024);
    // One 16-bit buffer of 1024x768 takes 1,572,864 bytes, so three of them, 4,718,592 in all,
    // would exceed the 4,000,000 given here.
    system().drivers.push_back(SecondaryCard(4000000));
    Start(kRasterSecondary, 1024, 768, true);
    EXPECT_EQ(gScreenWidth, 640);
    EXPECT_EQ(GetDisplayState().mFallbackFlags, kFallbackResolution);
    EXPECT_EQ(Boxes(), std::vector<std::string>{
                           "Not enough frame buffer memory is available on the card to run at "
                           "1024x768, falling back to 640x480."});
    engine->ShutdownDisplay();
    // Changes the card already in the list. Even 100 bytes bring no fallback, because 640x480 is
    // itself what the set-up falls back to.
    system().drivers.back().hardware.videoMemoryTotal = 100;
    Start(kRasterSecondary, 640, 480, true);
    EXPECT_EQ(GetDisplayState().mFallbackFlags, 0u);
}

TEST_F(DisplaySetup, NoDirectXAndNoDriversAreFatal) {
    system().directXVersion = 0;
    // The exception passes through Start before it sets m_Ready. The message was logged before the
    // throw, so it can still be read from the engine afterwards.
    EXPECT_ANY_THROW(Start(kRasterDetect, 640, 480, true));
    EXPECT_TRUE(engine->HasError(
        "DirectX is either not installed or is corrupted. Please install DirectX before running "
        "this product.\n\nThis product requires a minimum of DirectX version 3.0 to run. Install "
        "DirectX before running this product."));
}

TEST_F(DisplaySetup, NoDriversAtAllIsFatal) {
    // Differs from missing DirectX: the version is left as it was, and only the list of drivers is
    // empty.
    system().drivers.clear();
    EXPECT_ANY_THROW(Start(kRasterDetect, 640, 480, true));
    EXPECT_TRUE(engine->HasError("No DirectDraw drivers detected. Make sure DirectX is installed "
                                 "properly.\n\nNote: DirectX is included on the installation CD "
                                 "for this product."));
}

TEST_F(DisplaySetup, TheHardwarePathDescribesFormatsAndSetsInitialStates) {
    Start(kRasterHardware, 640, 480, false);
    const GDisplayState& d = GetDisplayState();
    EXPECT_TRUE(engine->HasError("Screen pixel format: rrrr rggg gggb bbbb "));
    EXPECT_EQ(engine->m_DisplayFlags & (kDisplayScreen565 | kDisplayTexture565),
              kDisplayScreen565 | kDisplayTexture565);
    EXPECT_EQ(d.mColorTextureFormat, PixelFormat::Rgb565());
    EXPECT_EQ(d.mDeepAlphaFormat, PixelFormat::Argb4444());
    EXPECT_EQ(d.mShallowAlphaFormat, PixelFormat::Argb1555());
    // One entry for each 12-bit colour, 16 * 16 * 16 = 4096. The top four bits of an entry are its
    // alpha, which falls as the grey gets brighter: black gives 15, white 0 and 0x888 gives 15 - 8
    // = 7.
    ASSERT_EQ(d.m4444Table.size(), 4096u);
    EXPECT_EQ(d.m4444Table[0x000] >> 12, 15);
    EXPECT_EQ(d.m4444Table[0xFFF] >> 12, 0);
    EXPECT_EQ(d.m4444Table[0x888] >> 12, 7);
    EXPECT_EQ(engine->m_BackBufferCount, 1);
    EXPECT_EQ(engine->GetScreenBufferCount(), 1);
    GRenderDevice* device = GetRenderDevice();
    ASSERT_NE(device, nullptr);
    // The cache is read instead of the device, and it must already hold the initial states when
    // set-up returns.
    EXPECT_EQ(device->mRenderStateCache[D3DRENDERSTATE_ALPHAFUNC],
              static_cast<int>(D3DCMP_GREATER));
    EXPECT_EQ(device->mRenderStateCache[D3DRENDERSTATE_ZFUNC], static_cast<int>(D3DCMP_LESSEQUAL));
    EXPECT_TRUE(device->mShaders[kShaderTexMod2xTex].valid);
    // There is one entry more than the 480 rows. The extra one repeats the offset of row 479, so
    // an index one past the bottom still points into the screen.
    EXPECT_EQ(d.mRowOffsets.size(), 481u);
    EXPECT_EQ(d.mRowOffsets[480], d.mRowOffsets[479]);
    EXPECT_TRUE(engine->HasError("Z-buffer save/restore supported using Blt(): TRUE"));
    EXPECT_TRUE(engine->HasError("Ventrix initialization complete"));
}

TEST_F(DisplaySetup, ANonSixteenBitDisplayIsFatalInAWindowToo) {
    system().desktop = {1024, 768, 32};
    // A window has to live with the desktop's colour depth, so a 32-bit desktop can't be worked
    // round by setting a mode.
    EXPECT_ANY_THROW(Start(kRasterDetect, 640, 480, false));
    EXPECT_TRUE(engine->HasError("Sorry, this program requires support for 16-bit color mode."));
}

TEST_F(DisplaySetup, OnlyAFullScreenDropsTheFrameAndTakesTheGammaRamp) {
    struct Case {
        const char* what;
        bool fullScreen;
        bool primaryGamma;
        bool disabled;
        unsigned style;
        bool gamma;
    };
    const unsigned windowed = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX;
    // The first case meets all the conditions for the gamma ramp. Each of the others takes away
    // exactly one, which shows that none of them can be left out.
    for (const Case& c : {Case{"full screen", true, true, false, WS_SYSMENU, true},
                          Case{"window", false, true, false, windowed, false},
                          Case{"DisableGammaHW", true, true, true, WS_SYSMENU, false},
                          Case{"no primary gamma", true, false, false, WS_SYSMENU, false}}) {
        SCOPED_TRACE(c.what);
        auto& caps2 = system().drivers[0].hardware.caps2;
        // The driver's bits and the engine's debug categories last from case to case, so both are
        // set or cleared explicitly each time.
        caps2 = c.primaryGamma ? (caps2 | DDCAPS2_PRIMARYGAMMA) : (caps2 & ~DDCAPS2_PRIMARYGAMMA);
        const unsigned flag = DebugCategoryBit(kDebugDisableGammaHW);
        engine->m_DebugCategories =
            c.disabled ? (engine->m_DebugCategories | flag) : (engine->m_DebugCategories & ~flag);
        Start(kRasterHardware, 640, 480, c.fullScreen);
        const GDisplayState& d = GetDisplayState();
        EXPECT_EQ(engine->m_Window->style, c.style);
        if (c.fullScreen) {
            // Without a frame the client area is the whole screen.
            EXPECT_EQ(engine->m_Window->clientRect.Width(), 640);
            EXPECT_EQ(engine->m_Window->windowRect.Width(), 640);
        }
        EXPECT_EQ(d.mGammaControl != nullptr, c.gamma);
        if (c.gamma) {
            // The gamma control is the primary surface seen through another pointer, so teardown
            // has to drop both.
            EXPECT_EQ(d.mGammaControl, d.mPrimary);
        }
        engine->ShutdownDisplay();
        EXPECT_EQ(GetDisplayState().mGammaControl, nullptr);
    }
}

// Screen memory freed by an earlier display is handed out again to the next: a display built
// again, for each renderer and in a window or full screen, still starts black.
TEST_F(DisplaySetup, TheScreenStartsBlackWhereAnEarlierDisplayDrewOnIt) {
    for (const int kind : {kRasterSoftware, kRasterHardware})
        for (const bool fullScreen : {false, true}) {
            SCOPED_TRACE(std::to_string(kind) + (fullScreen ? " full screen" : " window"));
            // The first pass dirties the memory and the second display may be given that memory
            // again. With a single pass a missing clear could go unnoticed.
            for (int pass = 0; pass < 2; ++pass) {
                Start(kind, 640, 480, fullScreen);
                Surface& screen = *GetDisplayState().mScreen;
                const SurfaceMemory m = screen.Memory();
                ASSERT_EQ(m.width, 640);
                std::size_t lit = 0;
                for (int y = 0; y < m.height; ++y) {
                    // The pitch is in bytes, so it is added before the cast to 16-bit pixels, and
                    // only the visible width is counted, not any padding.
                    const auto* row = reinterpret_cast<const std::uint16_t*>(
                        m.bits + static_cast<std::ptrdiff_t>(y) * m.pitch);
                    lit += static_cast<std::size_t>(
                        std::count_if(row, row + m.width, [](std::uint16_t p) { return p != 0; }));
                }
                EXPECT_EQ(lit, 0u) << "pass " << pass;
                BltFx fx;
                // The value is non-zero, so each pixel left over from this fill would count as lit
                // in the next pass.
                fx.fillColor = 0xF81F;
                ASSERT_EQ(screen.Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
                engine->ShutdownDisplay();
            }
        }
}

// The renderer that draws scenes hears of the display's set-up (the 3D device's only once
// its viewport is current) and teardown, the renderer the set-up chose and only it.
std::vector<std::string> gRendererCalls;

TEST_F(DisplaySetup, TheChosenSceneRendererIsStartedAndShutDown) {
    GSceneRendererHooks& hooks = SceneRendererHooks();
    // The hooks are shared by the process. They are saved here and put back at the end so that
    // later tests get the renderers installed before.
    const GSceneRendererHooks saved = hooks;
    hooks.hardwareStartup = [] {
        // The hook records whether the viewport was there when it was called. A call made too
        // early leaves a different string, so the list comparison checks the timing as well as the
        // order.
        gRendererCalls.push_back(GetDisplayState().mHasViewport3D ? "hardware up"
                                                                  : "hardware up early");
    };
    hooks.hardwareShutdown = [] { gRendererCalls.push_back("hardware down"); };
    hooks.softwareStartup = [] {
        gRendererCalls.push_back(GetDisplayState().mScreen ? "software up" : "software up early");
    };
    hooks.softwareShutdown = [] { gRendererCalls.push_back("software down"); };
    struct Case {
        int kind;
        std::vector<std::string> calls;
    };
    // The RGB rasterizer counts as a 3D device and so uses the hardware hooks. In each case the
    // other renderer's hooks must stay silent, since any extra call would lengthen the list.
    for (const Case& c : {Case{kRasterSoftware, {"software up", "software down"}},
                          Case{kRasterHardware, {"hardware up", "hardware down"}},
                          Case{kRasterRgb, {"hardware up", "hardware down"}}}) {
        SCOPED_TRACE(c.kind);
        gRendererCalls.clear();
        Start(c.kind, 640, 480, false);
        engine->ShutdownDisplay();
        // A second teardown finds nothing set up and frees nothing again.
        engine->ShutdownDisplay();
        EXPECT_EQ(gRendererCalls, c.calls);
    }
    hooks = saved;
}

} // namespace
