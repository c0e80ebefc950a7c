// A session recorded in a window replays the text that was typed in it, once: the window's
// characters and the replay's characters made from keys do not both reach the game.
#include "platform/backend/sdl/sdl_input_recorder.h"
#include "platform/os/message_queue.h"
#include "platform/os/virtual_keys.h"
#include "platform/os/window.h"
#include "tests/support/headless_session.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace plat;

namespace {
// What the window delivered in one poll: a key's press with the characters its layout typed
// (none for a key without one), then in the next its release; or characters alone (vk 0, an
// input method).
struct Stroke {
    int vk;
    std::string typed;
    bool press = true;
    bool release = true;
};

struct Case {
    const char* what;
    std::vector<Stroke> strokes;
    std::string replayed;
};

// The window's session, its ticks counting from `start`.
std::vector<InputEvent> Record(const std::vector<Stroke>& strokes, std::uint32_t start = 70000) {
    std::vector<InputEvent> journal;
    sdl::InputRecorder recorder(start, [&](const InputEvent& e) { journal.push_back(e); });
    // A stroke every 10 ms from the start, each due at its own poll of the replay.
    std::uint32_t time = start;
    for (const Stroke& s : strokes) {
        time += 10;
        if (s.vk != 0 && s.press)
            recorder.Record({time, WM_KEYDOWN, static_cast<WPARAM>(s.vk), 1});
        for (char c : s.typed)
            recorder.Record({time, WM_CHAR, static_cast<unsigned char>(c), 1});
        recorder.Flush();
        if (s.vk != 0 && s.release) {
            recorder.Record({time + 5, WM_KEYUP, static_cast<WPARAM>(s.vk), 1});
            recorder.Flush();
        }
    }
    return journal;
}

// The characters a headless replay of the journal gives the game, as its message loop takes
// them.
std::string Replay(const std::vector<InputEvent>& journal) {
    HeadlessSession session(1000);
    WindowClass wc;
    wc.name = "RecorderWindow";
    wc.proc = DefWindowProc;
    RegisterClass(wc);
    HWND window = CreateWindowEx(0, "RecorderWindow", "R", 0, 0, 0, 100, 100);
    // The replay counts the journal's times from its own start, as the window's replay does.
    std::vector<InputEvent> played = journal;
    for (InputEvent& e : played)
        e.time += session.clock().Now();
    session.backend().SetInputJournal(played);
    std::string typed;
    for (int step = 0; step < 100; ++step) {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            if (msg.message == WM_CHAR)
                typed += static_cast<char>(msg.wParam);
        }
        session.clock().Advance(10);
    }
    DestroyWindow(window);
    return typed;
}
} // namespace

TEST(SdlInputRecorder, ARecordedSessionReplaysWhatWasTypedOnce) {
    const Case cases[] = {
        {"letters, a space and Shift",
         {{VK_SHIFT, "", true, false},
          {'H', "H"},
          {VK_SHIFT, "", false},
          {'I', "i"},
          {VK_SPACE, " "},
          {'2', "2"},
          {VK_OEM_2, "/"}},
         "Hi 2/"},
        {"Shift's release before the letter's",
         {{VK_SHIFT, "", true, false}, {'A', "A", true, false}},
         "A"},
        {"Caps Lock types capitals without Shift", {{'Q', "Q"}, {'E', "E"}}, "QE"},
        {"another layout's key types its own letter", {{'Y', "z"}, {VK_OEM_1, "\xf6"}}, "z\xf6"},
        {"an input method's character without a key",
         {{0, "\xe9"}, {'A', "a"}},
         "\xe9"
         "a"},
        {"Enter and Backspace type their codes without the window's text",
         {{'A', "a"}, {VK_BACK, ""}, {VK_RETURN, ""}},
         "a\x08\x0d"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Replay(Record(c.strokes)), c.replayed) << c.what;
}

TEST(SdlInputRecorder, PressesStayInOrderAndAKeyTypingAnotherCharacterBecomesThatCharacter) {
    // The game answers presses too (hot keys, the console's key): they stay in the journal,
    // each where it came.
    const std::vector<InputEvent> journal = Record({{VK_CONTROL, "", true, false},
                                                    {'P', ""},
                                                    {VK_CONTROL, "", false},
                                                    {'I', "i"},
                                                    {'Y', "z"}});
    std::vector<std::pair<UINT, WPARAM>> kept;
    for (const InputEvent& e : journal)
        kept.emplace_back(e.message, e.wParam);
    const std::vector<std::pair<UINT, WPARAM>> expected = {
        {WM_KEYDOWN, VK_CONTROL}, {WM_KEYDOWN, 'P'}, {WM_KEYUP, 'P'}, {WM_KEYUP, VK_CONTROL},
        {WM_KEYDOWN, 'I'},        {WM_KEYUP, 'I'},   {WM_CHAR, 'z'}};
    EXPECT_EQ(kept, expected);
}

TEST(SdlInputRecorder, TimesCountFromTheProgramsStartEvenAcrossTheTicksWrap) {
    for (const std::uint32_t start : {70000u, 0xFFFFFFF0u}) {
        const std::vector<InputEvent> journal = Record({{VK_RETURN, ""}, {0, "x"}}, start);
        std::vector<std::uint32_t> times;
        for (const InputEvent& e : journal)
            times.push_back(e.time);
        EXPECT_EQ(times, (std::vector<std::uint32_t>{10, 15, 20})) << start;
    }
}
