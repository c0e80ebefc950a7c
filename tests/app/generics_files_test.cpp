// Script commands that read the game's files: the preload pass reads by the file's kind and
// nothing more, as the file manager's trace shows; an extraction of a list shows the progress
// bar over the frozen screen while it copies and gives the screen back afterwards.
#include "app/screens/progress_bar.h"
#include "app/world/script/generics.h"
#include "app/world/script/vexil_engine.h"
#include "engine/display/surface.h"
#include "platform/display/surface.h"
#include "tests/app/script_clock_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// The game's files, noting every open, mapping and touch by file name.
class TracingFiles : public PathFileMgr {
public:
    void Open(uint32_t& file, const char* name, int32_t mode) override {
        PathFileMgr::Open(file, name, mode);
        if (file != 0)
            mNames[file] = name;
        mTrace.push_back(std::string("open ") + name);
        if (mOnOpen)
            mOnOpen(name);
    }
    void MapRegion(uint32_t& region, uint32_t file, int32_t offset, int32_t length) override {
        PathFileMgr::MapRegion(region, file, offset, length);
        if (region != 0)
            mRegions[region] = mNames[file];
        mTrace.push_back("map " + mNames[file] + " " + std::to_string(length));
    }
    int32_t TouchRegion(uint32_t region, int32_t offset, int32_t length) override {
        mTrace.push_back("touch " + mRegions[region] + " " + std::to_string(length));
        return PathFileMgr::TouchRegion(region, offset, length);
    }

    std::vector<std::string> mTrace;
    std::function<void(const std::string&)> mOnOpen;

private:
    std::map<uint32_t, std::string> mNames;
    std::map<uint32_t, std::string> mRegions;
};

class GenericsFiles : public ScriptClockTest {
protected:
    void SetUp() override {
        ScriptClockTest::SetUp();
        mTraced.AddSearchPathEntry(PathFileMgr::kMainList, mDir.Path().c_str(), 0,
                                   PathFileMgr::kUnindexed, false);
        mTraced.RebuildSearchPaths();
        gFileMgr = &mTraced;
    }
    void TearDown() override {
        gFileMgr = &mFiles;
        ScriptClockTest::TearDown();
    }
    void WriteSized(const char* name, std::size_t size) {
        mDir.Write(name, std::string(size, 'x'));
    }
    std::uint16_t ScreenAt(int x, int y) {
        plat::Surface& screen = *GetDisplayState().mScreen;
        const plat::SurfaceMemory m = screen.Memory();
        return reinterpret_cast<const std::uint16_t*>(m.bits + y * m.pitch)[x];
    }

    TracingFiles mTraced;
};

TEST_F(GenericsFiles, PreloadReadsEachKindOfFileAsItsRowSays) {
    WriteSized("movie.bik", 10);
    WriteSized("hit.wav", 100);
    WriteSized("room.bsp", 1000);
    WriteSized("notes.xyz", 50);
    WriteSized("LOUD.WAV", 100);
    WriteSized("big.bsp", 600000);
    mDir.Write("empty.cfg", "");
    const struct {
        const char* name;
        int result;
        std::vector<std::string> trace;
    } cases[] = {
        {"movie.bik", 0, {}},
        {"gone.wav", 1, {}},
        {"hit.wav", 0, {"open hit.wav", "map hit.wav 1", "touch hit.wav 1"}},
        {"LOUD.WAV", 0, {"open LOUD.WAV", "map LOUD.WAV 1", "touch LOUD.WAV 1"}},
        // Read whole, up to half a megabyte: a shorter file is mapped as long as it is.
        {"room.bsp", 0, {"open room.bsp", "map room.bsp 1000", "touch room.bsp 1000"}},
        {"big.bsp", 0, {"open big.bsp", "map big.bsp 524288", "touch big.bsp 524288"}},
        // An empty file is there, with nothing to read.
        {"empty.cfg", 0, {"open empty.cfg"}},
        // An unknown kind is a data file: its first byte.
        {"notes.xyz", 0, {"open notes.xyz", "map notes.xyz 1", "touch notes.xyz 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mTraced.mTrace.clear();
        EXPECT_EQ(app->mGenerics->Preload(0, c.name), c.result);
        EXPECT_EQ(mTraced.mTrace, c.trace);
    }
}

TEST_F(GenericsFiles, AScriptsPreloadPassReadsItsFilesAndRunsNothingElse) {
    WriteSized("hit.wav", 100);
    WriteSized("room.bsp", 1000);
    WriteSized("movie.bik", 10);
    const std::string listing = mDir / "listing.txt";
    const std::string text = "Preload(\"room.bsp\"); Preload(\"movie.bik\"); Preload(\"gone.wav\");"
                             "Preload(\"hit.wav\"); ExtractResourceDir(\"" +
                             listing + "\");";
    ASSERT_TRUE(app->mVexilEngine->PreloadCommand("Trace", text.c_str()));
    EXPECT_EQ(mTraced.mTrace,
              (std::vector<std::string>{"open room.bsp", "map room.bsp 1000", "touch room.bsp 1000",
                                        "open hit.wav", "map hit.wav 1", "touch hit.wav 1"}));
    // A command without a preload pass is skipped, not run.
    EXPECT_FALSE(std::filesystem::exists(listing));
}

TEST_F(GenericsFiles, ExtractingAListShowsTheBarWhileItCopiesAndGivesTheScreenBack) {
    const std::uint32_t back =
        engine->CreateSprite(GenericProgressBar::kBackground, 600, 200, kKind565);
    engine->FillSprite(back, 0x0000FF, nullptr, 1.0f);
    const std::uint32_t slider = engine->CreateSprite(ProgressBar::kSlider, 100, 10, kKind565);
    engine->FillSprite(slider, 0x00FF00, nullptr, 1.0f);
    for (const char* name : {"A.TXT", "B.TXT", "C.TXT", "D.TXT"})
        mDir.Write(name, name);
    mDir.Write("LIST.TXT", "A.TXT\nB.TXT\nC.TXT\nD.TXT\n");
    // The bar lies 40..553 across, 99..149 down inside the 600 x 200 picture centred on the
    // 640 x 480 screen: its middle row is 190, its columns 60 to 573.
    const int row = 140 + 124, first = 20 + 40;
    const std::uint16_t screen0 = ScreenAt(first, row);
    std::vector<std::string> seen;
    mTraced.mOnOpen = [&](const std::string& name) {
        if (name == "LIST.TXT")
            return;
        // Before the n-th file, n - 1 quarters of the bar are filled.
        int filled = 0;
        while (first + filled < 573 && ScreenAt(first + filled, row) == 0x07E0)
            ++filled;
        seen.push_back(name + " " + std::to_string(filled));
    };
    const std::string out = mDir / "out";
    EXPECT_EQ(app->mGenerics->Extract("@list.txt", out.c_str()), 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"A.TXT 0", "B.TXT 128", "C.TXT 257", "D.TXT 385"}));
    for (const char* name : {"A.TXT", "B.TXT", "C.TXT", "D.TXT"})
        EXPECT_TRUE(std::filesystem::exists(out + "/" + name)) << name;
    EXPECT_EQ(ScreenAt(first, row), screen0);

    // One name is no list: no bar.
    seen.clear();
    EXPECT_EQ(app->mGenerics->Extract("a.txt", out.c_str()), 0);
    EXPECT_EQ(seen, std::vector<std::string>{"A.TXT 0"});
}

} // namespace
