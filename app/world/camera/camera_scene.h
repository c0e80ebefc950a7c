#pragma once
// What the camera needs of the scene it looks into: its default field of view, the floor under
// a point, the scene geometry along a line, the camera-boundary models with their prebuilt
// hulls and the camera radius, and whom to tell that the camera changed or moves. The game's
// scene data answers these; the demo room has its own small answer.
#include "engine/core/vector3.h"
#include "engine/render/render_hooks.h"

#include <vector>

class CameraAngleSpec;
class ModelObject;

namespace render {
class GModelHull;
}

class CameraScene {
public:
    virtual ~CameraScene() = default;

    // Radians; 0 keeps the engine camera's field of view as it is.
    virtual float GetDefaultFOV() const = 0;
    // The height of the floor under the point; false where there is none.
    virtual bool GetFloorHeight(const GVector3& point, float& outHeight) const = 0;
    // The first hit of the scene geometry along the segment.
    virtual bool RayTest(const GVector3& start, const GVector3& end, GVector3& outHit) const = 0;
    virtual float GetCameraRadius() const { return 16.0f; }
    // The scene's camera-boundary models and, parallel to them, their hulls (a hull may be null).
    virtual std::vector<render::GModelHandle> GetBoundaryModels() const { return {}; }
    virtual std::vector<render::GModelHull*> GetBoundaryHulls() const { return {}; }
    // The object's inspect angle; false when it has none.
    virtual bool GetInspectAngle(ModelObject* object, CameraAngleSpec& outAngle) const {
        (void)object;
        (void)outAngle;
        return false;
    }
    virtual void OnCameraChanged() {}
    virtual void OnCameraMotion(bool begins) { (void)begins; }
    // Whether a conversation of the stage has participants, and an action is in progress.
    virtual bool IsInConversation() const { return false; }
    virtual bool IsActionInProgress() const { return false; }
};
