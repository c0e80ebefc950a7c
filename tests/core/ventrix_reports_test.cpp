/*
 * Checks how the engine reports trouble: lines in its error and log files, message boxes, fatal
 * errors, assertions, report streams and the window title. The engine under test runs in a
 * headless session whose backend keeps the boxes it was asked to show, so a test reads their text
 * and caption back instead of waiting for a user. Files go to a temporary folder and are compared
 * as raw bytes. A fatal error ends in a thrown int, which lets a test catch it and look at the
 * engine's state afterwards.
 */
#include "engine/core/assertion.h"
#include "engine/core/main_window.h"
#include "engine/core/report_host.h"
#include "engine/core/report_stream.h"
#include "engine/core/system_info.h"
#include "engine/core/ventrix.h"
#include "platform/backend/headless/manual_clock.h"
#include "platform/os/dialog.h"
#include "platform/os/message_queue.h"
#include "platform/os/window.h"
#include "tests/support/headless_session.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_engine.h"

#include <csignal>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>

namespace {

// Binary mode keeps the "\r\n" line ends as they are on disk, which the tests match exactly. A
// file that cannot be opened reads as an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Raises a fatal error from inside the box of the first one. If the nested error opened a box too,
// this override would be entered again and the count would pass 1.
struct ReentrantBox : TestEngine {
    int boxes = 0;
    int MessageBox(const char* text, const char* caption, unsigned type) override {
        ++boxes;
        // A second fatal error while the first one's box is up only logs.
        FatalError("second");
        // The base class is called by name so that the box still reaches the headless backend and
        // turns up in ShownBoxes.
        return Ventrix::MessageBox(text, caption, type);
    }
};

// googletest builds a new fixture object for each test, so no test sees another's folder. The
// engines are locals of the test bodies and are therefore gone before the session and the folder
// are.
class VentrixReports : public ::testing::Test {
protected:
    HeadlessSession session;
    TempDir dir;
};

TEST_F(VentrixReports, ErrorAndLogLinesNameTheMachine) {
    TestEngine engine;
    engine.SetErrorFile((dir / "errors.txt").c_str());
    engine.SetLogFile((dir / "log.txt").c_str());
    // Error lines are written without the log category that Log needs, which is why this call
    // comes before the flag is set.
    engine.LogError("value %d", 7);
    engine.Log("not written: logs are off");
    engine.m_DebugCategories |= kDebugEnableLogs;
    engine.Log("now %s", "on");

    const std::string errors = ReadAll(dir / "errors.txt");
    // The escaped literal is a space and two backslashes, so on a machine called box the line ends
    // in " \\box: value 7" and "\r\n". Only the end is compared; the test leaves open what stands
    // before it.
    const std::string tail = std::string(" \\\\") + GetMachineNameForLogs() + ": value 7\r\n";
    // Without this stop a shorter text would make the unsigned subtraction below wrap, and substr
    // would throw.
    ASSERT_GE(errors.size(), tail.size());
    EXPECT_EQ(errors.substr(errors.size() - tail.size()), tail);
    // The first newline is also the last character, so exactly one line was written.
    EXPECT_EQ(errors.find('\n'), errors.size() - 1) << "one line";
    const std::string log = ReadAll(dir / "log.txt");
    EXPECT_EQ(log.find("not written"), std::string::npos);
    EXPECT_NE(log.find(": now on\r\n"), std::string::npos);

    // An empty path turns a file off; an overlong one is cut, never overrun.
    engine.SetErrorFile("");
    engine.LogError("dropped");
    EXPECT_EQ(ReadAll(dir / "errors.txt"), errors);
    // Nothing is logged after this, so the cut path is checked without a file being written under
    // it.
    engine.SetErrorFile(std::string(400, 'x').c_str());
    EXPECT_EQ(engine.m_ErrorFile.size(), Ventrix::kMaxPath - 1);
}

TEST_F(VentrixReports, LinesFollowTheFileTheirPathNamesAsItChanges) {
    TestEngine engine;
    const std::string first = dir / "first.txt", second = dir / "second.txt";
    // The last entry returns to the first file after a line went to the second, so "d" must be
    // added behind "a" and "b" and not replace them.
    const struct {
        const std::string* path;
        const char* text;
    } lines[] = {{&first, "a"}, {&first, "b"}, {&second, "c"}, {&first, "d"}};
    for (const auto& line : lines) {
        engine.SetErrorFile(line.path->c_str());
        engine.LogError("%s", line.text);
    }
    const std::string a = ReadAll(first), b = ReadAll(second);
    EXPECT_LT(a.find(": a\r\n"), a.find(": b\r\n"));
    EXPECT_LT(a.find(": b\r\n"), a.find(": d\r\n"));
    // A missing text gives npos, the largest value, so the comparison above would also hold with
    // no "d" in the file. Hence this separate check.
    EXPECT_NE(a.find(": d\r\n"), std::string::npos);
    EXPECT_EQ(a.find(": c\r\n"), std::string::npos);
    EXPECT_NE(b.find(": c\r\n"), std::string::npos);
    EXPECT_EQ(b.find('\n'), b.size() - 1) << "one line";
}

// The file stays open between lines, but each line reaches it as it is written: a program
// killed outright, with nothing closed or flushed, loses none of them.
TEST_F(VentrixReports, EveryErrorLineIsInTheFileWhenTheProgramIsKilledRightAfter) {
    const std::string path = dir / "errors.txt";
    // The block runs in a child process, since the signal ends whatever raises it. SIGKILL cannot
    // be caught, so the engine's destructor does not run there; the parent then reads what reached
    // the disk.
    EXPECT_EXIT(
        {
            TestEngine engine;
            engine.SetErrorFile(path.c_str());
            engine.LogError("first");
            engine.LogError("second %d", 2);
            std::raise(SIGKILL);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    const std::string errors = ReadAll(path);
    EXPECT_NE(errors.find(": first\r\n"), std::string::npos) << errors;
    EXPECT_NE(errors.find(": second 2\r\n"), std::string::npos) << errors;
}

TEST_F(VentrixReports, FatalErrorShowsOneBoxAndEndsByThrowing) {
    ReentrantBox engine;
    engine.SetErrorFile((dir / "errors.txt").c_str());
    // Two levels are opened so that closing just one would leave a nesting of 1 and fail the check
    // below.
    engine.BeginRender();
    engine.BeginRender();
    EXPECT_THROW(engine.Error("broken %s", "state"), int);
    EXPECT_TRUE(engine.m_InFatalError);
    EXPECT_EQ(engine.m_RenderNesting, 0) << "every open render level was closed";
    EXPECT_EQ(engine.boxes, 1);
    ASSERT_EQ(session.backend().ShownBoxes().size(), 1u);
    EXPECT_EQ(session.backend().ShownBoxes()[0].text, "broken state");
    const std::string errors = ReadAll(dir / "errors.txt");
    EXPECT_NE(errors.find(": broken state\r\n"), std::string::npos);
    // The nested error shows no box, but its line must still be in the file beside the first
    // one's.
    EXPECT_NE(errors.find(": second\r\n"), std::string::npos);
    // While in the fatal path the game's pause hooks stay quiet.
    engine.FreezeTime();
    EXPECT_EQ(engine.Count("OnPause"), 0);
}

TEST_F(VentrixReports, AnOpenErrorIsFatalAndNamesThePath) {
    TestEngine engine;
    engine.SetErrorFile((dir / "errors.txt").c_str());
    // The call does not return to its caller: like Error, it shows one box and then throws an int.
    EXPECT_THROW(engine.ReportOpenError("data/scene.dat"), int);
    ASSERT_EQ(session.backend().ShownBoxes().size(), 1u);
    EXPECT_EQ(session.backend().ShownBoxes()[0].text, "Error opening data/scene.dat");
}

TEST_F(VentrixReports, TheDefaultReportHostGoesThroughTheEngine) {
    SetReportHost(nullptr);
    // The host is fetched before an engine exists, and the same reference must notice the engine
    // made afterwards. It therefore has to look the engine up when asked, not remember what it
    // found at first.
    ReportHost& host = GetReportHost();
    EXPECT_FALSE(host.HasEngine());
    TestEngine engine;
    engine.SetErrorFile((dir / "errors.txt").c_str());
    EXPECT_TRUE(host.HasEngine());
    EXPECT_EQ(host.GetErrorFilePath(), engine.m_ErrorFile);
    EXPECT_FALSE(host.GetProgramPath().empty());

    ReportHeaderData header;
    host.GetHeaderData(header);
    EXPECT_EQ(header.machine, GetMachineNameForLogs());
    EXPECT_FALSE(header.user.empty());
    // The real time differs from run to run, so only lower bounds can be checked.
    EXPECT_GE(header.localTime.wYear, 2000);
    EXPECT_GE(header.localTime.wMonth, 1);

    // An assertion is logged in the engine's error file and asked through the engine's box;
    // nobody answers here, so the default button (Ignore) goes on.
    EXPECT_FALSE(EngineAssert("x > 0", "f.cpp", 7, "checked"));
    EXPECT_NE(ReadAll(dir / "errors.txt").find(": checked in f.cpp line 7, expr = x > 0\r\n"),
              std::string::npos);
    // Counted before the fatal report further down, which goes through the engine's fatal error as
    // well.
    ASSERT_EQ(session.backend().ShownBoxes().size(), 1u);
    EXPECT_EQ(session.backend().ShownBoxes()[0].caption, "Ventrix");

    // A fatal report ends in the engine's fatal error.
    EXPECT_FALSE(host.IsHandlingFatal());
    EXPECT_THROW(host.RaiseFatal("cannot go on"), int);
    EXPECT_TRUE(host.IsHandlingFatal());
    EXPECT_NE(ReadAll(dir / "errors.txt").find(": cannot go on\r\n"), std::string::npos);
}

// A stream made by name writes into the engine's error file and starts its file empty: that
// may never wipe what this run wrote there before, be it the engine's own lines, another
// stream's reports or those of a stream a loaded save has since replaced, whatever path named
// the file. Only what an earlier run left goes.
TEST_F(VentrixReports, AStreamStartingItsFileEmptyKeepsTheLinesThisRunWroteThere) {
    SetReportHost(nullptr);
    // Sets action and content itself, so the result does not hang on what a new stream starts
    // with.
    const auto report = [](ReportStream& stream, const char* text) {
        stream.mAction = kReportLog;
        stream.mContent = kReportContent;
        stream.WriteText(0, text, -1);
    };
    struct Case {
        const char* what;
        // Writes "earlier" into the file at the path; returns a stream to keep open, if any.
        std::function<std::unique_ptr<ReportStream>(TestEngine&, const std::string&)> before;
        // Whether "earlier" must still be in the file after the late stream has written.
        bool kept;
    };
    const Case cases[] = {
        {"the engine's error lines",
         [](TestEngine& engine, const std::string&) {
             engine.LogError("earlier");
             // std::function turns the null pointer into an empty unique_ptr, meaning that no
             // stream stays open.
             return nullptr;
         },
         true},
        {"a stream still open on the file",
         [&](TestEngine&, const std::string&) {
             auto first = std::make_unique<ReportStream>("First");
             report(*first, "earlier\n");
             return first;
         },
         true},
        {"a stream since replaced, as a loaded save replaces them",
         [&](TestEngine&, const std::string&) {
             // A local, so this stream is destroyed on return, before the late one is made.
             ReportStream first("First");
             report(first, "earlier\n");
             return nullptr;
         },
         true},
        {"the engine's lines through another spelling of the path",
         [](TestEngine& engine, const std::string& path) {
             // For /tmp/d/errors.txt the cut part is "/errors.txt" and the path set next is
             // /tmp/d/./errors.txt. Both name one file but differ as text, so comparing the
             // strings alone would not recognise it. The plain spelling is set again afterwards
             // for the late stream.
             const std::string cut = path.substr(path.rfind('/'));
             engine.SetErrorFile((path.substr(0, path.size() - cut.size()) + "/." + cut).c_str());
             engine.LogError("earlier");
             engine.SetErrorFile(path.c_str());
             return nullptr;
         },
         true},
        {"an earlier run",
         [](TestEngine&, const std::string& path) {
             // Written past the engine and its streams, as if left from before. The temporary
             // closes the file at the end of the statement.
             std::ofstream(path, std::ios::binary) << "earlier\r\n";
             return nullptr;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new folder, so no lines carry over from the case before. Being declared
        // first, it outlives the engine and the streams that write into it.
        const TempDir logs;
        const std::string path = logs / "errors.txt";
        TestEngine engine;
        engine.SetErrorFile(path.c_str());
        // Holds the first stream open, where the case returns one, while the late stream starts
        // and writes.
        const std::unique_ptr<ReportStream> open = c.before(engine, path);
        ReportStream late("Late");
        EXPECT_EQ(late.mFilename, path);
        // The late stream does ask for an empty file; that earlier lines survive is thus not due
        // to the flag being off.
        EXPECT_TRUE(late.mFileTruncate);
        report(late, "late\n");
        const std::string text = ReadAll(path);
        EXPECT_NE(text.find("late\r\n"), std::string::npos) << text;
        // Comparing the two flags covers both directions: the text must be there when kept is true
        // and gone when it is false.
        EXPECT_EQ(text.find("earlier") != std::string::npos, c.kept) << text;
        if (c.kept) {
            EXPECT_LT(text.find("earlier"), text.find("late")) << text;
        }
    }
}

TEST_F(VentrixReports, MessageBoxTakesTheWindowTitleForANullCaption) {
    plat::WindowClass wc;
    wc.name = "ReportsTestWindow";
    wc.proc = plat::DefWindowProc;
    ASSERT_TRUE(plat::RegisterClass(wc));
    TestEngine engine;
    engine.m_Window = plat::CreateWindowEx(0, "ReportsTestWindow", "Game Title", 0, 0, 0, 10, 10);
    // ShowMessage is given no caption, so its box must fall back to the title of m_Window.
    engine.ShowMessage("%d apples", 3);
    engine.MessageBox("own", "Own caption", plat::MB_OK);
    ASSERT_EQ(session.backend().ShownBoxes().size(), 2u);
    EXPECT_EQ(session.backend().ShownBoxes()[0].text, "3 apples");
    EXPECT_EQ(session.backend().ShownBoxes()[0].caption, "Game Title");
    EXPECT_EQ(session.backend().ShownBoxes()[1].caption, "Own caption");
}

TEST_F(VentrixReports, FrameRateTextBecomesTheWindowTitle) {
    plat::WindowClass wc;
    wc.name = "RateTestWindow";
    wc.proc = plat::DefWindowProc;
    ASSERT_TRUE(plat::RegisterClass(wc));
    // A global that another test may have changed, so it is set here and not assumed.
    gFullScreen = false;
    TestEngine engine;
    engine.ReleaseResources(); // a fresh sampler
    engine.m_Window = plat::CreateWindowEx(0, "RateTestWindow", "t", 0, 0, 0, 10, 10);
    for (int i = 0; i < 30; ++i) {
        // Time moves by these steps alone, which makes the rate exact. The 26th step is the first
        // beyond 500 ms, at 520; the last four add 80 ms and must leave the title as it is.
        session.clock().Advance(20);
        EXPECT_FALSE(engine.UpdateFrameRateText().IsValid());
    }
    // 26 frames in the first 520 ms: (50 + 0) / 2.
    EXPECT_EQ(plat::GetWindowText(engine.m_Window), "25.0 fps, 0/0 tris");
}

TEST(SystemInfo, NamesAreBoundedAndFilledIn) {
    GSystemInfo info;
    BuildSystemInfo(info);
    EXPECT_GT(std::string(info.m_MachineName).size(), 0u);
    // Strictly less, because the terminating zero has to fit in the array as well.
    EXPECT_LT(std::string(info.m_MachineName).size(), sizeof info.m_MachineName);
    EXPECT_GT(std::string(info.m_UserName).size(), 0u);
    EXPECT_EQ(info.m_OsFamily, kOsFamilyLinux);
    EXPECT_GT(info.m_PhysicalMemory, 0u);
    EXPECT_GE(info.m_ProcessorCount, 1);
}

} // namespace
