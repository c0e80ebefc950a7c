/*
 * Runs the real window creation, message pump and shutdown against a test engine in a headless
 * session. The fixture installs a factory that makes the engine, Start creates the window and
 * pumps until activation arrives, and the tests then post or send messages and read the engine's
 * record of calls. Time moves by hand through the session's clock, so frame times are exact. The
 * last test needs no window and checks the placement arithmetic.
 */
#include "engine/core/disc_service.h"
#include "engine/core/exit_object.h"
#include "engine/core/frame_counter.h"
#include "engine/core/main_window.h"
#include "engine/core/ventrix.h"
#include "engine/core/win_main.h"
#include "platform/os/message_queue.h"
#include "platform/os/virtual_keys.h"
#include "platform/os/window.h"
#include "tests/support/headless_session.h"
#include "tests/support/test_engine.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace plat;

namespace {

// Borrowed: the engine belongs to whoever called the factory. SetUp clears this pointer but
// shutting the engine down does not, so do not read through it after that.
TestEngine* gMade = nullptr;

std::unique_ptr<Ventrix> MakeTestEngine(const char*) {
    auto engine = std::make_unique<TestEngine>();
    gMade = engine.get();
    return engine;
}

class MainWindowTest : public ::testing::Test {
protected:
    // The services must be in place before CreateMainWindow, which takes the engine factory and
    // the window title from them.
    void SetUp() override {
        gMade = nullptr;
        GGameServices services;
        services.factory = MakeTestEngine;
        services.title = "Test Title";
        SetGameServices(services);
    }
    void TearDown() override { SetGameServices({}); }

    // Creates the window and engine, then pumps until the engine is active.
    HWND Start() {
        HWND window = CreateMainWindow(nullptr, nullptr, "", SW_SHOWDEFAULT);
        EXPECT_NE(window, nullptr);
        int code = 0;
        // The engine starts out inactive and becomes active through a message, so the pump has to
        // run first. The limit of five steps keeps a missing activation from hanging the test.
        for (int i = 0; i < 5 && gMade && gMade->m_Inactive; ++i)
            PumpStep(window, code);
        return window;
    }

    // Position of the first call with this text. If there is none the result is calls.size(),
    // which is greater than any real index, so an order check on its own does not prove that the
    // later call happened.
    std::size_t IndexOf(const std::string& call) const {
        const auto it = std::find(gMade->calls.begin(), gMade->calls.end(), call);
        return static_cast<std::size_t>(it - gMade->calls.begin());
    }

    HeadlessSession session;
};

TEST_F(MainWindowTest, StartUpOrderActivationAndFrames) {
    HWND window = Start();
    ASSERT_NE(gMade, nullptr);
    EXPECT_EQ(GetWindowText(window), "Test Title");
    EXPECT_EQ(FindWindow("VarnokVentrixWindow"), window);
    EXPECT_TRUE(gMade->m_Ready);
    // Start-up order: pre-init, display settings, game start-up, then OnInit and the
    // deactivation; frames begin only once the window's activation arrives.
    EXPECT_LT(IndexOf("OnPreInit"), IndexOf("LoadDisplaySettings"));
    EXPECT_LT(IndexOf("LoadDisplaySettings"), IndexOf("OnStartup"));
    EXPECT_LT(IndexOf("OnStartup"), IndexOf("OnInit"));
    EXPECT_LT(IndexOf("OnInit"), IndexOf("OnAppDeactivate"));
    EXPECT_LT(IndexOf("OnAppDeactivate"), IndexOf("OnAppActivate"));
    EXPECT_EQ(gMade->m_Inactive, 0);

    // Start may already have run frames, so the test counts from here.
    const int framesBefore = gMade->Count("OnFrame");
    const int frame = gFrame;
    int code = 0;
    session.clock().Advance(16);
    EXPECT_FALSE(PumpStep(window, code));
    session.clock().Advance(16);
    EXPECT_FALSE(PumpStep(window, code));
    EXPECT_EQ(gMade->Count("OnFrame"), framesBefore + 2);
    EXPECT_EQ(gFrame, frame + 2);
    EXPECT_EQ(gPrevFrame, frame + 1);
    const std::size_t n = gMade->frames.size();
    EXPECT_EQ(gMade->frames[n - 1] - gMade->frames[n - 2], 16);

    // Deactivation freezes: no frames, a wait instead.
    PostMessage(window, WM_ACTIVATEAPP, 0, 0);
    // The first step handles the deactivation message. The next has nothing to do and must wait
    // for the system instead of drawing another frame.
    PumpStep(window, code);
    EXPECT_EQ(gMade->m_Inactive, 1);
    const int waitsBefore = session.idleWaits;
    PumpStep(window, code);
    EXPECT_GT(session.idleWaits, waitsBefore);
    EXPECT_EQ(gMade->Count("OnFrame"), framesBefore + 2);
}

// A disc manager that writes its ticks into the engine's call record.
struct RecordingDisc : GDiscService {
    // Counts living objects, which shows when the engine creates and destroys its disc manager
    // without keeping a pointer to it.
    static inline int sAlive = 0;
    RecordingDisc() { ++sAlive; }
    ~RecordingDisc() override { --sAlive; }
    void Tick(int now) override {
        if (gMade)
            gMade->calls.push_back("DiscTick " + std::to_string(now));
    }
};

TEST_F(MainWindowTest, TheDiscManagerLivesFromInitToShutdownAndTicksBeforeEachFrame) {
    SetDiscServiceMaker(
        []() -> std::unique_ptr<GDiscService> { return std::make_unique<RecordingDisc>(); });
    // Removes the maker even when an ASSERT leaves the test early; otherwise later tests would get
    // this disc manager too.
    struct Uninstall {
        ~Uninstall() { SetDiscServiceMaker(nullptr); }
    } uninstall;
    HWND window = Start();
    ASSERT_NE(gMade, nullptr);
    EXPECT_EQ(RecordingDisc::sAlive, 1);
    EXPECT_NE(gMade->m_CDMgr, nullptr);

    session.clock().Advance(16);
    // Drops the ticks and frames from start-up, so the positions found below belong to this one
    // step.
    gMade->calls.clear();
    int code = 0;
    PumpStep(window, code);
    ASSERT_EQ(gMade->frames.empty(), false);
    const std::string tick = "DiscTick " + std::to_string(gMade->frames.back());
    ASSERT_LT(IndexOf(tick), gMade->calls.size()) << "ticked with the frame's game time";
    EXPECT_LT(IndexOf(tick), IndexOf("OnFrame"));

    ShutdownEngine();
    EXPECT_EQ(RecordingDisc::sAlive, 0);
}

TEST_F(MainWindowTest, CloseShutsDownThroughExitObjectsWithTheQuitCode) {
    HWND window = Start();
    ASSERT_TRUE(HasExitObjects());
    GRuntimeClass* tableClass = G_RUNTIME_CLASS(GNotifyTargetList);
    // The handle table is listed as a core instance while the engine runs, and shutdown has to
    // take it off again, as the last check shows.
    const GInstanceRecord* record = tableClass->FindInstance(&GNotifyTargetList::Global());
    ASSERT_NE(record, nullptr) << "the running engine's saves carry the handle table";
    EXPECT_EQ(record->mKind, kInstanceCore);
    PostMessage(window, WM_CLOSE, 0, 0);
    // The loop returns once the posted close has brought the window and engine down, and its
    // result is the quit code.
    EXPECT_EQ(RunMessageLoop(window), 0);
    EXPECT_EQ(GetEngine(), nullptr);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(HasExitObjects());
    EXPECT_EQ(tableClass->FindInstance(&GNotifyTargetList::Global()), nullptr);
}

TEST_F(MainWindowTest, CtrlQSendsTheQuitCommand) {
    HWND window = Start();
    // Static, so the lambda can reach it without a capture. It therefore outlives the test body
    // and is cleared before use.
    static std::vector<WPARAM> commands;
    commands.clear();
    gMade->AddWindowHook(
        [](HWND, UINT message, WPARAM wParam, LPARAM, void*, LRESULT*) {
            if (message == WM_COMMAND)
                commands.push_back(wParam);
            return false;
        },
        nullptr, false, 0);
    // Control has to be queued ahead of Q, so that it counts as held when Q is matched against the
    // accelerators.
    PostMessage(window, WM_KEYDOWN, VK_CONTROL, 1);
    PostMessage(window, WM_KEYDOWN, 'Q', 1);
    int code = 0;
    PumpStep(window, code);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(LOWORD(commands[0]), kQuitCommand);
    // 81 is the key code of Q.
    EXPECT_EQ(gMade->Count("OnKeyDown 81"), 0) << "the accelerator takes the key";
}

TEST_F(MainWindowTest, MouseIsClampedInFullScreenAndButtonDownsNeedActivation) {
    HWND window = Start();
    ASSERT_TRUE(gFullScreen);
    EXPECT_EQ(gMade->m_MouseRect, GRect(0, 0, 640, 480));
    // The full-screen window's client area lies inside its frame: the offset maps it back.
    EXPECT_EQ(gMade->m_MouseOffset, GPoint(4, 23));
    // The offset is subtracted so that the game sees (700, 10). x is cut to 639, the last column
    // of a 640-wide area, and the cursor is moved back once to match.
    SendMessage(window, WM_MOUSEMOVE, 0, MAKELPARAM(700 - 4, 10 - 23));
    EXPECT_EQ(gMade->calls.back(), "OnMouseMove 639,10");
    EXPECT_EQ(session.backend().WarpCount(), 1);

    gMade->Deactivate(false);
    SendMessage(window, WM_LBUTTONDOWN, 0, MAKELPARAM(10, 10));
    SendMessage(window, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
    // Client (10, 10) plus the offset (4, 23) is (14, 33). While inactive the press is dropped but
    // the release still goes through.
    EXPECT_EQ(gMade->Count("OnLButtonDown 14,33"), 0);
    EXPECT_EQ(gMade->Count("OnLButtonUp 14,33"), 1);
    // Gives -100 + 4 = -96 and -100 + 23 = -77, passed on unchanged.
    SendMessage(window, WM_MOUSEMOVE, 0, MAKELPARAM(-100, -100));
    EXPECT_EQ(gMade->calls.back(), "OnMouseMove -96,-77") << "no clamping while inactive";
}

TEST_F(MainWindowTest, SystemKeysAndThePreFilter) {
    HWND window = Start();
    // Alt+F10 reaches OnKeyDown with 121, not OnSysKeyDown.
    EXPECT_EQ(SendMessage(window, WM_SYSKEYDOWN, VK_F10, 1 << 29), 0);
    EXPECT_EQ(gMade->calls.back(), "OnKeyDown 121");
    // Bit 29 of lParam says that Alt is down. Other keys held with Alt do arrive as system keys,
    // unlike F10 above.
    SendMessage(window, WM_SYSKEYDOWN, 'X', 1 << 29);
    EXPECT_EQ(gMade->calls.back(), "OnSysKeyDown 88");
    // The click that activates the window is swallowed, so it does not also act in the game.
    EXPECT_EQ(SendMessage(window, WM_MOUSEACTIVATE, 0, 0), MA_ACTIVATEANDEAT);
    // Windows uses the low four bits of a system command itself, so they must be masked off before
    // comparing. The added 3 checks that.
    EXPECT_EQ(SendMessage(window, WM_SYSCOMMAND, SC_SCREENSAVE | 3, 0), 0);

    gMade->preTranslateResult = 1;
    const std::size_t calls = gMade->calls.size();
    EXPECT_EQ(SendMessage(window, WM_KEYDOWN, 'A', 1), 0);
    EXPECT_EQ(gMade->calls.size(), calls) << "consumed by the pre-filter";
}

TEST_F(MainWindowTest, FailedFactoryLeavesNothingBehind) {
    // Takes the factory away, so no engine can be made. Creation must then return null, and
    // running the exit objects must leave no window open.
    SetGameServices({});
    EXPECT_EQ(CreateMainWindow(nullptr, nullptr, "", SW_SHOWDEFAULT), nullptr);
    RunExitObjects();
    EXPECT_EQ(WindowCount(), 0);
}

// Client 640 by 480 with a frame of 4 and a caption of 19 makes a window of 648 by 507. Centred in
// 1024 by 768 its corner is at 512 - 324 = 188 and 384 - 253 = 131, where 253 is 507 / 2 rounded
// down.
TEST(MainWindowPlacement, PositionRules) {
    const GRect screen{0, 0, 1024, 768};
    // Centred: left = 512 - (640 + 2 * frame) / 2.
    EXPECT_EQ(MainWindowRect(640, 480, false, kWindowCentre, kWindowCentre, screen, 4, 4, 19, 0),
              GRect(512 - 324, 384 - (480 + 19 + 8) / 2, 512 - 324 + 648,
                    384 - (480 + 19 + 8) / 2 + 507));
    // The system's place is left to the system.
    const GRect free = MainWindowRect(640, 480, false, kWindowSystemPlace, 10, screen, 4, 4, 19, 0);
    // The marker value passes through untouched; moving it on screen like a real coordinate would
    // lose its meaning.
    EXPECT_EQ(free.left, kWindowSystemPlace);
    EXPECT_EQ(free.top, 10);
    // A literal position that would leave the screen is moved back inside.
    const GRect moved = MainWindowRect(640, 480, false, 900, -50, screen, 4, 4, 19, 0);
    // 900 + 648 runs past 1024, so the window shifts left until its right edge touches the border.
    // The top of -50 moves down to 0.
    EXPECT_EQ(moved.right, 1024);
    EXPECT_EQ(moved.top, 0);
    // Full screen sits at the origin.
    EXPECT_EQ(MainWindowRect(640, 480, true, 300, 300, screen, 4, 4, 19, 0), GRect(0, 0, 648, 507));
}

} // namespace
