#pragma once
// How the actor commands find what a script names: actors by noun through the animator (the
// same look-up tells whether one is the ego), positions of the actor's scene and models of the
// current scene, all without regard to case.
#include "engine/core/notify.h"
#include "engine/core/vector3.h"

class Actor;
class ModelObject;

namespace cast {
// Null without an animator, or when the name is no noun or no actor has it.
Actor* FindActor(const char* name);
bool IsEgo(const Actor& actor);
// The animator's actor that is its scene's ego.
Actor* FindEgo();
// A model of the current scene's description; null without a scene.
ModelObject* FindModel(const char* name);
// A named position of the actor's scene.
bool FindPosition(Actor& actor, const char* name, GVector3& point, float& heading);
// The script's wait notification for a request that posts it when the request ends or is
// refused (empty without one).
GAutoNotification TakeWait(GNotification* notify);
} // namespace cast

class WalkWorld;
namespace cast {
// The walkers' world of the current scene, else the one the ego walks in; null without either.
WalkWorld* FindWalkWorld();
} // namespace cast
