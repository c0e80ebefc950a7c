// The game's start-up of its files: the composite file manager and its children, the
// settings store, the disc map, the game's texts and tuning file read out of the CORE
// archive, and the disc notifications the engine object answers.
#include "app/screens/insert_disc_screen.h"
#include "app/screens/screen_services.h"
#include "app/world/base/game_texts.h"
#include "app/world/game/game_engine.h"
#include "engine/core/assertion.h"
#include "engine/core/disc_service.h"
#include "engine/core/exit_object.h"
#include "engine/core/main_window.h"
#include "engine/core/report_host.h"
#include "engine/core/report_stream.h"
#include "engine/core/ventrix.h"
#include "engine/core/win_main.h"
#include "engine/storage/composite_file_mgr.h"
#include "engine/storage/disc_mgr.h"
#include "engine/storage/file_handle.h"
#include "engine/storage/file_system.h"
#include "engine/storage/path_file_mgr.h"
#include "engine/storage/static_config.h"
#include "engine/storage/vorn_archive.h"
#include "engine/storage/vorn_file_mgr.h"
#include "engine/storage/vorn_format.h"
#include "platform/os/native_path.h"
#include "platform/os/process_paths.h"
#include "platform/os/removable_media.h"
#include "platform/os/window.h"
#include "tests/support/headless_session.h"
#include "tests/support/temp_dir.h"
#include "tools/vorn_pack/vorn_packer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

plat::FakeRemovableMedia* gMedia = nullptr;
std::string gDiscRoot;

std::unique_ptr<GDiscService> MakeFakeDiscMgr() {
    auto media = std::make_unique<plat::FakeRemovableMedia>();
    gMedia = media.get();
    media->AddDrive("D", gDiscRoot);
    return std::make_unique<GDiscMgr>(std::move(media));
}

vornpack::PackArchive Archive(const char* id, const char* file, const char* content) {
    vornpack::PackArchive archive;
    vornpack::PackDirectory directory;
    directory.id = vorn::FourCC(id[0], id[1], id[2], id[3]);
    directory.name = id;
    vornpack::PackEntry entry;
    entry.name = file;
    entry.bytes = content;
    directory.entries.push_back(entry);
    archive.directories.push_back(directory);
    return archive;
}

std::string Read(const char* name) {
    uint32_t file = 0;
    gFileMgr->Open(file, name, GFileMgr::kModeRead);
    if (file == 0)
        return "<missing>";
    std::string text(static_cast<std::size_t>(gFileMgr->GetSize(file)), '\0');
    gFileMgr->Read(file, text.data(), 1, static_cast<int32_t>(text.size()));
    gFileMgr->Close(file);
    return text;
}

class GameFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        mOldDirectory = plat::CurrentDirectory();
        mOldConfig = plat::GetEnv("XDG_CONFIG_HOME");
        setenv("XDG_CONFIG_HOME", (mSettings / "config").c_str(), 1);
        gDiscRoot = mDisc.Path();
        // The current directory is one of the places the game looks for its archives.
        ASSERT_TRUE(plat::ChangeDirectory(mGame.Path()));
        // The pointer the game cannot start without.
        mGame.Write("c_point.bmp", OnePixelBitmap());
    }
    void TearDown() override {
        plat::ChangeDirectory(mOldDirectory);
        if (mOldConfig.empty())
            unsetenv("XDG_CONFIG_HOME");
        else
            setenv("XDG_CONFIG_HOME", mOldConfig.c_str(), 1);
        SetGameServices({});
        SetDiscServiceMaker(nullptr);
        gMedia = nullptr;
    }

    void WriteArchive(const vornpack::PackArchive& archive, const std::string& file) {
        std::string image, error;
        ASSERT_TRUE(vornpack::PackOne(archive, image, error)) << error;
        mGame.Write(file, image);
    }

    // Starts the program's window and engine as the entry point does.
    GameEngine* Start() {
        InstallGameServices();
        SetDiscServiceMaker(&MakeFakeDiscMgr);
        mWindow = CreateMainWindow(nullptr, nullptr, "-window", plat::SW_SHOWDEFAULT);
        return dynamic_cast<GameEngine*>(GetEngine());
    }
    void Stop() {
        ShutdownEngine();
        RunExitObjects();
    }

    HeadlessSession session;
    TempDir mSettings, mGame, mDisc;
    std::string mOldDirectory, mOldConfig;
    plat::HWND mWindow = nullptr;
};

TEST_F(GameFilesTest, PreInitialisationSetsUpTheFilesAndReadsThroughThem) {
    WriteArchive(Archive("CORE", "game.cfg", "[Game]\r\nTitle = Packed Title\r\n"), "core.vrn");
    mGame.Write("discmap.cfg", "[Disc1]\r\nloose.txt\r\nonDisc.dat\r\n[Disc2]\r\nnowhere.dat\r\n");
    mGame.Write("stringsE.txt", "Disc 1 Description = The first disc\r\n");
    mGame.Write("loose.txt", "a loose file");
    mDisc.Write("onDisc.dat", "disc data");

    GameEngine* game = Start();
    ASSERT_NE(game, nullptr);
    ASSERT_NE(game->GetFileMgr(), nullptr);
    EXPECT_EQ(gFileMgr, game->GetFileMgr());
    // No custom paths: the archives, the loose files and the disc drives, in that order.
    FileMgr& files = *game->GetFileMgr();
    ASSERT_EQ(files.GetFileMgrCount(), 3);
    EXPECT_EQ(files.GetFileMgr(0), game->GetArchiveMgr());
    EXPECT_NE(dynamic_cast<PathFileMgr*>(files.GetFileMgr(1)), nullptr);
    EXPECT_NE(dynamic_cast<PathFileMgr*>(files.GetFileMgr(2)), nullptr);
    EXPECT_NE(game->GetRegistry(), nullptr);

    // The tuning file comes out of the archive, loose files from the current directory.
    ASSERT_NE(game->GetStaticConfig(), nullptr);
    EXPECT_EQ(Read("game.cfg"), "[Game]\r\nTitle = Packed Title\r\n");
    EXPECT_EQ(Read("loose.txt"), "a loose file");
    EXPECT_EQ(game->GetText("Disc 1 Description"), "The first disc");
    EXPECT_EQ(game->GetText("Disc 9 Description"), "");

    // The disc map: every file listed for disc 1 must be loose or on a disc in a drive.
    std::string missing;
    EXPECT_FALSE(game->CheckDiscFiles(1, missing));
    EXPECT_EQ(missing, "onDisc.dat");
    // A disc comes in: the disc manager tells the game, and the disc-drive paths follow.
    gMedia->Insert("D", "TQ51");
    game->GetDiscMgr()->PollMedia();
    game->DeliverNotifications();
    EXPECT_TRUE(game->CheckDiscFiles(1, missing));
    EXPECT_EQ(Read("onDisc.dat"), "disc data");
    EXPECT_FALSE(game->CheckDiscFiles(2, missing));
    EXPECT_EQ(missing, "nowhere.dat");
    EXPECT_TRUE(game->CheckDiscFiles(3, missing)); // nothing listed

    // The disc manager prompts through the insert-disc screen and reports to the game.
    GDiscMgr* discs = game->GetDiscMgr();
    ASSERT_NE(discs, nullptr);
    EXPECT_NE(dynamic_cast<InsertDiscScreen*>(&discs->GetPrompter()), nullptr);

    Stop();
    EXPECT_EQ(gFileMgr, nullptr);
}

// The strings file is read as the game's other descriptive files are: what the player sees is
// the value without a translator's comment.
TEST_F(GameFilesTest, TheStringsFileGivesValuesWithoutTheirComments) {
    WriteArchive(Archive("CORE", "game.cfg", "[Game]\r\n"), "core.vrn");
    mGame.Write("stringsE.txt", "; the game's texts\r\n"
                                "ScoreText = Score: %d of %d ; shown in the status line\r\n"
                                "Plain = Nothing to cut\r\n"
                                "Joined = a;b stays whole\r\n"
                                "Address = see http://example.org/page\r\n"
                                "Slashed = before // after\r\n"
                                "Blank =\r\n"
                                "Commented = ; only a comment\r\n"
                                "[ToolTips]\r\n"
                                "tb_help = Help ; the help button\r\n");
    GameEngine* game = Start();
    ASSERT_NE(game, nullptr);
    struct Case {
        const char* section;
        const char* key;
        const char* shown;
    };
    const Case cases[] = {
        {"", "ScoreText", "Score: %d of %d"},
        {"", "Plain", "Nothing to cut"},
        {"", "Joined", "a;b stays whole"},
        {"", "Address", "see http://example.org/page"},
        {"", "Slashed", "before"},
        {"", "Blank", ""},
        {"", "Commented", ""},
        {"", "Missing", ""},
        {nullptr, "Plain", "Nothing to cut"},
        {"ToolTips", "tb_help", "Help"},
        {"tooltips", "TB_HELP", "Help"},
        {"ToolTips", "Plain", ""},
        {"Nowhere", "Plain", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(game->GetString(c.section, c.key), c.shown)
            << (c.section ? c.section : "(null)") << " " << c.key;
    EXPECT_EQ(game->GetText("ScoreText"), "Score: %d of %d");
    Stop();
}

TEST_F(GameFilesTest, AnArchiveAddedLaterIsFoundAfterADiscArrives) {
    WriteArchive(Archive("CORE", "game.cfg", "[Game]\r\n"), "core.vrn");
    GameEngine* game = Start();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(Read("extra.txt"), "<missing>");
    WriteArchive(Archive("XTRA", "extra.txt", "more"), "extra.vrn");
    game->Notify(0);
    EXPECT_EQ(Read("extra.txt"), "more");
    // A custom path added later goes in front of everything else.
    mGame.Write("custom/extra.txt", "custom");
    EXPECT_EQ(game->AddSearchPath((mGame / "custom").c_str(), true), "");
    EXPECT_EQ(game->GetFileMgr()->GetFileMgrCount(), 4);
    EXPECT_EQ(Read("extra.txt"), "custom");
    Stop();
}

// Starts as the entry does and answers its result; the last box shown must name `missing`.
int StartExpectingAStop(HeadlessSession& session, const char* missing) {
    InstallGameServices();
    SetDiscServiceMaker(&MakeFakeDiscMgr);
    const std::string guard = "tq5-test-app-" + std::to_string(getpid());
    const char* const oldGuard = GetAppHooks().mutexName;
    GetAppHooks().mutexName = guard.c_str();
    const int result = WinMain(nullptr, nullptr, "-window", plat::SW_SHOWDEFAULT);
    GetAppHooks().mutexName = oldGuard;
    gReportingUnhandled = false;
    EXPECT_EQ(gFileMgr, nullptr);
    EXPECT_FALSE(session.backend().ShownBoxes().empty());
    if (!session.backend().ShownBoxes().empty()) {
        EXPECT_NE(session.backend().ShownBoxes().back().text.find(missing), std::string::npos);
    }
    return result;
}

TEST_F(GameFilesTest, WithoutTheCoreArchiveStartUpStops) {
    WriteArchive(Archive("MISC", "game.cfg", "[Game]\r\n"), "misc.vrn");
    EXPECT_EQ(StartExpectingAStop(session, "Please run the installer on the disc to play."),
              kResultFatal);
}

TEST_F(GameFilesTest, WithoutThePointerStartUpStops) {
    std::remove((mGame / "c_point.bmp").c_str());
    WriteArchive(Archive("CORE", "game.cfg", "[Game]\r\n"), "core.vrn");
    EXPECT_EQ(StartExpectingAStop(session, "Missing: c_point.cur"), kResultFatal);
}

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A failed check of the engine's code asks the player through the running game: the line goes
// to the game's error log and the assertion box comes up; Ignore lets the game go on. The check
// fails as VX_ASSERT fails it, which builds without checks (NDEBUG) leave out.
TEST_F(GameFilesTest, AFailedCheckIsLoggedAndAskedAboutThroughTheGame) {
    WriteArchive(Archive("CORE", "game.cfg", "[Game]\r\n"), "core.vrn");
    GameEngine* game = Start();
    ASSERT_NE(game, nullptr);
    const std::size_t boxes = session.backend().ShownBoxes().size();
    session.backend().PushMessageBoxAnswer(5);
    const int line = __LINE__ + 1;
    AssertionFailed("game == nullptr", __FILE__, __LINE__, "The engine checks itself");
    ASSERT_EQ(session.backend().ShownBoxes().size(), boxes + 1);
    const auto& box = session.backend().ShownBoxes().back();
    EXPECT_EQ(box.caption, "Ventrix");
    EXPECT_EQ(box.type, 0x12212u);
    EXPECT_EQ(box.text.rfind("The engine checks itself\n\nProgram: ", 0), 0u) << box.text;
    EXPECT_NE(box.text.find("\nLine: " + std::to_string(line) + "\n"), std::string::npos);
    EXPECT_NE(box.text.find("Expression: game == nullptr\n\n(Abort = quit app"), std::string::npos)
        << box.text;
    FlushReportStreams();
    const std::string logged = ReadWhole(ResolveLogPath(game->m_ErrorFile));
    EXPECT_NE(logged.find("The engine checks itself in " + std::string(__FILE__) + " line " +
                          std::to_string(line) + ", expr = game == nullptr"),
              std::string::npos)
        << logged;
    // The game went on: its files still answer.
    EXPECT_EQ(Read("game.cfg"), "[Game]\r\n");
    Stop();
}

// What lies on a disc is the game's disc manager's answer: below a drive's directory, or on a
// letter mounted there.
TEST_F(GameFilesTest, TheDiscManagerSaysWhatLiesOnADisc) {
    WriteArchive(Archive("CORE", "game.cfg", "[Game]\r\n"), "core.vrn");
    GameEngine* game = Start();
    ASSERT_NE(game, nullptr);
    const struct {
        std::string path;
        bool onDisc;
    } cases[] = {
        {mDisc / "data/core.vrn", true},
        {mDisc.Path(), true},
        {mDisc.Path() + "/", true},
        {mDisc.Path() + "2/core.vrn", false},
        {mGame / "core.vrn", false},
        {"R:\\core.vrn", true},
        {"S:\\core.vrn", false}, // a letter mounted nowhere
        {"\\\\server\\share\\core.vrn", false},
        {"data\\core.vrn", false},
    };
    plat::SetDriveRoot('r', mDisc.Path());
    for (const auto& c : cases)
        EXPECT_EQ(IsOnDiscDrive(c.path.c_str(), nullptr), c.onDisc) << c.path;
    plat::SetDriveRoot('r', "");
    Stop();
}

// A program started from a disc stops at once with the game's text.
TEST_F(GameFilesTest, StartedFromADiscStartUpStops) {
    WriteArchive(Archive("CORE", "game.cfg", "[Game]\r\n"), "core.vrn");
    const std::string program = plat::ExecutablePath();
    gDiscRoot = program.substr(0, program.find_last_of('/'));
    EXPECT_EQ(StartExpectingAStop(session, kRunFromDiscText), kResultFatal);
}

// Saves killed before their rename leave temporaries; the next start-up removes those of our
// naming from the save directory and leaves everything else there alone.
TEST_F(GameFilesTest, StartUpClearsTheTemporariesOfKilledSaves) {
    WriteArchive(Archive("CORE", "game.cfg", "[Game]\r\n"), "core.vrn");
    const std::string saves = mGame / "saves";
    mGame.Write("tq5.ini", "[App]\r\nSave Game Path = " + saves + "\r\n");
    const struct {
        const char* name;
        int mode;
        bool stays;
    } files[] = {
        {".slot1.tq5.aB3xY9", 0600, false},     // a killed save
        {".demo-room.sav.Q1w2E3", 0600, false}, // a killed room state
        {".slot1.tq5.aB3xY9x", 0600, true},     // not six characters
        {".notes.txt.abcdef", 0644, true},      // not made as our temporaries are
        {"slot1.tq5", 0600, true},              // a save
    };
    for (const auto& f : files) {
        mGame.Write("saves/" + std::string(f.name), "partial");
        ASSERT_EQ(chmod((saves + "/" + f.name).c_str(), static_cast<mode_t>(f.mode)), 0);
    }
    GameEngine* game = Start();
    ASSERT_NE(game, nullptr);
    for (const auto& f : files)
        EXPECT_EQ(access((saves + "/" + f.name).c_str(), F_OK) == 0, f.stays) << f.name;
    Stop();
}

// Settings the program cannot use are reported once its report manager is ready; an ini that
// is a FIFO neither hangs the start-up nor goes unmentioned.
TEST_F(GameFilesTest, UnreadableSettingsReachTheErrorLogOnceTheGameIsReady) {
    WriteArchive(Archive("CORE", "game.cfg", "[Game]\r\n"), "core.vrn");
    mSettings.Write("config/tq5/user.hive", "this line is no setting\n");
    ASSERT_EQ(mkfifo((mGame / "tq5.ini").c_str(), 0600), 0);
    // The run's logs lie in the session's own folder.
    const std::string log = session.logDirectory() + "/errors.log";
    GameEngine* game = Start();
    ASSERT_NE(game, nullptr);
    int code = 0;
    for (int step = 0; step < 4; ++step)
        PumpStep(mWindow, code);
    FlushReportStreams();
    const std::string written = ReadWhole(log);
    EXPECT_NE(written.find((mGame / "tq5.ini") + ": settings cannot be read"), std::string::npos)
        << written;
    EXPECT_NE(written.find((mSettings / "config/tq5/user.hive") + "(1): "), std::string::npos)
        << written;
    Stop();
}

// A core archive made by the packer, damaged one byte at a time: the player is told which
// file is damaged and how, and the program ends with the thrown text's result or the fatal one.
// Each case runs the entry point in a session of its own (`which` picks it).
void DamagedCoreArchiveStops(TempDir& game, HeadlessSession& session, std::size_t which);

TEST_F(GameFilesTest, ADamagedEntryOfTheCoreArchiveEndsWithItsReadErrorNamed) {
    DamagedCoreArchiveStops(mGame, session, 0);
}

TEST_F(GameFilesTest, ACoreArchiveWithoutItsDirectoryIsNamedAsDamaged) {
    DamagedCoreArchiveStops(mGame, session, 1);
}

void DamagedCoreArchiveStops(TempDir& mGame, HeadlessSession& session, std::size_t which) {
    std::string config = "[Game]\r\n";
    for (int line = 0; config.size() < 4000; ++line)
        config += "Key" + std::to_string(line) + " = value " + std::to_string(line * 7) + "\r\n";
    vornpack::PackArchive packed = Archive("CORE", "game.cfg", config.c_str());
    packed.directories[0].entries[0].compression = vorn::kCompressZlib;
    std::string good, error;
    ASSERT_TRUE(vornpack::PackOne(packed, good, error)) << error;
    mGame.Write("core.vrn", good);

    // Where the named bytes lie, as the reader sees them.
    std::size_t directoryBlock = 0, packedData = 0, packedSize = 0;
    {
        auto archive = std::make_shared<VornArchive>(mGame.Path(), "core.vrn");
        ASSERT_TRUE(archive->Ready()) << archive->GetError();
        const uint32_t index = archive->GetIndexIds().at(0);
        VornDirectoryInfo info;
        ASSERT_TRUE(archive->GetDirectoryInfo(index, info));
        for (const VornArchive::Section& section : archive->GetSections())
            if (section.kind == vorn::kKindDDir)
                directoryBlock = section.blockOffset;
        uint32_t base = 0;
        ASSERT_TRUE(archive->FindDataSection(info.dataSectionId, base));
        VornEntryInfo entry;
        ASSERT_TRUE(archive->ReadEntry(index, uint32_t(archive->Lookup(index, "GAME.CFG")), entry));
        packedData = base + entry.dataOffset;
        packedSize = entry.storedSize;
    }
    ASSERT_GT(directoryBlock, 0u);
    ASSERT_GT(packedSize, 100u);

    struct Case {
        const char* what;
        std::size_t offset;
        int result;
        std::vector<std::string> says;
    };
    const Case cases[] = {
        {"a byte in the middle of game.cfg's compressed data",
         packedData + packedSize / 2,
         kResultText,
         {"Read error: ZLib data corrupted (CD may be scratched?)", "GAME.CFG"}},
        {"the 'C' of the directory id",
         directoryBlock + vorn::kDirId + 3,
         kResultFatal,
         {"Damaged: ", "core.vrn", "holds no CORE directory"}},
    };
    InstallGameServices();
    SetDiscServiceMaker(&MakeFakeDiscMgr);
    const std::string guard = "tq5-test-app-" + std::to_string(getpid());
    const char* const oldGuard = GetAppHooks().mutexName;
    GetAppHooks().mutexName = guard.c_str();
    {
        const Case& c = cases[which];
        SCOPED_TRACE(c.what);
        std::string damaged = good;
        ASSERT_LT(c.offset, damaged.size());
        damaged[c.offset] = static_cast<char>(damaged[c.offset] ^ 0x01);
        mGame.Write("core.vrn", damaged);
        const std::size_t boxes = session.backend().ShownBoxes().size();
        EXPECT_EQ(WinMain(nullptr, nullptr, "-window", plat::SW_SHOWDEFAULT), c.result);
        // The program would end here; the tests that follow in this process start afresh.
        gReportingUnhandled = false;
        std::string seen;
        for (std::size_t i = boxes; i < session.backend().ShownBoxes().size(); ++i)
            seen += "\n  " + session.backend().ShownBoxes()[i].text;
        ASSERT_EQ(session.backend().ShownBoxes().size(), boxes + 1) << "boxes shown:" << seen;
        const std::string shown = session.backend().ShownBoxes().back().text;
        for (const std::string& part : c.says)
            EXPECT_NE(shown.find(part), std::string::npos) << part << " not in: " << shown;
        EXPECT_EQ(shown.find("Unrecognized fatal exception"), std::string::npos);
        EXPECT_EQ(gFileMgr, nullptr);
    }
    GetAppHooks().mutexName = oldGuard;
}

TEST(InsertDiscScreen, TheDiscManagerDrivesItInOrder) {
    auto media = std::make_unique<plat::FakeRemovableMedia>();
    media->AddDrive("D", "/nonexistent");
    GDiscMgr discs(std::move(media));
    discs.SetPrompter(std::make_unique<InsertDiscScreen>());
    auto& screen = dynamic_cast<InsertDiscScreen&>(discs.GetPrompter());
    EXPECT_FALSE(screen.IsQuitAllowed());
    discs.StartPrompt(2, "The second disc", true);
    EXPECT_TRUE(screen.IsQuitAllowed());
    EXPECT_EQ(screen.GetDisc(), 2);
    EXPECT_TRUE(screen.HasOverlay());
    discs.EndPrompt();
    // The next prompt shows only its own disc.
    EXPECT_FALSE(screen.HasOverlay());
    discs.StartPrompt(1, "The first disc", false);
    EXPECT_FALSE(screen.IsQuitAllowed());
    EXPECT_EQ(screen.GetDisc(), 1);
    discs.EndPrompt();
    // Outside discs 1 to 3 there is no number to show.
    for (int disc : {0, 4, -1}) {
        screen.ShowDisc(disc, "");
        EXPECT_FALSE(screen.HasOverlay()) << disc;
    }
}

} // namespace
