// Recorded input: the journal's lines, its errors by file and line, and its replay by the
// headless backend at the clock's times, counted from where the replay began.
#include "platform/backend/headless/headless_backend.h"
#include "platform/display/display_host.h"
#include "platform/os/clock.h"
#include "platform/os/input_journal.h"
#include "platform/os/input_replay.h"
#include "platform/os/message_queue.h"
#include "platform/os/window.h"
#include "platform/os/window_registry.h"
#include "tests/support/headless_session.h"
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

using namespace plat;

namespace {
// The first window, which replayed input goes to.
HWND MakeJournalWindow() {
    WindowClass wc;
    wc.name = "JournalWindow";
    wc.proc = DefWindowProc;
    RegisterClass(wc);
    return CreateWindowEx(0, "JournalWindow", "J", 0, 0, 0, 100, 100);
}

// The messages waiting in the queue that a journal records, taken from it.
std::vector<MSG> TakeJournalledMessages() {
    std::vector<MSG> seen;
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        if (IsJournalledMessage(msg.message))
            seen.push_back(msg);
    return seen;
}

// Takes every message waiting: the journal's kinds among them, in order.
std::vector<UINT> TakeJournalled() {
    std::vector<UINT> kinds;
    for (const MSG& msg : TakeJournalledMessages())
        kinds.push_back(msg.message);
    return kinds;
}

// Takes every message waiting; true when a key went down among them.
bool TakeKeyDown() {
    MSG msg;
    bool seen = false;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        seen = seen || msg.message == WM_KEYDOWN;
    return seen;
}

// A headless backend started at tick 50000 with the journal `text` named by TQ5_REPLAY_INPUT.
std::unique_ptr<HeadlessSession> StartWithJournal(const TempDir& dir, const std::string& text) {
    const std::string path = dir.Write("run.jrn", text);
    setenv("TQ5_REPLAY_INPUT", path.c_str(), 1);
    auto session = std::make_unique<HeadlessSession>(50000);
    unsetenv("TQ5_REPLAY_INPUT");
    return session;
}

// Takes the messages waiting, up to a quit; true when the run was asked to end with code 0.
bool TakeQuit() {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        if (msg.message == WM_QUIT)
            return msg.wParam == 0;
    return false;
}

} // namespace

TEST(InputJournal, LinesReadBackAsTheEventsWritten) {
    const std::vector<InputEvent> events = {
        {10, WM_KEYDOWN, 80, 1},
        {10, WM_CHAR, 'p', 1},
        {25, WM_MOUSEMOVE, 0, MAKELPARAM(320, 240)},
        {40, WM_KEYUP, 80, static_cast<LPARAM>(static_cast<std::int32_t>(0xC0000001u))}};
    std::string text = "# recorded\n";
    for (const InputEvent& e : events)
        text += FormatInputEvent(e) + "\r\n";
    std::vector<InputEvent> read;
    std::string error;
    ASSERT_TRUE(ParseInputJournal(text, "run.txt", read, error)) << error;
    EXPECT_EQ(read, events);
}

TEST(InputJournal, ABadLineNamesTheFileAndLineAndKeepsNothing) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"10 256 80 1\n10 256 80\n", "j.txt:2: expected: time message wParam lParam"},
        {"10 256 80 1 5\n", "j.txt:1: expected: time message wParam lParam"},
        {"x 256 80 1\n", "j.txt:1: bad time"},
        {"10 16 0 0\n", "j.txt:1: not an input message"},
        {"10 256 -1 0\n", "j.txt:1: bad wParam"},
        {"10 256 1 99999999999\n", "j.txt:1: bad lParam"},
        {"20 256 1 0\n10 257 1 0\n", "j.txt:2: time goes backwards"},
        {"99999999999999999999999 256 1 0\n", "j.txt:1: bad time"},
        {"screen 640\n", "j.txt:1: expected: screen width height"},
        {"screen 640 0\n", "j.txt:1: expected: screen width height"},
        {"screen 640 480 16\n", "j.txt:1: expected: screen width height"},
        {"screen 99999 480\n", "j.txt:1: expected: screen width height"},
        {"10 256 80 1\nscreen 640 480\n",
         "j.txt:2: the first screen is said before the first event"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<InputEvent> read = {{1, WM_KEYDOWN, 1, 1}};
        std::string error;
        EXPECT_FALSE(ParseInputJournal(c.text, "j.txt", read, error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(read.size(), 1u);
    }
    std::string error;
    std::vector<InputEvent> read;
    EXPECT_FALSE(ParseInputJournal(std::string(300, '1') + "\n", "j.txt", read, error));
    EXPECT_EQ(error, "j.txt:1: line too long");
}

TEST(InputJournal, AJournalSaysTheScreenItWasMadeOnAndOneWithoutItStillReads) {
    TempDir dir;
    const InputEvent click{40, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 50)};
    {
        InputJournalWriter writer;
        ASSERT_TRUE(writer.Open(dir / "made.jrn"));
        writer.WriteScreen({800, 600});
        writer.Write(click);
    }
    std::vector<InputEvent> read;
    std::string error;
    JournalScreen screen;
    ASSERT_TRUE(ReadInputJournal(dir / "made.jrn", read, error, &screen)) << error;
    EXPECT_EQ(screen, (JournalScreen{800, 600}));
    EXPECT_EQ(read, std::vector<InputEvent>{click});
    // A journal from before the screen was written: its events, and no screen.
    screen = {1, 1};
    ASSERT_TRUE(ParseInputJournal("# old\n" + FormatInputEvent(click) + "\n", "old.jrn", read,
                                  error, &screen))
        << error;
    EXPECT_FALSE(screen.Known());
    EXPECT_EQ(read, std::vector<InputEvent>{click});
}

// A journal made on a 640 x 480 screen replayed into windows of other sizes: its points land at
// the same place of the picture; keys are not points. A journal that does not say its screen
// keeps its points as they are.
TEST(InputJournal, ReplayedPointsLandWhereTheyLayOnTheScreenTheJournalWasMadeOn) {
    const struct {
        const char* screen;
        int width, height;
        Point first, last;
    } cases[] = {
        {"screen 640 480\n", 640, 480, {100, 50}, {639, 479}},
        {"screen 640 480\n", 320, 240, {50, 25}, {319, 239}},
        {"screen 640 480\n", 1280, 960, {201, 101}, {1279, 959}},
        {"", 320, 240, {100, 50}, {639, 479}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.screen) + std::to_string(c.width));
        HeadlessSession session(1000);
        TempDir dir;
        const std::string path = dir.Write(
            "run.jrn", std::string(c.screen) + "0 512 0 " + std::to_string(MAKELPARAM(100, 50)) +
                           "\n0 256 65 " + std::to_string(MAKELPARAM(100, 50)) + "\n0 514 0 " +
                           std::to_string(MAKELPARAM(639, 479)) + "\n");
        WindowClass wc;
        wc.name = "JournalWindow";
        wc.proc = DefWindowProc;
        RegisterClass(wc);
        HWND window = CreateWindowEx(0, "JournalWindow", "J", 0, 0, 0, c.width, c.height);
        Rect client;
        ASSERT_TRUE(GetClientRect(window, &client));
        ASSERT_EQ(client.Width(), c.width);
        InputReplay replay;
        std::string error;
        ASSERT_TRUE(replay.Load(path, TimeGetTime(), error)) << error;
        replay.PostDue(TimeGetTime());
        const std::vector<MSG> seen = TakeJournalledMessages();
        ASSERT_EQ(seen.size(), 3u);
        EXPECT_EQ(GET_X_LPARAM(seen[0].lParam), c.first.x);
        EXPECT_EQ(GET_Y_LPARAM(seen[0].lParam), c.first.y);
        EXPECT_EQ(seen[1].lParam, MAKELPARAM(100, 50)) << "a key's lParam is no point";
        EXPECT_EQ(GET_X_LPARAM(seen[2].lParam), c.last.x);
        EXPECT_EQ(GET_Y_LPARAM(seen[2].lParam), c.last.y);
        DestroyWindow(window);
    }
}

// A journal made across the player's change of the screen size says the new size where it
// changed: each point is placed from the screen said last before it, and of two sizes said
// with no event between them the later holds.
TEST(InputJournal, AJournalMadeAcrossAScreenChangePlacesEachPointFromTheSizeSaidBeforeIt) {
    const auto click = [](int x, int y) {
        return "0 513 1 " + std::to_string(MAKELPARAM(x, y)) + "\n";
    };
    const std::string text = "screen 320 240\nscreen 640 480\n" + click(100, 50) +
                             "screen 1024 768\nscreen 800 600\n" + click(100, 50) + click(799, 599);
    std::vector<InputEvent> read;
    std::string error;
    JournalScreen screen;
    std::vector<JournalScreenChange> changes;
    ASSERT_TRUE(ParseInputJournal(text, "j.txt", read, error, &screen, &changes)) << error;
    EXPECT_EQ(read.size(), 3u);
    EXPECT_EQ(screen, (JournalScreen{640, 480}));
    EXPECT_EQ(changes, (std::vector<JournalScreenChange>{{1, {800, 600}}}));

    HeadlessSession session(1000);
    TempDir dir;
    const std::string path = dir.Write("run.jrn", text);
    WindowClass wc;
    wc.name = "ChangedScreenWindow";
    wc.proc = DefWindowProc;
    RegisterClass(wc);
    HWND window = CreateWindowEx(0, "ChangedScreenWindow", "J", 0, 0, 0, 800, 600);
    InputReplay replay;
    ASSERT_TRUE(replay.Load(path, TimeGetTime(), error)) << error;
    replay.PostDue(TimeGetTime());
    std::vector<Point> points;
    for (const MSG& msg : TakeJournalledMessages())
        points.push_back({GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)});
    // The first made on 640 x 480 and scaled up; the others made on this very screen.
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0].x, 125);
    EXPECT_EQ(points[0].y, 63);
    EXPECT_EQ(points[1].x, 100);
    EXPECT_EQ(points[1].y, 50);
    EXPECT_EQ(points[2].x, 799);
    EXPECT_EQ(points[2].y, 599);
    EXPECT_EQ(replay.Screen(), (JournalScreen{800, 600}));
    DestroyWindow(window);
}

// A program's own replay has no test to move its clock: the journal's events must meet the
// same frames of the game however fast the build draws them.
TEST(InputJournal, AJournalNamedInARunOnTheWallsClockMovesAStepForEachFrameShown) {
    TempDir dir;
    const std::string path = dir.Write("run.jrn", "0 256 80 1\n20 257 80 1\n");
    ResetWindows();
    ResetMessageQueue();
    ASSERT_FALSE(IsClockReplaced());
    setenv("TQ5_REPLAY_INPUT", path.c_str(), 1);
    SetBackend(std::make_unique<headless::HeadlessBackend>());
    unsetenv("TQ5_REPLAY_INPUT");
    ASSERT_TRUE(IsClockReplaced());
    EXPECT_EQ(TimeGetTime(), headless::HeadlessBackend::kReplayOrigin);
    HWND window = MakeJournalWindow();
    EXPECT_EQ(TakeJournalled(), std::vector<UINT>{WM_KEYDOWN});
    plat::Sleep(40);
    EXPECT_TRUE(TakeJournalled().empty()) << "the wall's time is no frame's";
    EXPECT_EQ(TimeGetTime(), headless::HeadlessBackend::kReplayOrigin);
    // A frame shown: the next input the game takes is a step later, and only one.
    GetBackend().Display().WaitForRefresh();
    EXPECT_EQ(TakeJournalled(), std::vector<UINT>{WM_KEYUP});
    EXPECT_TRUE(TakeJournalled().empty());
    EXPECT_EQ(TimeGetTime(), headless::HeadlessBackend::kReplayOrigin + 20);
    DestroyWindow(window);
    SetBackend(nullptr);
    EXPECT_FALSE(IsClockReplaced()) << "the replay's clock goes with its run";
    ResetWindows();
    ResetMessageQueue();
}

TEST(InputJournal, HeadlessReplayPostsEachEventWhenTheClockReachesIt) {
    HeadlessSession session(1000);
    HWND window = MakeJournalWindow();
    session.backend().SetInputJournal(
        {{1000, WM_KEYDOWN, 80, 1}, {1500, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 6)}});
    GetBackend().PollEvents();
    EXPECT_EQ(TakeJournalled(), std::vector<UINT>{WM_KEYDOWN});
    EXPECT_TRUE(GetAsyncKeyState(80) & 0x8000);
    session.clock().Advance(499);
    GetBackend().PollEvents();
    EXPECT_TRUE(TakeJournalled().empty());
    session.clock().Advance(1);
    GetBackend().PollEvents();
    EXPECT_EQ(TakeJournalled(), std::vector<UINT>{WM_LBUTTONDOWN});
    EXPECT_EQ(session.backend().PendingJournalEvents(), 0u);
    DestroyWindow(window);
}

TEST(InputJournal, AJournalNamedAtStartCountsItsTimesFromTheBackendsStart) {
    TempDir dir;
    const auto started = StartWithJournal(dir, "100 256 80 1\n");
    HeadlessSession& session = *started;
    HWND window = MakeJournalWindow();
    auto keyDown = [] {
        GetBackend().PollEvents();
        return TakeKeyDown();
    };
    session.clock().Advance(99);
    EXPECT_FALSE(keyDown()) << "an event 100 ms into the journal waits for 100 ms of the run";
    session.clock().Advance(1);
    EXPECT_TRUE(keyDown());
    EXPECT_EQ(session.backend().PendingJournalEvents(), 0u);
    DestroyWindow(window);
}

TEST(InputJournal, AJournalNamedAtStartEndsTheRunASecondAfterItsLastEventAsInAWindow) {
    TempDir dir;
    const auto started = StartWithJournal(dir, "100 256 80 1\n");
    HeadlessSession& session = *started;
    HWND window = MakeJournalWindow();
    session.clock().Advance(1099);
    EXPECT_FALSE(TakeQuit()) << "999 ms after the journal's last event";
    session.clock().Advance(1);
    EXPECT_TRUE(TakeQuit()) << "a second after it";
    DestroyWindow(window);
}

// The playthrough's checkpoints lie past its journal's last click.
TEST(InputJournal, AJournalSetByItsCallerPlaysOnPastItsEnd) {
    HeadlessSession session(1000);
    HWND window = MakeJournalWindow();
    session.backend().SetInputJournal({{0, WM_KEYDOWN, 80, 1}});
    session.clock().Advance(60000);
    EXPECT_FALSE(TakeQuit());
    DestroyWindow(window);
}

TEST(InputJournal, AReplayPostsNothingBeforeItsOriginEvenAcrossTheTicksWrap) {
    HeadlessSession session(0xFFFFFF00u);
    HWND window = MakeJournalWindow();
    InputReplay replay;
    // The origin lies 0x100 ticks ahead, past the wrap; the event 0x10 after it.
    replay.SetEvents({{0x10, WM_KEYDOWN, 80, 1}}, 0);
    auto posted = [&] {
        replay.PostDue(TimeGetTime());
        return TakeKeyDown();
    };
    EXPECT_FALSE(posted()) << "0x100 ticks before the origin";
    session.clock().Advance(0x10F);
    EXPECT_FALSE(posted()) << "one tick before the event";
    session.clock().Advance(1);
    EXPECT_TRUE(posted());
    EXPECT_EQ(replay.Pending(), 0u);
    DestroyWindow(window);
}
