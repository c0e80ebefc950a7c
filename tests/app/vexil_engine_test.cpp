/*
 * Drives the script engine's facade with small programs held in strings and checks how they are
 * named, compiled, started, evaluated, loaded and stopped. Most tests compile text into a handle
 * with Snippet, start it by that handle and then read its variable or its machine's state;
 * RunCommand does the compiling and starting in one call. Scripts run inside the starting call up
 * to their first yield, and Frame carries queued or waiting ones further, so where a Frame stands
 * between two checks is part of what is tested. The snippet counter moves with each compile, so
 * NextName has to be asked before the text is compiled.
 */
#include "tests/app/script_fixture.h"

#include "engine/script/vexil_machine.h"
#include "engine/storage/simple_file_mgr.h"
#include "tests/support/temp_dir.h"

#include <string>

namespace {

using Facade = ScriptFixture;

TEST_F(Facade, SnippetNamesCountFromTheSharedCounter) {
    struct Case {
        const char* name;
        const char* shown;
    };
    // A null and an empty name both show as "Unknown". "Console" stands twice because a repeated
    // name must still give a new program name, the number in it having moved on.
    const Case cases[] = {
        {nullptr, "Unknown"}, {"", "Unknown"}, {"Console", "Console"}, {"Console", "Console"}};
    for (const Case& c : cases) {
        const std::string expected = NextName(c.shown);
        const int handle = Snippet(c.name, "GetFlag(\"a\")");
        ASSERT_NE(handle, -1);
        EXPECT_EQ(mVexil.GetProgram(handle)->GetName(), expected);
    }
}

TEST_F(Facade, CommandTextStaysTheBodyOfOneFunction) {
    EXPECT_NE(Snippet("Console", "if (GetFlag(\"a\")) { SetFlag(\"b\"); }"), -1);
    const std::string name = NextName("Console");
    // The first brace closes the function wrapped around the text, and the one left open would be
    // closed by the wrapper's own end. The braces therefore balance over the whole program, and
    // only a check of the text by itself can refuse it.
    EXPECT_EQ(Snippet("Console", "GetFlag(\"a\");} export Y$(){ClearMood(\"b\")"), -1);
    EXPECT_EQ(mEngine.CountErrors("'" + name + "': the command text leaves its function"), 1);
    EXPECT_FALSE(mVexil.RunCommand("Console", "} Y$(){"));
}

TEST_F(Facade, HashTextIsAWholeProgramWhoseFirstExportStarts) {
    const std::string name = NextName("Menu Item Vexil");
    ASSERT_TRUE(
        mVexil.RunCommand("Menu Item Vexil",
                          "#symbols{int v$;}code{export first$(){v$=7;} export second$(){v$=9;}}"));
    // 7 shows that first$ ran and second$ did not, which would have left 9. No Frame is needed,
    // since the function has no yield and finishes inside RunCommand.
    EXPECT_EQ(Variable(mVexil.FindProgram(name.c_str())), 7);
}

TEST_F(Facade, RunCommandRunsToTheFirstWaitOnItsLayer) {
    const std::string name = NextName("Console");
    ASSERT_TRUE(mVexil.RunCommand("Console", "#symbols{int v$;}code{export m$(){v$=1;yield;v$=2;}}",
                                  nullptr, &mLayer));
    const int handle = mVexil.FindProgram(name.c_str());
    EXPECT_EQ(Variable(handle), 1);
    // The script waits at its yield with v$ at 1; one update of its layer resumes it after the
    // yield and sets 2.
    Frame();
    EXPECT_EQ(Variable(handle), 2);
}

TEST_F(Facade, TextThatDoesNotCompilePostsTheNotificationOnceAndNamesTheSnippet) {
    const std::string name = NextName("NVC Action");
    const GNotification notify(&mTarget, 42);
    EXPECT_FALSE(mVexil.RunCommand("NVC Action", "this is not a script", &notify));
    // Two frames pass so that a notification posted again on a later frame would show up as a
    // second 42.
    Frame();
    Frame();
    EXPECT_EQ(mTarget.codes, std::vector<int>{42});
    EXPECT_GE(mEngine.CountErrors("'" + name + "'"), 1);
    EXPECT_FALSE(mVexil.PreloadCommand("NVC Action", "nor this"));
    EXPECT_FALSE(mVexil.CheckSyntax("nor this"));
    EXPECT_GE(mEngine.CountErrors("<syntax check>"), 1);
    EXPECT_TRUE(mVexil.CheckSyntax("GetFlag(\"a\")"));
}

TEST_F(Facade, EvaluateIntGivesAValueOnlyForOneFinishedExpression) {
    struct Case {
        std::string text;
        bool ok;
        int value;
    };
    const Case cases[] = {
        {"2+3", true, 5},
        {"(7-1)*2", true, 12},
        {"GetFlag(\"unknown flag\")", true, 0}, // answered by the not-available path
        {"NoSuchFunction(1)", false, 0},
        {"1;rc$=99", false, 0},            // would leave the wrapper
        {"1;}}code{x$(){", false, 0},      // likewise
        {std::string(990, '1'), false, 0}, // longer than the buffer once wrapped
        {"", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        // Starting from -1 proves that a failed evaluation writes the result too:
        // "NoSuchFunction(1)" returns false and still turns -1 into 0.
        int value = -1;
        EXPECT_EQ(mVexil.EvaluateInt(c.text.c_str(), value), c.ok);
        EXPECT_EQ(value, c.value);
        // The expression is compiled as a program of this name, which must be gone after success
        // and failure alike.
        EXPECT_FALSE(mVexil.IsProgramLoaded("Int Evaluation"));
    }
}

TEST_F(Facade, RunModesQueueStartAndPreload) {
    const char* text = "#symbols{int v$;}code{export m$(){v$=v$+1;ClearMood(\"x\");"
                       "v$=v$+GetFlag(\"y\")+10;}}";
    const int queued = Snippet("Modes", text);
    // An empty function name picks the program's export, here m$. Queuing only registers it, so v$
    // stays 0 until the frame; then 0 + 1 = 1, and 1 + 0 + 10 = 11 with the unset flag giving 0.
    ASSERT_NE(mVexil.QueueFunction(queued, "", nullptr, &mLayer), -1);
    EXPECT_EQ(Variable(queued), 0);
    Frame();
    EXPECT_EQ(Variable(queued), 11);

    // The same text is compiled again for each mode, giving a separate program whose v$ starts at
    // 0, so 11 can't be left over from the run before.
    const int started = Snippet("Modes", text);
    ASSERT_NE(mVexil.StartFunction(started, "m$", nullptr, &mLayer), -1);
    EXPECT_EQ(Variable(started), 11);

    // The preload pass calls only functions that take part in it.
    mEngine.errors.clear();
    const int preloaded = Snippet("Modes", text);
    EXPECT_TRUE(mVexil.PreloadFunction(preloaded, nullptr));
    // The script's own arithmetic still runs in a preload, so v$ reaches 11 although ClearMood is
    // passed over.
    EXPECT_EQ(Variable(preloaded), 11);
    EXPECT_EQ(mEngine.CountErrors("ClearMood"), 0);
    EXPECT_FALSE(mVexil.PreloadFunction(preloaded, "missing$"));
    EXPECT_EQ(mVexil.StartFunction(-1, nullptr, nullptr, nullptr), -1);
}

TEST_F(Facade, ProgramsLoadByNameAndCountTheirUses) {
    TempDir dir;
    dir.Write("room.vxl", "code{export enter$(){yield;}}");
    GSimpleFileMgr files;
    GFileMgr* previous = gFileMgr;
    // Programs are read through this global pointer, so the test's own file manager takes its
    // place while the files in the temporary directory are loaded.
    gFileMgr = &files;
    bool missing = false;
    const int room = mVexil.LoadProgram((dir / "room").c_str(), &missing);
    EXPECT_FALSE(missing);
    ASSERT_NE(room, -1);
    // With or without its extension the name leads to the same program, so the second load returns
    // the first handle instead of compiling a copy.
    EXPECT_EQ(mVexil.LoadProgram((dir / "room.vxl").c_str()), room);
    EXPECT_EQ(mVexil.LoadProgram((dir / "nowhere").c_str(), &missing), -1);
    EXPECT_TRUE(missing);
    EXPECT_TRUE(mVexil.HasExport(room, ""));
    EXPECT_TRUE(mVexil.HasExport(room, "enter$"));
    ASSERT_EQ(mVexil.GetExportCount(room), 1);
    EXPECT_STREQ(mVexil.GetExportName(room, 0), "enter$");

    const int before = mVexil.GetProgram(room)->mReferences;
    mVexil.AddProgramUse(room);
    EXPECT_EQ(mVexil.GetProgram(room)->mReferences, before + 1);
    mVexil.DropProgramUse(room);
    mVexil.DropProgramUse(room);
    mVexil.DropProgramUse(room);
    EXPECT_EQ(mVexil.GetProgram(room)->mReferences, 0);
    mVexil.UnloadProgram(room);
    EXPECT_FALSE(mVexil.IsProgramLoaded((dir / "room").c_str()));
    gFileMgr = previous;
}

TEST_F(Facade, UnloadingAStageEndsEveryScriptNotOnAGlobalLayer) {
    ParentControl global, pausingGlobal, stage;
    for (ParentControl* layer : {&global, &pausingGlobal, &stage})
        layer->Activate();
    // The loop never ends by itself, so a machine found idle later can only have been stopped from
    // outside.
    const char* loop = "#code{export m$(){again$: yield; goto again$;}}";
    const int kept = Snippet("Global", loop);
    const int pausing = Snippet("Pausing", loop);
    const int ended = Snippet("Stage", loop);
    const int keptId = mVexil.StartFunction(kept, nullptr, nullptr, &global);
    const int pausingId = mVexil.StartFunction(pausing, nullptr, nullptr, &pausingGlobal);
    const int endedId = mVexil.StartFunction(ended, nullptr, nullptr, &stage);
    const std::vector<ParentControl*> keep{&global, &pausingGlobal};
    // No single layer is named here; the list holds the layers whose scripts survive, and the
    // script on stage is ended because its layer isn't in it.
    mVexil.ReleaseProgramsByLayer(nullptr, &keep);
    EXPECT_EQ(mVexil.GetMachine(keptId)->GetState(), XVexilMachine::kRunning);
    EXPECT_EQ(mVexil.GetMachine(pausingId)->GetState(), XVexilMachine::kRunning);
    EXPECT_EQ(mVexil.GetMachine(endedId)->GetState(), XVexilMachine::kIdle);
    EXPECT_FALSE(mVexil.GetProgram(ended)->mActive);
    EXPECT_TRUE(mVexil.GetProgram(kept)->mActive);
    // The two kept scripts still run on layers that are local to this test, so they are stopped
    // while those layers exist.
    mVexil.StopAllScripts();
}

TEST_F(Facade, PrintInfosIsTheReportersSwitch) {
    // Both values are set in turn, so the result doesn't depend on how the switch stood at the
    // start.
    mVexil.SetPrintInfos(false);
    EXPECT_FALSE(mVexil.GetPrintInfos());
    mVexil.SetPrintInfos(true);
    EXPECT_TRUE(mVexil.GetPrintInfos());
}

} // namespace
