#include "platform/backend/sdl/sdl_input_recorder.h"

#include "platform/os/key_of_char.h"
#include "platform/os/message_queue.h"
#include "platform/os/virtual_keys.h"

namespace plat::sdl {

void InputRecorder::KeyState(const InputEvent& event) {
    const bool down = event.message == WM_KEYDOWN || event.message == WM_SYSKEYDOWN;
    if (event.wParam == VK_SHIFT)
        mShift = down;
    else if (event.wParam == VK_CONTROL)
        mControl = down;
}

void InputRecorder::Record(const InputEvent& event) {
    const UINT message = event.message;
    if (message == WM_CHAR && mPress) {
        const InputEvent press = *mPress;
        mPress.reset();
        const int key = static_cast<int>(press.wParam);
        const short replayed = UsLayoutKeyOfCharacter(static_cast<char>(event.wParam));
        // The replay types this very character from the press (Shift as it is then).
        if (replayed == static_cast<short>(key | (mShift ? 0x100 : 0))) {
            Write(press);
            return;
        }
        if (key >= 0 && key < 256)
            mTyped.set(static_cast<std::size_t>(key));
        Write(event);
        return;
    }
    Flush();
    KeyState(event);
    const bool keyUp = message == WM_KEYUP || message == WM_SYSKEYUP;
    if (keyUp && event.wParam < 256 && mTyped.test(event.wParam)) {
        mTyped.reset(event.wParam);
        return;
    }
    // Only a plain press can make a character at the replay that the window typed as well;
    // with Control held it makes a control code, which the window does not type.
    if (message == WM_KEYDOWN && !mControl && event.wParam < 256 &&
        UsLayoutCharacterOfKey(static_cast<int>(event.wParam)) != 0) {
        mPress = event;
        return;
    }
    Write(event);
}

void InputRecorder::Write(InputEvent event) {
    // A difference: the tick count may wrap during the session.
    event.time -= mStart;
    mSink(event);
}

void InputRecorder::Flush() {
    if (!mPress)
        return;
    const InputEvent press = *mPress;
    mPress.reset();
    Write(press);
}

} // namespace plat::sdl
