#pragma once
// The interface message a load sends when the saved game was played at another screen size,
// so the interface scales itself from the saved size to the current one.
#include "engine/core/rect.h"
#include "engine/core/ref_holder.h"
#include "engine/core/ui_message.h"

// The 640 x 480 rectangle the interface is designed in, centred on a screen.
GRect DesignRectOn(const GRect& screen);

// The screen-change message: the saved screen's size, the design rectangle centred on the saved
// screen (0, 0, savedWidth, savedHeight) and the one centred on the current screen.
RefHolder<UIMessage> BuildScreenChangeMessage(int savedWidth, int savedHeight);
