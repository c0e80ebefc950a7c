#pragma once
// The animation code's view of the running game: the application is there and its animator
// plays the animations, and its sound tracks hear the animations' sound-track events. The
// world's other parts (actors, nouns, dialogue, captions, camera angles) answer "nothing there"
// until the game has them.
#include "app/anim/anim_world.h"

class GameAnimWorld : public AnimWorld {
public:
    bool HasApp() override;
    Animator* GetAnimator() override;
    AnimSoundTracks* GetSoundTrackMgr() override;
    bool GetMoviePosition(int& ms) override;

    // ---- nouns ----
    // The actor of the current place with the noun of that name: face, mood and lip-sync
    // events find their actor through it.
    Actor* FindActor(const char* name) override;
    int GetActorNounByName(const char* name) override;
    bool LookupNoun(const char* name, int& noun) override;

    // ---- dialogue lines and captions ----
    std::string MakeLineKey(const char* plate) override;
    void StartDialogue(const char* plate, GAutoNotification notification, bool fidgets) override;
    void SignalDialogueCue(const char* entry) override;
    void SetEntrySpeakerActor(const char* entry, Actor* actor) override;
    void SetEntrySpeakerNoun(const char* entry, int noun) override;
    void ClearEntrySpeaker(const char* entry) override;
    void SetEntryCaption(const char* entry, const char* text) override;
    int AddCaptionForNoun(const char* text, int noun) override;
    void SetCaptionTimeout(int handle, int ms) override;
    void RemoveCaption(int handle) override;
    void PrepareNounColour(int noun) override;
};
