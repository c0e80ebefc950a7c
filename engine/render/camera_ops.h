#pragma once
// The engine's camera operations. The engine object owns the one 3D camera; it is made on
// first use with the viewport's size, and every operation here reads or changes that camera.
#include "engine/core/rect.h"
#include "engine/core/vector3.h"

class Ventrix;

namespace render {

class GCamera;

// The engine's camera, made (looking at the origin from the default distance, sized to the
// viewport) the first time the engine is asked for one.
GCamera& GetCamera(Ventrix& engine);

// Lets the engine save its camera and own the one a load makes.
void InstallCameraPersistence();

void SetCameraTargetPos(Ventrix& engine, const GVector3& point, bool recompute);
void SetCameraViewDist(Ventrix& engine, float distance, bool recompute);
// Angles are kept within [-2 pi, 2 pi].
void SetCameraHorizAngle(Ventrix& engine, float radians, bool recompute);
void SetCameraVertAngle(Ventrix& engine, float radians, bool recompute);
// Places the eye at the point, keeping the target; always recomputes.
void SetCameraEyePos(Ventrix& engine, const GVector3& eye);
GVector3 GetCameraTargetPos(Ventrix& engine);
GVector3 GetCameraEyePos(Ventrix& engine);
float GetCameraHorizAngle(Ventrix& engine);
float GetCameraVertAngle(Ventrix& engine);
float GetCameraViewDist(Ventrix& engine);
// The unit vector from the eye to the target ((0, 0, 0) when they meet).
GVector3 GetCameraDirection(Ventrix& engine);
void UpdateCamera(Ventrix& engine);
// World-space ends, on the near and the far clip plane, of the ray through a point of the
// engine's viewport; false for a viewport without size.
bool ScreenPointToWorldRay(Ventrix& engine, GPoint point, GVector3& outNear, GVector3& outFar);

} // namespace render
