#pragma once
// The loaded location at run time: the BSP scene, floor, boundary map, sky box and global
// light; the model objects, gas-driven props and actors standing in it; the named positions,
// regions and triggers; sound tracks, model groups, camera-boundary models and the scene's
// camera angles. Everything that asks "which model is this noun" or "where is position X"
// asks it here, through the current scene. It is also what the game's camera looks into.
#include "app/anim/model_object.h"
#include "app/anim/sif_records.h"
#include "app/world/camera/camera_scene.h"
#include "engine/core/float_point.h"
#include "engine/core/runtime_class.h"
#include "engine/core/string_utils.h"
#include "engine/core/vector3.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class Actor;
class Position;
class RegionColl;
class SceneWalkWorld;
class SifData;
class TriggerColl;
namespace render {
class GModelHull;
}

// Whether a scene of that name can be loaded: its description, its geometry or the engine's
// default geometry is there. The engine would give the game up without any of them, so a
// missing scene is reported (naming it) and left out instead.
bool IsSceneThere(const std::string& name);

class SceneData : public CameraScene {
    G_DECLARE_RUNTIME_CLASS()

public:
    static constexpr float kCameraRadius = 16.0f;
    // Camera types of the scene's angles.
    enum : int { kCameraInspect = 0, kCameraRoom = 1, kCameraCinematic = 2, kCameraDialogue = 3 };

    SceneData();
    // First stage: the BSP scene, boundary map names, sky box, light and floor.
    explicit SceneData(const SifData& sif);
    ~SceneData() override;
    SceneData(const SceneData&) = delete;
    SceneData& operator=(const SceneData&) = delete;

    // The walkers' world: the boundary map the description names (none: walkers go straight).
    void LoadCollision();
    // Second stage: camera bounds and angles, positions, regions, triggers, models, groups.
    void BuildFromSif(const SifData& sif);
    // Third stage: actors built and placed, gas props started and the authored inspect angles
    // applied.
    void AddActorsFromSif(const SifData& sif);
    // Applies the inspect cameras of the description to the objects they name.
    void ApplyInspectAngles(const SifData& sif);

    // Null when one of the same type and name is there already.
    ModelObject* AddModel(const ModelDesc& desc);
    // Builds, dresses and places the actor and hands it to the animator; null when an actor
    // has the noun already.
    ModelObject* AddActor(const SifActor& actor);
    // After a load: the walkers' world, the actors' figures and the animator's list again.
    void OnGameLoaded();
    // Every actor builds its face again (its textures follow the surface quality).
    void RebuildFaces();
    SceneWalkWorld* GetWalkWorld() const { return mWalkWorld.get(); }
    // The actor the player walks, null when the scene has none.
    Actor* GetEgo() const;
    bool AddPosition(const SifPosition& position);

    ModelObject* FindModelByNoun(int noun) const;
    ModelObject* FindModel(const std::string& name) const;
    ModelObject* FindGasPropByNoun(int noun) const;
    ModelObject* FindGasPropByName(const std::string& name) const;
    const Position* FindPosition(const std::string& name) const;
    bool HasBoundaryMap() const { return !mBoundaryMapName.empty(); }
    void UpdateCameraBounds();
    void RemoveActors();
    // Every model with an engine model samples the light where it stands (fixed-lit ones keep
    // theirs).
    void UpdateLighting() const;

    // The scene's camera angles by name (room, inspect, cinematic, dialogue).
    const InspectAngle* FindCameraAngle(const std::string& name) const;
    const std::map<std::string, InspectAngle>& GetCameraAngles() const { return mCameraAngles; }
    // Every object with an engine model or a mesh, in drawing order: model objects, gas
    // props, actors.
    template <class F> void ForEachObject(F f) const {
        for (ModelObject* o : mModelObjects)
            f(*o);
        for (ModelObject* o : mAnimGasProps)
            f(*o);
        for (ModelObject* o : mActors)
            f(*o);
    }

    // ---- the camera's scene ----
    float GetDefaultFOV() const override { return mDefaultFOV; }
    // Below the point on the floor model when the scene names one, else on any geometry.
    bool GetFloorHeight(const GVector3& point, float& outHeight) const override;
    bool RayTest(const GVector3& start, const GVector3& end, GVector3& outHit) const override;
    float GetCameraRadius() const override { return mCameraRadius; }
    std::vector<render::GModelHandle> GetBoundaryModels() const override;
    std::vector<render::GModelHull*> GetBoundaryHulls() const override;
    bool GetInspectAngle(ModelObject* object, CameraAngleSpec& outAngle) const override;
    // The camera's form of an inspect angle; false when the angle is unset.
    static bool ToInspectSpec(const InspectAngle& angle, CameraAngleSpec& outAngle);
    // Camera moves switch the current scene's viewport between full and incremental drawing.
    void OnCameraMotion(bool begins) override;
    // A cut leaves the kept background of the old view behind: the viewport takes it anew.
    void OnCameraChanged() override;

    // The point moved onto the named floor mesh straight below it (the mesh takes part even
    // while hidden); false without a floor name or a hit.
    bool ProbeFloor(GVector3& point) const;
    // A ray through the scene, against the named model alone when one is given (that model
    // takes part even while hidden): the hit and the name of the model hit.
    bool RayTestModel(const GVector3& from, const GVector3& to, const char* model, GVector3& hit,
                      std::string& name) const;

    static bool PersistMembers(void* object, GPersistState& state, int version);

    std::uint32_t mCurScene = 0;
    std::string mFloorName;
    std::string mDefaultCam;
    float mDefaultFOV = 1.0471975f;
    std::string mBoundaryMapName;
    GFloatPoint mBoundWorldSize;
    GFloatPoint mBoundWorldOffset;
    GVector3 mGblLightPos{1.0f, 1.0f, 1.0f};
    bool mUseSkybox = false;
    std::array<std::string, 6> mSkyNames;
    std::vector<ModelObject*> mModelObjects; // owned
    std::vector<ModelObject*> mAnimGasProps; // owned
    std::vector<ModelObject*> mActors;       // owned
    std::map<std::string, SifGroup, NoCaseLess> mGroups;
    float mCameraRadius = kCameraRadius;
    std::vector<int> mCameraBoundTypes;
    std::vector<std::uint32_t> mCameraBoundModels;
    std::vector<std::unique_ptr<render::GModelHull>> mCameraHulls;
    TriggerColl* mTriggers = nullptr;
    RegionColl* mRegions = nullptr;
    std::vector<std::string> mSoundTracks;
    std::map<std::string, Position*, NoCaseLess> mPositions; // owned
    // The records the actors were built from; the ego's among them.
    std::vector<SifActor> mActorRecords;
    // Front and back clip distances the camera takes (0: its own).
    float mFrontClip = 0.0f;
    float mBackClip = 0.0f;

private:
    void AddCameraAngle(const SifCamera& camera, int type, bool withFov);
    void DeleteObjects();
    // The animator drops the actors before they go.
    void ForgetActors();
    // The actor's walker, dressed from the stage manager's characters.
    void InitActor(Actor& actor, bool loaded);

    // Declared after the objects: the actors' walkers point into it.
    std::unique_ptr<SceneWalkWorld> mWalkWorld;

    std::map<std::string, InspectAngle> mCameraAngles;
};
