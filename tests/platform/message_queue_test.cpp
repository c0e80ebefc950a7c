/*
 * Drives the window, message queue, input and message box calls of the platform layer against a
 * headless backend, so no screen is needed. The fixture installs that backend and registers a
 * window class whose procedure notes what reaches it in gSeen. Tests post messages or call window
 * functions, then pull and dispatch from the queue and check the outcome. Backend, windows and
 * queue belong to the whole process, so the fixture resets them before and after a test.
 */
#include "platform/backend/headless/headless_backend.h"
#include "platform/os/backend.h"
#include "platform/os/codepage.h"
#include "platform/os/dialog.h"
#include "platform/os/message_queue.h"
#include "platform/os/single_instance.h"
#include "platform/os/virtual_keys.h"
#include "platform/os/window.h"
#include "platform/os/window_registry.h"

#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace plat;

namespace {

std::vector<UINT> gSeen;

LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    gSeen.push_back(message);
    return DefWindowProc(window, message, wParam, lParam);
}

class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto backend = std::make_unique<headless::HeadlessBackend>();
        // Taken before the move, because afterwards the local pointer is empty.
        headless = backend.get();
        SetBackend(std::move(backend));
        // Must forget the registered classes too, or RegisterClass below would refuse the name in
        // the next test of this process.
        ResetWindows();
        ResetMessageQueue();
        gSeen.clear();
        WindowClass wc;
        wc.name = "TestClass";
        wc.proc = RecordingProc;
        ASSERT_TRUE(RegisterClass(wc));
        EXPECT_FALSE(RegisterClass(wc)) << "a class name is registered once";
    }
    void TearDown() override {
        ResetWindows();
        ResetMessageQueue();
        SetBackend(nullptr);
    }
    // Runs the message loop until the queue is empty and returns the message numbers in the order
    // taken. WM_QUIT is returned but not dispatched, and ends the loop at once.
    std::vector<UINT> Drain() {
        std::vector<UINT> out;
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            out.push_back(m.message);
            if (m.message == WM_QUIT)
                break;
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
        return out;
    }
    // Not owned, and valid only until the next SetBackend; a test that swaps the backend must set
    // it again.
    headless::HeadlessBackend* headless = nullptr;
};

TEST_F(PlatformTest, PackingKeepsSignedCoordinates) {
    // -5 is stored as the 16 bits 0xFFFB and must be sign-extended when read. 40001 is above
    // 32767, so LOWORD must stay unsigned.
    const LPARAM l = MAKELPARAM(-5, 700);
    EXPECT_EQ(GET_X_LPARAM(l), -5);
    EXPECT_EQ(GET_Y_LPARAM(l), 700);
    EXPECT_EQ(LOWORD(MAKEWPARAM(40001, 1)), 40001);
    EXPECT_EQ(HIWORD(MAKEWPARAM(40001, 1)), 1);
}

TEST_F(PlatformTest, QuitComesAfterWaitingMessagesAndCarriesItsCode) {
    HWND w = CreateWindowEx(0, "TestClass", "t", WS_CAPTION, 0, 0, 100, 100);
    ASSERT_NE(w, nullptr);
    PostQuitMessage(7);
    // Posted after the quit, yet taken first: the quit waits until no posted message is left, then
    // is handed out once.
    PostMessage(w, WM_USER, 1, 2);
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER);
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 7u);
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(PlatformTest, RangeRemovalTakesOnlyInputMessages) {
    HWND w = CreateWindowEx(0, "TestClass", "t", WS_CAPTION, 0, 0, 100, 100);
    PostMessage(w, WM_KEYDOWN, 'A', 1);
    PostMessage(w, WM_USER, 0, 0);
    PostMessage(w, WM_LBUTTONDOWN, 0, 0);
    MSG m;
    int removed = 0;
    // Both ends of the range count. In Win32 numbering it is 0x100 to 0x209, which takes in
    // WM_LBUTTONDOWN (0x201) and leaves WM_USER (0x400).
    while (PeekMessage(&m, nullptr, WM_KEYDOWN, WM_MBUTTONDBLCLK, PM_REMOVE))
        ++removed;
    EXPECT_EQ(removed, 2);
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER);
}

TEST_F(PlatformTest, AnyKeyDownFollowsEachKeysStateThroughRepeatsButtonsAndAReset) {
    struct Step {
        const char* what;
        int key; // 0: a mouse-button message instead
        bool down;
        UINT button;
        bool anyAfter;
    };
    // The repeat and the second release of A must change nothing. With A and the button held, two
    // are down; releasing A leaves one, and counting its release again would give none while the
    // button is still held. Counting the repeat would leave one after all are up.
    const Step steps[] = {
        {"nothing held yet", -1, false, 0, false},
        {"A goes down", 'A', true, 0, true},
        {"A again (a repeat)", 'A', true, 0, true},
        {"the left button goes down", 0, false, WM_LBUTTONDOWN, true},
        {"A goes up", 'A', false, 0, true},
        {"A up again", 'A', false, 0, true},
        {"the left button goes up", 0, false, WM_LBUTTONUP, false},
        {"a key outside the table", 300, true, 0, false},
        {"B goes down", 'B', true, 0, true},
    };
    for (const Step& s : steps) {
        if (s.key > 0)
            SetKeyDown(s.key, s.down);
        else if (s.key == 0)
            NoteMouseButton(s.button);
        EXPECT_EQ(AnyAsyncKeyDown(), s.anyAfter) << s.what;
    }
    // A reset lets go of B with the rest.
    ResetMessageQueue();
    EXPECT_FALSE(AnyAsyncKeyDown());
    EXPECT_FALSE(GetAsyncKeyState('B') & 0x8000);
    SetKeyDown('B', true);
    EXPECT_TRUE(AnyAsyncKeyDown()) << "a key down after the reset counts from none";
    SetKeyDown('B', false);
    EXPECT_FALSE(AnyAsyncKeyDown());
}

TEST_F(PlatformTest, TranslateMakesCharactersAndAcceleratorsSendCommands) {
    HWND w = CreateWindowEx(0, "TestClass", "t", WS_CAPTION, 0, 0, 100, 100);
    gSeen.clear();
    // All five are posted before the first is taken, so the upper-case 'A' shows that Shift is
    // judged as messages are taken, not as they are posted.
    PostMessage(w, WM_KEYDOWN, VK_SHIFT, 1);
    PostMessage(w, WM_KEYDOWN, 'A', 1);
    PostMessage(w, WM_KEYUP, VK_SHIFT, 1);
    PostMessage(w, WM_KEYDOWN, '1', 1);
    PostMessage(w, WM_KEYDOWN, VK_RETURN, 1);
    std::vector<WPARAM> chars;
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_CHAR)
            chars.push_back(m.wParam);
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    EXPECT_EQ(chars, (std::vector<WPARAM>{'A', '1', '\r'}));

    AcceleratorTable table;
    table.entries.push_back({FVIRTKEY | FCONTROL, 'Q', 40001});
    PostMessage(w, WM_KEYDOWN, VK_CONTROL, 1);
    PostMessage(w, WM_KEYDOWN, 'Q', 1);
    gSeen.clear();
    int commands = 0;
    // Nothing is dispatched here, so the WM_COMMAND in gSeen was delivered by TranslateAccelerator
    // itself.
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
        if (TranslateAccelerator(w, &table, &m))
            ++commands;
    EXPECT_EQ(commands, 1);
    EXPECT_EQ(gSeen, (std::vector<UINT>{WM_COMMAND}));
    // Without Ctrl the key is just a key.
    PostMessage(w, WM_KEYUP, VK_CONTROL, 1);
    PostMessage(w, WM_KEYDOWN, 'Q', 1);
    commands = 0;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
        if (TranslateAccelerator(w, &table, &m))
            ++commands;
    EXPECT_EQ(commands, 0);
}

TEST_F(PlatformTest, ShowingActivatesAndCloseDestroys) {
    HWND w = CreateWindowEx(0, "TestClass", "t", WS_CAPTION | WS_THICKFRAME, 10, 20, 200, 100);
    Rect client;
    ASSERT_TRUE(GetClientRect(w, &client));
    // The frame takes 4 pixels on each side and the caption 19 at the top, leaving 192 by 73. The
    // client origin is therefore 10 + 4 = 14 across and 20 + 4 + 19 = 43 down.
    EXPECT_EQ(client, (Rect{0, 0, 200 - 8, 100 - 8 - 19}));
    Point origin{0, 0};
    ClientToScreen(w, &origin);
    EXPECT_EQ(origin, (Point{14, 43}));
    EXPECT_FALSE(IsAppActive());
    ShowWindow(w, SW_SHOWDEFAULT);
    EXPECT_TRUE(IsAppActive());
    // Cleared after the window is shown, so both messages searched for below must arrive while the
    // queue is drained.
    gSeen.clear();
    Drain();
    EXPECT_NE(std::find(gSeen.begin(), gSeen.end(), UINT(WM_ACTIVATEAPP)), gSeen.end());
    EXPECT_NE(std::find(gSeen.begin(), gSeen.end(), UINT(WM_SIZE)), gSeen.end());

    ShowWindow(w, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(w));
    EXPECT_EQ(GetShowState(w), SW_SHOWMINIMIZED);
    EXPECT_FALSE(IsAppActive());

    PostMessage(w, WM_CLOSE, 0, 0);
    Drain();
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(FindWindow("TestClass"), nullptr);
}

TEST_F(PlatformTest, MessageBoxesAnswerFromTheScriptElseTheirDefault) {
    headless->PushMessageBoxAnswer(IDRETRY);
    // Uses up the one scripted answer; the next two boxes fall back to their default button.
    EXPECT_EQ(MessageBox(nullptr, "t\x80xt", "cap", MB_ABORTRETRYIGNORE), IDRETRY);
    EXPECT_EQ(MessageBox(nullptr, "again", nullptr, MB_ABORTRETRYIGNORE | MB_DEFBUTTON3), IDIGNORE);
    EXPECT_EQ(MessageBox(nullptr, "no", "c", MB_YESNO | MB_DEFBUTTON2), IDNO);
    ASSERT_EQ(headless->ShownBoxes().size(), 3u);
    EXPECT_EQ(headless->ShownBoxes()[0].text, "t\xE2\x82\xACxt") << "shown as UTF-8";
    EXPECT_EQ(headless->ShownBoxes()[1].caption, "Error");
}

TEST(CodePage, RoundTripsAndReplacesWhatHasNoForm) {
    std::string all;
    // Leaves out zero and the five bytes to which code page 1252 gives no character; the other 250
    // must come back unchanged.
    for (int b = 1; b < 256; ++b)
        if (b < 0x80 || b >= 0xA0 ||
            (b != 0x81 && b != 0x8D && b != 0x8F && b != 0x90 && b != 0x9D))
            all += static_cast<char>(b);
    EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(all)), all);
    EXPECT_EQ(Utf8ToAnsi("\xE6\x97\xA5x\xC3"), "?x?") << "no form, then a cut sequence";
    EXPECT_EQ(CodePointToAnsi(0x20AC), 0x80);
}

TEST_F(PlatformTest, SingleInstanceGuardRefusesASecondHolderAndRaisesTheFirst) {
    // The process id keeps test runs going on at the same time from sharing a guard.
    const std::string name = "tq5-test-guard-" + std::to_string(getpid());
    bool exists = true;
    auto guard = AcquireSingleInstance(name.c_str(), &exists);
    ASSERT_NE(guard, nullptr);
    EXPECT_FALSE(exists);
    auto second = AcquireSingleInstance(name.c_str(), &exists);
    EXPECT_EQ(second, nullptr);
    EXPECT_TRUE(exists);

    // This process plays both copies, holding the guard and sending the request. The test never
    // shows the window itself, so its activation comes from the request.
    HWND w = CreateWindowEx(0, "TestClass", "t", WS_CAPTION, 0, 0, 100, 100);
    EXPECT_TRUE(BringOtherInstanceToFront(name.c_str(), "TestClass"));
    // The request is carried out on this thread at the next peek.
    Drain();
    EXPECT_TRUE(IsAppActive());
    EXPECT_EQ(GetShowState(w), SW_SHOWNORMAL);
    EXPECT_EQ(headless->RaiseCount(), 1);

    guard.reset();
    EXPECT_FALSE(BringOtherInstanceToFront(name.c_str(), "TestClass"));
    auto again = AcquireSingleInstance(name.c_str(), &exists);
    EXPECT_NE(again, nullptr) << "released with its holder";
}

// Another thread posts (and so wakes the backend) while the main thread replaces the backend:
// no wake may reach a backend being destroyed.
TEST_F(PlatformTest, WakesFromAnotherThreadNeverReachAReplacedBackend) {
    std::atomic<bool> stop{false};
    std::thread poster([&] {
        while (!stop.load())
            PostRaiseRequest("NoSuchClass");
    });
    for (int i = 0; i < 2000; ++i)
        SetBackend(std::make_unique<headless::HeadlessBackend>());
    stop = true;
    poster.join();
    // The loop destroyed the backend the fixture pointed to, so a fresh one is installed and
    // noted.
    auto backend = std::make_unique<headless::HeadlessBackend>();
    headless = backend.get();
    SetBackend(std::move(backend));
    Drain();
}

} // namespace
