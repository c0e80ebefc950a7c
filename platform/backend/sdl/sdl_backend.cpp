#include "platform/backend/sdl/sdl_backend.h"

#include "platform/backend/sdl/sdl_compose_cache.h"
#include "platform/backend/sdl/sdl_display.h"
#include "platform/backend/sdl/sdl_input_recorder.h"
#include "platform/backend/sdl/sdl_keymap.h"
#include "platform/backend/sdl/sdl_library.h"
#include "platform/backend/sdl/sdl_replay.h"
#include "platform/backend/sdl/sdl_session_bus.h"
#include "platform/display/window_message_box.h"
#include "platform/os/clock.h"
#include "platform/os/codepage.h"
#include "platform/os/dialog.h"
#include "platform/os/input_journal.h"
#include "platform/os/key_of_char.h"
#include "platform/os/message_queue.h"
#include "platform/os/termination.h"
#include "platform/os/virtual_keys.h"
#include "platform/os/window.h"
#include "platform/os/window_registry.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace plat::sdl {
namespace {

class SdlBackend : public Backend {
public:
    explicit SdlBackend(Uint32 wakeEvent)
        : mWakeEvent(wakeEvent), mReplay(SdlReplay::FromEnvironment()) {
        if (const char* path = std::getenv("TQ5_RECORD_INPUT"); path != nullptr && *path != '\0')
            if (!mJournal.Open(path))
                std::fprintf(stderr, "%s: the input journal cannot be written\n", path);
    }
    ~SdlBackend() override {
        ReleaseDisplay();
        // The replay's clock goes before SDL's audio: a sound output still open then follows
        // the wall clock again instead of waiting for ticks that no longer come.
        mReplay.reset();
        Sdl().SDL_Quit();
    }

    std::unique_ptr<DisplayHost> MakeDisplayHost() override {
        return CreateSdlDisplayHost(mReplay.get());
    }

    const char* Name() const override { return "sdl"; }
    // A replayed journal's keys type as the headless backend makes them type (a US layout):
    // the window's own text input is not the player's then, and a journal gives the same
    // messages whichever backend plays it.
    bool CharactersFromKeys() const override { return mReplay != nullptr; }
    // The keyboard's own layout: the key whose unshifted character this is; the US layout
    // for shifted characters and for those the layout has no key for.
    short KeyOfCharacter(char character) override {
        const SDL_Scancode scancode = Sdl().SDL_GetScancodeFromKey(
            static_cast<SDL_Keycode>(static_cast<unsigned char>(character)));
        const int vk = scancode != SDL_SCANCODE_UNKNOWN ? ScancodeToVirtualKey(scancode) : 0;
        if (vk <= 0)
            return UsLayoutKeyOfCharacter(character);
        return static_cast<short>(GenericVirtualKey(vk));
    }

    // The keyboard's own layout for the key's unshifted character; the US layout where the
    // layout has no printable character for it. SDL knows no caret blink time: the base's
    // default stands.
    int CharacterOfKey(int virtualKey) override {
        for (int scancode = 1; scancode < SDL_NUM_SCANCODES; ++scancode) {
            if (ScancodeToVirtualKey(scancode) != virtualKey)
                continue;
            const SDL_Keycode key =
                Sdl().SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode));
            if (key >= 32 && key < 127)
                return key >= 'a' && key <= 'z' ? static_cast<int>(key - 'a' + 'A')
                                                : static_cast<int>(key);
            break;
        }
        return UsLayoutCharacterOfKey(virtualKey);
    }

    bool CreateNativeWindow(WindowState& w) override {
        Uint32 flags = SDL_WINDOW_HIDDEN;
        if (w.fullScreen)
            flags |= SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_ALWAYS_ON_TOP;
        SDL_Rect r{w.clientRect.left, w.clientRect.top, std::max(w.clientRect.Width(), 1),
                   std::max(w.clientRect.Height(), 1)};
        // A full-screen window covers the desktop even where no window manager makes it so;
        // the display scales its frames to it.
        if (w.fullScreen)
            Sdl().SDL_GetDisplayBounds(0, &r);
        SDL_Window* window =
            Sdl().SDL_CreateWindow(AnsiToUtf8(w.title).c_str(), r.x, r.y, r.w, r.h, flags);
        if (!window)
            return false;
        w.native = window;
        w.nativeId = Sdl().SDL_GetWindowID(window);
        return true;
    }

    void DestroyNativeWindow(WindowState& w) override {
        if (w.native) {
            std::erase(mUnplaced, static_cast<SDL_Window*>(w.native));
            ForgetWindow(&Display(), static_cast<SDL_Window*>(w.native));
            Sdl().SDL_DestroyWindow(static_cast<SDL_Window*>(w.native));
        }
        w.native = nullptr;
        w.nativeId = 0;
    }

    void ShowNativeWindow(WindowState& w, int command) override {
        auto* window = static_cast<SDL_Window*>(w.native);
        if (!window)
            return;
        if (command != SW_HIDE)
            PlaceDeferred(w);
        switch (command) {
        case SW_HIDE:
            Sdl().SDL_HideWindow(window);
            break;
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED:
            Sdl().SDL_MinimizeWindow(window);
            break;
        case SW_SHOWMAXIMIZED:
            Sdl().SDL_ShowWindow(window);
            if (!w.fullScreen)
                Sdl().SDL_MaximizeWindow(window);
            break;
        default:
            Sdl().SDL_ShowWindow(window);
            if (Sdl().SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED)
                Sdl().SDL_RestoreWindow(window);
            break;
        }
        // The window is blanked when the display server exposes it, which showing it does:
        // blanking it here as well cost a whole frame's present and a round trip.
    }

    void RaiseNativeWindow(WindowState& w) override {
        if (auto* window = static_cast<SDL_Window*>(w.native))
            Sdl().SDL_RaiseWindow(window);
    }

    // SDL waits for the display server to confirm each move and each resize, a dozen round
    // trips between them. A hidden window is placed once, as it is shown, however often the
    // engine placed it before; a window already where it is asked to be is left alone.
    void MoveNativeWindow(WindowState& w) override {
        if (auto* window = static_cast<SDL_Window*>(w.native)) {
            if (w.fullScreen)
                return;
            if (Sdl().SDL_GetWindowFlags(window) & SDL_WINDOW_HIDDEN) {
                if (std::find(mUnplaced.begin(), mUnplaced.end(), window) == mUnplaced.end())
                    mUnplaced.push_back(window);
                return;
            }
            Place(w, window);
        }
    }

    void SetNativeTitle(WindowState& w) override {
        if (auto* window = static_cast<SDL_Window*>(w.native))
            Sdl().SDL_SetWindowTitle(window, AnsiToUtf8(w.title).c_str());
    }

    int GetSystemMetric(int index) override {
        SDL_Rect primary{0, 0, 640, 480};
        Sdl().SDL_GetDisplayBounds(0, &primary);
        switch (index) {
        case SM_CXSCREEN:
            return primary.w;
        case SM_CYSCREEN:
            return primary.h;
        case SM_CXDRAG:
        case SM_CYDRAG:
            // The system's usual drag distance; SDL does not say the desktop's own.
            return 4;
        case SM_XVIRTUALSCREEN:
        case SM_YVIRTUALSCREEN:
        case SM_CXVIRTUALSCREEN:
        case SM_CYVIRTUALSCREEN: {
            SDL_Rect all = primary;
            const int displays = Sdl().SDL_GetNumVideoDisplays();
            for (int i = 1; i < displays; ++i) {
                SDL_Rect r;
                if (Sdl().SDL_GetDisplayBounds(i, &r) == 0)
                    Sdl().SDL_UnionRect(&all, &r, &all);
            }
            return index == SM_XVIRTUALSCREEN    ? all.x
                   : index == SM_YVIRTUALSCREEN  ? all.y
                   : index == SM_CXVIRTUALSCREEN ? all.w
                                                 : all.h;
        }
        default:
            // The window manager draws frames and captions outside SDL's client area.
            return 0;
        }
    }

    void PollEvents() override {
        SDL_Event event;
        while (Sdl().SDL_PollEvent(&event))
            Translate(event);
        mRecorder.Flush();
        if (mReplay)
            mReplay->Poll();
        Display().ShowPending();
        // The system ends the program, nobody is there to be asked; posted at every poll, so
        // that a quit a start-up wait took and dropped comes again.
        if (TerminationRequested())
            PostQuitMessage(0);
    }

    bool PassStillFrame() override {
        if (!mReplay)
            return false;
        // The frozen picture stands for the frame: the replay's beat moves and paces it.
        mReplay->Refresh();
        return true;
    }

    void WaitEvents(int timeoutMs) override {
        // In slices of a tenth of a second, timed by the wall (the game's clock may be a
        // replay's): a termination signal wakes no wait of SDL's.
        using WallClock = std::chrono::steady_clock;
        const WallClock::time_point end = WallClock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            int slice = 100;
            if (timeoutMs >= 0) {
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(end - WallClock::now())
                        .count();
                if (left <= 0)
                    return;
                slice = static_cast<int>(std::min<long long>(slice, left));
            }
            if (Sdl().SDL_WaitEventTimeout(nullptr, slice) != 0 || TerminationRequested())
                return;
        }
    }

    void Wake() override {
        SDL_Event event{};
        event.type = mWakeEvent;
        Sdl().SDL_PushEvent(&event);
    }

    void WarpMouse(WindowState& w, Point client) override {
        if (auto* window = static_cast<SDL_Window*>(w.native))
            Sdl().SDL_WarpMouseInWindow(window, client.x, client.y);
    }

    void SetCursorVisible(bool visible) override {
        Sdl().SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
    }

    void CaptureMouse(WindowState*, bool on) override {
        Sdl().SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE);
    }

    bool HasClipboardText() override { return Sdl().SDL_HasClipboardText() == SDL_TRUE; }
    std::string GetClipboardText() override {
        char* text = Sdl().SDL_GetClipboardText();
        std::string out = text ? text : "";
        Sdl().SDL_free(text);
        return out;
    }
    bool SetClipboardText(const std::string& textUtf8) override {
        return Sdl().SDL_SetClipboardText(textUtf8.c_str()) == 0;
    }

    // About half a 1280-pixel screen in the box's font: a long line (a save's full path and
    // the warning after it) stays on the screen.
    static constexpr std::size_t kMessageBoxColumns = 72;

    int MessageBox(WindowState* owner, const std::string& text, const std::string& caption,
                   unsigned type) override {
        // Over the game's window the box is drawn in its picture and takes the window's keys:
        // the system's box would need a window manager to give it the keyboard. Before the
        // window shows anything, the system's box says it.
        auto* window = owner != nullptr ? static_cast<SDL_Window*>(owner->native) : nullptr;
        if (window != nullptr && !(Sdl().SDL_GetWindowFlags(window) & SDL_WINDOW_HIDDEN))
            if (const int answer = ShowWindowMessageBox(Display(), *owner, text, caption, type))
                return answer;
        static const SDL_MessageBoxButtonData kSets[6][3] = {
            {{0, IDOK, "OK"}, {}, {}},
            {{0, IDOK, "OK"}, {0, IDCANCEL, "Cancel"}, {}},
            {{0, IDABORT, "Abort"}, {0, IDRETRY, "Retry"}, {0, IDIGNORE, "Ignore"}},
            {{0, IDYES, "Yes"}, {0, IDNO, "No"}, {0, IDCANCEL, "Cancel"}},
            {{0, IDYES, "Yes"}, {0, IDNO, "No"}, {}},
            {{0, IDRETRY, "Retry"}, {0, IDCANCEL, "Cancel"}, {}}};
        static const int kCounts[6] = {1, 2, 3, 3, 2, 2};
        const unsigned kind = std::min(type & MB_TYPEMASK, 5u);
        const int defaultAnswer = DefaultMessageBoxAnswer(type);
        SDL_MessageBoxButtonData buttons[3];
        for (int i = 0; i < kCounts[kind]; ++i) {
            buttons[i] = kSets[kind][i];
            if (buttons[i].buttonid == defaultAnswer)
                buttons[i].flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
            // Escape cancels, or closes a box that has only OK.
            if (buttons[i].buttonid == (kCounts[kind] == 1 ? IDOK : IDCANCEL))
                buttons[i].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        }
        const unsigned icon = type & MB_ICONMASK;
        SDL_MessageBoxData data{};
        data.flags = icon == MB_ICONHAND          ? SDL_MESSAGEBOX_ERROR
                     : icon == MB_ICONEXCLAMATION ? SDL_MESSAGEBOX_WARNING
                                                  : SDL_MESSAGEBOX_INFORMATION;
        data.window = owner ? static_cast<SDL_Window*>(owner->native) : nullptr;
        data.title = caption.c_str();
        // The window system's box draws each line as it comes, however long.
        const std::string message = WrapMessageText(text, kMessageBoxColumns);
        data.message = message.c_str();
        data.numbuttons = kCounts[kind];
        data.buttons = buttons;
        int pressed = 0;
        if (Sdl().SDL_ShowMessageBox(&data, &pressed) != 0 || pressed <= 0) {
            // No box could be shown (no window system for it): say it on the terminal and
            // take the default button.
            std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
            return defaultAnswer;
        }
        return pressed;
    }

private:
    void PlaceDeferred(WindowState& w) {
        auto* window = static_cast<SDL_Window*>(w.native);
        const auto at = std::find(mUnplaced.begin(), mUnplaced.end(), window);
        if (at == mUnplaced.end())
            return;
        mUnplaced.erase(at);
        if (!w.fullScreen)
            Place(w, window);
    }

    static void Place(const WindowState& w, SDL_Window* window) {
        int x = 0, y = 0, width = 0, height = 0;
        Sdl().SDL_GetWindowPosition(window, &x, &y);
        Sdl().SDL_GetWindowSize(window, &width, &height);
        if (x != w.clientRect.left || y != w.clientRect.top)
            Sdl().SDL_SetWindowPosition(window, w.clientRect.left, w.clientRect.top);
        const int wantWidth = std::max(w.clientRect.Width(), 1);
        const int wantHeight = std::max(w.clientRect.Height(), 1);
        if (width != wantWidth || height != wantHeight)
            Sdl().SDL_SetWindowSize(window, wantWidth, wantHeight);
    }

    // Black until the display presents; everything on the window goes through its renderer.
    static void Blank(SDL_Window* window) {
        if (SDL_Renderer* renderer = GetWindowRenderer(window)) {
            Sdl().SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
            Sdl().SDL_RenderClear(renderer);
            Sdl().SDL_RenderPresent(renderer);
        }
    }

    static HWND FindById(Uint32 id) {
        for (int i = 0; i < WindowCount(); ++i)
            if (WindowAt(i)->nativeId == id)
                return WindowAt(i);
        return nullptr;
    }

    static WPARAM MouseFlags() {
        const Uint32 buttons = Sdl().SDL_GetMouseState(nullptr, nullptr);
        const SDL_Keymod mods = Sdl().SDL_GetModState();
        WPARAM flags = 0;
        if (buttons & SDL_BUTTON_LMASK)
            flags |= MK_LBUTTON;
        if (buttons & SDL_BUTTON_RMASK)
            flags |= MK_RBUTTON;
        if (buttons & SDL_BUTTON_MMASK)
            flags |= MK_MBUTTON;
        if (mods & KMOD_SHIFT)
            flags |= MK_SHIFT;
        if (mods & KMOD_CTRL)
            flags |= MK_CONTROL;
        return flags;
    }

    static void UpdateRects(HWND w) {
        auto* window = static_cast<SDL_Window*>(w->native);
        int x = 0, y = 0, cw = 0, ch = 0;
        Sdl().SDL_GetWindowPosition(window, &x, &y);
        Sdl().SDL_GetWindowSize(window, &cw, &ch);
        int top = 0, left = 0, bottom = 0, right = 0;
        Sdl().SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right);
        const Rect client{x, y, x + cw, y + ch};
        UpdateWindowGeometry(w, Rect{x - left, y - top, x + cw + right, y + ch + bottom}, client);
    }

    void TranslateWindowEvent(const SDL_WindowEvent& e) {
        HWND w = FindById(e.windowID);
        if (!w)
            return;
        switch (e.event) {
        case SDL_WINDOWEVENT_SHOWN:
            // A window shown by the program comes to the front and takes the focus, even
            // without a window manager to hand it over.
            SetAppActive(true);
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            Blank(static_cast<SDL_Window*>(w->native));
            ForgetShownFrame(&Display());
            InvalidateRect(w, nullptr);
            break;
        case SDL_WINDOWEVENT_MOVED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            UpdateRects(w);
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            SetWindowMinimized(w, true);
            SetAppActive(false);
            break;
        case SDL_WINDOWEVENT_MAXIMIZED:
            w->maximized = true;
            SetWindowMinimized(w, false);
            break;
        case SDL_WINDOWEVENT_RESTORED:
            w->maximized = false;
            SetWindowMinimized(w, false);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            SetAppActive(true);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            SetAppActive(false);
            break;
        case SDL_WINDOWEVENT_ENTER:
            PostMessage(w, WM_SETCURSOR, 0, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
            break;
        case SDL_WINDOWEVENT_CLOSE:
            PostMessage(w, WM_CLOSE, 0, 0);
            break;
        default:
            break;
        }
    }

    void TranslateKey(const SDL_KeyboardEvent& e) {
        const int vk = GenericVirtualKey(ScancodeToVirtualKey(e.keysym.scancode));
        if (vk == 0)
            return;
        HWND w = FindById(e.windowID);
        if (!w && WindowCount() > 0)
            w = WindowAt(0);
        const bool down = e.type == SDL_KEYDOWN;
        const bool alt = (Sdl().SDL_GetModState() & KMOD_ALT) != 0;
        SetKeyDown(vk, down);
        LPARAM l = 1;
        if (IsExtendedKey(e.keysym.scancode))
            l |= 1 << 24;
        if (alt)
            l |= 1 << 29;
        if (!down || e.repeat)
            l |= 1 << 30;
        if (!down)
            l |= static_cast<LPARAM>(0x80000000u);
        const bool system = alt || vk == VK_F10;
        const UINT message =
            down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
        Deliver(w, message, static_cast<WPARAM>(vk),
                static_cast<LPARAM>(static_cast<std::int32_t>(l)));
    }

    // Posts an input message, writing it to the input journal when one is kept.
    void Deliver(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
        if (mJournal.IsOpen()) {
            // The points to come lie in this window: its size goes first, and again when the
            // player chose another screen size, after the events held back that came before.
            int width = 0, height = 0;
            if (auto* window = w != nullptr ? static_cast<SDL_Window*>(w->native) : nullptr)
                Sdl().SDL_GetWindowSize(window, &width, &height);
            const JournalScreen screen{width, height};
            if (!mScreenWritten || screen != mWrittenScreen) {
                if (mScreenWritten)
                    mRecorder.Flush();
                mJournal.WriteScreen(screen);
                mScreenWritten = true;
                mWrittenScreen = screen;
            }
        }
        if (mJournal.IsOpen())
            mRecorder.Record(InputEvent{TimeGetTime(), message, wParam, lParam});
        PostMessage(w, message, wParam, lParam);
    }

    // While a journal plays, the window's own keyboard and mouse are not the player's: the
    // pointer the game warps comes back as motion, and a hand on the keys would change the run.
    static bool IsPlayersInput(Uint32 type) {
        switch (type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        case SDL_TEXTINPUT:
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            return true;
        default:
            return false;
        }
    }

    void Translate(const SDL_Event& event) {
        if (event.type == mWakeEvent || (mReplay && IsPlayersInput(event.type)))
            return;
        switch (event.type) {
        case SDL_QUIT:
            // Only a termination signal comes this way (a window's close button is a window
            // event), where SDL's own handler caught it: the program installs its own first.
            PostQuitMessage(0);
            break;
        case SDL_WINDOWEVENT:
            TranslateWindowEvent(event.window);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            TranslateKey(event.key);
            break;
        case SDL_TEXTINPUT: {
            HWND w = FindById(event.text.windowID);
            if (!w && WindowCount() > 0)
                w = WindowAt(0);
            for (char ch : Utf8ToAnsi(event.text.text))
                Deliver(w, WM_CHAR, static_cast<unsigned char>(ch), 1);
            break;
        }
        case SDL_MOUSEMOTION:
            if (HWND w = FindById(event.motion.windowID))
                Deliver(w, WM_MOUSEMOVE, MouseFlags(), MAKELPARAM(event.motion.x, event.motion.y));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            HWND w = FindById(event.button.windowID);
            if (!w)
                break;
            const bool down = event.type == SDL_MOUSEBUTTONDOWN;
            const bool twice = down && event.button.clicks == 2;
            UINT message;
            switch (event.button.button) {
            case SDL_BUTTON_LEFT:
                message = twice ? WM_LBUTTONDBLCLK : down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
                break;
            case SDL_BUTTON_RIGHT:
                message = twice ? WM_RBUTTONDBLCLK : down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
                break;
            case SDL_BUTTON_MIDDLE:
                message = twice ? WM_MBUTTONDBLCLK : down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
                break;
            default:
                return;
            }
            NoteMouseButton(message);
            Deliver(w, message, MouseFlags(), MAKELPARAM(event.button.x, event.button.y));
            break;
        }
        default:
            break;
        }
    }

    Uint32 mWakeEvent;
    InputJournalWriter mJournal;
    bool mScreenWritten = false;
    JournalScreen mWrittenScreen;
    InputRecorder mRecorder{TimeGetTime(),
                            [this](const InputEvent& event) { mJournal.Write(event); }};
    std::unique_ptr<SdlReplay> mReplay;
    // Hidden windows moved since they were last placed on the display.
    std::vector<SDL_Window*> mUnplaced;
};

} // namespace

std::unique_ptr<Backend> CreateSdlBackend(const char* windowClass, std::string* error) {
    if (LoadSdlLibrary(error) == nullptr)
        return nullptr;
    if (windowClass && *windowClass)
        setenv("SDL_VIDEO_X11_WMCLASS", windowClass, 1);
    Sdl().SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "0");
    // Closing the window asks the game first; SDL must not add a quit of its own.
    Sdl().SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    int started = 0;
    {
        const NoLaunchedSessionBus noLaunchedBus;
        const ComposeCache composeCache;
        started = Sdl().SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
    if (started != 0) {
        if (error)
            *error = Sdl().SDL_GetError();
        return nullptr;
    }
    // Without a display SDL falls back to drawing into memory, where nobody would see the
    // game: that is no display, unless SDL_VIDEODRIVER asked for it.
    const char* driver = Sdl().SDL_GetCurrentVideoDriver();
    const std::string drawsInMemory = driver != nullptr ? driver : "";
    if ((drawsInMemory == "offscreen" || drawsInMemory == "dummy") &&
        std::getenv("SDL_VIDEODRIVER") == nullptr) {
        if (error)
            *error = "SDL found no display, only its " + drawsInMemory + " driver";
        Sdl().SDL_Quit();
        return nullptr;
    }
    const Uint32 wake = Sdl().SDL_RegisterEvents(1);
    if (wake == static_cast<Uint32>(-1)) {
        if (error)
            *error = "no user event available";
        Sdl().SDL_Quit();
        return nullptr;
    }
    return std::make_unique<SdlBackend>(wake);
}

} // namespace plat::sdl
