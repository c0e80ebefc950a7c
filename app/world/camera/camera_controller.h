#pragma once
// The controls on the camera's controller stack: the player's controller at the bottom turns
// camera keys and mouse drags into walking, turning, flying and pitching; a glide moves the view
// to a target angle a step a frame and leaves a popper behind that removes it afterwards.
#include "app/ui/locked_drag_util.h"
#include "app/world/camera/camera_angle.h"
#include "engine/core/callback.h"
#include "engine/core/parent_control.h"

#include <string>

class Camera;
class GPersistState;
class ModelObject;

class CameraController : public ParentControl {
    G_DECLARE_RUNTIME_CLASS()
    CameraController(Camera& camera, std::string name);
    ~CameraController() override;

    virtual void SetViewRect(const GRect& rect) { SetRect(rect); }
    virtual bool IsAbortable() { return mCanAbort; }
    virtual std::string GetName() const { return mName; }
    virtual void Abort() {}

    Camera& GetCamera() const { return mCamera; }
    static bool PersistMembers(void* object, GPersistState& s, int version);

protected:
    Camera& mCamera;
    std::string mName;
    bool mCanAbort = false;
};

// Pops its controller off the camera when it runs (after the controller's own update).
class CameraControllerPopper : public Callback {
    G_DECLARE_RUNTIME_CLASS()
    CameraControllerPopper(Camera& camera, CameraController* controller);
    ~CameraControllerPopper() override;
    void Run() override;

    Camera& mCamera;
    CameraController* mController = nullptr;
};

class GlideController : public CameraController {
    G_DECLARE_RUNTIME_CLASS()
    // steps <= 0 picks the count from the distances to go.
    GlideController(Camera& camera, const CameraAngle& target, const GNotification& notification,
                    float steps);
    // For a glide rebuilt by a load: every member comes from the save.
    GlideController(Camera& camera, LoadPath);
    ~GlideController() override;

    static constexpr float kAngleStep = 0.17453292f;
    static constexpr float kPositionStep = 12.0f;
    static constexpr float kDistanceStep = 1.0f;
    static constexpr float kFovStep = 0.5f;
    static constexpr float kCutDistance = 6.0f;

    virtual void Finish();
    // Cuts to the target and finishes.
    void Skip();
    // Aborting (a new controller replaces this one) still releases whoever waits on it.
    void Abort() override;

    void OnUpdate(int time) override;
    void OnActivate(int time) override;
    void OnDeactivate(int time) override;
    bool OnKeyDown(int key, int flags) override;
    void HandleMessage(const RefHolder<UIMessage>& message) override;

    bool IsDone() const { return mDone; }
    float GetSteps() const { return mSteps; }
    const CameraAngle& GetTarget() const { return mTarget; }
    const CameraAngle& GetCurrent() const { return mCurrent; }
    const CameraAngle& GetStep() const { return mStep; }
    static bool PersistMembers(void* object, GPersistState& s, int version);

protected:
    void ComputeSteps();
    void StepOnce();

    CameraAngle mStart;
    CameraAngle mTarget;
    CameraAngle mCurrent;
    CameraAngle mStep;
    CameraAngle mPrevious;
    GNotification mNotify;
    bool mDone = false;
    float mSteps = 0.0f;
    float mMaxDistanceError = 0.0f;
    // Whether the field of view moves on reciprocals (both ends known and not 0).
    bool mFovMoves = false;
};

class InspectGlideController : public GlideController {
    G_DECLARE_RUNTIME_CLASS()
    InspectGlideController(Camera& camera, const CameraAngle& target, ModelObject* object,
                           const GNotification& notification);
    // For an inspection rebuilt by a load: every member comes from the save.
    InspectGlideController(Camera& camera, LoadPath);
    ~InspectGlideController() override;
    void Finish() override;
    static bool PersistMembers(void* object, GPersistState& s, int version);

    ModelObject* mInspected = nullptr;
};

// The camera keys held now: left 8, right 4, forward 48, backward 16 (either binding counts).
int GetCameraKeyFlags();
// Whether the key bound to the interface key type is held now.
bool IsUIKeyHeld(int keyType);

class UserCameraController : public CameraController {
    G_DECLARE_RUNTIME_CLASS()
    UserCameraController(Camera& camera, std::string name);
    ~UserCameraController() override;

    static constexpr int kKeySpeed = 12;

    // Moves by a drag or a smoothed key motion; flags carry the mouse buttons.
    void Move(int dx, int dy, int flags);
    void BeginKeyMotion();
    void EndKeyMotion();
    void BeginMouseMotion();
    void EndMouseMotion();

    bool OnPollKeys() override;
    void OnDeactivate(int time) override;
    void HandleMessage(const RefHolder<UIMessage>& message) override;

    bool HasKeyMotion() const { return mKeyMotion; }
    bool HasMouseMotion() const { return mMouseMotion; }
    GPoint GetNewerKeyMotion() const { return mKeyHistory[1]; }
    static bool PersistMembers(void* object, GPersistState& s, int version);

protected:
    virtual void OnForcedCuts();
    void EndBothMotions();

    bool mKeyMotion = false;
    bool mMouseMotion = false;
    GPoint mKeyHistory[2] = {GPoint(0, 0), GPoint(0, 0)};
};

// The player's controller. Drags are locked through the locked-drag utility (the mouse
// captured, the cursor hidden, the moves smoothed when the player allows it): while one lasts
// the mouse is kept on the point where it began, so a drag can go on for ever in any direction.
class UserSceneController : public UserCameraController {
    G_DECLARE_RUNTIME_CLASS()
    explicit UserSceneController(Camera& camera);
    ~UserSceneController() override;

    bool OnDragStart(GPoint point, GPoint pressPoint, int flags) override;
    bool OnDrag(GPoint point, GPoint movement, int flags) override;
    bool OnDragEnd(GPoint point, int flags) override;
    bool OnChar(int character, int flags) override;
    void OnUpdate(int time) override;
    void OnDeactivate(int time) override;
    void OnMessage(int id) override;
    bool IsDragLocked() const { return mLocked; }

protected:
    void OnForcedCuts() override;

private:
    void Lock(GPoint point);
    void Unlock();

    bool mLocked = false;
    GPoint mLockPoint;
    LockedDragUtil mDragLock;
};
