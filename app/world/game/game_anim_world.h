#pragma once
// The animation code's view of the running game: the application, its animator, the current
// scene's models and actors, the camera angles, the script engine, dialogue, captions and the
// sound tracks. Each answers "nothing there" while the game does not have that part.
#include "app/anim/anim_world.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class GPersistState;

class GameAnimWorld : public AnimWorld {
public:
    bool HasApp() override;
    Animator* GetAnimator() override;
    AnimSoundTracks* GetSoundTrackMgr() override;
    bool GetMoviePosition(int& ms) override;

    // ---- nouns ----
    // The actor of the current place with the noun of that name: face, mood and lip-sync
    // events find their actor through it.
    AnimActor* FindActor(const char* name) override;
    int GetActorNounByName(const char* name) override;
    bool LookupNoun(const char* name, int& noun) override;

    // ---- the current scene ----
    bool HasCurrentScene() override;
    // Its models, gassed props and actors, in that order.
    std::vector<ModelObject*> GetSceneModels() override;
    float ReadSceneSetting(const char* key, float def) override;

    // ---- the game camera ----
    bool CameraUsesBoundaries() override;
    bool InsideCameraBoundaries(const GVector3& point) override;

    // ---- camera angles and script commands ----
    bool HasCameraAngle(const char* name) override;
    void CutToCameraAngle(const char* name, bool forced) override;
    void GlideToCameraAngle(const char* name, int steps) override;
    bool RunCommand(const char* name, const char* text) override;
    void LookitNoun(Actor& actor, const char* noun, const char* look, float seconds) override;

    // ---- sound ----
    bool GetDefaultSoundDistances(float& minDistance, float& maxDistance) override;

    // ---- dialogue lines and captions ----
    std::string MakeLineKey(const char* plate) override;
    void StartDialogue(const char* plate, GAutoNotification notification, bool fidgets) override;
    void SignalDialogueCue(const char* entry) override;
    void SetEntrySpeakerActor(const char* entry, Actor* actor) override;
    void SetEntrySpeakerNoun(const char* entry, int noun) override;
    void ClearEntrySpeaker(const char* entry) override;
    void SetEntryCaption(const char* entry, const char* text) override;
    void SetDialogueCameras(const std::vector<std::string>& names) override;
    int AddCaptionForNoun(const char* text, int noun) override;
    void SetCaptionTimeout(int handle, int ms) override;
    void RemoveCaption(int handle) override;
    void PrepareNounColour(int noun) override;

    // The cache cookies of the values above: nothing is saved, and a load leaves each 0, so
    // that the loaded configuration is read again.
    bool PersistConfigCookies(GPersistState& state);
    std::vector<std::uint32_t> GetConfigCookies() const;

private:
    // Keep the two distances between animations until the file is read again.
    std::uint32_t mMinDistanceCookie = 0, mMaxDistanceCookie = 0;
    // The scene models' ambient ranges, one cookie per key.
    std::map<std::string, std::uint32_t> mSceneCookies;
};
