// The game's start-up of its files: the composite file manager and its children, the
// settings store, the disc map, the game's texts and tuning file read out of the CORE
// archive, and the disc notifications the engine object answers.
#include "app/screens/insert_disc_screen.h"
#include "app/world/game_engine.h"
#include "engine/core/disc_service.h"
#include "engine/core/exit_object.h"
#include "engine/core/main_window.h"
#include "engine/core/ventrix.h"
#include "engine/core/win_main.h"
#include "engine/storage/composite_file_mgr.h"
#include "engine/storage/disc_mgr.h"
#include "engine/storage/file_handle.h"
#include "engine/storage/path_file_mgr.h"
#include "engine/storage/static_config.h"
#include "engine/storage/vorn_file_mgr.h"
#include "platform/os/process_paths.h"
#include "platform/os/removable_media.h"
#include "platform/os/window.h"
#include "tests/support/headless_session.h"
#include "tests/support/temp_dir.h"
#include "tools/vorn_pack/vorn_packer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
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

TEST_F(GameFilesTest, WithoutTheCoreArchiveStartUpStops) {
    WriteArchive(Archive("MISC", "game.cfg", "[Game]\r\n"), "misc.vrn");
    InstallGameServices();
    SetDiscServiceMaker(&MakeFakeDiscMgr);
    const std::string guard = "tq5-test-app-" + std::to_string(getpid());
    const char* const oldGuard = GetAppHooks().mutexName;
    GetAppHooks().mutexName = guard.c_str();
    const int result = WinMain(nullptr, nullptr, "-window", plat::SW_SHOWDEFAULT);
    GetAppHooks().mutexName = oldGuard;
    EXPECT_EQ(result, kResultFatal);
    EXPECT_EQ(gFileMgr, nullptr);
    ASSERT_FALSE(session.backend().ShownBoxes().empty());
    EXPECT_NE(session.backend().ShownBoxes().back().text.find("data files"), std::string::npos);
}

TEST(InsertDiscScreen, TheDiscManagerDrivesItInOrder) {
    auto media = std::make_unique<plat::FakeRemovableMedia>();
    media->AddDrive("D", "/nonexistent");
    GDiscMgr discs(std::move(media));
    discs.SetPrompter(std::make_unique<InsertDiscScreen>());
    auto& screen = dynamic_cast<InsertDiscScreen&>(discs.GetPrompter());
    EXPECT_FALSE(screen.IsShown());
    discs.StartPrompt(2, "The second disc", true);
    EXPECT_TRUE(screen.IsShown());
    EXPECT_TRUE(screen.IsPrompting());
    EXPECT_EQ(screen.GetDisc(), 2);
    EXPECT_EQ(screen.GetDescription(), "The second disc");
    EXPECT_EQ(screen.GetPromptSprite(), "insert_cd2");
    EXPECT_EQ(screen.GetFlags(), 1);
    screen.SignalWrongDisc(true);
    EXPECT_TRUE(screen.IsWrongDiscSignalled());
    discs.EndPrompt();
    EXPECT_FALSE(screen.IsShown());
    EXPECT_FALSE(screen.IsPrompting());
    EXPECT_FALSE(screen.IsWrongDiscSignalled());
    EXPECT_EQ(screen.GetPromptSprite(), "");
}

} // namespace
