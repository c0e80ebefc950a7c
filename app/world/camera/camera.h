#pragma once
// The game's camera: a control over the game view that owns the current view, gives it to the
// engine camera and the 3D sound listener, and hands its input to a stack of controllers (the
// player's at the bottom, glides and inspections on top). It cuts and glides to angles,
// inspects objects, levels itself and keeps its eye inside the scene's camera boundaries.
#include "app/ui/hook_control.h"
#include "app/world/camera/camera_angle.h"
#include "app/world/camera/camera_scene.h"
#include "engine/render/model_hull.h"

#include <memory>
#include <vector>

class CameraController;
class CameraControllerPopper;
class ModelObject;
class Ventrix;

// Direction flags of Turn, Walk and Fly.
enum CameraMotionFlags : int {
    kCameraForward = 3,
    kCameraBackward = 1,
    kCameraRight = 4,
    kCameraLeft = 8,
    kCameraUp = 48,
    kCameraDown = 16,
};

// State codes the camera sends with UI message 1036.
enum : int { kStateForceCutsOn = 12, kStateForceCutsOff = 13 };
// The typed value the camera announces its cinematics setting with (UI message 1036).
enum : int { kCinematicsValueType = 0x43494E45 };

class Camera : public StackedHookControl {
    G_DECLARE_RUNTIME_CLASS()
    Camera();
    explicit Camera(const GRect& rect);
    ~Camera() override;

    static constexpr float kMaxPitch = 1.553343f;
    static constexpr float kLevelHeight = 60.0f;
    static constexpr float kLevelTolerance = 6.0f;

    // The scene the camera looks into (not owned); null between scenes.
    void SetScene(CameraScene* scene) { mScene = scene; }
    CameraScene* GetScene() const { return mScene; }

    // ---- the controller stack ----
    // Aborts and pops every abortable controller on top first.
    void Push(CameraController* controller, bool owned);
    void Pop();
    // Pops down to the controller and it too; nothing when it is not on the stack.
    void PopTo(CameraController* controller);
    void PopAllButBottom();
    CameraController* GetTopController() const;
    std::size_t GetControllerCount() const { return mHookStack.size(); }
    CameraController* GetController(std::size_t index) const;
    void AddPopper(std::unique_ptr<CameraControllerPopper> popper);
    void RemovePopper(CameraControllerPopper* popper);
    void RemovePopperFor(CameraController* controller);
    std::size_t GetPopperCount() const { return mControllerPoppers.size(); }
    // Runs the deferred pops; the camera does so after each update has reached its controllers.
    void RunPoppers();

    // ---- views ----
    // False when the cut was refused (or skipped as cinematic).
    bool CutTo(const CameraAngle& angle, bool cinematic, bool remember);
    void GlideTo(const CameraAngle& angle, const GNotification& notification, bool cinematic,
                 float steps, bool remember);
    void SetAngle(const CameraAngle& angle);
    void Inspect(ModelObject* object, const GNotification& notification);
    void InspectAngle(ModelObject* object, const CameraAngle& angle,
                      const GNotification& notification);
    void EndInspect(const GNotification& notification);
    void Apply(bool noClip, bool pushAhead);
    void Turn(int flags, float radians, bool apply);
    void Walk(int flags, float distance, bool apply);
    void Fly(int flags, float distance, bool apply);
    void Level();
    void SetFOV(float fov);
    void SetFront(float distance);
    void SetBack(float distance);
    void SetViewRect(const GRect& rect, bool force);
    void Refresh();
    void SetDefaultDialogueAngle(const std::string& name);
    void SetCinematics(bool on, bool announce);
    void SetForceCameraCuts(bool on);
    void SetGlideEnabled(bool on) { mGlideEnabled = on; }
    void Start();
    void Stop();
    // Between the camera's members read by a load and the load's end: the stage the load
    // replaces goes after the camera took its saved controllers and boundaries, and must leave
    // them alone.
    bool IsFilledByLoad() const { return mFilledByLoad; }
    void EndLoad() { mFilledByLoad = false; }

    // ---- boundaries ----
    void SetUseBoundaries(bool on);
    void AddBoundaryModel(render::GModelHandle model, bool isStatic);
    void RemoveBoundaryModel(render::GModelHandle model);
    void ClearBoundaryModels();
    bool IsBoundaryModel(render::GModelHandle model, bool extraOnly) const;
    void ClipMove(GVector3& from, const GVector3& to);
    bool IsInsideBoundaries(const GVector3& point) const;

    // ---- as a control ----
    void HandleMessage(const RefHolder<UIMessage>& message) override;
    void Invalidate() override;
    void OnRectChanged(const GRect& oldRect, const GRect& newRect) override;

    const CameraAngle& GetAngle() const { return mAngle; }
    const CameraAngle& GetAppliedAngle() const { return mAppliedAngle; }
    const CameraAngle& GetLastRoomAngle() const { return mLastRoomAngle; }
    const CameraAngle& GetLastDialogueAngle() const { return mLastDialogueAngle; }
    const CameraAngle& GetInspectReturnAngle() const { return mInspectReturnAngle; }
    bool IsGlideEnabled() const { return mGlideEnabled; }
    bool IsCinematicsEnabled() const { return mCinematicsEnabled; }
    bool IsForcingCuts() const { return mbForceCameraCuts; }
    bool UsesBoundaries() const { return mUseBoundaries; }
    bool WasLastInspectCut() const { return mbLastInspectCut; }
    void SetLastInspectCut(bool on) { mbLastInspectCut = on; }
    ModelObject* GetLastObject() const { return mLastObject; }
    void SetLastObject(ModelObject* object) { mLastObject = object; }
    float GetFront() const { return mFront; }
    float GetBack() const { return mBack; }
    const GRect& GetViewRect() const { return mViewRect; }
    // How often the view was given to the listener and the scene (an unchanged Apply does not).
    int GetApplyCount() const { return mApplyCount; }
    // The angle table dropped the angle: the camera no longer names it.
    void ForgetAngle(const CameraAngle* angle);
    const CameraAngle* GetDefaultDialogueAngle() const { return mDefaultDialogueAngle; }

    static bool PersistMembers(void* object, GPersistState& s, int version);

private:
    void Construct();
    bool PersistControllers(GPersistState& s);
    bool PersistBoundaryModels(GPersistState& s, int version);
    void Remember(const CameraAngle& angle);
    bool InConversation() const;
    void SetEngineViewport(float fov);
    void SetListener();
    void SendState(int code, UITypedValue value);
    std::vector<render::GModelHandle>
    AllBoundaryModels(std::vector<render::GModelHull*>& hulls) const;

    std::vector<bool> mOwnedStack;
    bool mGlideEnabled = true;
    bool mUseBoundaries = true;
    std::vector<std::unique_ptr<render::GModelHull>> mExtraBoundaryHulls;
    std::vector<render::GModelHandle> mExtraBoundaryModels;
    std::vector<bool> mExtraIsStatics;
    CameraAngle mAppliedAngle;
    CameraAngle mAngle;
    CameraAngle mLastRoomAngle;
    CameraAngle mLastDialogueAngle;
    CameraAngle* mDefaultDialogueAngle = nullptr;
    float mFront = 12.0f;
    float mBack = 24000.0f;
    GRect mViewRect;
    bool mCinematicsEnabled = true;
    bool mbForceCameraCuts = false;
    bool mbLastInspectCut = false;
    bool mFilledByLoad = false;
    CameraController* pCinematicsController = nullptr;
    ModelObject* mLastObject = nullptr;
    CameraAngle mInspectReturnAngle;
    CameraController* mCameraOnlyController = nullptr;
    std::vector<std::unique_ptr<CameraControllerPopper>> mControllerPoppers;
    // Controllers the last load made that its stack did not take (a damaged save): kept until
    // the next load, since the load still reads their members after the camera's.
    std::vector<std::unique_ptr<CameraController>> mStrayControllers;
    CameraScene* mScene = nullptr;
    int mApplyCount = 0;
};

// Whether the point lies inside the models: a vertical ray from above hits a surface at or
// above it and one from below hits a surface at or below it. Visibility is restored.
bool IsPointInModels(Ventrix& engine, const GVector3& point,
                     const std::vector<render::GModelHandle>& models);
// Whether the point is inside and the line from it to the eye crosses the models' surfaces as
// often in one direction as in the other.
bool IsSameRegion(Ventrix& engine, const GVector3& eye, const GVector3& point,
                  const std::vector<render::GModelHandle>& models);
