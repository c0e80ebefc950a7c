#pragma once
// The interface message a load sends when the saved game was played at another screen size,
// so the interface scales itself from the saved size to the current one.
#include "engine/core/ref_holder.h"
#include "engine/core/ui_message.h"

RefHolder<UIMessage> BuildScreenChangeMessage(int savedWidth, int savedHeight);
