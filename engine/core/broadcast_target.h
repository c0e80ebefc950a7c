#pragma once

#include "engine/core/ref_holder.h"
#include "engine/core/runtime_class.h"
#include "engine/core/ui_message.h"

#include <cstdint>
#include <vector>

// Receives the user-interface framework's messages, one handler per kind. Activation
// and deactivation are messages too, so the active state changes only through them.
class BroadcastTarget {
    G_DECLARE_RUNTIME_CLASS()
    BroadcastTarget();
    // For objects rebuilt while a save loads: the members come from the save.
    struct LoadPath {};
    explicit BroadcastTarget(LoadPath);
    virtual ~BroadcastTarget();
    BroadcastTarget(const BroadcastTarget&) = delete;
    BroadcastTarget& operator=(const BroadcastTarget&) = delete;

    virtual void Activate();
    virtual void Deactivate();
    virtual void HandleMessage(const RefHolder<UIMessage>& message);
    virtual void OnMessage(int id);
    virtual void OnMessageData(int id, std::intptr_t value1, std::intptr_t value2);
    virtual void OnActivate(int time);
    virtual void OnDeactivate(int time);
    virtual void OnUpdate(int time);
    virtual void OnValueMessage1029(int code, const UITypedValue& value);
    virtual void OnValueMessage1030(int code, const UITypedValue& value);
    virtual void OnLayerMessage1031(ParentControl* layer1, ParentControl* layer2);
    virtual void OnLayerMessage1032(ParentControl* layer1, ParentControl* layer2);
    virtual void OnLayerMessage1033(ParentControl* layer1, ParentControl* layer2);
    virtual void OnLayerMessage1034(ParentControl* layer1, ParentControl* layer2);
    virtual void OnStateMessage(int state);
    virtual void OnScreenChange(GSize size, const GRect& rect1, const GRect& rect2);

    bool IsActive() const { return mIsActive; }

    // Defined with the persistence streams (engine/storage/core_persist.cpp).
    static bool PersistMembers(void* object, GPersistState& state, int version);

    bool mIsActive = false;
    // The parent controls listing this target, so that it leaves their lists when it goes.
    std::vector<ParentControl*> mListedBy;
};
