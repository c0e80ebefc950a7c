// The scripts the game runs as it starts: "autoexec" on the global layer, then the text of the
// "-vexil" option, whose errors are reported and do not stop the game.
#include "app/screens/screen_services.h"
#include "app/world/game/game_engine.h"
#include "app/world/game/game_scripts.h"
#include "engine/core/ui_hooks.h"
#include "engine/core/win_main.h"
#include "engine/script/vexil_engine.h"
#include "engine/script/vexil_machine.h"
#include "engine/storage/simple_file_mgr.h"
#include "platform/os/process_paths.h"
#include "tests/app/script_fixture.h"
#include "tests/support/temp_dir.h"

#include <vector>

namespace {

using StartupScripts = ScriptFixture;

// Swaps the process-wide file manager and current directory for a temporary folder, runs the
// start-up scripts from it, and puts both back before the first check that can end the test early.
// The second test feeds command lines to the installer that InstallGameServices registers and
// reads the parsed result back through GameEngine's static getters. That result outlives a test,
// so the second test ends by parsing an empty line.
TEST_F(StartupScripts, AutoexecRunsOnTheGlobalLayerAndBadStartupTextIsReported) {
    TempDir dir;
    dir.Write("autoexec.vxl", "symbols{int v$;}code{export main$(){v$=1;yield;v$=2;}}");
    const std::string previousDirectory = plat::CurrentDirectory();
    ASSERT_TRUE(plat::ChangeDirectory(dir.Path()));
    GSimpleFileMgr files;
    GFileMgr* previous = gFileMgr;
    gFileMgr = &files;

    ParentControl global;
    global.Activate();
    mVexil.SetPrintInfos(true);
    const std::string startup = NextName("Startup"); // autoexec is a program, no snippet
    RunStartupScripts(mVexil, &global, "this is not a script");
    gFileMgr = previous;
    plat::ChangeDirectory(previousDirectory);

    const int autoexec = mVexil.FindProgram("autoexec");
    ASSERT_NE(autoexec, -1);
    std::vector<int> running;
    mVexil.GetScriptEngine()->ListMachines(running);
    // The rejected start-up text leaves no machine behind, so the single one left is autoexec's,
    // parked at its yield with v$ at 1.
    ASSERT_EQ(running.size(), 1u);
    EXPECT_EQ(mVexil.GetMachine(running[0])->GetHost(), &global);
    EXPECT_EQ(Variable(autoexec), 1);
    // One update through the host layer resumes the script after its yield, which sets v$ to 2.
    global.HandleMessage(CreateTimeMessage(kMsgUpdate, 16));
    EXPECT_EQ(Variable(autoexec), 2);
    EXPECT_TRUE(mVexil.GetPrintInfos());
    EXPECT_GE(mEngine.CountErrors("'`Startup`:" + startup.substr(startup.find(':') + 1) + "'"), 1);
}

TEST(StartupOption, VexilTakesAQuotedTextWithSpaces) {
    InstallGameServices();
    struct Case {
        const char* line;
        std::string text;
        int frames;
    };
    // Unquoted text ends at the next space, and an option without a value gives empty text. The
    // rows share static state, so "-window" after the PrintInt row also shows that each parse
    // replaces the former text.
    const Case cases[] = {
        {"-frames 3 -window -vexil \"SetFlag(1); Warp(2)\"", "SetFlag(1); Warp(2)", 3},
        {"-vexil \"GetFlag(1); ClearMood(2)\" -frames 4", "GetFlag(1); ClearMood(2)", 4},
        {"-vexil PrintInt(1) -window", "PrintInt(1)", 0},
        {"-window", "", 0},
        {"-window -vexil", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        GetGameServices().installer(nullptr, nullptr, c.line, 0);
        EXPECT_EQ(GameEngine::GetStartupVexil(), c.text);
        EXPECT_EQ(GameEngine::GetFrameLimit(), c.frames);
    }
    GetGameServices().installer(nullptr, nullptr, "", 0);
    SetGameServices({});
}

} // namespace
