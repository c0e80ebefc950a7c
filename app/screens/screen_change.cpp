// The screen-change message.
#include "app/screens/screen_change.h"

// Packs the saved width, then the height, into a new message kept by the returned holder.
RefHolder<UIMessage> BuildScreenChangeMessage(int savedWidth, int savedHeight) {
    return RefHolder<UIMessage>(new UIDataMessage(kMsgScreenChange, savedWidth, savedHeight));
}
