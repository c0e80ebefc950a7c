#pragma once
// The running game as the action system sees it, in both directions: the scene's clicks, the
// stage manager and the triggers reach the action manager and the verb chooser through it,
// and the action manager reaches the ego of the current scene, the scripts, the camera, the
// flags and the game states.
#include "app/actions/action_host.h"
#include "app/actions/action_mgr.h"

class GameActions : public ActionHost, public ActionWorld {
public:
    // Installs itself as both the action host and the action world.
    GameActions();
    ~GameActions() override;
    GameActions(const GameActions&) = delete;
    GameActions& operator=(const GameActions&) = delete;

    // ---- ActionHost ----
    bool EvaluateCase(int noun, int verb, int caseId) override;
    std::string GetInspectTarget() override;
    int GetTimeBlock() override;
    bool HasValidCase(int noun, int verb) override;
    bool CanStartAction() override;
    void ExecuteAction(int noun, int verb) override;
    void ExecuteClickAction(int noun, int verb, NounObject* object) override;
    void OpenVerbChooserOn(NounObject* object, int noun, GPoint point) override;
    void WalkEgoTo(const GVector3& point) override;
    void OpenVerbChooser(int noun, GPoint point) override;
    bool IsVerbChooserOpen() override;
    void PushNouns(NounList* nouns) override;
    void PopNouns(NounList* nouns) override;

    // ---- ActionWorld ----
    bool HasEgo() override;
    int GetEgoNoun() override;
    // A complex idle walks the ego about: it must finish before the ego may approach.
    bool IsEgoInComplexFidget() override;
    void StopEgoFidget(const GNotification& notify) override;
    bool RequestApproach(int approach, const std::string& target,
                         const GNotification& notify) override;
    void RunScript(const std::string& text, const GNotification& notify) override;
    bool PreloadScript(const std::string& text) override;
    void FreezeTime() override;
    void ThawTime() override;
    bool HasScene() override;
    float GetFieldOfView() override;
    void SetFieldOfView(float fov) override;
    void IncTopicCount(int noun, int verb) override;
    void IncChatCount(int noun) override;
    int GetActorSex(int noun) override;
    bool IsInConversation() override;
    void EndConversation(const GNotification& notify) override;
    bool IsFingerprintOnTop() override;
    void NotifyFingerprint(int code) override;
    void PushState(int state) override;
    void PopState(int state) override;
    void SendStateMessage(int code) override;
    void SubmitCallback(std::unique_ptr<Callback> callback) override;
    void ReopenTopics(NounObject* object) override;
    bool IsGameViewOnTop() override;
};
