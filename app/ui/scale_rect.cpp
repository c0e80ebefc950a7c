/*
 * Multiplies each edge by the screen's size over 640 or 480, in 64 bits and dropping fractions: on
 * a screen 1024 wide, x 100 becomes 160.
 */
#include "app/ui/scale_rect.h"

#include "app/ui/layer.h"

#include <cstdint>

void ScaleRectToScreen(GRect& rect) {
    constexpr GRect kDesign(0, 0, 640, 480);
    const GRect screen = GetScreenRect();
    if (screen == kDesign)
        return;
    const std::int64_t w = screen.right - screen.left;
    const std::int64_t h = screen.bottom - screen.top;
    auto sx = [&](int v) { return static_cast<int>(v * w / kDesign.right); };
    auto sy = [&](int v) { return static_cast<int>(v * h / kDesign.bottom); };
    rect = GRect(sx(rect.left), sy(rect.top), sx(rect.right), sy(rect.bottom));
}
