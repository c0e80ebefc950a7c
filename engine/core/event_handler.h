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

// A broadcast target that also takes input. Every input handler answers 0 ("not
// handled") here; an answer other than 0 stops the routing of the event.
class EventHandler : public BroadcastTarget {
    G_DECLARE_RUNTIME_CLASS()
    EventHandler();
    explicit EventHandler(LoadPath);
    ~EventHandler() override;

    virtual int OnLButtonDown(GPoint point, int flags);
    virtual int OnMButtonDown(GPoint point, int flags);
    virtual int OnRButtonDown(GPoint point, int flags);
    virtual int OnMouseOver(GPoint point, int flags);
    virtual int OnLButtonUp(GPoint point, int flags);
    virtual int OnMButtonUp(GPoint point, int flags);
    virtual int OnRButtonUp(GPoint point, int flags);
    // Once per frame.
    virtual int OnPollKeys();
    virtual int OnKeyDown(int key, int flags);
    virtual int OnKeyUp(int key, int flags);
    virtual int OnChar(int character, int flags);
    virtual int OnClick(GPoint point, int flags);
    virtual int OnRightClick(GPoint point, int flags);
    virtual int OnMouseMove(GPoint point, int flags);
    virtual int OnDragStart(GPoint point, int flags);
    virtual int OnDrag(GPoint point, int flags);
    virtual int OnDragEnd(GPoint point, int flags);
};
