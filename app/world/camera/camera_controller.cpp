/*
 * Turns player input and scripted view changes into camera motion, through controllers that sit on
 * the camera's stack. A player's controller reads keys and drags, smooths the keys and hands both
 * to one Move routine, which applies the result to the camera once. A glide works out a per-frame
 * increment when it is built, adds it on each update and compares its plan with the angle the
 * camera really applied. When a glide ends it marks itself done, tells its waiters and queues a
 * popper, so that it leaves the stack later and not in the middle of its own update. Both kinds
 * tell the scene when motion starts and stops.
 */
#include "app/world/camera/camera_controller.h"

#include "app/anim/screen_constants.h"
#include "app/ui/interface_mgr.h"
#include "app/ui/layer.h"
#include "app/world/base/game_enums.h"
#include "app/world/base/game_host.h"
#include "app/world/base/world_roots.h"
#include "app/world/camera/camera.h"
#include "engine/core/math_constants.h"
#include "engine/storage/registry.h"
#include "platform/os/message_queue.h"
#include "platform/os/settings_hive.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace {

// Each list names the direct base of the class whose runtime record takes it below, so a change of
// inheritance in the header has to be repeated here.
GRuntimeClass* const kControllerBases[] = {&ParentControl::sRuntimeClass};
GRuntimeClass* const kPopperBases[] = {&Callback::sRuntimeClass};
GRuntimeClass* const kGlideBases[] = {&CameraController::sRuntimeClass};
GRuntimeClass* const kInspectBases[] = {&GlideController::sRuntimeClass};
GRuntimeClass* const kUserBases[] = {&CameraController::sRuntimeClass};
GRuntimeClass* const kSceneBases[] = {&UserCameraController::sRuntimeClass};

// Step counts smaller than this are treated as zero by ComputeSteps, which divides by the count.
constexpr float kTiny = 1e-6f;

int BoundKey(int keyType) {
    if (const Registry* settings = GetGameHost().GetRegistry())
        return settings->GetKeyBinding(keyType);
    // Tools and tests without a settings store play with the default bindings.
    static const Registry defaults(nullptr, nullptr, std::string());
    return defaults.GetKeyBinding(keyType);
}

// The 0x8000 bit tells that the key is down at this moment; the other bits are masked out. Key 0
// stands for no binding and is never held.
bool IsHeld(int key) {
    return key != 0 && (plat::GetAsyncKeyState(key) & 0x8000) != 0;
}

// Brings an angle into the range above -kPi up to and including kPi: 1.5 kPi becomes -0.5 kPi, and
// a half turn comes out as kPi whichever sign it had.
float NormaliseHalfTurn(float a) {
    // Bounded: views whose angles are not finite never get here.
    if (!std::isfinite(a))
        return 0.0f;
    a = std::remainder(a, 2.0f * kPi);
    while (a >= kPi)
        a -= 2.0f * kPi;
    while (a <= -kPi)
        a += 2.0f * kPi;
    return a;
}

// The id and kind are tested before the cast, because the cast is unchecked and mCode exists only
// in a value message. An empty holder gives false.
bool IsStateMessage(const RefHolder<UIMessage>& message, int code) {
    return message && message->mId == kMsgStateChange &&
           (message->mKind == 3 || message->mKind == 4) &&
           static_cast<const UIValueMessage&>(*message).mCode == code;
}

// Factory for the runtime records. Controllers hold the camera by reference, so without a camera
// none can be made and the result is null. The pointer returned is that of T itself and must be
// cast back to T before any base, as AsController does.
template <class T> void* MakeForLoad() {
    Camera* camera = GetCamera();
    if (camera == nullptr)
        return nullptr;
    if constexpr (std::is_same_v<T, UserSceneController>)
        return new T(*camera);
    else if constexpr (std::is_same_v<T, UserCameraController>)
        return new T(*camera, "UserCameraController");
    else
        return new T(*camera, GlideController::LoadPath{});
}

} // namespace

// No factory here: a load makes only the derived classes, and this record adds the members they
// share.
GRuntimeClass CameraController::sRuntimeClass("CameraController", 1, sizeof(CameraController), 200,
                                              nullptr, &CameraController::PersistMembers, nullptr,
                                              1, kControllerBases);
// Neither a factory nor a member function: the camera saves pending poppers as stack positions and
// builds them again itself.
GRuntimeClass CameraControllerPopper::sRuntimeClass("CameraControllerPopper", 1,
                                                    sizeof(CameraControllerPopper),
                                                    GRuntimeClass::kDefaultOrder, nullptr, nullptr,
                                                    nullptr, 1, kPopperBases);
// The version is what GlideController::PersistMembers receives on a load: from 3 on the angles'
// types are read as names, before that as numbers.
GRuntimeClass GlideController::sRuntimeClass("GlideController", 3, sizeof(GlideController),
                                             GRuntimeClass::kDefaultOrder,
                                             &MakeForLoad<GlideController>,
                                             &GlideController::PersistMembers, nullptr, 1,
                                             kGlideBases, &DeleteInstance<GlideController>);
GRuntimeClass InspectGlideController::sRuntimeClass(
    "InspectGlideController", 1, sizeof(InspectGlideController), GRuntimeClass::kDefaultOrder,
    &MakeForLoad<InspectGlideController>, &InspectGlideController::PersistMembers, nullptr, 1,
    kInspectBases, &DeleteInstance<InspectGlideController>);
GRuntimeClass UserCameraController::sRuntimeClass(
    "UserCameraController", 1, sizeof(UserCameraController), GRuntimeClass::kDefaultOrder,
    &MakeForLoad<UserCameraController>, &UserCameraController::PersistMembers, nullptr, 1,
    kUserBases, &DeleteInstance<UserCameraController>);
// No member function, so the drag lock is not saved and a loaded controller starts unlocked.
GRuntimeClass UserSceneController::sRuntimeClass("UserSceneController", 1,
                                                 sizeof(UserSceneController),
                                                 GRuntimeClass::kDefaultOrder,
                                                 &MakeForLoad<UserSceneController>, nullptr,
                                                 nullptr, 1, kSceneBases,
                                                 &DeleteInstance<UserSceneController>);

// ---- keys ----

bool IsUIKeyHeld(int keyType) {
    return IsHeld(BoundKey(keyType));
}

int GetCameraKeyFlags() {
    // Polled every frame: with nothing held no binding can be, and the eight look-ups in the
    // settings are spared.
    if (!plat::AnyAsyncKeyDown())
        return 0;
    auto either = [](int a, int b) { return IsUIKeyHeld(a) || IsUIKeyHeld(b); };
    int flags = 0;
    if (either(UIKeyType_LeftCamera, UIKeyType_LeftCamera2))
        flags |= kCameraLeft;
    if (either(UIKeyType_RightCamera, UIKeyType_RightCamera2))
        flags |= kCameraRight;
    if (either(UIKeyType_BackwardCamera, UIKeyType_BackwardCamera2))
        flags |= kCameraDown;
    // kCameraUp (48) contains the kCameraDown bit (16), so forward and backward held together give
    // the same flags as forward alone.
    if (either(UIKeyType_ForwardCamera, UIKeyType_ForwardCamera2))
        flags |= kCameraUp;
    return flags;
}

// ---- the base and the popper ----

CameraController::CameraController(Camera& camera, std::string name)
    : ParentControl(camera.GetRect()), mCamera(camera), mName(std::move(name)) {
    // Each class of the hierarchy registers the object with its own record and its destructor
    // takes it out again, so one object is listed under several classes.
    sRuntimeClass.AddInstance(this);
}

CameraController::~CameraController() {
    sRuntimeClass.RemoveInstance(this);
}

CameraControllerPopper::CameraControllerPopper(Camera& camera, CameraController* controller)
    : mCamera(camera), mController(controller) {
    sRuntimeClass.AddInstance(this);
}

CameraControllerPopper::~CameraControllerPopper() {
    sRuntimeClass.RemoveInstance(this);
}

void CameraControllerPopper::Run() {
    // Cleared first: popping the controller must not find this popper still naming it.
    CameraController* controller = mController;
    mController = nullptr;
    if (controller != nullptr)
        mCamera.PopTo(controller);
    // Comes last, as no member is used after it: the camera owns this popper through the pointer
    // given to AddPopper.
    mCamera.RemovePopper(this);
}

// ---- glides ----

GlideController::GlideController(Camera& camera, const CameraAngle& target,
                                 const GNotification& notification, float steps)
    : CameraController(camera, "GlideController"), mStart(camera.GetAppliedAngle()),
      mTarget(target), mNotify(notification), mSteps(steps) {
    sRuntimeClass.AddInstance(this);
    mCanAbort = true;
    SetCursorByName("c_playaction");
    // With both headings normalised, a single correction of a full turn below is enough. From 3.0
    // to -3.0 the difference is -6.0, so the target becomes 3.283 and the glide turns by 0.283
    // instead of 6. A field of view of 0 is replaced by the one GetFOV reports.
    for (CameraAngle* angle : {&mStart, &mTarget}) {
        angle->mHorizAngle = NormaliseHalfTurn(angle->mHorizAngle);
        angle->mVertAngle = NormaliseHalfTurn(angle->mVertAngle);
        if (angle->mFOV == 0.0f)
            angle->mFOV = angle->GetFOV();
    }
    // The short way round.
    if (mTarget.mHorizAngle - mStart.mHorizAngle > kPi)
        mTarget.mHorizAngle -= 2.0f * kPi;
    else if (mTarget.mHorizAngle - mStart.mHorizAngle < -kPi)
        mTarget.mHorizAngle += 2.0f * kPi;
    mCurrent = mPrevious = mStart;
    // A view already on target finishes inside the constructor. A virtual call made here reaches
    // GlideController::Finish even for a derived object, which is why InspectGlideController sets
    // the last object in its own constructor.
    if (mTarget.IsEqual(camera.GetAppliedAngle()))
        Finish();
    else
        ComputeSteps();
}

GlideController::GlideController(Camera& camera, LoadPath)
    : CameraController(camera, "GlideController") {
    sRuntimeClass.AddInstance(this);
    mCanAbort = true;
    // Set again because the members saved for a glide do not include its cursor.
    SetCursorByName("c_playaction");
}

GlideController::~GlideController() {
    sRuntimeClass.RemoveInstance(this);
}

void GlideController::ComputeSteps() {
    const float dh = mTarget.mHorizAngle - mStart.mHorizAngle;
    const float dv = mTarget.mVertAngle - mStart.mVertAngle;
    const GVector3 dt = mTarget.mTarget - mStart.mTarget;
    const float dd = mTarget.mDistance - mStart.mDistance;
    const float df = mTarget.mFOV - mStart.mFOV;
    if (mSteps <= 0.0f) {
        // The slowest component sets the count, with at least 5 steps. A quarter turn needs 9 and
        // a target shift of 240 along x needs 20, so the glide takes 20 steps of 12 units and
        // about 0.079 radians each. A positive count from the caller is kept.
        mSteps = std::max({5.0f, std::fabs(dh) / kAngleStep, std::fabs(dv) / kAngleStep,
                           std::fabs(dt.x) / kPositionStep, std::fabs(dt.y) / kPositionStep,
                           std::fabs(dt.z) / kPositionStep, std::fabs(dd) / kDistanceStep,
                           std::fabs(df) / kFovStep});
    }
    mStep = CameraAngle();
    mStep.mTarget = GVector3(0.0f, 0.0f, 0.0f);
    // Without a field of view at one end (no scene to give a default) it stays as it is.
    mFovMoves = mStart.mFOV > 0.0f && mTarget.mFOV > 0.0f;
    // Dividing by such a count would give useless or non-finite increments.
    if (std::fabs(mSteps) < kTiny || !std::isfinite(mSteps))
        return;
    mStep.mHorizAngle = dh / mSteps;
    mStep.mVertAngle = dv / mSteps;
    mStep.mTarget = dt * (1.0f / mSteps);
    mStep.mDistance = dd / mSteps;
    // The field of view moves evenly in its reciprocal, not in its value: from 40 to 80 the
    // halfway point is 1 / 0.01875, about 53.3, and not 60.
    mStep.mFOV = mFovMoves ? (1.0f / mTarget.mFOV - 1.0f / mStart.mFOV) / mSteps : 0.0f;
    // The applied target may trail the planned one by five steps, 60 units for steps of 12. When
    // the target point does not move this is 0, and any drift ends the glide.
    mMaxDistanceError = 5.0f * mStep.mTarget.Length();
}

// Moves every component one increment closer and hands the planned view to the camera. Components
// arrive independently; one that has arrived gets a zero increment and stays put.
void GlideController::StepOnce() {
    mPrevious = mCurrent;
    auto toward = [](float& value, float& increment, float target) {
        if (increment == 0.0f)
            return;
        // A remainder shorter than one increment is taken by landing exactly, so rounding never
        // overshoots: from 0 to 10 by 3 the values are 3, 6, 9, 10.
        if (std::fabs(value - target) >= std::fabs(increment)) {
            value += increment;
        } else {
            value = target;
            increment = 0.0f;
        }
    };
    toward(mCurrent.mHorizAngle, mStep.mHorizAngle, mTarget.mHorizAngle);
    toward(mCurrent.mVertAngle, mStep.mVertAngle, mTarget.mVertAngle);
    toward(mCurrent.mTarget.x, mStep.mTarget.x, mTarget.mTarget.x);
    toward(mCurrent.mTarget.y, mStep.mTarget.y, mTarget.mTarget.y);
    toward(mCurrent.mTarget.z, mStep.mTarget.z, mTarget.mTarget.z);
    toward(mCurrent.mDistance, mStep.mDistance, mTarget.mDistance);
    // ComputeSteps leaves this increment at 0 when either end has no field of view, which keeps
    // the reciprocals below from dividing by 0.
    if (mStep.mFOV != 0.0f) {
        const float current = 1.0f / mCurrent.mFOV;
        if (std::fabs(current - 1.0f / mTarget.mFOV) >= std::fabs(mStep.mFOV)) {
            mCurrent.mFOV = 1.0f / (mStep.mFOV + current);
        } else {
            mCurrent.mFOV = mTarget.mFOV;
            mStep.mFOV = 0.0f;
        }
    }
    mCamera.SetAngle(mCurrent);
}

// Takes one step, then judges by the applied angle, since the camera may not have followed the
// plan. The glide finishes on reaching the target, and also when it has stopped moving or drifted
// too far.
void GlideController::OnUpdate(int time) {
    CameraController::OnUpdate(time);
    if (mDone)
        return;
    StepOnce();
    const CameraAngle& applied = mCamera.GetAppliedAngle();
    if (mTarget.IsEqual(applied)) {
        Finish();
        return;
    }
    const float drift = mCurrent.mTarget.DistanceTo(applied.mTarget);
    // A byte comparison of the view's numbers: the two are equal once no increment changes
    // anything any more.
    const bool moving = std::memcmp(&mPrevious, &mCurrent, sizeof(CameraAngleSpec)) != 0;
    if (moving && drift <= mMaxDistanceError)
        return;
    // Stopped short (a boundary, or nothing left to move): land on the target by a cut.
    if (applied.GetCameraPosition().DistanceTo(mTarget.GetCameraPosition()) > kCutDistance) {
        // Reached only when the camera is more than kCutDistance from its final position; a
        // smaller gap is left as it is, without a visible jump.
        mCamera.CutTo(mTarget, false, true);
        mCamera.SetLastInspectCut(true);
    }
    Finish();
}

void GlideController::Finish() {
    if (mDone)
        return;
    // Set before the waiters are told, so a call back into Finish from one of them does nothing
    // and neither the notice nor the popper is doubled.
    mDone = true;
    mNotify.Send();
    // The pop is left to a popper because this object is still running its own code here.
    mCamera.AddPopper(std::make_unique<CameraControllerPopper>(mCamera, this));
}

// The cut precedes Finish so that waiters are told with the final view in place. The caller checks
// mDone, as a finished glide would cut again.
void GlideController::Skip() {
    mCamera.CutTo(mTarget, false, true);
    Finish();
}

void GlideController::Abort() {
    // Replaced before its end: whoever waits on it goes on all the same.
    if (!mDone)
        mNotify.Send();
    // Also keeps a later Finish from queueing a popper for a controller that is being replaced.
    mDone = true;
}

bool GlideController::OnKeyDown(int key, int flags) {
    if (key != BoundKey(UIKeyType_SkipGlide))
        return CameraController::OnKeyDown(key, flags);
    // The key is taken even after the glide is done, so a second press before the pop does not
    // reach another control.
    if (!mDone)
        Skip();
    return true;
}

// The scene counts as moving from activation until OnDeactivate, not just until mDone is set.
void GlideController::OnActivate(int time) {
    CameraController::OnActivate(time);
    if (CameraScene* scene = mCamera.GetScene())
        scene->OnCameraMotion(true);
}

void GlideController::OnDeactivate(int time) {
    CameraController::OnDeactivate(time);
    if (CameraScene* scene = mCamera.GetScene())
        scene->OnCameraMotion(false);
}

void GlideController::HandleMessage(const RefHolder<UIMessage>& message) {
    CameraController::HandleMessage(message);
    // Ends the glide where it stands, with its waiters told and its pop queued.
    if (IsStateMessage(message, kStateForceCutsOn) && !mDone)
        Finish();
}

InspectGlideController::InspectGlideController(Camera& camera, const CameraAngle& target,
                                               ModelObject* object,
                                               const GNotification& notification)
    : GlideController(camera, target, notification, 0.0f), mInspected(object) {
    sRuntimeClass.AddInstance(this);
    // The base finished at once when the view already was the target.
    if (mDone)
        mCamera.SetLastObject(object);
}

InspectGlideController::InspectGlideController(Camera& camera, LoadPath path)
    : GlideController(camera, path) {
    sRuntimeClass.AddInstance(this);
}

InspectGlideController::~InspectGlideController() {
    sRuntimeClass.RemoveInstance(this);
}

// The mDone test has to come before the base call, which sets the flag. An aborted inspection does
// not pass through here, so it leaves the last object unchanged.
void InspectGlideController::Finish() {
    if (mDone)
        return;
    GlideController::Finish();
    mCamera.SetLastObject(mInspected);
}

// ---- the player's controllers ----

UserCameraController::UserCameraController(Camera& camera, std::string name)
    : CameraController(camera, std::move(name)) {
    sRuntimeClass.AddInstance(this);
}

UserCameraController::~UserCameraController() {
    sRuntimeClass.RemoveInstance(this);
}

// Chooses what each axis does. With no modifier or button, dx turns and dy walks forward; the
// middle button makes dy fly; the pitch key makes dy pitch; the level key or right button makes dx
// sidestep and dy rise. Keys are tested before buttons, and pitch before level.
void UserCameraController::Move(int dx, int dy, int flags) {
    int mode = 0;
    if (IsUIKeyHeld(UIKeyType_PitchCameraMod))
        mode = 2;
    else if (IsUIKeyHeld(UIKeyType_LevelCameraMod))
        mode = 3;
    else if (flags & kButtonRight)
        mode = 3;
    else if (flags & kButtonMiddle)
        mode = 1;
    if (IsUIKeyHeld(UIKeyType_FastCameraMod)) {
        dx *= 2;
        dy *= 2;
    }
    const GRect screen = GetScreenRect();
    // At least 1, since both sizes are divisors. A drag across the full width turns by half a
    // turn, so 80 pixels of 800 give 18 degrees.
    const float width = static_cast<float>(std::max(1, screen.right - screen.left));
    const float height = static_cast<float>(std::max(1, screen.bottom - screen.top));
    bool moved = false;
    if (dx != 0) {
        if (mode == 3)
            mCamera.Walk(kCameraRight, static_cast<float>(dx), false);
        else
            mCamera.Turn(kCameraRight, static_cast<float>(dx) * kPi / width, false);
        moved = true;
    }
    if (dy != 0) {
        switch (mode) {
        case 0:
            mCamera.Walk(kCameraForward, static_cast<float>(dy), false);
            break;
        case 1:
            mCamera.Fly(kCameraForward, static_cast<float>(dy), false);
            break;
        case 2:
            mCamera.Turn(kCameraUp, -static_cast<float>(dy) * kPi / height, false);
            break;
        default:
            mCamera.Walk(kCameraUp, static_cast<float>(dy), false);
            break;
        }
        moved = true;
    }
    // Applied once after both axes, so a diagonal move is a single change of view.
    if (moved)
        mCamera.Apply(false, false);
}

void UserCameraController::BeginKeyMotion() {
    if (mKeyMotion)
        return;
    mKeyMotion = true;
    if (CameraScene* scene = mCamera.GetScene())
        scene->OnCameraMotion(true);
}

// The scene hears of the end only when no drag is running either, so letting go of the keys during
// a drag does not stop the motion.
void UserCameraController::EndKeyMotion() {
    if (!mKeyMotion)
        return;
    mKeyMotion = false;
    if (!mMouseMotion)
        if (CameraScene* scene = mCamera.GetScene())
            scene->OnCameraMotion(false);
}

void UserCameraController::BeginMouseMotion() {
    if (mMouseMotion)
        return;
    mMouseMotion = true;
    if (CameraScene* scene = mCamera.GetScene())
        scene->OnCameraMotion(true);
}

void UserCameraController::EndMouseMotion() {
    if (!mMouseMotion)
        return;
    mMouseMotion = false;
    if (!mKeyMotion)
        if (CameraScene* scene = mCamera.GetScene())
            scene->OnCameraMotion(false);
}

// With both running, the first call sees the mouse flag still set and stays silent, and the second
// tells the scene, so it hears of the end once.
void UserCameraController::EndBothMotions() {
    EndKeyMotion();
    EndMouseMotion();
}

bool UserCameraController::OnPollKeys() {
    int turn = 0, forward = 0;
    const bool forced = mCamera.IsForcingCuts();
    if (!forced) {
        const int keys = GetCameraKeyFlags();
        turn = ((keys & kCameraRight) ? kKeySpeed : 0) - ((keys & kCameraLeft) ? kKeySpeed : 0);
        // The whole pair of bits is compared because forward and backward share one: testing the
        // kCameraDown bit alone would also match forward.
        if ((keys & 48) == kCameraUp)
            forward = kKeySpeed;
        else if ((keys & 48) == kCameraDown)
            forward = -kKeySpeed;
    }
    GPoint& older = mKeyHistory[0];
    GPoint& newer = mKeyHistory[1];
    // With no key held the older entry is halved, which shortens the glide-out after release.
    if (turn == 0 && forward == 0) {
        older.x /= 2;
        older.y /= 2;
    }
    // Averages the raw input with the last two results. Holding right from rest gives 4, 5, 7, 8,
    // 9, 9, 10 and stays at 10; after release it gives 5, 3, 1, 0. Integer division rounds toward
    // 0, so the motion does die out.
    const GPoint smoothed((turn + older.x + newer.x) / 3, (forward + older.y + newer.y) / 3);
    if (smoothed.x != 0 || smoothed.y != 0) {
        BeginKeyMotion();
        // The keys walk whatever buttons are held: only the modifiers count here.
        Move(smoothed.x, smoothed.y, GetModifierFlags());
    } else {
        EndKeyMotion();
    }
    older = newer;
    // The history holds smoothed values, not raw ones. Forced cuts store 0 instead, so from 10 the
    // tail is 5, 1, 0.
    newer = forced ? GPoint(0, 0) : smoothed;
    // Never handled: other controls poll their keys as well.
    return false;
}

void UserCameraController::OnDeactivate(int time) {
    CameraController::OnDeactivate(time);
    EndBothMotions();
}

void UserCameraController::OnForcedCuts() {
    EndBothMotions();
}

void UserCameraController::HandleMessage(const RefHolder<UIMessage>& message) {
    CameraController::HandleMessage(message);
    if (IsStateMessage(message, kStateForceCutsOn))
        OnForcedCuts();
}

UserSceneController::UserSceneController(Camera& camera)
    : UserCameraController(camera, "UserSceneController") {
    sRuntimeClass.AddInstance(this);
    mDragLock.SetControl(this);
}

UserSceneController::~UserSceneController() {
    // The mouse must not stay captured for a control that is gone.
    Unlock();
    sRuntimeClass.RemoveInstance(this);
}

void UserSceneController::Lock(GPoint point) {
    mLocked = true;
    mLockPoint = point;
    mDragLock.Lock();
}

// Drag end, deactivation, forced cuts and the destructor all come here, in any order; only the
// first call after a Lock releases the drag.
void UserSceneController::Unlock() {
    if (!mLocked)
        return;
    mLocked = false;
    mDragLock.Unlock(false);
}

bool UserSceneController::OnDragStart(GPoint point, GPoint, int) {
    if (mCamera.IsForcingCuts())
        return false;
    Lock(point);
    BeginMouseMotion();
    return true;
}

bool UserSceneController::OnDrag(GPoint, GPoint movement, int flags) {
    // The lock can end before the button is released, for instance by forced cuts; the rest of
    // that drag is then refused.
    if (!mLocked)
        return false;
    // Screen y grows downward while Move takes a positive dy as forward, hence the sign.
    if (movement.x != 0 || movement.y != 0)
        Move(movement.x, -movement.y, flags);
    return true;
}

bool UserSceneController::OnDragEnd(GPoint, int) {
    Unlock();
    EndMouseMotion();
    return true;
}

bool UserSceneController::OnChar(int character, int flags) {
    if (character != BoundKey(UIKeyType_LevelCamera))
        return UserCameraController::OnChar(character, flags);
    mCamera.Level();
    return true;
}

void UserSceneController::OnUpdate(int time) {
    UserCameraController::OnUpdate(time);
    if (!mLocked)
        return;
    GetGameHost().SetMousePos(mLockPoint);
}

void UserSceneController::OnDeactivate(int time) {
    UserCameraController::OnDeactivate(time);
    Unlock();
}

// A lost capture bypasses Unlock: the utility is released whatever mLocked says and is told
// whether it was the mouse capture that went. Clearing mLocked then makes later Unlock calls do
// nothing.
void UserSceneController::OnMessage(int id) {
    UserCameraController::OnMessage(id);
    if (id == kMsgMouseCaptureLost || id == kMsgKeyCaptureLost) {
        mDragLock.Unlock(id == kMsgMouseCaptureLost);
        mLocked = false;
        EndBothMotions();
    }
}

// Reached from the base's HandleMessage through the virtual call, so the drag lock goes along with
// both motions.
void UserSceneController::OnForcedCuts() {
    Unlock();
    UserCameraController::OnForcedCuts();
}
