#pragma once
// What the animation code asks of the rest of the game: the world's actors, nouns and scene
// models, the dialogue manager's running entries, the captions, the camera angles, the script
// engine, the movie layer, the sound tracks and game.cfg. The game installs its world when the
// application exists; until then every question has the "nothing there" answer, so events and
// records do nothing where the game's parts are missing.
#include "engine/core/notify.h"
#include "engine/core/vector3.h"

#include <string>
#include <vector>

class Actor;
class AnimActor;
class Animator;
class ModelObject;

// The sound-track manager's calls that animation events make.
class AnimSoundTracks {
public:
    virtual ~AnimSoundTracks() = default;
    virtual void PlaySoundTrack(const char* name, bool flag) = 0;
    virtual void StopSoundTrack(const char* name, GAutoNotification notification) = 0;
    virtual void StopAllSoundTracks() = 0;
};

class AnimWorld {
public:
    virtual ~AnimWorld() = default;

    // ---- application, world and scene ----
    virtual bool HasApp() { return false; }
    virtual Animator* GetAnimator() { return nullptr; }
    virtual AnimActor* FindActor(const char*) { return nullptr; }
    virtual int GetActorNounByName(const char*) { return 0; }
    virtual bool LookupNoun(const char*, int&) { return false; }
    virtual bool HasCurrentScene() { return false; }
    // The current scene's models, gassed models and actors.
    virtual std::vector<ModelObject*> GetSceneModels() { return {}; }
    virtual void SetEgo(Actor*) {}
    // game.cfg's "Scene" section: the value of the key, else the default.
    virtual float ReadSceneSetting(const char*, float def) { return def; }

    // ---- the game camera ----
    // Whether the camera keeps to its boundaries, and whether a point lies inside them.
    virtual bool CameraUsesBoundaries() { return false; }
    virtual bool InsideCameraBoundaries(const GVector3&) { return true; }

    // ---- camera angles and script commands ----
    virtual bool HasCameraAngle(const char*) { return false; }
    virtual void CutToCameraAngle(const char*, bool) {}
    virtual void GlideToCameraAngle(const char*, int) {}
    virtual bool RunCommand(const char*, const char*) { return false; }
    // The actor looks at what has the noun of that name, with the parts and for the seconds
    // given, as the script command LookitNoun has it look (an autoscript's LOOKAT).
    virtual void LookitNoun(Actor&, const char* /*noun*/, const char* /*look*/, float /*seconds*/) {
    }

    // ---- dialogue ----
    virtual std::string MakeLineKey(const char* plate) { return plate; }
    // One line; an autoscript's line leaves the speaker's fidgets alone (it may be one).
    virtual void StartDialogue(const char*, GAutoNotification notification, bool /*fidgets*/) {
        if (notification.mAutoSend)
            notification.Send();
    }
    virtual void SignalDialogueCue(const char*) {}
    virtual void SetEntrySpeakerActor(const char*, Actor*) {}
    virtual void SetEntrySpeakerNoun(const char*, int) {}
    virtual void ClearEntrySpeaker(const char*) {}
    virtual void SetEntryCaption(const char*, const char*) {}
    // The current stage's dialogue cameras become these names (the first six); without a
    // stage nothing changes.
    virtual void SetDialogueCameras(const std::vector<std::string>&) {}

    // ---- captions and the movie layer ----
    virtual int AddCaptionForNoun(const char*, int) { return 0; }
    virtual void SetCaptionTimeout(int, int) {}
    virtual void RemoveCaption(int) {}
    virtual void PrepareNounColour(int) {}
    // The playing movie's position while the movie layer is the top layer.
    virtual bool GetMoviePosition(int&) { return false; }

    // ---- sound ----
    virtual AnimSoundTracks* GetSoundTrackMgr() { return nullptr; }
    // game.cfg's "Sound" section: "Default Sound Min Distance" and "Default Sound Max
    // Distance"; false leaves the defaults.
    virtual bool GetDefaultSoundDistances(float&, float&) { return false; }
};

// Installs the game's world (null: the empty one). The object stays the caller's.
void InstallAnimWorld(AnimWorld* world);
AnimWorld& GetAnimWorld();
