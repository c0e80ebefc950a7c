#pragma once

#include "engine/core/deferred_ptr_list.h"
#include "engine/core/event_handler.h"
#include "engine/core/rect.h"

// The least of a parent control that the engine needs: its child, event-handler and
// broadcast-target lists, which may change while they are walked. The user-interface
// framework derives its controls and layers from it.
class ParentControl : public EventHandler {
    G_DECLARE_RUNTIME_CLASS()
    ParentControl();
    explicit ParentControl(LoadPath);
    ~ParentControl() override;

    // Appends a target to the broadcast list; with activate set, and when this control is
    // active, the target is activated as it joins (an inactive control activates its
    // targets when it becomes active). From then on the target receives this control's
    // broadcast messages.
    void AddBroadcastTarget(BroadcastTarget* target, bool activate = true);
    // The same at the front of the list (timers register this way).
    void AddBroadcastTargetFront(BroadcastTarget* target);
    // A removal made during a walk of the list takes effect when the walk ends.
    void RemoveBroadcastTarget(BroadcastTarget* target);
    bool HasBroadcastTarget(const BroadcastTarget* target) const;

    void AddChild(ParentControl* child);
    void RemoveChild(ParentControl* child);
    void AddEventHandler(EventHandler* handler);
    void RemoveEventHandler(EventHandler* handler);

    // Sends a message to every broadcast target present when the walk starts and still
    // there when reached.
    void Broadcast(const RefHolder<UIMessage>& message);

    // A control activates and deactivates its broadcast targets with itself, and steps
    // them with an update message of the same time on every update.
    void OnActivate(int time) override;
    void OnDeactivate(int time) override;
    void OnUpdate(int time) override;

    // The control's rectangle on the screen.
    void SetRect(const GRect& rect) { mRect = rect; }
    const GRect& GetRect() const { return mRect; }

    TDeferredPtrList<ParentControl>& GetChildren() { return mChildren; }
    TDeferredPtrList<EventHandler>& GetEventHandlers() { return mEventHandlers; }
    TDeferredPtrList<BroadcastTarget>& GetBroadcastTargets() { return mBroadcastTargets; }

    // Locks a list for a walk and flushes it when the outermost walk ends.
    template <class T, class Fn> static void WalkList(TDeferredPtrList<T>& list, Fn&& fn) {
        list.ForEach(fn);
    }

protected:
    GRect mRect;
    TDeferredPtrList<ParentControl> mChildren;
    TDeferredPtrList<EventHandler> mEventHandlers;
    TDeferredPtrList<BroadcastTarget> mBroadcastTargets;
};
