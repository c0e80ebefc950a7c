#include "app/ui/fake_control.h"

#include "engine/display/mouse_painter.h"

FakeControl::FakeControl() : Control(GRect(0, 0, 1, 1)) {
    // Not a control of any screen: neither a save nor the interface looks for it.
    Control::sRuntimeClass.RemoveInstance(this);
    EventHandler::sRuntimeClass.RemoveInstance(this);
    BroadcastTarget::sRuntimeClass.RemoveInstance(this);
    mVisible = GMouse::Get().GetShowCount() > 0;
}

void FakeControl::Show(bool show) {
    if (show == mVisible)
        return;
    mVisible = show;
    GMouse::Get().ShowCursor(show);
}
