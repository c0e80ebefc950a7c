/*
 * Compiles small script programs and runs them in the engine, from single expressions to programs
 * that pause and resume. Most tests follow the same path: BuildSource turns text into a program
 * handle, CallFunction starts a function whose name ends in $, and the result is read from the
 * program's variables through Var or from the notes its calls left in Stubs(). Frame() drives the
 * current layer's update, which is what takes a paused program further. A handle, or the answer of
 * a call, is -1 on failure, so tests assert on it before reading results.
 */
#include "tests/script/vexil_fixture.h"

#include "engine/storage/simple_file_mgr.h"
#include "tests/support/temp_dir.h"
#include "tq5_paths.h"

#include <fstream>
#include <sstream>

namespace {

using Programs = VexilFixture;

// Binary mode keeps the line ends as they are on disk. If the file cannot be opened the result is
// an empty string, which still builds as an empty program, so a wrong path does not show up at the
// build step.
std::string ReadProgram(const char* name) {
    std::ifstream in(std::string(TQ5_SCRIPT_PROGRAMS) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The size is passed on its own and leaves out the string's closing null. Returns the program's
// handle, or -1 when the source does not compile.
int BuildSource(XVexilEngine& vexil, const std::string& name, const std::string& source) {
    return vexil.BuildProgram(name.c_str(), reinterpret_cast<const std::uint8_t*>(source.data()),
                              source.size());
}

TEST_F(Programs, SnippetExpressionsLeaveTheirValueInRc) {
    struct Case {
        const char* expression;
        int expected;
        unsigned warnings;
    };
    // Each value tells the right grouping from a wrong one. "1 || 0 && 0" gives 1 because && binds
    // tighter; grouped from the left it would be 0. "1 + 2 < 3" compares 3 with 3 and gives 0, and
    // "10 - 2 - 3" is 5 only when taken from the left. -7 / 2 is cut toward zero to -3. A warning
    // is expected where a float result goes into the int rc$, as with 3.5 becoming 3, but not for
    // 1 == 1.0, whose result is an int.
    const Case cases[] = {
        {"1 + 2 < 3", 0, 0},   {"-7 % 2", -1, 0},
        {"-7 / 2", -3, 0},     {"1.9", 1, 1},
        {"2 * 3 + 4", 10, 0},  {"2 * (3 + 4)", 14, 0},
        {"10 - 2 - 3", 5, 0},  {"1 || 0 && 0", 1, 0},
        {"!0 + 1", 2, 0},      {"-2.5 * 2", -5, 1},
        {"7 / 2.0", 3, 1},     {"1 == 1.0", 1, 0},
        {"3 <> 4", 1, 0},      {"0x10 + 010", 24, 0},
        {"1 <= 1 >= 1", 1, 0}, {"Count() + Count()", 3, 0},
    };
    for (const Case& c : cases) {
        // The Count() case relies on starting from zero: its two calls give 1 and 2, which add up
        // to 3.
        Stubs().counter = 0;
        ZReporter& reporter = mVexil->GetReporter();
        reporter.Reset();
        // Warnings are measured as a difference, so the check does not depend on what Reset leaves
        // in the counter.
        unsigned before = reporter.mWarnings;
        std::string source =
            std::string("symbols{int rc$;}code{eval$(){rc$=") + c.expression + ";}}";
        int h = BuildSource(*mVexil, "snippet", source);
        ASSERT_NE(h, -1) << c.expression;
        EXPECT_EQ(reporter.mWarnings - before, c.warnings) << c.expression;
        ASSERT_NE(
            mVexil->CallFunction(h, "eval$", nullptr, nullptr, XVexilEngine::kRunToCompletion), -1);
        EXPECT_EQ(XVexilToInt(Var(h, 0)), c.expected) << c.expression;
        mVexil->ReleaseProgram(h);
    }
}

// The compiler counts the stack its code needs: right-nested operands keep every left one on the
// stack, as deep as the parser lets source nest.
TEST_F(Programs, DeeplyNestedExpressionsRunWithTheirValue) {
    // With two levels the text would be 1+(1+(1)), which is 3; each level adds one to the
    // innermost 1, so 40 levels give 41.
    constexpr int kLevels = 40;
    std::string text;
    for (int i = 0; i < kLevels; ++i)
        text += "1+(";
    text += "1";
    text.append(kLevels, ')');
    int h = BuildSource(*mVexil, "nested", "symbols{int rc$;}code{eval$(){rc$=" + text + ";}}");
    ASSERT_NE(h, -1);
    ASSERT_NE(mVexil->CallFunction(h, "eval$", nullptr, nullptr, XVexilEngine::kRunToCompletion),
              -1);
    EXPECT_EQ(XVexilToInt(Var(h, 0)), kLevels + 1);
    mVexil->ReleaseProgram(h);
}

TEST_F(Programs, LoopWithLabelAndGoto) {
    int h = BuildSource(*mVexil, "loop", ReadProgram("loop.vx"));
    ASSERT_NE(h, -1);
    // No frame runs after this call, so the whole loop has to finish inside it. The expected 55 is
    // the sum of 1 to 10, in step with the 10 in the first variable.
    ASSERT_NE(mVexil->CallFunction(h, "main$", nullptr, nullptr, XVexilEngine::kRunToYield), -1);
    EXPECT_EQ(XVexilToInt(Var(h, 0)), 10);
    EXPECT_EQ(XVexilToInt(Var(h, 1)), 55);
}

// Calls the function when the layer's update reaches it, as a timer or a control does.
class CallOnUpdate : public BroadcastTarget {
public:
    // Keeps only a reference to the engine, so the engine has to outlive this object.
    CallOnUpdate(XVexilEngine& vexil, int program, int mode)
        : mVexil(vexil), mProgram(program), mMode(mode) {}
    void OnUpdate(int) override {
        // The flag limits this to one start however many updates arrive; the call's answer is
        // dropped, and the test looks the machine up in the engine instead.
        if (!mCalled)
            mVexil.CallFunction(mProgram, "main$", nullptr, nullptr, mMode);
        mCalled = true;
    }
    XVexilEngine& mVexil;
    int mProgram;
    int mMode;
    bool mCalled = false;
};

// A yield leaves the machine running where it stopped; the current layer's next update takes it
// on, whether the call ran it to the yield or ran it as if to completion, and whether the call
// came from outside the layer's update or from within it.
TEST_F(Programs, AYieldContinuesOnTheLayersNextUpdate) {
    const std::string source = "symbols{int phase$;}code{main$(){phase$ = 1; yield; phase$ = 2;}}";
    for (const bool duringUpdate : {false, true}) {
        for (const int mode : {XVexilEngine::kRunToYield, XVexilEngine::kRunToCompletion}) {
            SCOPED_TRACE(testing::Message()
                         << "mode " << mode << (duringUpdate ? " in update" : ""));
            const int h = BuildSource(*mVexil, "phases", source);
            ASSERT_NE(h, -1);
            CallOnUpdate caller(*mVexil, h, mode);
            caller.Activate();
            if (duringUpdate) {
                // Added at the back and taken off again after one frame, so the second Frame()
                // below can only continue the paused machine and not start another. The removal
                // also comes before caller goes out of scope.
                mLayer.AddBroadcastTargetBack(&caller);
                Frame();
                mLayer.RemoveBroadcastTarget(&caller);
            } else {
                // A call that runs to completion and meets a yield answers -1.
                const int id = mVexil->CallFunction(h, "main$", nullptr, nullptr, mode);
                EXPECT_EQ(id == -1, mode == XVexilEngine::kRunToCompletion);
            }
            // The machine is found through the engine's list because the call's answer is no help
            // here: it is -1 for a run to completion that met a yield, although the machine lives
            // on.
            std::vector<int> running;
            mVexil->ListMachines(running);
            ASSERT_EQ(running.size(), 1u);
            XVexilMachine* machine = mVexil->GetMachine(running[0]);
            ASSERT_NE(machine, nullptr);
            // Still 1 even when the call came from inside the update: the frame that started the
            // machine must not also carry it past the yield.
            EXPECT_EQ(XVexilToInt(Var(h, 0)), 1);
            EXPECT_EQ(machine->GetState(), XVexilMachine::kRunning);
            // The machine is tied to the layer, and that is why the layer's next update reaches
            // it.
            EXPECT_EQ(machine->GetHost(), &mLayer);
            Frame();
            EXPECT_EQ(XVexilToInt(Var(h, 0)), 2);
            // Having run off the end of main$, the machine goes idle.
            EXPECT_EQ(machine->GetState(), XVexilMachine::kIdle);
            mVexil->ReleaseProgram(h);
        }
    }
}

TEST_F(Programs, WaitBlockResumesWhenBothCallsAreDone) {
    int h = BuildSource(*mVexil, "waits", ReadProgram("waits.vx"));
    ASSERT_NE(h, -1);
    ASSERT_NE(mVexil->CallFunction(h, "main$", nullptr, nullptr, XVexilEngine::kRunToYield), -1);
    Frame();
    EXPECT_EQ(Stubs().notes, std::vector<std::string>{"before"});
    EXPECT_EQ(XVexilToInt(Var(h, 0)), 1);
    // One notify was kept and not answered; it stands for the wait that is still open.
    ASSERT_EQ(Stubs().kept.size(), 1u);
    Frame();
    EXPECT_EQ(XVexilToInt(Var(h, 0)), 1); // "Hold" still holds its wait
    // Posting the kept notify ends the last open wait. Two frames follow before the check, so the
    // test does not fix which of them resumes the program.
    mEngineObject.PostNotify(Stubs().kept[0]);
    Frame();
    Frame();
    EXPECT_EQ(XVexilToInt(Var(h, 0)), 2);
    EXPECT_EQ(Stubs().notes, (std::vector<std::string>{"before", "after"}));
}

TEST_F(Programs, GlobalsFloatsStringsAndExports) {
    int h = BuildSource(*mVexil, "values", ReadProgram("values.vx"));
    ASSERT_NE(h, -1);
    EXPECT_EQ(mVexil->GetFunctionCount(h), 2);
    // Function names are found regardless of case: the program is later called with helper$.
    EXPECT_TRUE(mVexil->HasFunction(h, "HELPER$"));
    ASSERT_NE(mVexil->CallFunction(h, "main$", nullptr, nullptr, XVexilEngine::kRunToCompletion),
              -1);
    EXPECT_FLOAT_EQ(XVexilToFloat(Var(h, 0)), 3.0f);
    EXPECT_FLOAT_EQ(XVexilToFloat(Var(h, 1)), -0.5f);
    EXPECT_EQ(Stubs().notes,
              (std::vector<std::string>{"hi", "abc", "say \"|<hello>|\"", "tab\there"}));
    ASSERT_NE(mVexil->CallFunction(h, "helper$", nullptr, nullptr, XVexilEngine::kRunToCompletion),
              -1);
    // Read after the second call, so this value is the one in place once helper$ has run.
    EXPECT_EQ(XVexilToInt(Var(h, 5)), 46);
}

TEST_F(Programs, SourceFilesLoadByNameLikeImages) {
    TempDir dir;
    GSimpleFileMgr files;
    GFileMgr* previous = gFileMgr;
    // LoadProgram takes only a name, so the file manager it is to use is put into the global
    // first.
    gFileMgr = &files;
    dir.Write("Room.vxl", "symbols{int rc$;}code{eval$(){rc$=6*7;}}");
    // The name has no extension and another case than Room.vxl, and must still find the file.
    int h = mVexil->LoadProgram((dir / "ROOM").c_str());
    ASSERT_NE(h, -1);
    ASSERT_NE(mVexil->CallFunction(h, "eval$", nullptr, nullptr, XVexilEngine::kRunToCompletion),
              -1);
    EXPECT_EQ(XVexilToInt(Var(h, 0)), 42);

    // x$ is assigned but declared nowhere, so compiling fails and the load answers -1.
    dir.Write("broken.vxl", "code{f$(){ x$ = 1; }}");
    EXPECT_EQ(mVexil->LoadProgram((dir / "broken").c_str()), -1);
    gFileMgr = previous;
}

TEST_F(Programs, UninitialisedStringsStartEmpty) {
    // With or without other string constants, never the text that happens to lie first.
    const char* sources[] = {
        "symbols{string s$;}code{main$(){Note(s$);}}",
        "symbols{string t$ = \"first\"; string s$;}code{main$(){Note(s$); Note(t$);}}",
        "symbols{string s$;}code{main$(){Note(\"lit\"); Note(s$);}}",
    };
    // Lists the notes for the source at the same index, in call order; the second source must
    // yield the empty string first, although "first" is the only constant it holds.
    const std::vector<std::string> expected[] = {{""}, {"", "first"}, {"lit", ""}};
    for (std::size_t i = 0; i < 3; ++i) {
        // The notes are shared by all rounds, so those of the previous program have to go first.
        Stubs().notes.clear();
        int h = BuildSource(*mVexil, "strings" + std::to_string(i), sources[i]);
        ASSERT_NE(h, -1) << sources[i];
        ASSERT_NE(
            mVexil->CallFunction(h, "main$", nullptr, nullptr, XVexilEngine::kRunToCompletion), -1);
        EXPECT_EQ(Stubs().notes, expected[i]) << sources[i];
    }
}

// Both blocks are optional and a function body may be empty. The four sources are loaded under one
// name with no release in between.
TEST_F(Programs, EmptyProgramsLoad) {
    for (const char* source : {"", "code{}", "symbols{}code{}", "code{f$(){}}"})
        EXPECT_NE(BuildSource(*mVexil, "empty", source), -1) << source;
}

TEST_F(Programs, CheckSyntax) {
    const std::string good = "code{f$(){Note(\"x\");}}";
    // Note takes a string, so the integer 1 is rejected: the check covers argument types and not
    // just grammar.
    const std::string bad = "code{f$(){Note(1);}}";
    EXPECT_TRUE(
        mVexil->CheckSyntax(reinterpret_cast<const std::uint8_t*>(good.data()), good.size()));
    EXPECT_FALSE(
        mVexil->CheckSyntax(reinterpret_cast<const std::uint8_t*>(bad.data()), bad.size()));
    // The failed check leaves nothing behind that would fail the next load.
    EXPECT_NE(BuildSource(*mVexil, "after", good), -1);
}

} // namespace
