#pragma once
// The draggable thumb of a scroll bar: it slides between two screen heights and tells its bar
// the position its place stands for.
#include "engine/core/control.h"
#include "engine/core/notify.h"

class GPersistState;
class ScrollBar;

class ScrollThumb : public SpriteControl, public GNotifyTarget {
    G_DECLARE_RUNTIME_CLASS()
    ScrollThumb(int minY, int maxY);
    explicit ScrollThumb(BroadcastTarget::LoadPath path);
    ~ScrollThumb() override;

    void SetLimits(int minY, int maxY);

    bool OnDragStart(GPoint point, GPoint pressPoint, int flags) override;
    bool OnDrag(GPoint point, GPoint movement, int flags) override;
    bool OnDragEnd(GPoint point, int flags) override;
    void Notify(int) override {}
    static bool PersistMembers(void* object, GPersistState& state, int version);

    ScrollBar* mScrollBar = nullptr;
    int minY = 0;
    int maxY = 0;
    int slideRange = 0;
    GPoint mOffset;
};
