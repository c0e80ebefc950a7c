#pragma once
// The control that holds other controls: every layer, menu and list is one. It keeps three
// lists, children (drawn, hit-tested, given input), event handlers (input after the
// children) and broadcast targets (messages only), none of them owned. The lists may change
// while they are walked: changes made during a walk take effect when it ends.
#include "engine/core/control.h"
#include "engine/core/deferred_ptr_list.h"

#include <vector>

class ParentControl : public SpriteControl {
    G_DECLARE_RUNTIME_CLASS()
    ParentControl();
    explicit ParentControl(const GRect& rect);
    ParentControl(GPoint origin, std::uint32_t sprite);
    ParentControl(const ParentControl& other);
    explicit ParentControl(LoadPath path);
    ~ParentControl() override;

    void HandleMessage(const RefHolder<UIMessage>& message) override;

    bool OnLButtonDown(GPoint point) override;
    bool OnMButtonDown(GPoint point) override;
    bool OnRButtonDown(GPoint point) override;
    bool OnMouseOver(GPoint point) override;
    bool OnLButtonUp(GPoint point) override;
    bool OnMButtonUp(GPoint point) override;
    bool OnRButtonUp(GPoint point) override;
    bool OnPollKeys() override;
    bool OnKeyDown(int key, int flags) override;
    bool OnKeyUp(int key, int flags) override;
    bool OnChar(int character, int flags) override;
    bool OnClick(GPoint point, int flags) override;
    bool OnRightClick(GPoint point, int flags) override;
    bool OnMouseMove(GPoint point, GPoint movement, int flags) override;
    bool OnDragStart(GPoint point, GPoint pressPoint, int flags) override;
    bool OnDrag(GPoint point, GPoint movement, int flags) override;
    bool OnDragEnd(GPoint point, int flags) override;

    void LoadResources() override;
    void UnloadResources() override;
    Control* FindControlAt(GPoint point) override;
    bool ContainsPoint(GPoint point) override;
    void Invalidate() override;
    void Draw(std::uint32_t target, const GRegion* clip) override;
    void MoveWithChildren(GPoint point) override;
    CursorSpec* GetCursorAt(GPoint point) override;
    ToolTipSpec* GetToolTipAt(GPoint point) override;
    virtual void MoveChildrenBy(int dx, int dy);
    virtual void MoveChildrenTo(GPoint point);

    // With sync, the added object is first activated when this control is active and
    // deactivated otherwise. AddChild puts the child on top, AddChildBack at the bottom.
    void AddChild(Control* child, bool sync = true);
    void AddChildBack(Control* child, bool sync = true);
    void InsertChildAfter(Control* existing, Control* child, bool sync = true);
    void InsertChildBefore(Control* existing, Control* child, bool sync = true);
    void RemoveChild(Control* child);
    void AddEventHandler(EventHandler* handler, bool sync = true);
    void AddEventHandlerBack(EventHandler* handler, bool sync = true);
    void RemoveEventHandler(EventHandler* handler);
    void AddBroadcastTarget(BroadcastTarget* target, bool sync = true);
    void AddBroadcastTargetBack(BroadcastTarget* target, bool sync = true);
    void RemoveBroadcastTarget(BroadcastTarget* target);
    bool HasBroadcastTarget(const BroadcastTarget* target) const;
    bool HasChild(const Control* child) const;

    // The union of the children's rectangles (the visible ones only when asked).
    void FitToChildren(bool visibleOnly);
    // The message to every child, event handler and broadcast target, in that order.
    void ForEachTarget(const RefHolder<UIMessage>& message,
                       void (BroadcastTarget::*operation)(const RefHolder<UIMessage>&));

    // Dispatchers: true when a receiver took the event. Mouse events need the point inside
    // this control; children get them when the point is inside them, handlers always.
    template <class Fn> bool DispatchMouse(GPoint point, Fn&& fn);
    template <class Fn> bool DispatchAll(Fn&& fn);

    // A target being destroyed leaves every list here.
    void ForgetTarget(BroadcastTarget* target);

    TDeferredPtrList<Control>& GetChildren() { return mChildControls; }
    TDeferredPtrList<EventHandler>& GetEventHandlers() { return mEventHandlers; }
    TDeferredPtrList<BroadcastTarget>& GetBroadcastTargets() { return mBroadcastTargets; }

    TDeferredPtrList<Control> mChildControls{5};
    TDeferredPtrList<EventHandler> mEventHandlers{5};
    TDeferredPtrList<BroadcastTarget> mBroadcastTargets{5};
    bool mSparseRects = false;

private:
    // The children that accept, then every event handler, until one takes the event.
    template <class Fn, class Accept> bool DispatchTo(Fn&& fn, Accept&& accept);
    void Sync(BroadcastTarget* target, bool sync);
    void Link(BroadcastTarget* target);
    void Unlink(BroadcastTarget* target);
    void AfterChildAdded(Control* child);
    // Every target listed here (once per listing), so that the back-links can be undone.
    std::vector<BroadcastTarget*> mLinked;
};

template <class Fn, class Accept> bool ParentControl::DispatchTo(Fn&& fn, Accept&& accept) {
    {
        DeferredPtrList::Walker walk(mChildControls);
        const int count = mChildControls.GetCount();
        for (int i = 0; i < count; ++i) {
            Control* child = mChildControls.GetAt(i);
            if (child != nullptr && accept(child) && fn(child))
                return true;
        }
    }
    DeferredPtrList::Walker walk(mEventHandlers);
    const int count = mEventHandlers.GetCount();
    for (int i = 0; i < count; ++i) {
        EventHandler* handler = mEventHandlers.GetAt(i);
        if (handler != nullptr && fn(handler))
            return true;
    }
    return false;
}

template <class Fn> bool ParentControl::DispatchMouse(GPoint point, Fn&& fn) {
    return ContainsPoint(point) &&
           DispatchTo(fn, [&](Control* child) { return child->ContainsPoint(point); });
}

template <class Fn> bool ParentControl::DispatchAll(Fn&& fn) {
    return DispatchTo(fn, [](Control*) { return true; });
}
