#pragma once
// What the platform layer keeps for each window; backends read and update it.
#include "platform/os/types.h"

#include <cstdint>
#include <string>

namespace plat {

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

struct WindowState {
    std::string className;
    std::string title; // Windows-1252
    WNDPROC proc = nullptr;
    unsigned style = 0;
    unsigned exStyle = 0;
    Rect windowRect; // screen coordinates, frame included
    Rect clientRect; // screen coordinates
    bool visible = false;
    bool minimized = false;
    bool maximized = false;
    bool fullScreen = false; // created top-most: the full-screen window
    bool active = false;     // the application's window has the focus
    Rect invalid;            // area waiting for WM_PAINT
    bool paintPending = false;
    void* native = nullptr;
    std::uint32_t nativeId = 0;
};

} // namespace plat
