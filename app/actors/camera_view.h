#pragma once
// Whether a sphere of the world shows in the engine camera's view: what decides that a walk
// out of sight skips to where the player sees the actor.
#include "engine/core/vector3.h"

class Ventrix;

// True when some of the sphere lies inside the camera's four side planes and in front of the
// eye; also true while the camera has not been placed yet (nothing is known to be hidden).
bool IsSphereInCameraView(Ventrix& engine, const GVector3& centre, float radius);
