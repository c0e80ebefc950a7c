#pragma once
// Conversations and dialogue as the running game answers them: the animator's actors and
// animations, the camera's angles, the interface's messages and verb chooser, the captions, the
// action manager's ego and action, the flag manager's ego and the current stage. Speakers and
// listeners switch their own fidgets.
#include "app/actions/dialogue_world.h"

class GameDialogueWorld : public DialogueWorld {
public:
    Actor* FindActorByNoun(int noun) override;
    int GetActorNoun(Actor* actor) override;
    bool PlayAnimation(const std::string& name, const GNotification& notify) override;
    void InterruptActor(Actor* actor, const GNotification& notify, bool a, bool b) override;
    void SetFidget(Actor* actor, int kind, const std::string& file) override;
    void RestoreFidget(Actor* actor, int kind) override;
    void StartFidget(Actor* actor, int kind) override;
    void RequestFidget(Actor* actor, int kind) override;
    void CutToCameraAngle(const std::string& name) override;
    void SendStateMessage(int code) override;
    void CloseVerbChooser() override;
    std::uint32_t StartLine(const std::string& key, const GNotification& notify) override;
    void StopLine(std::uint32_t handle) override;
    std::uint32_t FindLine(const std::string& key) override;
    int AddCaptionForNoun(const std::string& text, int noun) override;
    void SetCaptionTimeout(int handle, int ms) override;
    int GetEgoNoun() override;
    bool IsEgoToby() override;
    void GetCurrentAction(int& noun, int& verb, int& caseId) override;
    ConversationMgr* GetConversations() override;
};
