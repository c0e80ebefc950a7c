/*
 * Gives the engine's code free functions on Ventrix for moving, reading and picking through its
 * camera, and hooks GCamera into saving. The camera functions reach it through GetCamera, which
 * makes one when the engine has none, so even a getter can change the engine. Setters called with
 * recompute false leave eye and transform as they were until UpdateCamera.
 */
#include "engine/render/camera_ops.h"

#include "engine/core/runtime_class.h"
#include "engine/core/ventrix.h"
#include "engine/core/view.h"
#include "engine/render/camera.h"

#include <cmath>
#include <memory>
#include <utility>

namespace render {

namespace {

// The engine's camera lives as long as its display: a save game finds it again by its serial
// and loads its view into it, whether or not the engine object itself is in the save.
template <class... Args> std::unique_ptr<GCamera> MakeEngineCamera(Args... args) {
    auto camera = std::make_unique<GCamera>(args...);
    // The constructor has already registered the camera, so its record can be looked up and marked
    // here.
    if (GInstanceRecord* record = GCamera::sRuntimeClass.FindInstance(camera.get()))
        record->mKind = kInstanceCore;
    return camera;
}

} // namespace

GCamera& GetCamera(Ventrix& engine) {
    // Null both for a missing camera and for one of another type; either is replaced below.
    auto* camera = dynamic_cast<GCamera*>(engine.m_Camera.get());
    if (camera == nullptr) {
        const GRect view = engine.GetViewportRect();
        const int width = view.right - view.left;
        const int height = view.bottom - view.top;
        // A view without size (before the display is made) gets the default screen's.
        auto made = width > 0 && height > 0 ? MakeEngineCamera(width, height) : MakeEngineCamera();
        made->Update();
        // Taken before the move, which passes on ownership but leaves the object where it is.
        camera = made.get();
        engine.m_Camera = std::move(made);
    }
    return *camera;
}

void InstallCameraPersistence() {
    GEngineCameraClass& cameraClass = EngineCameraClass();
    cameraClass.runtimeClass = &GCamera::sRuntimeClass;
    // The release hands ownership to whoever calls make.
    cameraClass.make = []() -> GEngineCamera* { return MakeEngineCamera().release(); };
    // GCamera has two bases, so a base pointer may differ from the object's own address.
    // PersistMembers casts its void pointer straight to GCamera and needs the latter, which the
    // cast here provides.
    cameraClass.toObject = [](GEngineCamera* camera) -> void* {
        return dynamic_cast<GCamera*>(camera);
    };
    cameraClass.fromObject = [](void* object) -> GEngineCamera* {
        return static_cast<GCamera*>(object);
    };
}

void SetCameraTargetPos(Ventrix& engine, const GVector3& point, bool recompute) {
    GetCamera(engine).SetTargetPos(point, recompute);
}

void SetCameraViewDist(Ventrix& engine, float distance, bool recompute) {
    GetCamera(engine).SetViewDist(distance, recompute);
}

void SetCameraHorizAngle(Ventrix& engine, float radians, bool recompute) {
    GetCamera(engine).SetHorizAngle(radians, recompute);
}

void SetCameraVertAngle(Ventrix& engine, float radians, bool recompute) {
    GetCamera(engine).SetVertAngle(radians, recompute);
}

void SetCameraEyePos(Ventrix& engine, const GVector3& eye) {
    GetCamera(engine).LookFrom(eye);
}

GVector3 GetCameraTargetPos(Ventrix& engine) {
    return GetCamera(engine).GetTargetPos();
}

GVector3 GetCameraEyePos(Ventrix& engine) {
    return GetCamera(engine).GetEyePos();
}

float GetCameraHorizAngle(Ventrix& engine) {
    return GetCamera(engine).GetHorizAngle();
}

float GetCameraVertAngle(Ventrix& engine) {
    return GetCamera(engine).GetVertAngle();
}

float GetCameraViewDist(Ventrix& engine) {
    return GetCamera(engine).GetViewDist();
}

// Measures from the eye of the last Update to the current target. Where the two coincide the
// result is a default vector, which avoids dividing by zero.
GVector3 GetCameraDirection(Ventrix& engine) {
    const GCamera& camera = GetCamera(engine);
    const GVector3 d = camera.GetTargetPos() - camera.GetEyePos();
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    return length > 0.0f ? d * (1.0f / length) : GVector3();
}

void UpdateCamera(Ventrix& engine) {
    GetCamera(engine).Update();
}

bool ScreenPointToWorldRay(Ventrix& engine, GPoint point, GVector3& outNear, GVector3& outFar) {
    const GCamera& camera = GetCamera(engine);
    const GRect viewport = engine.GetViewportRect();
    float nearDist = 0.0f, farDist = 0.0f;
    camera.GetProjection(nullptr, nullptr, &nearDist, &farDist, nullptr);
    // Camera space is scaled: depths there are the distances times the field-of-view scale.
    const ViewRecord view =
        MakeViewRecord(viewport.left, viewport.top, (viewport.right - viewport.left) / 2,
                       (viewport.bottom - viewport.top) / 2, nearDist * camera.GetFovScale(),
                       farDist * camera.GetFovScale(), false);
    GMatrix toWorld;
    // Its forward row carries the inverse scale, which is why the depths above are scaled: a near
    // distance of 12 at scale 0.7698 goes in as 9.24 and comes out as 12 along the view direction.
    camera.GetInverseTransform(toWorld);
    return ScreenPointToRay(view, toWorld, static_cast<float>(point.x), static_cast<float>(point.y),
                            outNear, outFar);
}

} // namespace render
