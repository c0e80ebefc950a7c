#pragma once

#include "engine/core/broadcast_target.h"

// Mouse button and modifier flags passed with mouse events.
enum : int {
    kButtonLeft = 1,
    kButtonMiddle = 2,
    kButtonRight = 4,
    kButtonShift = 8,
    kButtonCtrl = 16,
    kButtonAlt = 32,
};

// A broadcast target that also takes input. Every input handler answers false ("not
// handled") here; true stops the routing of the event.
class EventHandler : public BroadcastTarget {
    G_DECLARE_RUNTIME_CLASS()
    EventHandler();
    explicit EventHandler(LoadPath);
    ~EventHandler() override;

    virtual bool OnLButtonDown(GPoint point);
    virtual bool OnMButtonDown(GPoint point);
    virtual bool OnRButtonDown(GPoint point);
    virtual bool OnMouseOver(GPoint point);
    virtual bool OnLButtonUp(GPoint point);
    virtual bool OnMButtonUp(GPoint point);
    virtual bool OnRButtonUp(GPoint point);
    // Once per frame.
    virtual bool OnPollKeys();
    virtual bool OnKeyDown(int key, int flags);
    virtual bool OnKeyUp(int key, int flags);
    virtual bool OnChar(int character, int flags);
    virtual bool OnClick(GPoint point, int flags);
    virtual bool OnRightClick(GPoint point, int flags);
    virtual bool OnMouseMove(GPoint point, GPoint movement, int flags);
    virtual bool OnDragStart(GPoint point, GPoint pressPoint, int flags);
    virtual bool OnDrag(GPoint point, GPoint movement, int flags);
    virtual bool OnDragEnd(GPoint point, int flags);
};
