#pragma once
// The seam between the platform interface and a window system. Two backends exist: the SDL2
// one (the real program) and the headless one (tests, machines without a display). Code above
// the platform layer never sees this class; it calls the plat:: functions.
#include "platform/os/types.h"

#include <memory>
#include <string>

namespace plat {

class DisplayHost;
struct WindowState;

class Backend {
public:
    virtual ~Backend() = default;
    virtual const char* Name() const = 0;

    // ---- windows ----
    // Makes the native side of a window whose state (class, title, outer and client
    // rectangles, full-screen flag) is filled in. False when that fails.
    virtual bool CreateNativeWindow(WindowState& window) = 0;
    virtual void DestroyNativeWindow(WindowState& window) = 0;
    // Show commands as ShowWindow takes them (SW_*).
    virtual void ShowNativeWindow(WindowState& window, int command) = 0;
    virtual void RaiseNativeWindow(WindowState& window) = 0;
    virtual void MoveNativeWindow(WindowState& window) = 0;
    virtual void SetNativeTitle(WindowState& window) = 0;
    // System metrics by SM_* index.
    virtual int GetSystemMetric(int index) = 0;

    // ---- events ----
    // Turns pending native events into window messages (posted or sent).
    virtual void PollEvents() = 0;
    // Blocks until a native event arrives or Wake is called; timeout < 0 waits without limit.
    virtual void WaitEvents(int timeoutMs) = 0;
    // Any thread: ends a WaitEvents in progress or the next one.
    virtual void Wake() = 0;
    // A modal wait that shows no new frame (the picture stands frozen) takes one frame's turn.
    // A replayed journal's clock moves only with the frames shown, so under a replay the turn
    // moves it one step, paced as a frame would be, and the journal's later input comes due
    // as the player's did: true then. False without a replay; the caller waits as it would.
    virtual bool PassStillFrame() { return false; }

    // True when TranslateMessage should make WM_CHAR for printable keys from the key code
    // (a US layout); false when the backend posts characters from its own text input.
    virtual bool CharactersFromKeys() const { return true; }
    // The key that types the character (VkKeyScan's answer); the US layout unless the
    // backend knows the keyboard in use.
    virtual short KeyOfCharacter(char character);
    // The unshifted character a key types (MapVirtualKey's answer: letters in upper case), 0
    // for none; the US layout unless the backend knows the keyboard in use.
    virtual int CharacterOfKey(int virtualKey);
    // The caret's blink half-period in ms; kNoCaretBlink when the caret does not blink.
    virtual unsigned CaretBlinkTime() { return kDefaultCaretBlinkMs; }
    static constexpr unsigned kDefaultCaretBlinkMs = 530;
    static constexpr unsigned kNoCaretBlink = 0xFFFFFFFFu;

    // ---- cursor ----
    virtual void WarpMouse(WindowState& window, Point client) = 0;
    virtual void SetCursorVisible(bool visible) = 0;
    // The mouse keeps reporting to the window outside it while captured.
    virtual void CaptureMouse(WindowState*, bool) {}

    // ---- dialogs ----
    virtual int MessageBox(WindowState* owner, const std::string& textUtf8,
                           const std::string& captionUtf8, unsigned type) = 0;

    // ---- clipboard (text in UTF-8); the default keeps it inside the process ----
    virtual bool HasClipboardText() { return !mClipboardText.empty(); }
    virtual std::string GetClipboardText() { return mClipboardText; }
    virtual bool SetClipboardText(const std::string& textUtf8) {
        mClipboardText = textUtf8;
        return true;
    }

    // ---- display ----
    // The display host (drivers, modes, presentation), made on first use.
    DisplayHost& Display();

protected:
    // The headless memory host unless the backend has a screen of its own.
    virtual std::unique_ptr<DisplayHost> MakeDisplayHost();
    // For a backend whose display must go before the window system does.
    void ReleaseDisplay() { mDisplay.reset(); }

private:
    std::string mClipboardText;
    std::shared_ptr<DisplayHost> mDisplay;
};

// The backend in use; a headless one is made on first use when none was installed.
Backend& GetBackend();
// Installs a backend (null uninstalls; the next GetBackend makes a headless one).
void SetBackend(std::unique_ptr<Backend> backend);
bool HasBackend();
// Wakes the installed backend's wait; from any thread. Does nothing while none is installed,
// and never overlaps SetBackend's destruction of the backend it replaces. Threads other than
// the main thread reach the backend only through this.
void WakeBackend();

} // namespace plat
