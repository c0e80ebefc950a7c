// Script commands on the camera and its named angles.
#include "app/world/base/game_host.h"
#include "app/world/base/world_roots.h"
#include "app/world/camera/camera.h"
#include "app/world/camera/camera_angle.h"
#include "app/world/script/generics.h"
#include "engine/storage/registry.h"

#include <cmath>

namespace {
// Scripts give and receive the field of view in degrees while the camera keeps it in radians;
// these two convert at the border.
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.295776f;

// Null stands for no angle manager, a null name or an unknown angle alike, so callers make a
// single test.
CameraAngle* Angle(const char* name) {
    const WorldRoots& roots = GetWorldRoots();
    if (roots.cameraAngleMgr() == nullptr || name == nullptr)
        return nullptr;
    return roots.cameraAngleMgr()->GetAngle(name);
}
} // namespace

// The second argument of CutTo follows the forced-cuts switch: while that is on, this makes
// exactly the call ForceCutToCameraAngle makes.
int Generics::CutToCameraAngle(const char* name) {
    Camera* camera = GetCamera();
    CameraAngle* angle = Angle(name);
    if (camera == nullptr || angle == nullptr)
        return 1;
    camera->CutTo(*angle, !camera->IsForcingCuts(), true);
    return 0;
}

int Generics::ForceCutToCameraAngle(const char* name) {
    Camera* camera = GetCamera();
    CameraAngle* angle = Angle(name);
    if (camera == nullptr || angle == nullptr)
        return 1;
    camera->CutTo(*angle, false, true);
    return 0;
}

// The plain glide is the X form with 0 steps.
int Generics::GlideToCameraAngle(GNotification* notify, const char* name) {
    return GlideToCameraAngleX(notify, name, 0.0f);
}

// The script's notification is copied into the glide; without one, an empty notification is
// passed. When there is no camera or angle, 1 is returned and the notification is never handed
// over, so the script must not wait.
int Generics::GlideToCameraAngleX(GNotification* notify, const char* name, float steps) {
    Camera* camera = GetCamera();
    CameraAngle* angle = Angle(name);
    if (camera == nullptr || angle == nullptr)
        return 1;
    camera->GlideTo(*angle, notify != nullptr ? *notify : GNotification(), false, steps, true);
    return 0;
}

int Generics::EnableCameraBoundaries() {
    if (Camera* camera = GetCamera()) {
        camera->SetUseBoundaries(true);
        return 0;
    }
    return 1;
}

int Generics::DisableCameraBoundaries() {
    if (Camera* camera = GetCamera()) {
        camera->SetUseBoundaries(false);
        return 0;
    }
    return 1;
}

// Changes how later CutToCameraAngle calls behave; it cuts nothing itself.
int Generics::SetForcedCameraCuts(int on) {
    if (Camera* camera = GetCamera()) {
        camera->SetForceCameraCuts(on != 0);
        return 0;
    }
    return 1;
}

int Generics::ClearForcedCameraCuts() {
    return SetForcedCameraCuts(0);
}

// Without a camera the answer is 0, a value SetCameraFOV never sets, since its lowest is one
// degree.
int Generics::GetCameraFOV(float* result) {
    Camera* camera = GetCamera();
    *result = camera != nullptr ? camera->GetAngle().mFOV * kRadiansToDegrees : 0.0f;
    return 0;
}

int Generics::SetCameraFOV(float degrees) {
    Camera* camera = GetCamera();
    if (camera == nullptr)
        return 1;
    // What is below a degree, and what is no number at all, is one degree.
    const float clamped = !(degrees >= 1.0f) ? 1.0f : std::min(degrees, 180.0f);
    // The clamp is done in degrees, before the conversion: 90 becomes about 1.5708, 0.5 is raised
    // to 1 and becomes about 0.01745, and 200 is lowered to 180 and becomes about 3.1416.
    camera->SetFOV(clamped * kDegreesToRadians);
    return 0;
}

// A missing camera reads as 0 with the return code 0, whereas SetCameraClipFront reports it with
// 1.
int Generics::GetCameraClipFront(float* result) {
    Camera* camera = GetCamera();
    *result = camera != nullptr ? camera->GetFront() : 0.0f;
    return 0;
}

int Generics::GetCameraClipBack(float* result) {
    Camera* camera = GetCamera();
    *result = camera != nullptr ? camera->GetBack() : 0.0f;
    return 0;
}

int Generics::SetCameraClipFront(float distance) {
    if (Camera* camera = GetCamera()) {
        camera->SetFront(distance);
        return 0;
    }
    return 1;
}

int Generics::SetCameraClipBack(float distance) {
    if (Camera* camera = GetCamera()) {
        camera->SetBack(distance);
        return 0;
    }
    return 1;
}

int Generics::IsCameraGlideEnabled(int, int* result) {
    Camera* camera = GetCamera();
    *result = camera != nullptr && camera->IsGlideEnabled() ? 1 : 0;
    return 0;
}

// The choice goes to the camera and also to the game's settings. A host without settings is no
// failure: the camera still changes and 0 is returned.
int Generics::SetCameraGlide(int on) {
    Camera* camera = GetCamera();
    if (camera == nullptr)
        return 1;
    camera->SetGlideEnabled(on != 0);
    if (Registry* settings = GetGameHost().GetRegistry())
        settings->SetCameraGlide(on != 0);
    return 0;
}

// The name is passed on without being looked up among the angles, so an unknown one is not
// reported here.
int Generics::SetDefaultDialogueCamera(const char* name) {
    Camera* camera = GetCamera();
    if (camera == nullptr || name == nullptr)
        return 1;
    camera->SetDefaultDialogueAngle(name);
    return 0;
}

// Clearing is setting the empty name, which the null test above lets through.
int Generics::ClearDefaultDialogueCamera() {
    return SetDefaultDialogueCamera("");
}

int Generics::EnableCinematics() {
    if (Camera* camera = GetCamera()) {
        camera->SetCinematics(true, true);
        return 0;
    }
    return 1;
}

int Generics::DisableCinematics() {
    if (Camera* camera = GetCamera()) {
        camera->SetCinematics(false, true);
        return 0;
    }
    return 1;
}
