/*
 * Checks the table that ties script function names to the game's handlers, then runs small scripts
 * through it. The dispatch tests compile script text with RunCommand, PreloadCommand or
 * BuildProgram, and read the program's first variable to see how far it ran and what a call
 * returned. A snippet's name contains a running counter, so NextName has to be asked before the
 * command that compiles it. Scripts that wait go on only when Frame delivers the queued
 * notifications. Error lines caught by the fixture's engine show whether a handler complained.
 */
#include "tests/app/script_fixture.h"

#include "app/world/script/script_functions.h"
#include "engine/core/string_utils.h"
#include "engine/render/render_settings.h"
#include "engine/script/vexil_export_table.h"

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using Dispatch = ScriptFixture;

TEST(ScriptFunctionTable, HoldsTheEnginesRecordsWithTheGamesHandlers) {
    // The records keep this object's address as their target, so it has to outlive the table.
    Generics generics;
    const ScriptFunctionTable table(generics);
    const auto records = table.Records();
    const auto builtins = XVexilExportTable::Builtins();
    // A wrong count ends the test here, before the loop pairs each record with the engine's by
    // index.
    ASSERT_EQ(records.size(), 449u);
    std::map<int, int> levels, flags, returns;
    std::set<std::string> lowerNames;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const XVexilExport& r = records[i];
        SCOPED_TRACE(r.mName);
        EXPECT_STREQ(r.mName, builtins[i]->mName); // the engine's order
        ++levels[r.mLevel];
        ++flags[static_cast<int>(r.mFlags)];
        ++returns[r.mReturnType];
        std::string lower = r.mName;
        for (char& ch : lower)
            ch = ToLowerAscii(ch);
        // Names must differ by more than case, because Lookup ignores case and could not tell such
        // a pair apart.
        EXPECT_TRUE(lowerNames.insert(lower).second);
        if (r.mLevel == XVexilLevel_Debug) {
            EXPECT_EQ(r.mHandler, nullptr);
            EXPECT_STREQ(r.mSignature, "");
        } else {
            // A function scripts may call with no game handler fails here.
            EXPECT_NE(ScriptFunctionTable::FindHandler(r.mName), nullptr);
            EXPECT_EQ(r.mHandler, ScriptFunctionTable::FindHandler(r.mName));
            EXPECT_EQ(r.mpTarget, &generics);
        }
    }
    // The counts in each of the three maps add up to 449, so every record is covered. Changing a
    // record's level, flags or return type shifts two counts in its map, and a new record changes
    // all three.
    EXPECT_EQ(levels, (std::map<int, int>{{0, 247}, {1, 53}, {2, 149}}));
    EXPECT_EQ(flags, (std::map<int, int>{
                         {0, 338}, {4, 46}, {1, 32}, {5, 24}, {2, 3}, {3, 2}, {6, 2}, {7, 2}}));
    EXPECT_EQ(returns, (std::map<int, int>{{0, 392}, {1, 41}, {2, 7}, {3, 9}}));

    const auto exports = table.MakeExportTable();
    // The name shown in a signature can differ from the name a script is looked up by: QuitGame is
    // described as QuitApp().
    const std::map<std::string, std::string> shown{
        {"GlanceX", "Glance(string actorName, int leftPercentX, int leftPercentY, "
                    "int rightPercentX, int rightPercentY, int durationMs)"},
        {"QuitGame", "QuitApp()"},
        {"ShowModelGroup", "ShowModel(string groupName)"},
        {"SaveTextureX", "SaveTexture(string textureName, int surfaceIndex, string fileName)"}};
    for (const auto& [name, signature] : shown)
        EXPECT_STREQ(exports->Lookup(name.c_str())->mSignature, signature.c_str());
    // Lookup by name and length tells a name from a longer one it begins.
    EXPECT_STREQ(exports->Lookup("GetFlagInt", 7)->mName, "GetFlag");
    // Case is ignored, but the whole name must match: the shortened name below finds nothing.
    EXPECT_STREQ(exports->Lookup("getflagint")->mName, "GetFlagInt");
    EXPECT_EQ(exports->Lookup("GetFla"), nullptr);
}

TEST_F(Dispatch, ReturnCodesDecideWhetherTheWaitingScriptGoesOn) {
    struct Case {
        const char* call;
        std::size_t postedAtOnce; // notifications queued by the call itself
    };
    const Case cases[] = {
        {"ClearRegion(\"r\", 1, 2.5, \"x\")", 1}, // not available: 1, the machine posts the wait
        {"ExecCommand(\"not a script\")", 1},     // 2: the failed text posted it, nothing more
        {"ExecCommand(\"GetChatCount(\\\"f\\\")\")", 1}, // 0: handed on, posted as the text ends
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        // Drops what the case before left queued, so the size checked below belongs to this call
        // alone.
        mEngine.m_NotifyQueue.Clear();
        const std::string text =
            std::string("#symbols{int v$;}code{export m$(){v$=1;wait{") + c.call + ";}v$=2;}}";
        const std::string name = NextName("Codes");
        ASSERT_TRUE(mVexil.RunCommand("Codes", text.c_str(), nullptr, &mLayer));
        const int handle = mVexil.FindProgram(name.c_str());
        EXPECT_EQ(Variable(handle), 1);
        EXPECT_EQ(mEngine.m_NotifyQueue.Size(), c.postedAtOnce);
        Frame();
        Frame();
        EXPECT_EQ(Variable(handle), 2);
    }
}

TEST_F(Dispatch, DebugLevelCallsDoNothingAndGiveZero) {
    const std::string name = NextName("Debug");
    // The sum makes the returned value visible: 5 + 0 leaves 5. DumpFlags covers a debug call
    // whose result is not used.
    ASSERT_TRUE(mVexil.RunCommand("Debug",
                                  "#symbols{int v$;}code{export m$(){v$=5+GetPositionCount();"
                                  "DumpFlags();}}"));
    EXPECT_EQ(Variable(mVexil.FindProgram(name.c_str())), 5);
    EXPECT_EQ(mEngine.CountErrors("GetPositionCount"), 0);
    EXPECT_EQ(mEngine.CountErrors("DumpFlags"), 0);
}

TEST_F(Dispatch, HandlersPassTheirArgumentsAndConstantsInOrder) {
    // Counts its runs in v$, so 1 means exactly one call. BuildProgram takes this text without the
    // leading # and registers it under the plain name given, with no counter.
    const char* callee = "symbols{int v$;}code{export Main$(){v$=v$+1;LookitCancel(\"x\");}}";
    const int indexed = mVexil.BuildProgram("Room2", callee, std::strlen(callee));
    ASSERT_NE(indexed, -1);
    // The handler joins "Room" and 2 to find Room2, and "Main" reaches the export Main$; swapped
    // arguments would leave the variable at 0.
    ASSERT_TRUE(mVexil.RunCommand("Args", "CallIndexedVexil(\"Room\", 2, \"Main\")"));
    EXPECT_EQ(Variable(indexed), 1);

    // In the preload pass the called function only preloads: LookitCancel stays silent.
    const int other = mVexil.BuildProgram("Hall", callee, std::strlen(callee));
    // The normal run above may have logged a line for LookitCancel, so the list is emptied before
    // the silent pass is judged.
    mEngine.errors.clear();
    ASSERT_TRUE(mVexil.PreloadCommand("Args", "CallVexil(\"Hall\", \"Main$\")"));
    // The called function's own statements still run in the preload pass, so the variable counts
    // this call too.
    EXPECT_EQ(Variable(other), 1);
    EXPECT_TRUE(mEngine.errors.empty());

    // The two commands above moved the counter on, so the name is worked out only now.
    const std::string name = NextName("Args");
    ASSERT_TRUE(mVexil.RunCommand("Args", "#symbols{int v$;}code{export m$(){"
                                          "Call(\"second\");} export second$(){v$=4;}}"));
    EXPECT_EQ(Variable(mVexil.FindProgram(name.c_str())), 4);
}

TEST_F(Dispatch, AWaitedCallGoesOnWhenTheCalledFunctionReturns) {
    const std::string name = NextName("Waits");
    // The value tells the order of events: 1, then 2 from the called function, then 2 x 10 = 20
    // once the caller resumes. Had the caller gone first, it would have made 10 and been
    // overwritten with 2.
    ASSERT_TRUE(mVexil.RunCommand("Waits",
                                  "#symbols{int v$;}code{export m$(){v$=1;wait Call(\"second\");"
                                  "v$=v$*10;} export second$(){v$=2;}}",
                                  nullptr, &mLayer));
    const int handle = mVexil.FindProgram(name.c_str());
    EXPECT_EQ(Variable(handle), 2) << "the caller went on before the called function returned";
    Frame();
    Frame();
    EXPECT_EQ(Variable(handle), 20);
}

TEST_F(Dispatch, GammaIsSetWithinItsRangeAndReadBack) {
    render::GRenderSettings& settings = render::GetRenderSettings();
    // The settings are shared by the whole process, so the value is kept here and put back at the
    // end.
    const float before = settings.m_Gamma;
    struct Case {
        const char* set;
        float expected;
    };
    // The rows build on each other. 0.4 is refused, not clamped, so 2.5 stays; 4.0 is still
    // accepted as the upper limit; 4.5 is refused and leaves 4.0.
    const Case cases[] = {{"SetGamma(2.5)", 2.5f},
                          {"SetGamma(0.4)", 2.5f},
                          {"SetGamma(4.0)", 4.0f},
                          {"SetGamma(4.5)", 4.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        const std::string name = NextName("Gamma");
        const std::string text =
            std::string("#symbols{float g$;}code{export m$(){") + c.set + ";g$=GetGamma();}}";
        ASSERT_TRUE(mVexil.RunCommand("Gamma", text.c_str()));
        EXPECT_FLOAT_EQ(
            XVexilToFloat(mVexil.GetProgram(mVexil.FindProgram(name.c_str()))->mVariables[0]),
            c.expected);
    }
    settings.m_Gamma = before;
}

TEST_F(Dispatch, CommandsNotAvailableAnswerEmptyValuesAndSaySoOncePerName) {
    // Every command has its body now; a command without one would take this way.
    Generics generics;
    // The values start away from zero and empty, so the answers below can only come from
    // NotAvailable.
    int number = 7;
    float real = 7.0f;
    const char* text = "x";
    EXPECT_EQ(generics.NotAvailable("PendingInt", &number), 1);
    EXPECT_EQ(generics.NotAvailable("PendingInt", &number), 1);
    EXPECT_EQ(generics.NotAvailable("PendingFloat", &real), 1);
    EXPECT_EQ(generics.NotAvailable("PendingText", &text), 1);
    EXPECT_EQ(number, 0);
    EXPECT_EQ(real, 0.0f);
    EXPECT_STREQ(text, "");
    // PendingInt was called twice above but is logged once.
    EXPECT_EQ(mEngine.CountErrors("Script function PendingInt is not available yet"), 1);
    EXPECT_EQ(mEngine.CountErrors("Script function PendingText is not available yet"), 1);
}

// Each issue that brings a family of script commands takes their names off this list.
TEST(Generics, CommandsNotAvailableYet) {
    // The list has to equal GetPendingCommands in content and order, so a command that becomes
    // pending must be entered here as well.
    const std::vector<std::string> pending{};
    const auto names = Generics::GetPendingCommands();
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.end()), pending);
}

} // namespace
