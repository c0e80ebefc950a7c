#pragma once
// One named thing of a scene: a prop, the ego or an actor with an engine model, or a named
// mesh of the scene's BSP geometry (scene, hit-test and no-click objects). It carries the
// noun a click on it selects, its default verb, how it starts (hidden, animation) and the
// view from which it is inspected. Props that act on their own and actors derive from it.
//
// Everything virtual is defined here, so that the libraries below the world (the animator's
// props) can derive from it without linking the world.
#include "app/anim/screen_constants.h"
#include "app/anim/sif_records.h"
#include "engine/core/matrix.h"
#include "engine/core/rect.h"
#include "engine/core/runtime_class.h"
#include "engine/core/vector3.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

class GPersistState;

// A view of one object: looked-at point, direction, distance, field of view (0: the scene's)
// and camera type (0 inspect). The camera's angle type lives above the animation code, so an
// object keeps its view in this form, which scene saves hold as it is; the camera takes it as
// one of its own angles (SceneData::ToInspectSpec).
struct InspectAngle {
    float mHorizAngle = 0.0f;
    float mVertAngle = 0.0f;
    GVector3 mTarget;
    float mDistance = 1.0f;
    float mFOV = 0.0f;
    int mType = 0;

    InspectAngle() : mTarget(kUnsetVector) {}
    InspectAngle(float horiz, float vert, const GVector3& target, float distance, float fov,
                 int type)
        : mHorizAngle(horiz), mVertAngle(vert), mTarget(target), mDistance(distance), mFOV(fov),
          mType(type) {}
    bool IsSet() const { return !(mTarget == kUnsetVector); }
    // The eye the angles and distance give; the unset marker for an unset target.
    GVector3 GetCameraPosition() const {
        if (!IsSet())
            return kUnsetVector;
        const float flat = mDistance * std::cos(mVertAngle);
        return mTarget + GVector3(-flat * std::sin(mHorizAngle), mDistance * std::sin(mVertAngle),
                                  -flat * std::cos(mHorizAngle));
    }
};

class ModelObject {
    G_DECLARE_RUNTIME_CLASS()

public:
    enum : int {
        kTypePlayer = ModelType_Ego,
        kTypeActor = ModelType_Actor,
        kTypeModel = ModelType_Prop,
        kTypeProp = ModelType_GasProp,
    };
    // Inspect views are never nearer or farther than this.
    static constexpr float kMinInspectDistance = 25.0f;
    static constexpr float kMaxInspectDistance = 200.0f;

    ModelObject() = default;
    // A light object without an engine model of its own making (the animator's props).
    ModelObject(std::string name, int type, int noun, std::uint32_t handle)
        : mName(std::move(name)), mType(type), mNoun(noun), mHandle(handle) {}
    // A scene object from its description: engine models for ego, actors and props, the
    // scene's mesh of that name for the others.
    ModelObject(const ModelDesc& desc, std::uint32_t sceneHandle, bool isActor);
    virtual ~ModelObject() {
        if (mRelease != nullptr)
            mRelease(this);
    }
    ModelObject(const ModelObject&) = delete;
    ModelObject& operator=(const ModelObject&) = delete;

    // The placement of the model in the world.
    virtual GMatrix GetModelTransform() const { return mTransform; }
    virtual void SetModelTransform(const GMatrix& transform) { mTransform = transform; }
    // Actors answer where they face (radians); other objects have no heading.
    virtual bool GetHeading(float& heading) const {
        (void)heading;
        return false;
    }

    // The authored view, or one computed from the object's bounds.
    InspectAngle GetInspectAngle() const;
    void SetInspectAngle(const InspectAngle& angle) { mInspectAngle = angle; }
    bool HasEngineModel() const { return mHandle != 0; }
    bool IsVisible() const;
    // Where the engine model was last drawn in the current screen buffer; empty without one.
    GRect GetScreenRect() const;
    void SetShadow(bool on);
    // Samples the light where the engine model stands now (a model with fixed lighting keeps
    // its own).
    void UpdateLighting();
    void SetShadowTexture(const std::string& name);

    static bool PersistMembers(void* object, GPersistState& state, int version);

    std::string mName;
    int mType = kTypeModel;
    int mNoun = 0;
    bool mbInitHidden = false;
    std::string mInitAnim;
    InspectAngle mInspectAngle;
    std::uint32_t mHandle = 0; // the engine's model handle
    bool mbHitTest = true;
    int mDefVerb = 0;
    // The scene whose meshes scene objects name.
    std::uint32_t mSceneHandle = 0;
    GMatrix mTransform;

    // The ambient ranges of the static configuration, read at each construction.
    static float sDefaultModelAmbient;
    static float sDefaultActorAmbient;

protected:
    // A derived object made empty for a load takes its saved model part as the describing
    // constructor registers it.
    void RegisterModelPart();

private:
    // Undoes what the describing constructor registered and loaded.
    void (*mRelease)(ModelObject*) = nullptr;
    friend struct ModelObjectAccess;
};

// The inspect view of a box, as the rules give it: target, distance, heading, pitch, eye form.
// `actorHeading` is used when `isActor`; the floor probe moves a point onto the floor below it.
// With `inside` (the camera boundaries), an eye outside them is tried a quarter turn either way
// and from behind, and the plain heading stands when none of those is inside either.
InspectAngle ComputeInspectAngle(const GBox& box, bool isActor, float actorHeading,
                                 const GVector3& cameraEye, bool (*probeFloor)(GVector3& point),
                                 const std::function<bool(const GVector3&)>& inside = {});
