/*
 * Pins down the text form of the debug category masks, the layout of the assertion message and
 * what follows from each answer to an assertion. The assertion tests use a host that records
 * message boxes, log lines and fatal errors and returns a preset answer. That host is process-wide
 * and lives on the test's stack, so it has to be taken out before the test returns.
 */
#include "engine/core/assertion.h"
#include "engine/core/debug_category.h"
#include "engine/core/report_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(DebugCategories, TextForms) {
    EXPECT_EQ(GetDebugCategoryCount(), 29);
    // `All` stands for the low 16 bits and not for all 29 categories. The full mask 0x1FFFFFFF is
    // spelled out name by name instead, as checked below.
    EXPECT_EQ(DebugCategoriesToText(0xFFFF), "All");
    EXPECT_EQ(DebugCategoriesToText(0), "None");
    uint32_t mask = 0;
    EXPECT_TRUE(TextToDebugCategories("All", mask));
    EXPECT_EQ(mask, 0xFFFFu);
    std::string all29 = DebugCategoriesToText(0x1FFFFFFF);
    std::string expected;
    for (int i = 0; i < 29; ++i)
        expected += std::string(i ? "|" : "") + GetDebugCategoryName(i);
    EXPECT_EQ(all29, expected);
    EXPECT_TRUE(TextToDebugCategories(all29.c_str(), mask));
    EXPECT_EQ(mask, 0x1FFFFFFFu);
    EXPECT_TRUE(TextToDebugCategories("trackresources", mask));
    EXPECT_EQ(mask, 0x10000000u);
    EXPECT_FALSE(TextToDebugCategories("EnableLogs|bogus", mask));
    // The call fails because of the second name, but the first has already been taken: its bit,
    // 0x800, stays in the mask.
    EXPECT_EQ(mask, 0x800u);
    EXPECT_FALSE(TextToDebugCategories("", mask));
    EXPECT_EQ(mask, 0u);
    EXPECT_EQ(DebugCategoriesToText(0x800 | 0x4), "BuildAmbients|EnableLogs");
}

TEST(DebugCategories, BitsAndIndices) {
    EXPECT_EQ(DebugCategoryBit(kDebugTrackResources), 0x10000000u);
    EXPECT_EQ(DebugCategoryBit(kDebugEnableLogsIndex), 0x800u);
    EXPECT_EQ(DebugCategoryIndex(0), 0);
    // Bits 0 and 11 are both set here, and the higher one gives the index.
    EXPECT_EQ(DebugCategoryIndex(0x800 | 0x1), 11);
    EXPECT_STREQ(GetDebugCategoryName(kDebugNoGammaCalibration), "NoGammaCalibration");
}

TEST(AssertionText, LayoutAndCuts) {
    const std::string program(60, 'p');
    const std::string file(100, 'f');
    const std::string text =
        BuildAssertionText("x > 0", file.c_str(), 42, "Bad value", program.c_str());
    // The two paths are cut at opposite ends. The program path loses its front and keeps 46 of its
    // 60 characters, so the executable's name would survive; the source path loses its end and
    // keeps 49 of its 100.
    EXPECT_EQ(text, "Bad value\n\nProgram: ..." + std::string(46, 'p') +
                        "\nFile: " + std::string(49, 'f') +
                        "...\nLine: 42\n\nExpression: x > 0\n\n(Abort = "
                        "quit app; Retry = debug; Ignore = continue execution)");
    EXPECT_NE(BuildAssertionText("e", "f.cpp", 1, "t", nullptr).find("<program name unknown>"),
              std::string::npos);
}

TEST(AssertionText, LongPartsStayInsideTheBuffer) {
    const std::string longExpr(1000, 'e');
    std::string text = BuildAssertionText(longExpr.c_str(), "a.cpp", 7, "T", "/bin/game");
    const size_t at = text.find("Expression: ");
    ASSERT_NE(at, std::string::npos);
    // The expression is cut to the room that is left, so that the closing hint about the three
    // answers still fits behind it.
    EXPECT_EQ(text.find("..."), 470u);
    EXPECT_LT(text.size(), 540u);
    const std::string hugeTitle(5000, 't');
    // With a title of 5000 characters it is the title that has to give way: the line number and
    // the hint must still be there.
    text = BuildAssertionText(longExpr.c_str(), "a.cpp", 7, hugeTitle.c_str(), "/bin/game");
    EXPECT_LT(text.size(), 540u);
    EXPECT_NE(text.find("Line: 7"), std::string::npos);
    EXPECT_NE(text.find("(Abort = quit app"), std::string::npos);
}

// Plays a running engine and keeps what the assertion code sends it. `mAnswer` is what the box
// returns: 5 ignores, 4 retries and 3 aborts, while 0 means that no box was shown.
class AssertHost : public ReportHost {
public:
    bool HasEngine() override { return true; }
    int MessageBox(const char* text, const char* caption, unsigned style) override {
        mBoxes.push_back(text);
        mCaption = caption;
        mStyle = style;
        return mAnswer;
    }
    void LogError(const char* text) override { mLog.push_back(text); }
    void RaiseFatal(const char* text) override { mFatals.push_back(text); }
    std::string GetProgramPath() override { return "/opt/game/tq5"; }
    int mAnswer = 5;
    std::vector<std::string> mBoxes, mLog, mFatals;
    std::string mCaption;
    unsigned mStyle = 0;
};

TEST(EngineAssertTest, AnswersDecideWhatHappens) {
    // No host is set yet, so there is nobody to ask and the call simply returns false.
    EXPECT_FALSE(EngineAssert("x", "f.cpp", 1, "no engine"));
    AssertHost host;
    SetReportHost(&host);
    EXPECT_FALSE(EngineAssert("x", "f.cpp", 3, "ignored"));
    ASSERT_EQ(host.mLog.size(), 1u);
    EXPECT_EQ(host.mLog[0], "ignored in f.cpp line 3, expr = x\n");
    EXPECT_EQ(host.mCaption, "Ventrix");
    EXPECT_EQ(host.mStyle, 0x12212u);
    EXPECT_NE(host.mBoxes[0].find("Program: /opt/game/tq5"), std::string::npos);
    host.mAnswer = 4;
    // Of the answers tried here, retry alone returns true. A missing expression is logged as `<not
    // specified>`.
    EXPECT_TRUE(EngineAssert(nullptr, "f.cpp", 4, "retry"));
    EXPECT_EQ(host.mLog[1], "retry in f.cpp line 4, expr = <not specified>\n");
    host.mAnswer = 3;
    EXPECT_FALSE(EngineAssert("y", nullptr, 5, "abort"));
    EXPECT_EQ(host.mLog.size(), 2u) << "no file, no log line";
    ASSERT_EQ(host.mFatals.size(), 1u);
    EXPECT_EQ(host.mFatals[0], "abort");
    host.mAnswer = 0; // the box could not be shown
    // A box that nobody saw is handled like abort, so the failure is raised as fatal instead of
    // being passed over.
    EXPECT_FALSE(EngineAssert("z", nullptr, 6, "unseen"));
    ASSERT_EQ(host.mFatals.size(), 2u);
    EXPECT_EQ(host.mFatals[1], "unseen");
    SetReportHost(nullptr);
}

// A check that holds costs nothing else; a failed one is the engine's assertion, and without
// an engine the program ends with the line on stderr.
TEST(EngineAssertTest, TheCheckMacroAsksTheEngineOrEndsWithoutOne) {
#ifdef NDEBUG
    GTEST_SKIP() << "builds without checks compile the macro out";
#endif
    AssertHost host;
    SetReportHost(&host);
    // Counts how often the condition runs: the macro must evaluate it exactly once.
    int evaluated = 0;
    VX_ASSERT(++evaluated == 1, "holds");
    EXPECT_EQ(evaluated, 1);
    EXPECT_TRUE(host.mBoxes.empty());
    // The macro has to stay on the very next line, because the log is expected to carry that
    // line's number.
    const int line = __LINE__ + 1;
    VX_ASSERT(evaluated > 1, "ignored");
    ASSERT_EQ(host.mLog.size(), 1u);
    EXPECT_EQ(host.mLog[0], std::string("ignored in ") + __FILE__ + " line " +
                                std::to_string(line) + ", expr = evaluated > 1\n");
    EXPECT_EQ(host.mBoxes.size(), 1u);
    EXPECT_TRUE(host.mFatals.empty());
    host.mAnswer = 3;
    VX_ASSERT(evaluated > 1, "aborted");
    ASSERT_EQ(host.mFatals.size(), 1u);
    EXPECT_EQ(host.mFatals[0], "aborted");
    // The host has to go before the death check, which needs a process without an engine.
    SetReportHost(nullptr);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(VX_ASSERT(evaluated > 1, "no engine"),
                 "no engine in .* line [0-9]+, expr = evaluated > 1");
}

} // namespace
