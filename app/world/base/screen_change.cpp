// The screen-change message.
#include "app/world/base/screen_change.h"

#include "app/ui/layer.h"

namespace {
constexpr int kDesignWidth = 640;
constexpr int kDesignHeight = 480;
} // namespace

GRect DesignRectOn(const GRect& screen) {
    const int left = (screen.left + screen.right) / 2 - kDesignWidth / 2;
    const int top = (screen.top + screen.bottom) / 2 - kDesignHeight / 2;
    return GRect(left, top, left + kDesignWidth, top + kDesignHeight);
}

RefHolder<UIMessage> BuildScreenChangeMessage(int savedWidth, int savedHeight) {
    // Every control that reacts to the screen's size takes this kind: a message of another
    // kind would reach no handler, and the interface would stay laid out for the old screen.
    return RefHolder<UIMessage>(new UIScreenChangeMessage(
        kMsgScreenChange, GSize(savedWidth, savedHeight),
        DesignRectOn(GRect(0, 0, savedWidth, savedHeight)), DesignRectOn(GetScreenRect())));
}
