/*
 * Drives the reporting code against a host with a fixed machine, user and clock, so that log files
 * can be compared byte for byte. A report passes from the free functions to the manager the host
 * offers, then to a named or numbered stream, which writes a file, shows a message or raises a
 * fatal error. Most tests use a fixture that installs the host globally and gives it a fresh
 * directory. The remaining tests cover flag texts, the fatal exit of a report block and the choice
 * of log folder.
 */
#include "engine/core/flag_text.h"
#include "engine/core/report_host.h"
#include "engine/core/report_mgr.h"
#include "engine/core/report_stream.h"
#include "engine/core/ui_hooks.h"
#include "engine/core/ui_message.h"

#include "platform/os/process_paths.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Lets a fatal error unwind back into the test, where EXPECT_THROW catches it.
struct FatalThrown {};

// A host with a fixed machine, user and clock, logs in a temporary directory, and a fatal
// path that records and unwinds like the engine's.
class TestHost : public ReportHost {
public:
    explicit TestHost(fs::path dir) : mDir(std::move(dir)) {}
    // Null until a test sets mReady, which is how the early reporting paths are reached.
    ReportMgr* GetReadyReportMgr() override { return mReady; }
    void GetHeaderData(ReportHeaderData& out) override {
        out.machine = "HOST";
        out.user = "user";
        out.hasStage = mHasStage;
        out.timeBlock = "TB1";
        out.location = "Dock";
        out.localTime.wYear = 1999;
        out.localTime.wMonth = 12;
        out.localTime.wDay = 24;
        out.localTime.wHour = 17;
        out.localTime.wMinute = 5;
        out.localTime.wSecond = 9;
    }
    std::string GetErrorFilePath() override { return mErrorFile; }
    std::string GetLogDirectory() override { return mDir.string(); }
    // One recorded fatal error keeps this true for the rest of the test, and a fatal stream then
    // no longer raises.
    bool IsHandlingFatal() override { return !mFatals.empty(); }
    // The text is stored before the throw, so tests can inspect it and IsHandlingFatal already
    // sees it.
    void RaiseFatal(const char* text) override {
        mFatals.push_back(text);
        throw FatalThrown{};
    }
    void ShowMessage(const char* text) override { mMessages.push_back(text); }
    void TellFatalReport(const char* text) override { mToldFatal.push_back(text); }
    bool KeepsEarlyReports() override { return mKeepEarly; }

    fs::path mDir;
    ReportMgr* mReady = nullptr;
    bool mKeepEarly = false;
    bool mHasStage = false;
    std::string mErrorFile = "errors-HOST.log";
    std::vector<std::string> mFatals;
    std::vector<std::string> mMessages;
    std::vector<std::string> mToldFatal;
};

class ReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        mHost = std::make_unique<TestHost>(mDir);
        SetReportHost(mHost.get());
    }
    // The global pointer is cleared while the host still exists. Kept early reports are dropped so
    // that they cannot turn up in the next test.
    void TearDown() override {
        SetReportHost(nullptr);
        DropEarlyReports();
    }
    std::string ReadLog(const std::string& name) {
        // Binary mode keeps the carriage returns visible to the comparisons.
        std::ifstream in(mDir / name, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    // Must stay declared before mDir, because members are initialised in that order and mDir reads
    // this path.
    TempDir mTemp;
    fs::path mDir{mTemp.Path()};
    std::unique_ptr<TestHost> mHost;
};

constexpr const char* kFullHeader = "----- \\\\HOST * [user] * 12/24/1999 * 17:05:09 -----\r\n";

TEST_F(ReportTest, SeriousErrorReportIsByteExact) {
    ReportMgr mgr;
    mHost->mReady = &mgr;
    // The report's own newline becomes one line break and the end of the block adds another, hence
    // the blank line expected after it. The second report has no newline and gets only the closing
    // one.
    Report(kStreamSeriousError, 0, "Missing %s in line %d\n", "door.cfg", 12);
    Report(kStreamSeriousError, 0, "second");
    mgr.mStreams.clear(); // closes the files
    EXPECT_EQ(ReadLog("errors.log"), std::string(kFullHeader) +
                                         "Missing door.cfg in line 12\r\n\r\n" + kFullHeader +
                                         "second\r\n");
    EXPECT_TRUE(mHost->mFatals.empty());
}

TEST_F(ReportTest, BuiltInStreamsAndDefaults) {
    ReportMgr mgr;
    ASSERT_EQ(mgr.GetStreamCount(), 3);
    EXPECT_EQ(mgr.GetStream(0)->mName, "Fatal");
    EXPECT_EQ(mgr.GetStream(1)->mName, "SeriousError");
    EXPECT_EQ(mgr.GetStream(2)->mName, "ResTrack");
    EXPECT_EQ(mgr.GetStream(0)->mAction, kReportFatal);
    EXPECT_EQ(mgr.GetStream(0)->mContent, 0x37u);
    EXPECT_EQ(mgr.GetStream(0)->mFilename, "errors-HOST.log");
    EXPECT_EQ(mgr.GetStream(1)->mAction, kReportError);
    // 0xF7 is 0x37 plus the user and machine bits, so headers of this stream name both while the
    // fatal stream shows date and time alone.
    EXPECT_EQ(mgr.GetStream(1)->mContent, 0xF7u);
    EXPECT_EQ(mgr.GetStream(1)->mFilename, "errors.log");
    EXPECT_EQ(mgr.GetStreamIndex("fatal"), 0);
    EXPECT_EQ(mgr.GetStreamIndex("RESTRACK"), 2);
    // Asking for an unknown name creates the stream. Lookup ignores case, so the other spelling
    // must find it and not add a fifth.
    const int added = mgr.GetStreamIndex("Scripts");
    EXPECT_EQ(added, 3);
    EXPECT_EQ(mgr.GetStreamIndex("sCRIPTS"), 3);
    EXPECT_EQ(mgr.GetStreamCount(), 4);
}

TEST_F(ReportTest, IndentIsNotDoubled) {
    ReportStream s("Indent");
    s.mAction = kReportLog;
    s.mContent = kReportContent;
    // The open block makes the writes below one report. No file name was set, so the text lands in
    // the host's error file.
    s.BeginBlock();
    s.WriteText(4, "one\ntwo\n", -1);
    s.WriteText(4, "three\n", -1);
    s.WriteText(4, "four", -1);
    // This continues an unfinished line, so it must not be indented again.
    s.WriteText(4, " more\n", -1);
    // An indent of 200 is cut to 50 spaces.
    s.WriteText(200, "deep\n", -1);
    s.EndBlock();
    s.SetOutput(0);
    EXPECT_EQ(ReadLog("errors-HOST.log"), "    one\r\n    two\r\n    three\r\n    four more\r\n" +
                                              std::string(50, ' ') + "deep\r\n");
}

// File output is held back and written in few pieces: a log at the end of its report, a
// warning or worse at each line end, and anything held when the program must go.
TEST_F(ReportTest, FileOutputIsHeldBackOnlyWhereACrashCannotLoseIt) {
    ReportStream log("Chatty");
    log.mAction = kReportLog;
    log.mContent = kReportContent;
    log.SetFilename("chatty.log");
    ReportStream error("Loud");
    error.mAction = kReportError;
    error.mContent = kReportContent;
    error.SetFilename("loud.log");

    log.BeginBlock();
    error.BeginBlock();
    log.WriteText(2, "first\nsecond\n", -1);
    // The line end after "one" writes that line at once, but "two" has none yet and stays held.
    error.WriteText(2, "one\ntwo", -1);
    EXPECT_EQ(ReadLog("chatty.log"), "");
    EXPECT_EQ(ReadLog("loud.log"), "  one\r\n");
    log.EndBlock();
    EXPECT_EQ(ReadLog("chatty.log"), "  first\r\n  second\r\n");

    log.BeginBlock();
    log.WriteText(0, "pending", -1);
    FlushReportStreams(); // what the fatal, crash and exit paths do
    EXPECT_EQ(ReadLog("chatty.log"), "  first\r\n  second\r\npending");
    EXPECT_EQ(ReadLog("loud.log"), "  one\r\n  two");
    log.WriteText(0, " and more", -1);
    log.SetFilename("other.log"); // a stream leaving its file writes what it holds first
    EXPECT_EQ(ReadLog("chatty.log"), "  first\r\n  second\r\npending and more");
    log.EndBlock();
    error.EndBlock();
}

// Two streams that add to one file (or a stream and the engine's error lines) each write after
// the other's lines, never over them.
TEST_F(ReportTest, StreamsAddingToOneFileKeepEachOthersLines) {
    ReportStream first("First");
    ReportStream second("Second");
    for (ReportStream* s : {&first, &second}) {
        s->mAction = kReportError;
        s->mContent = kReportContent;
        // With truncation off, neither stream's opening of the file may wipe what the other has
        // written.
        s->mFileTruncate = false;
        s->SetFilename("shared.log");
        s->BeginBlock();
    }
    first.WriteText(0, "one\n", -1);
    second.WriteText(0, "two\n", -1);
    first.WriteText(0, "three\n", -1);
    second.WriteText(0, "four\n", -1);
    first.EndBlock();
    second.EndBlock();
    EXPECT_EQ(ReadLog("shared.log"), "one\r\ntwo\r\nthree\r\nfour\r\n");
}

TEST_F(ReportTest, ContentFlagsShapeTheBlock) {
    ReportStream s("Shape");
    s.mAction = kReportLog;
    s.SetFilename("shape.log");
    // Content is left out on purpose. Write then does nothing at all, whereas WriteText still
    // produces the header and the closing line break and omits only its text.
    s.mContent = kReportBegin | kReportEnd | kReportDate;
    s.Write(0, "not written");
    EXPECT_FALSE(s.IsFileOpen()) << "WriteV with Content clear writes nothing";
    s.WriteText(0, "text not written", -1);
    // A header without items is a plain row of 25 dashes.
    s.mContent = kReportBegin | kReportContent; // no items, no end
    s.WriteText(0, "x", -1);
    // Category is a header item, so without Begin it leaves no trace: only "y" and the closing
    // line break are written.
    s.mContent = kReportContent | kReportEnd | kReportCategory;
    s.WriteText(0, "y", -1);
    s.mContent =
        kReportBegin | kReportContent | kReportCategory | kReportTimeblock | kReportLocation;
    mHost->mHasStage = true;
    s.WriteText(0, "z", -1);
    s.SetOutput(0);
    EXPECT_EQ(ReadLog("shape.log"), "----- 12/24/1999 -----\r\n\r\n" + std::string(25, '-') +
                                        "\r\nx" + "y\r\n" +
                                        "----- 'Shape' * TB: 'TB1' * Loc: 'Dock' -----\r\nz");
}

TEST_F(ReportTest, UnmatchedEndBlockAndNesting) {
    ReportStream s("Levels");
    s.mAction = kReportLog;
    s.mContent = kReportBegin | kReportContent;
    s.EndBlock();
    // An unmatched end takes the level below zero. The next BeginBlock merely brings it back to 0,
    // where no block is open, so it has no lasting effect beyond that.
    EXPECT_EQ(s.mBlockLevel, -1);
    s.BeginBlock();
    EXPECT_EQ(s.mBlockLevel, 0);
    s.WriteText(0, "a", -1); // its own block again, with a header
    s.BeginBlock();
    s.BeginBlock();
    // Two nested begins still give a single header: the expected text has just one row of dashes
    // between "a" and "b".
    s.WriteText(0, "b", -1);
    s.EndBlock();
    s.EndBlock();
    EXPECT_EQ(s.mBlockLevel, 0);
    s.SetOutput(0);
    const std::string dashes(25, '-');
    EXPECT_EQ(ReadLog("errors-HOST.log"), dashes + "\r\na" + dashes + "\r\nb");
}

// The fatal message points to the error log; the error stream is told the report itself
// (which file, which archive), once, as the program ends.
TEST_F(ReportTest, FatalStreamRaisesOnceAtOutermostEnd) {
    ReportMgr mgr;
    mHost->mReady = &mgr;
    // The outer block gathers both reports, and the fatal error waits until it closes.
    mgr.BeginBlock(kStreamFatal);
    Report(kStreamFatal, 0, "inner\n");
    Report(kStreamFatal, 2, "in %s\n", "core.vrn");
    EXPECT_TRUE(mHost->mFatals.empty()) << "inside a block the fatal error waits";
    EXPECT_TRUE(mHost->mToldFatal.empty());
    EXPECT_THROW(mgr.EndBlock(kStreamFatal), FatalThrown);
    ASSERT_EQ(mHost->mFatals.size(), 1u);
    EXPECT_EQ(mHost->mFatals[0], "Cannot continue after previous error (category 'Fatal') [see "
                                 "error log for more information]. Aborting...");
    // The host receives the gathered text without header or indent and with plain newlines, unlike
    // the file.
    EXPECT_EQ(mHost->mToldFatal, std::vector<std::string>{"inner\nin core.vrn\n"});
    // While the fatal error is being handled, a second one is not raised.
    Report(kStreamFatal, 0, "again\n");
    EXPECT_EQ(mHost->mFatals.size(), 1u);
    mgr.mStreams.clear();
    EXPECT_NE(ReadLog("errors-HOST.log").find("inner\r\n"), std::string::npos);
}

TEST(ReportMgrControl, AScreenChangeGivesItTheWholeScreen) {
    // The rectangle is a global, so it is put back at the end for the tests that follow.
    const GRect saved = gCurrentScreenRect;
    gCurrentScreenRect = GRect(0, 0, 800, 600);
    ReportMgr mgr;
    // The size and rectangles in the message all differ from the global screen rectangle, which
    // shows that the control takes the global one.
    mgr.HandleMessage(RefHolder<UIMessage>(new UIScreenChangeMessage(
        kMsgScreenChange, GSize(640, 480), GRect(1, 2, 3, 4), GRect(5, 6, 7, 8))));
    EXPECT_EQ(mgr.GetRect(), GRect(0, 0, 800, 600));
    gCurrentScreenRect = saved;
}

TEST_F(ReportTest, BeforeTheManagerIsReady) {
    // With no manager ready and a host that keeps nothing, an ordinary report vanishes without an
    // error.
    Report(kStreamSeriousError, 0, "dropped");
    ReportNamed("Anything", 0, "dropped");
    EXPECT_TRUE(mHost->mFatals.empty());
    // A fatal report cannot wait for a manager and goes straight to the host, already formatted.
    EXPECT_THROW(Report(kStreamFatal, 0, "early %d", 7), FatalThrown);
    EXPECT_THROW(ReportText(kStreamFatal, 0, std::string(7000, 'x').c_str()), FatalThrown);
    ASSERT_EQ(mHost->mFatals.size(), 2u);
    EXPECT_EQ(mHost->mFatals[0], "early 7");
    // The 7000 characters are cut to 5999.
    EXPECT_EQ(mHost->mFatals[1].size(), 5999u);
    EXPECT_TRUE(fs::is_empty(mDir));
}

// The game's start-up reports (settings it cannot read) before its report manager is ready;
// they reach the error log once it is, in the order they were made.
TEST_F(ReportTest, EarlyReportsAreKeptForTheManagerWhenTheHostAsks) {
    mHost->mKeepEarly = true;
    Report(kStreamSeriousError, 0, "user.hive: settings cannot be read\n");
    ReportText(kStreamSeriousError, 0, "tq5.ini(3): bad line\n");
    ReportNamed("Early", 0, "named %d\n", 5);
    // Fatal reports are raised even while others are being kept. From here on the host counts as
    // handling a fatal error.
    EXPECT_THROW(Report(kStreamFatal, 0, "still fatal"), FatalThrown);
    DeliverEarlyReports(); // nothing is ready yet: they stay
    EXPECT_TRUE(fs::is_empty(mDir));

    ReportMgr mgr;
    mHost->mReady = &mgr;
    // Keeping is switched off once the manager is ready, yet the reports already held must still
    // be delivered.
    mHost->mKeepEarly = false;
    DeliverEarlyReports();
    const std::string log = ReadLog("errors.log");
    const auto first = log.find("user.hive: settings cannot be read");
    const auto second = log.find("tq5.ini(3): bad line");
    ASSERT_NE(first, std::string::npos) << log;
    ASSERT_NE(second, std::string::npos) << log;
    EXPECT_LT(first, second);
    EXPECT_NE(ReadLog("errors-HOST.log").find("named 5"), std::string::npos);
    // Delivered once only.
    DeliverEarlyReports();
    // An unchanged file shows that the first delivery emptied the store.
    EXPECT_EQ(ReadLog("errors.log"), log);
}

TEST_F(ReportTest, NamedReportsAndDialogOutput) {
    ReportMgr mgr;
    mHost->mReady = &mgr;
    // A stream made by name is a fatal stream writing the engine's error file.
    EXPECT_THROW(ReportNamed("Dialog", 0, "shown %s", "once"), FatalThrown);
    ASSERT_EQ(mgr.GetStreamCount(), 4);
    ReportStream& s = *mgr.GetStream(3);
    // Lowering the action to a warning lets the block below finish without a fatal error.
    s.mAction = kReportWarning;
    s.SetOutput(kReportOutputWin32Dialog);
    {
        // The block opens here and closes at the end of the scope, so both lines reach the host as
        // one message.
        ReportBlock block(3);
        block.Printf("line %d\n", 1);
        block.Write("line 2");
    }
    ASSERT_EQ(mHost->mMessages.size(), 1u);
    EXPECT_EQ(mHost->mMessages[0], "----- 12/24/1999 * 17:05:09 -----\nline 1\nline 2\n");
    EXPECT_TRUE(s.mBuffer.empty());
    EXPECT_EQ(mHost->mFatals.size(), 1u);
    mgr.mStreams.clear();
    EXPECT_NE(ReadLog("errors-HOST.log").find("shown once\r\n"), std::string::npos);
}

TEST_F(ReportTest, FileFailureDropsTheFileOutput) {
    ReportStream s("Broken");
    s.mAction = kReportLog;
    // The folder does not exist, so opening the file must fail.
    s.SetFilename((mDir / "missing-dir" / "x.log").string());
    s.SetOutput(kReportOutputFile | kReportOutputWin32Dialog);
    s.BeginBlock();
    s.WriteText(0, "kept", -1);
    // Only the file bit is removed. The text stays buffered for the dialog, which appears when the
    // block ends.
    EXPECT_EQ(s.mOutput, static_cast<uint32_t>(kReportOutputWin32Dialog));
    EXPECT_NE(s.mBuffer.find("kept"), std::string::npos);
    s.EndBlock();
    EXPECT_EQ(mHost->mMessages.size(), 1u);
}

TEST_F(ReportTest, RestoredFileNamesStayInTheLogDirectory) {
    // Only the last path component survives, whether slashes or backslashes separate it. A bare
    // ".." leaves an empty name.
    struct {
        const char* restored;
        const char* kept;
    } cases[] = {{"../../home/u/.bashrc", ".bashrc"},
                 {"/etc/passwd", "passwd"},
                 {"c:\\windows\\win.ini", "win.ini"},
                 {"errors.log", "errors.log"},
                 {"..", ""}};
    for (const auto& c : cases) {
        ReportStream s("Restored");
        s.mFilename = c.restored;
        s.SanitizeRestored();
        EXPECT_EQ(s.mFilename, c.kept) << c.restored;
    }
    ReportStream evil("../../escape");
    evil.mAction = kReportLog;
    // With no file name the stream builds one from its own name: each slash becomes an underscore
    // and ".log" is added, so the file stays in the log directory.
    evil.mFilename.clear();
    evil.WriteText(0, "x", -1);
    evil.SetOutput(0);
    EXPECT_TRUE(fs::exists(mDir / ".._.._escape.log"));
}

TEST_F(ReportTest, DriveRootedNamesMapIntoTheLogDirectory) {
    EXPECT_EQ(ResolveLogPath("c:\\error.txt"), (mDir / "error.txt").string());
    EXPECT_EQ(ResolveLogPath("plain.log"), (mDir / "plain.log").string());
    // An absolute path with a leading slash is passed through; only the drive prefix is mapped.
    EXPECT_EQ(ResolveLogPath("/abs/dir/x.log"), "/abs/dir/x.log");
}

TEST(ReportText, FlagSetsAndActions) {
    // A non-zero start shows that the function sets the value afresh and does not add to it.
    uint32_t v = 1;
    // Words apply from left to right: None clears what came before it, so "Date|None" gives 0
    // while "None | date" gives the date bit. Case and blanks do not matter.
    EXPECT_TRUE(TextToReportContent("Date|None", v));
    EXPECT_EQ(v, 0u);
    EXPECT_TRUE(TextToReportContent("None | date", v));
    EXPECT_EQ(v, 0x10u);
    EXPECT_FALSE(TextToReportContent("", v));
    EXPECT_EQ(v, 0u);
    // An unknown word makes the call fail, but the known ones still count: Begin and End together
    // give 0x5.
    EXPECT_FALSE(TextToReportContent("Begin|Bogus|End", v));
    EXPECT_EQ(v, 0x5u);
    EXPECT_TRUE(TextToReportOutput("All", v));
    EXPECT_EQ(v, 0xFFFFu);
    EXPECT_EQ(ReportOutputToText(0xFFFF), "All");
    EXPECT_EQ(ReportOutputToText(0), "None");
    EXPECT_EQ(ReportContentToText(0x37), "Begin|Content|End|Date|Time");
    EXPECT_EQ(ReportContentToText(0xF7), "Begin|Content|End|Date|Time|User|Machine");
    // Each of the five actions, 0 to 4, must survive the trip to text and back.
    for (int a = 0; a < 5; ++a) {
        int back = -1;
        EXPECT_TRUE(TextToReportAction(ReportActionToText(a), back));
        EXPECT_EQ(back, a);
    }
    int a = 9;
    EXPECT_TRUE(TextToReportAction("fatal", a));
    EXPECT_EQ(a, 3);
    EXPECT_FALSE(TextToReportAction("Panic", a));
    EXPECT_FALSE(IsValidReportAction(5));
}

class EndingHost : public ReportHost {
public:
    ReportMgr* GetReadyReportMgr() override { return mMgr; }
    std::string GetLogDirectory() override { return fs::temp_directory_path().string(); }
    void RaiseFatal(const char*) override { throw 0; }
    // The code 42 sets this exit apart from the plain exit with 0 at the end of the death test.
    [[noreturn]] void EndProgram() override { std::_Exit(42); }
    ReportMgr* mMgr = nullptr;
};

TEST(ReportBlockDeath, FatalBlockEndsTheProgramWithoutTerminate) {
    // The statement runs in a child process, so the host it installs never reaches the other
    // tests. The block closes in a destructor, where an escaping exception would call
    // std::terminate; leaving with 42 proves that EndProgram was reached instead.
    EXPECT_EXIT(
        {
            EndingHost host;
            SetReportHost(&host);
            ReportMgr mgr;
            mgr.GetStream(kStreamFatal)->SetOutput(0);
            host.mMgr = &mgr;
            {
                ReportBlock block(kStreamFatal);
                block.Printf("fatal");
            }
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(42), "");
}

} // namespace

// A run's logs go to the folder TQ5_LOG_DIR names when it exists (how test runs keep them out
// of the build); a name that is no directory falls back to the first writable one.
TEST(RunLogDirectory, TheNamedFolderWinsWhenItExists) {
    TempDir logs;
    const char* old = std::getenv("TQ5_LOG_DIR");
    // The value is copied because a later setenv may invalidate the pointer from getenv.
    const std::string kept = old != nullptr ? old : "";
    const struct {
        std::string named;
        std::string expected;
    } cases[] = {
        {logs.Path(), logs.Path()},
        {logs / "missing", plat::FindWritableDirectory()},
        {"", plat::FindWritableDirectory()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        // The variable changes between cases within one process, so the folder has to be looked up
        // on each call and not remembered.
        setenv("TQ5_LOG_DIR", c.named.c_str(), 1);
        EXPECT_EQ(RunLogDirectory(), c.expected);
        // A plain file name must resolve into that same folder.
        EXPECT_EQ(ResolveLogPath("errors.log"), c.expected + "/errors.log");
    }
    // An unset variable is removed again rather than left empty, so the environment ends as it
    // began.
    if (old != nullptr)
        setenv("TQ5_LOG_DIR", kept.c_str(), 1);
    else
        unsetenv("TQ5_LOG_DIR");
}
