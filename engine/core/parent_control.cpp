#include "engine/core/parent_control.h"

namespace {
GRuntimeClass* const kBases[] = {&EventHandler::sRuntimeClass};
} // namespace

GRuntimeClass ParentControl::sRuntimeClass("ParentControl", 1, sizeof(ParentControl),
                                           GRuntimeClass::kDefaultOrder, nullptr, nullptr, nullptr,
                                           1, kBases);

ParentControl::ParentControl() {
    sRuntimeClass.AddInstance(this);
}

ParentControl::ParentControl(LoadPath path) : EventHandler(path) {
    sRuntimeClass.AddInstance(this);
}

ParentControl::~ParentControl() {
    sRuntimeClass.RemoveInstance(this);
}

void ParentControl::AddBroadcastTarget(BroadcastTarget* target, bool activate) {
    if (target == nullptr) {
        return;
    }
    mBroadcastTargets.LockedAddBack(target);
    if (activate && mIsActive) {
        target->Activate();
    }
}

void ParentControl::AddBroadcastTargetFront(BroadcastTarget* target) {
    if (target == nullptr) {
        return;
    }
    mBroadcastTargets.LockedAddFront(target);
    if (mIsActive) {
        target->Activate();
    }
}

void ParentControl::RemoveBroadcastTarget(BroadcastTarget* target) {
    mBroadcastTargets.Remove(target);
}

bool ParentControl::HasBroadcastTarget(const BroadcastTarget* target) const {
    return mBroadcastTargets.IndexOf(target) >= 0;
}

void ParentControl::AddChild(ParentControl* child) {
    if (child != nullptr) {
        mChildren.LockedAddBack(child);
    }
}

void ParentControl::RemoveChild(ParentControl* child) {
    mChildren.Remove(child);
}

void ParentControl::AddEventHandler(EventHandler* handler) {
    if (handler != nullptr) {
        mEventHandlers.LockedAddBack(handler);
    }
}

void ParentControl::RemoveEventHandler(EventHandler* handler) {
    mEventHandlers.Remove(handler);
}

void ParentControl::Broadcast(const RefHolder<UIMessage>& message) {
    mBroadcastTargets.ForEach([&](BroadcastTarget* target) { target->HandleMessage(message); });
}

void ParentControl::OnActivate(int time) {
    EventHandler::OnActivate(time);
    mBroadcastTargets.ForEach([](BroadcastTarget* target) { target->Activate(); });
}

void ParentControl::OnDeactivate(int time) {
    mBroadcastTargets.ForEach([](BroadcastTarget* target) { target->Deactivate(); });
    EventHandler::OnDeactivate(time);
}

void ParentControl::OnUpdate(int time) {
    Broadcast(RefHolder<UIMessage>(new UITimeMessage(kMsgUpdate, time)));
}
