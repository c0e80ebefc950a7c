/*
 * Keeps one screen geometry, starting at 640 by 480, and rebuilds all its derived values together
 * when the size changes; it also gathers the modifier keys into a flag set.
 */
#include "app/anim/screen_constants.h"

#include "platform/os/message_queue.h"
#include "platform/os/virtual_keys.h"

namespace {

ScreenGeometry MakeGeometry(int width, int height) {
    ScreenGeometry g;
    g.size = GSize(width, height);
    g.screenRect = GRect(0, 0, width, height);
    g.center = GPoint(width / 2, height / 2);
    g.aspect = height != 0 ? static_cast<float>(width) / static_cast<float>(height) : 0.0f;
    g.inverseAspect = width != 0 ? static_cast<float>(height) / static_cast<float>(width) : 0.0f;
    g.defaultViews.fill(g.screenRect);
    // At 640 by 480 the band is 120 high, from y 355 to 475; at other widths it stays 640 wide and
    // centred.
    const int bandHeight = static_cast<int>(static_cast<float>(height) * 0.25f);
    g.lowerBand = GRect(width / 2 - 320, height - bandHeight - 5, width / 2 + 320, height - 5);
    return g;
}

ScreenGeometry gGeometry = MakeGeometry(640, 480);

bool IsDown(int key) {
    // The high bit says the key is down now.
    return (plat::GetAsyncKeyState(key) & 0x8000) != 0;
}

} // namespace

const ScreenGeometry& GetScreenGeometry() {
    return gGeometry;
}

void ResetScreenGeometry(int width, int height) {
    gGeometry = MakeGeometry(width, height);
}

int GetModifierFlags() {
    int flags = 0;
    if (IsDown(plat::VK_SHIFT))
        flags |= 8;
    if (IsDown(plat::VK_CONTROL))
        flags |= 16;
    if (IsDown(plat::VK_MENU))
        flags |= 32;
    return flags;
}
