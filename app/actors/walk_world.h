#pragma once
// What walkers and walking requests need of the scene they walk in: its boundary map, the
// other actors, positions, regions and model boxes, the camera's view, the game state and the
// interface. The scene's owner gives one to each actor it builds; tests give their own.
#include "engine/core/float_rect.h"
#include "engine/core/vector3.h"

#include <string>
#include <vector>

class Actor;
class Collision;
struct FloorData;
class ModelObject;

class WalkWorld {
public:
    virtual ~WalkWorld() = default;

    // The scene's boundary map; none when the scene has none.
    virtual Collision* GetCollision() = 0;
    virtual std::vector<Actor*> GetActors() = 0;
    virtual bool IsEgo(const Actor& actor) = 0;
    // A sphere in the camera's view.
    virtual bool IsInView(const GVector3& centre, float radius) = 0;
    // The game is skipping an action: walks complete at once.
    virtual bool IsSkipping() { return false; }
    // The game is playing or skipping an action.
    virtual bool IsInAction() { return false; }
    // Actors may start fidgets of their own at this moment.
    virtual bool AllowsFidgets() { return true; }
    // UI state message 1036 with a code (14 a walk begins, 15 it ends).
    virtual void SendStateMessage(int code) = 0;
    // A draw of 0..32767.
    virtual int Random() = 0;
    // The animator stops the actor's other animations before it walks.
    virtual void StopActorAnimations(Actor&) {}
    // Frames the animator's animation of the actor still has to play; 0 without one.
    virtual int AnimFramesLeft(Actor&) { return 0; }
    // Runs the hands-off wait for the actor's walk as an action.
    virtual void KeepHandsOff(Actor&) {}
    // The ego stands at a point: the trigger there is told when it is a new one.
    virtual void OnEgoMoved(Actor&, const GVector3&) {}
    // Whether the ego would newly enter a trigger at a point.
    virtual bool EntersTrigger(Actor&, const GVector3&) { return false; }
    // The floor map and footstep tables of the stage; none: every step sounds "foot".
    virtual const FloorData* GetFloorData() { return nullptr; }
    // A ray from the eye to a point hits nothing, or hits the named model.
    virtual bool CanSee(const GVector3&, const GVector3&, const char*) { return true; }

    // ---- what requests look up ----
    virtual bool FindPosition(const std::string& name, GVector3& point, float& heading) = 0;
    virtual bool FindRegion(const std::string& name, GFloatRect& rect) = 0;
    virtual bool GetModelBox(const ModelObject& model, GBox& box) = 0;
    // The scene's model object with the noun; none when the scene has none.
    virtual ModelObject* FindModelByNoun(int) { return nullptr; }
    // Whether a camera eye point lies within the camera's boundaries (true without any).
    virtual bool IsInsideCameraBounds(const GVector3&) { return true; }
};
