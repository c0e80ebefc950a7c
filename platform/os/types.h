#pragma once
// Plain value types shared by the platform interface. They keep the widths and packing of the
// window-system values the engine was written against, so message handlers read them unchanged.
#include <cstdint>

namespace plat {

using UINT = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct WindowState;
using HWND = WindowState*;
// The program instance: only ever compared with null and passed through.
using HINSTANCE = void*;

} // namespace plat
