// The frame-stepping player's surfaces follow the display's two blit abilities as the display's
// set-up settled them, the hardware description files included: a video-memory copy when only
// video-memory blits stretch, the pixel doubling of stretch mode 0 when neither does.
#include "engine/display/movie.h"
#include "engine/display/render_device.h"
#include "engine/storage/file_mgr.h"
#include "platform/display/dd_codes.h"
#include "platform/movie/fake_movie_decoder.h"
#include "tests/display/display_fixture.h"
#include "tests/support/temp_dir_files.h"

#include <memory>
#include <string>
#include <vector>

namespace {

class MovieStretch : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        SetMovieDecoderMaker([this] {
            return std::make_unique<plat::FakeMovieDecoder>(plat::FakeMovieScript{}, mLog);
        });
        mFiles.Dir().Write("intro.bik", "x");
    }
    void TearDown() override {
        SetMovieDecoderMaker(nullptr);
        DisplayTest::TearDown();
    }

    TempDirFiles mFiles;
    std::shared_ptr<std::vector<std::string>> mLog = std::make_shared<std::vector<std::string>>();
};

TEST_F(MovieStretch, TheDisplaysBlitAbilitiesAndItsHardwareFilesChooseTheMoviesSurfaces) {
    constexpr std::uint32_t kStretch = plat::DDCAPS_BLTSTRETCH;
    const struct Case {
        const char* name;
        std::uint32_t videoCaps;  // the driver's own blits
        std::uint32_t systemCaps; // its system-to-video blits
        const char* localHardware;
        int mode;
        bool hardwareSurface;
        int surfaces; // the movie's surfaces: the decode one, and a video-memory one or not
        GRect rect;
    } cases[] = {
        {"both stretch", kStretch, kStretch, nullptr, 0, true, 1, {0, 0, 16, 8}},
        {"only video-memory blits stretch", kStretch, 0, nullptr, 0, true, 2, {0, 0, 16, 8}},
        {"neither stretches: doubled", 0, 0, nullptr, 0, false, 1, {0, 0, 32, 16}},
        {"neither stretches, mode 2", 0, 0, nullptr, 2, true, 1, {0, 0, 16, 8}},
        {"neither stretches, mode 1", 0, 0, nullptr, 1, false, 1, {0, 0, 16, 8}},
        {"the files refuse system-to-video stretching",
         kStretch,
         kStretch,
         "[movies]\nINCLUDE=?\nAllowSysToVidBlit=0\n",
         0,
         true,
         2,
         {0, 0, 16, 8}},
        {"the files grant both",
         0,
         0,
         "[movies]\nINCLUDE=?\nCanStretchBlit=1\nAllowSysToVidBlit=1\n",
         0,
         true,
         1,
         {0, 0, 16, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mFiles.Dir().Write("LOCALHW.CFG", c.localHardware ? c.localHardware : "");
        plat::DisplayDriverDesc& driver = system().drivers.at(0);
        driver.hardware.caps = (driver.hardware.caps & ~kStretch) | c.videoCaps;
        driver.hardware.systemToVideoCaps = c.systemCaps;
        // The emulation layer stretches in every case: it is not what decides.
        driver.emulation.caps |= kStretch;
        Start(kRasterDetect, 640, 480, false);
        ASSERT_NE(GetRenderDevice(), nullptr);

        const int before = GetDisplayState().mDirectDraw->LiveSurfaceCount();
        std::unique_ptr<GMovie> movie = OpenMovie("intro.bik");
        ASSERT_TRUE(movie);
        auto* bink = dynamic_cast<GBinkMovie*>(movie.get());
        ASSERT_NE(bink, nullptr);
        // As the movie screen sets it up once the movie is open.
        bink->SetStretchMode(c.mode);
        EXPECT_EQ(bink->HasHardwareSurface(), c.hardwareSurface);
        EXPECT_EQ(GetDisplayState().mDirectDraw->LiveSurfaceCount() - before, c.surfaces);
        EXPECT_EQ(movie->GetRect(), c.rect);
        movie.reset();
        engine->ShutdownDisplay();
    }
}

} // namespace
