#include "engine/storage/archive_error.h"
#include "engine/storage/composite_file_mgr.h"
#include "engine/storage/disc_mgr.h"
#include "engine/storage/simple_file_mgr.h"
#include "engine/storage/vorn_file_mgr.h"

#include "platform/os/file.h"
#include "platform/os/message_queue.h"
#include "platform/os/removable_media.h"
#include "tests/storage/vorn_fixture.h"
#include "tests/support/temp_dir.h"

#include "engine/core/regex.h"
#include "engine/core/render_services.h"
#include "platform/backend/headless/manual_clock.h"
#include "tests/support/test_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace vornfixture;

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ReadAll(GFileMgr& mgr, uint32_t file) {
    std::string out(size_t(mgr.GetSize(file)), '\0');
    EXPECT_EQ(mgr.Read(file, out.data(), 1, int32_t(out.size())), int32_t(out.size()));
    return out;
}

class RecordingPrompter : public GDiscPrompter {
public:
    explicit RecordingPrompter(std::vector<std::string>* log) : mpLog(log) {}
    void ShowPrompt(int disc, const char* description) override {
        mpLog->push_back("prompt " + std::to_string(disc) + " " + description);
    }
    void SignalWrongDisc(bool on) override { mpLog->push_back(on ? "wrong on" : "wrong off"); }
    void EndPrompt() override { mpLog->push_back("end"); }
    std::vector<std::string>* mpLog;
};

// Hard disk: CORE directory whose data lives on disc 1 ("DISC1.VRN"), a patch archive with a
// newer copy of one entry and a hidden name. A loose-file manager beside it holds files too.
class ArchiveManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::ResetMessageQueue();
        hd = dir.MakeDir("Data");
        cd = dir.MakeDir("cdrom");
        loose = dir.MakeDir("loose");
        dir.Write("loose/readme.txt", "loose readme");
        dir.Write("loose/secret.txt", "loose secret");
        dir.Write("Data/outside.txt", "an outside file");

        vornpack::VornPacker packer;
        vornpack::PackArchive base;
        base.fileName = "BASE.VRN";
        vornpack::PackDirectory core;
        core.name = "Core";
        core.dataArchive = "disc1.vrn"; // linked without regard to case
        core.disc = 1;
        core.entries = {Entry("scene.txt", SampleText(50000, 1), vorn::kCompressZlib),
                        Entry("model.bin", SampleText(30000, 2), vorn::kCompressLzo),
                        Entry("plain.txt", "old plain")};
        base.directories.push_back(core);
        vornpack::PackArchive disc;
        disc.fileName = "DISC1.VRN";
        packer.Add(base);
        packer.Add(disc);
        std::map<std::string, std::string> images;
        std::string error;
        ASSERT_TRUE(packer.Build(images, error)) << error;
        dir.Write("Data/base.vrn", images["BASE.VRN"]);
        dir.Write("cdrom/disc1.vrn", images["DISC1.VRN"]);

        vornpack::PackArchive patch;
        patch.fileName = "PATCH.VRN";
        patch.patchLevel = vorn::kPatch;
        vornpack::PackDirectory patched;
        patched.name = "Core";
        patched.entries = {Entry("plain.txt", "new plain"), Hidden("secret.txt"),
                           Entry("scene.txt", SampleText(50000, 1), vorn::kCompressZlib),
                           Entry("model.bin", SampleText(30000, 2), vorn::kCompressLzo),
                           Loose("outside.txt", hd)};
        patch.directories.push_back(patched);
        std::string image;
        ASSERT_TRUE(vornpack::PackOne(patch, image, error)) << error;
        dir.Write("Data/patch.vrn", image);

        auto fake = std::make_unique<plat::FakeRemovableMedia>();
        media = fake.get();
        media->AddDrive("D", cd);
        discs = std::make_unique<GDiscMgr>(std::move(fake));
        discs->SetPrompter(std::make_unique<RecordingPrompter>(&log));
        archives = std::make_unique<VornFileMgr>(discs.get());
        std::string failures;
        // Priority 0: the secondary list, whose directories may ask for discs.
        archives->AddSearchDirectories(failures, hd.c_str(), 0);
        EXPECT_TRUE(failures.empty());
        composite.AppendFileMgr(archives.get());
        composite.AppendFileMgr(&files);
    }

    TempDir dir;
    std::string hd, cd, loose;
    plat::FakeRemovableMedia* media = nullptr;
    std::unique_ptr<GDiscMgr> discs;
    std::unique_ptr<VornFileMgr> archives;
    GSimpleFileMgr files;
    FileMgr composite;
    std::vector<std::string> log;
};

TEST_F(ArchiveManagerTest, PatchLevelWinsAndHiddenNamesAreRefusedAlike) {
    archives->Rescan();
    uint32_t file = 0;
    archives->Open(file, "PLAIN.TXT", 1);
    ASSERT_NE(file, 0u);
    EXPECT_EQ(ReadAll(*archives, file), "new plain");
    EXPECT_EQ(archives->Close(file), 0);
    // A closed handle fails from then on.
    EXPECT_EQ(archives->Tell(file), -1);
    EXPECT_EQ(archives->Close(file), -1);

    archives->Open(file, "scene.txt", 1);
    ASSERT_NE(file, 0u);
    EXPECT_EQ(ReadAll(*archives, file), SampleText(50000, 1));
    archives->Close(file);
    archives->Open(file, "MODEL.BIN", 1);
    ASSERT_NE(file, 0u);
    EXPECT_EQ(ReadAll(*archives, file), SampleText(30000, 2));
    archives->Close(file);
    archives->Open(file, "outside.txt", 1);
    ASSERT_NE(file, 0u);
    EXPECT_EQ(ReadAll(*archives, file), "an outside file");
    archives->Close(file);
    char path[512];
    EXPECT_TRUE(archives->FindFile("OUTSIDE.TXT", path, sizeof path));
    // A loose entry's path is its directory, "\" and its name.
    EXPECT_NE(std::string(path).find("\\OUTSIDE.TXT"), std::string::npos) << path;

    // Names with separators or drives are not served.
    for (const char* name : {"a\\plain.txt", "a/plain.txt", "c:plain.txt"}) {
        archives->Open(file, name, 1);
        EXPECT_EQ(file, 0u) << name;
    }
    archives->Open(file, "PLAIN.TXT", 2);
    EXPECT_EQ(file, 0u);

    // The hidden name: refused by Open and Exists alike, through the composite as well, even
    // though the loose-file manager behind it has the file.
    archives->Open(file, "SECRET.TXT", 1);
    EXPECT_EQ(file, 0u);
    EXPECT_FALSE(archives->Exists("SECRET.TXT"));
    EXPECT_FALSE(archives->IsAvailable("SECRET.TXT"));
    EXPECT_TRUE(archives->Exists("PLAIN.TXT"));
    EXPECT_TRUE(archives->IsDirectoryAvailable(vorn::FourCC('C', 'O', 'R', 'E')));
}

TEST_F(ArchiveManagerTest, FindFilesListsMatchingNamesOfDirectoriesWithTheirData) {
    Regex expression(1);
    ASSERT_NE(expression.Compile("\\.TXT$"), nullptr);
    std::vector<std::string> names;
    // Without the patch CORE's data is on a disc that is not in: nothing is listed.
    const std::string patch = hd + "/patch.vrn";
    const std::string image = ReadFile(patch);
    std::remove(patch.c_str());
    archives->Rescan();
    archives->FindFiles(expression, names);
    EXPECT_TRUE(names.empty());
    // The patch's CORE holds its data; its hidden and loose names are names of it too.
    dir.Write("Data/patch.vrn", image);
    archives->Rescan();
    archives->FindFiles(expression, names);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"OUTSIDE.TXT", "PLAIN.TXT", "SCENE.TXT", "SECRET.TXT"}));
}

TEST_F(ArchiveManagerTest, RegionsLockAndOutliveTheirHandle) {
    archives->Rescan();
    uint32_t file = 0, region = 0;
    archives->Open(file, "SCENE.TXT", 1);
    ASSERT_NE(file, 0u);
    archives->MapRegion(region, file, 100, 50);
    ASSERT_NE(region, 0u);
    int32_t length = 0;
    const auto* data = static_cast<const char*>(archives->GetRegionData(region, &length));
    ASSERT_TRUE(data);
    EXPECT_EQ(std::string(data, size_t(length)), SampleText(50000, 1).substr(100, 50));
    EXPECT_EQ(archives->LockRegion(region), 2);
    EXPECT_EQ(archives->UnlockRegion(region), 1);
    EXPECT_EQ(archives->Close(file), 0);
    EXPECT_EQ(archives->GetRegionSize(region), 50); // the region keeps its reader
    EXPECT_EQ(archives->CloseRegion(region), 0);
    EXPECT_EQ(archives->CloseRegion(region), -1);
    EXPECT_EQ(archives->Read(file, nullptr, 0, 1), 0); // element size 0 never divides
}

TEST_F(ArchiveManagerTest, DataOnAnAbsentDiscPromptsThenReadsAfterTheInsert) {
    // Without the patch, CORE is served by the base directory whose data is on disc 1.
    std::remove((hd + "/patch.vrn").c_str());
    archives->Rescan();
    EXPECT_FALSE(archives->IsAvailable("SCENE.TXT"));
    std::string missing;
    EXPECT_TRUE(archives->ValidateInstall(&missing)); // disc data is not an install fault

    media->ScheduleInsert(1, "D", "XYZ2"); // the wrong disc first
    media->ScheduleInsert(3, "D", "XYZ1");
    uint32_t file = 0;
    composite.Open(file, "SCENE.TXT", 1);
    ASSERT_NE(file, 0u);
    EXPECT_EQ(ReadAll(composite, file), SampleText(50000, 1));
    const std::vector<std::string> expected = {"prompt 1 disc1.vrn", "wrong off", "wrong on",
                                               "end"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(media->mSleeps, std::vector<int>{250});
    EXPECT_GE(media->mWaits, 3);
    composite.Close(file);
}

// An animation that notes its pauses in the test's log.
class LoggedAnimation : public GAnimation {
public:
    LoggedAnimation(const char* name, std::vector<std::string>* log)
        : GAnimation(name), mpLog(log) {}
    void Update(int, int) override {}
    void Stop(int, int) override {}
    void Pause() override {
        m_Flags |= kAnimFlagPaused;
        mpLog->push_back("animation paused");
    }
    void Resume() override {
        m_Flags &= ~kAnimFlagPaused;
        mpLog->push_back("animation resumed");
    }
    std::vector<std::string>* mpLog;
};

TEST_F(ArchiveManagerTest, TheGameStandsStillWhileADiscIsAwaited) {
    plat::headless::ManualClock clock(1000);
    TestEngine engine;
    auto* animation = new LoggedAnimation("walk", &log);
    animation->m_Flags = kAnimFlagPlaying;
    animation->m_Loaded = true;
    engine.m_Animations.Add(animation);
    VornFileMgr::GameHooks hooks;
    hooks.pauseSoundTracks = [&] { log.push_back("tracks paused"); };
    hooks.resumeSoundTracks = [&] { log.push_back("tracks resumed"); };
    archives->SetGameHooks(hooks);
    std::remove((hd + "/patch.vrn").c_str());
    archives->Rescan();
    for (bool quit : {true, false}) {
        SCOPED_TRACE(quit ? "quit during the wait" : "disc inserted");
        log.clear();
        uint32_t file = 0;
        if (quit) {
            plat::PostQuitMessage(3);
            EXPECT_THROW(archives->Open(file, "SCENE.TXT", 1), UserAbort);
            plat::ResetMessageQueue();
        } else {
            media->ScheduleInsert(1, "D", "XYZ1");
            archives->Open(file, "SCENE.TXT", 1);
            EXPECT_NE(file, 0u);
        }
        ASSERT_GE(log.size(), 4u);
        EXPECT_EQ(
            std::vector<std::string>(log.begin(), log.begin() + 3),
            (std::vector<std::string>{"tracks paused", "animation paused", "prompt 1 disc1.vrn"}));
        EXPECT_EQ(std::vector<std::string>(log.end() - 2, log.end()),
                  (std::vector<std::string>{"animation resumed", "tracks resumed"}));
        EXPECT_EQ(animation->m_Flags, kAnimFlagPlaying);
        if (file != 0)
            archives->Close(file);
    }
}

TEST_F(ArchiveManagerTest, QuittingDuringTheWaitAbortsAndKeepsTheQuit) {
    std::remove((hd + "/patch.vrn").c_str());
    archives->Rescan();
    plat::PostQuitMessage(3);
    uint32_t file = 0;
    EXPECT_THROW(archives->Open(file, "SCENE.TXT", 1), UserAbort);
    EXPECT_EQ(file, 0u);
    plat::MSG msg;
    ASSERT_TRUE(plat::PeekMessage(&msg, nullptr, 0, 0, plat::PM_REMOVE));
    EXPECT_EQ(msg.message, plat::WM_QUIT);
    EXPECT_FALSE(discs->IsPrompting());
}

TEST_F(ArchiveManagerTest, VerifyingADiscPromptsForMissingDataOrMissingFiles) {
    std::remove((hd + "/patch.vrn").c_str());
    archives->Rescan();
    std::vector<std::string> asked;
    bool filesPresent = true;
    VornFileMgr::GameHooks hooks;
    hooks.checkDiscFiles = [&](int disc, std::string& description) {
        asked.push_back(std::to_string(disc) + " " + description);
        if (!filesPresent)
            description = "movie.bik"; // the first missing file
        return filesPresent;
    };
    archives->SetGameHooks(hooks);

    // Disc 1's data is not there: its archive is asked for, the game is not.
    media->ScheduleInsert(1, "D", "XYZ1");
    archives->VerifyDisc(1, false);
    EXPECT_EQ(log, (std::vector<std::string>{"prompt 1 disc1.vrn", "end"}));
    EXPECT_TRUE(asked.empty());

    // The data is there: the game checks its files for the disc.
    log.clear();
    archives->VerifyDisc(1, false);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(asked, std::vector<std::string>{"1 <Verification>"});

    filesPresent = false;
    archives->VerifyDisc(1, false);
    EXPECT_EQ(log, (std::vector<std::string>{"prompt 1 movie.bik", "end"}));
}

TEST_F(ArchiveManagerTest, ADeclinedPromptGivesNoHandle) {
    std::remove((hd + "/patch.vrn").c_str());
    archives->Rescan();
    archives->SetPromptEnabled(false);
    uint32_t file = 0;
    archives->Open(file, "SCENE.TXT", 1);
    EXPECT_EQ(file, 0u);
    EXPECT_TRUE(log.empty());
}

TEST(DiscManager, LabelsAndArrivals) {
    struct Case {
        const char* label;
        int disc;
    } cases[] = {{"ABC2", 2},          {"TQ5", 0},
                 {"TQ5A", 0},          {"TQ5-1", 0},
                 {"XYZ12", 12},        {"TQ52147483647", 2147483647},
                 {"TQ52147483648", 0}, {"TQ599999999999999999999", 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(GDiscMgr::DiscNumberFromLabel(c.label), c.disc) << c.label;
    }
    auto fake = std::make_unique<plat::FakeRemovableMedia>();
    auto* media = fake.get();
    media->AddDrive("D", "/nowhere");
    GDiscMgr discs(std::move(fake));
    media->Insert("E", "TQ52"); // not a scanned drive: ignored
    media->Insert("D", "TQ53");
    discs.PollMedia();
    ASSERT_TRUE(discs.FindDrive(3));
    EXPECT_FALSE(discs.FindDrive(2));
    std::vector<std::string> drives;
    discs.ListDrivesWithDisc(drives);
    EXPECT_EQ(drives, std::vector<std::string>{"D"});
    media->Remove("D");
    discs.Tick(0); // the frame tick delivers media changes too
    EXPECT_FALSE(discs.FindDrive(3));
}

// Keeping a disc spinning reads its probe file at a new place every period: big strides
// through the file, each pass one read size further in, always inside the file.
TEST(DiscManager, KeepAliveWalksTheProbeFile) {
    plat::ResetMessageQueue();
    TempDir dir;
    const std::string probe = dir.Write("cd/data/common.vrn", "");
    std::filesystem::resize_file(probe, 5 << 20);
    auto fake = std::make_unique<plat::FakeRemovableMedia>();
    auto* media = fake.get();
    media->AddDrive("D", dir / "cd");
    GDiscMgr discs(std::move(fake));
    media->Insert("D", "XYZ1");
    ASSERT_EQ(discs.WaitForDisc(1), GDiscMgr::kWaitFound);

    const int64_t step = int64_t(plat::AllocationGranularity());
    discs.Tick(3000); // keep-alive is off until the game turns it on
    EXPECT_EQ(discs.GetKeepAliveOffset(), 0);
    discs.SetKeepAlive(true, 3000);
    const struct {
        int now;
        int64_t next;
    } ticks[] = {{3000, 2 << 20}, {4000, 2 << 20}, {6000, 4 << 20}, {9000, step}};
    for (const auto& t : ticks) {
        discs.Tick(t.now);
        EXPECT_EQ(discs.GetKeepAliveOffset(), t.next) << t.now;
    }
    // A disc found again starts from the front.
    ASSERT_EQ(discs.WaitForDisc(1), GDiscMgr::kWaitFound);
    EXPECT_EQ(discs.GetKeepAliveOffset(), 0);
    // In a small file the passes come back to the front instead of running past its end.
    std::filesystem::resize_file(probe, uint64_t(step) * 2 + 100);
    discs.Tick(12000);
    EXPECT_EQ(discs.GetKeepAliveOffset(), step);
    discs.Tick(15000);
    EXPECT_EQ(discs.GetKeepAliveOffset(), 0);
}

} // namespace

namespace {

// An entry whose data would lie past the end of its archive (a cut or damaged file) is the
// critical-data error naming the entry and its archive, not an unknown format.
TEST(ArchiveManagerErrors, DataOutsideTheArchiveIsACriticalDataError) {
    TempDir dir;
    vornpack::PackArchive archive;
    archive.fileName = "cut.vrn";
    vornpack::PackDirectory directory;
    auto entry = Entry("LAST.DAT", SampleText(4000, 3));
    entry.storedSizeAdjust = 1 << 20;
    directory.entries.push_back(entry);
    archive.directories.push_back(directory);
    std::string image, error;
    ASSERT_TRUE(vornpack::PackOne(archive, image, error)) << error;
    dir.Write("cut.vrn", image);
    std::vector<std::string> reports;
    SetStorageReportSink([&](bool fatal, const std::string& text) {
        if (fatal)
            reports.push_back(text);
    });
    VornFileMgr archives;
    std::string failures;
    archives.AddSearchDirectories(failures, dir.Path().c_str(), 0);
    archives.Rescan();
    uint32_t file = 0;
    try {
        archives.Open(file, "LAST.DAT", 1);
        ADD_FAILURE() << "no error";
    } catch (const ArchiveReadError& e) {
        EXPECT_STREQ(e.Text(), kCriticalResourceText);
    }
    SetStorageReportSink(nullptr);
    ASSERT_EQ(reports.size(), 1u);
    // The entry with the archive it lies in.
    EXPECT_NE(reports[0].find("critical data resource (LAST.DAT in "), std::string::npos)
        << reports[0];
    EXPECT_NE(reports[0].find("cut.vrn)"), std::string::npos) << reports[0];
}

} // namespace
