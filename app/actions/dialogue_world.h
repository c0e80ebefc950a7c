#pragma once
// What conversations and dialogue lines ask of the running game: the scene's actors, their
// animations, interrupts and fidgets, the camera's angles, the interface's state messages and
// verb chooser, the dialogue animations, the captions, the ego and the current action, and
// the stage's conversations. Until the game installs its world a quiet one answers: no actors,
// no animations (so nothing waits), fidgets skipped.
#include "engine/core/notify.h"

#include <cstdint>
#include <string>

class Actor;
class ConversationMgr;

class DialogueWorld {
public:
    virtual ~DialogueWorld() = default;

    // ---- actors ----
    virtual Actor* FindActorByNoun(int) { return nullptr; }
    virtual int GetActorNoun(Actor*) { return 0; }
    // Plays a named animation; false when it did not start (the caller posts).
    virtual bool PlayAnimation(const std::string&, const GNotification&) { return false; }
    // Stops what the actor does; the notification comes when it has stopped.
    virtual void InterruptActor(Actor*, const GNotification& notify, bool, bool) { Send(notify); }

    // ---- fidgets (kinds: 0 idle, 1 listen, 2 talk); skipped where actors have none ----
    virtual void SetFidget(Actor*, int /*kind*/, const std::string& /*file*/) {}
    // The kind's fidget back to the actor's own file.
    virtual void RestoreFidget(Actor*, int /*kind*/) {}
    virtual void StartFidget(Actor*, int /*kind*/) {}
    virtual void RequestFidget(Actor*, int /*kind*/) {}

    // ---- camera and interface ----
    virtual void CutToCameraAngle(const std::string&) {}
    virtual void SendStateMessage(int) {}
    virtual void CloseVerbChooser() {}

    // ---- dialogue animations and captions ----
    // Starts the line's dialogue animation; its handle, 0 when it did not start. The
    // notification is sent when the animation ends.
    virtual std::uint32_t StartLine(const std::string&, const GNotification&) { return 0; }
    virtual void StopLine(std::uint32_t) {}
    // The handle of a line's dialogue animation, for a line a load brought back; 0 when none.
    virtual std::uint32_t FindLine(const std::string&) { return 0; }
    virtual int AddCaptionForNoun(const std::string&, int) { return 0; }
    // A timeout of the caption on the game clock.
    virtual void SetCaptionTimeout(int, int) {}

    // ---- the game ----
    virtual int GetEgoNoun() { return 0; }
    virtual bool IsEgoToby() { return false; }
    // The noun, verb and case of the action running now (0s without one).
    virtual void GetCurrentAction(int& noun, int& verb, int& caseId) { noun = verb = caseId = 0; }
    // The current stage's conversations, or null.
    virtual ConversationMgr* GetConversations() { return nullptr; }

protected:
    static void Send(GNotification notify) { notify.Send(); }
};

// Installs the game's world (null: the quiet one). The caller keeps ownership.
void SetDialogueWorld(DialogueWorld* world);
DialogueWorld& GetDialogueWorld();
