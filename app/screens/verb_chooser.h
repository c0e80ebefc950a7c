#pragma once
// The row of verb buttons that opens over a noun: one per verb that has a case holding now,
// the inspect or un-inspect button, the held item's verb and cancel. A click on a button
// starts that verb's action; a click anywhere else or a key closes the row. At most one
// exists at a time.
#include "app/actions/nvc_action.h"
#include "engine/core/notify.h"
#include "engine/core/parent_control.h"

#include <map>
#include <memory>
#include <vector>

class Actor;
class Button;
class Layer;
class MouseTrap;
class NounObject;

class VerbChooser : public ParentControl, public GNotifyTarget {
    G_DECLARE_RUNTIME_CLASS()
    // Verbs with fixed roles.
    static constexpr int kVerbAnyInvItem = 4;
    static constexpr int kVerbCancel = 19;
    static constexpr int kVerbFingerprintKit = 69;
    static constexpr int kVerbInspect = 108;
    static constexpr int kVerbInspectUndo = 109;
    static constexpr int kVerbTalk = 303;
    static constexpr int kVerbChat = 344;
    // Posted by the trap and by the chooser itself: close.
    static constexpr int kCloseCode = 0x4D4F5554;

    // The load path's chooser: empty, its members come back from the save.
    explicit VerbChooser(BroadcastTarget::LoadPath path);
    ~VerbChooser() override;
    static bool PersistMembers(void* object, GPersistState& state, int version);
    static bool PersistStatics(GPersistState& state, int version);

    static void Open(NounObject* object, GPoint point, bool topics);
    // At the last point, or the screen's centre before any.
    static void Reopen(NounObject* object, bool topics);
    static void Close();
    static bool IsOpen() { return mpCurrentVerbChooser != nullptr; }
    static VerbChooser* GetCurrent() { return mpCurrentVerbChooser; }

    void HandleMessage(const RefHolder<UIMessage>& message) override;
    void OnActivate(int time) override;
    void OnDeactivate(int time) override;
    void OnStateMessage(int state) override;
    void Notify(int code) override;

    // The buttons' verbs, left to right, and whether each is enabled.
    std::vector<std::pair<int, bool>> GetButtonVerbs() const;
    Button* FindButton(int verb) const;

    std::map<int, NVCAction> mActions;
    NounObject* mObject = nullptr;
    MouseTrap* mTrap = nullptr;
    GPoint mPos;
    GPoint mBtnPos;
    GSize mBtnSz;
    bool mbTopics = false;
    // Set when a click started an action: going away after it must not end the conversation,
    // or an action that first walks (and so may still be replaced) would be cancelled unseen.
    bool mbActionStarted = false;
    Layer* mOwningLayer = nullptr;
    Button* mInspectBtn = nullptr;
    Button* mUnInspectBtn = nullptr;
    std::vector<Button*> mButtons;

    static VerbChooser* mpCurrentVerbChooser;
    static GPoint mLastPos;

private:
    VerbChooser(NounObject* object, GPoint point, bool topics);
    void Build();
    void BuildButtons();
    void AddButton(int verb, bool enabled);
    void ClearButtons();
    void EndConversation(bool skip);
    void UpdateInspect();
    // The actor whose noun this chooser is for, if any.
    Actor* FindActor() const;
    bool IsActorWalking() const;
    bool IsInspectAllowed() const;
};
