/*
 * Receives UI messages and hands each to the handler for its kind. HandleMessage switches on
 * mKind, casts to the message class that goes with it and passes the unpacked fields on. Activate
 * and Deactivate take the same route: they send a time message, and the flag mIsActive changes in
 * OnActivate or OnDeactivate at its end. Both constructors enter the object in the runtime class's
 * instance list, and the destructor takes it out again.
 */
#include "engine/core/broadcast_target.h"

#include "engine/core/game_clock.h"
#include "engine/core/parent_control.h"
#include "engine/core/ui_hooks.h"

GRuntimeClass BroadcastTarget::sRuntimeClass("BroadcastTarget", 1, sizeof(BroadcastTarget),
                                             GRuntimeClass::kDefaultOrder, nullptr, nullptr,
                                             nullptr, 0, nullptr);

BroadcastTarget::BroadcastTarget() {
    sRuntimeClass.AddInstance(this);
}

BroadcastTarget::BroadcastTarget(LoadPath) {
    sRuntimeClass.AddInstance(this);
}

BroadcastTarget::~BroadcastTarget() {
    // A target destroyed while listed would leave a freed pointer in its parents' lists.
    const std::vector<ParentControl*> parents = std::move(mListedBy);
    // The loop walks a local list, so it does not depend on what ForgetTarget may do to mListedBy.
    for (ParentControl* parent : parents)
        parent->ForgetTarget(this);
    sRuntimeClass.RemoveInstance(this);
}

void BroadcastTarget::Activate() {
    // A second Activate in a row sends nothing. The check is made here and not in HandleMessage,
    // so an activation message delivered directly reaches OnActivate even when the target is
    // already active.
    if (!mIsActive) {
        HandleMessage(CreateTimeMessage(kMsgActivate, EngineGameTime()));
    }
}

void BroadcastTarget::Deactivate() {
    if (mIsActive) {
        HandleMessage(CreateTimeMessage(kMsgDeactivate, EngineGameTime()));
    }
}

void BroadcastTarget::HandleMessage(const RefHolder<UIMessage>& holder) {
    const UIMessage* message = holder.Get();
    if (message == nullptr) {
        return;
    }
    // The casts below are unchecked: mKind has to match the real class of the message, or the
    // fields are read from an object of another type. Unknown kinds are ignored.
    switch (message->mKind) {
    case 0:
        OnMessage(message->mId);
        break;
    case 1: {
        const auto& m = static_cast<const UIDataMessage&>(*message);
        OnMessageData(m.mId, m.mValue1, m.mValue2);
        break;
    }
    case 2: {
        const auto& m = static_cast<const UITimeMessage&>(*message);
        // Time messages with an id other than these three are dropped.
        if (m.mId == kMsgActivate) {
            OnActivate(m.mValue);
        } else if (m.mId == kMsgDeactivate) {
            OnDeactivate(m.mValue);
        } else if (m.mId == kMsgUpdate) {
            OnUpdate(m.mValue);
        }
        break;
    }
    case 3:
    case 4: {
        const auto& m = static_cast<const UIValueMessage&>(*message);
        // Kinds 3 and 4 share one message class and differ just in the handler they reach.
        if (m.mKind == 3) {
            OnValueMessage1029(m.mCode, m.mValue);
        } else {
            OnValueMessage1030(m.mCode, m.mValue);
        }
        break;
    }
    case 5: {
        const auto& m = static_cast<const UILayerMessage&>(*message);
        // Here the id picks the handler: 1032 goes to OnLayerMessage1032, while 1035 would match
        // no case and be dropped.
        switch (m.mId) {
        case 1031:
            OnLayerMessage1031(m.mLayer1, m.mLayer2);
            break;
        case 1032:
            OnLayerMessage1032(m.mLayer1, m.mLayer2);
            break;
        case 1033:
            OnLayerMessage1033(m.mLayer1, m.mLayer2);
            break;
        case 1034:
            OnLayerMessage1034(m.mLayer1, m.mLayer2);
            break;
        default:
            break;
        }
        break;
    }
    case 6:
        OnStateMessage(static_cast<const UIStateMessage&>(*message).mState);
        break;
    case 7: {
        const auto& m = static_cast<const UIScreenChangeMessage&>(*message);
        OnScreenChange(m.mSize, m.mRect1, m.mRect2);
        break;
    }
    default:
        break;
    }
}

void BroadcastTarget::OnMessage(int) {}
void BroadcastTarget::OnMessageData(int, std::intptr_t, std::intptr_t) {}
// Code that replaces this handler or OnDeactivate has to keep mIsActive up to date, because
// Activate and Deactivate decide by it whether to send anything.
void BroadcastTarget::OnActivate(int) {
    mIsActive = true;
}
void BroadcastTarget::OnDeactivate(int) {
    mIsActive = false;
}
void BroadcastTarget::OnUpdate(int) {}
void BroadcastTarget::OnValueMessage1029(int, const UITypedValue&) {}
void BroadcastTarget::OnValueMessage1030(int, const UITypedValue&) {}
void BroadcastTarget::OnLayerMessage1031(ParentControl*, ParentControl*) {}
void BroadcastTarget::OnLayerMessage1032(ParentControl*, ParentControl*) {}
void BroadcastTarget::OnLayerMessage1033(ParentControl*, ParentControl*) {}
void BroadcastTarget::OnLayerMessage1034(ParentControl*, ParentControl*) {}
void BroadcastTarget::OnStateMessage(int) {}
void BroadcastTarget::OnScreenChange(GSize, const GRect&, const GRect&) {}
