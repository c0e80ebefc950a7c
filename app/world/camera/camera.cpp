/*
 * Holds the wanted view in mAngle and carries it to the engine through Apply, which lets the
 * boundaries correct the eye, moves the listener and tells the scene. Cuts, turns and steps edit
 * mAngle and apply it directly, while glides and inspections push a controller on the hook stack.
 * Refresh goes the other way and reads the engine's camera back into mAngle. mOwnedStack pairs
 * with mHookStack by position and tells Pop which controllers to delete. Poppers left by finished
 * controllers run after an update message has gone through the stack.
 */
#include "app/world/camera/camera.h"

#include "app/actions/action_mgr.h"
#include "app/ui/interface_mgr.h"
#include "app/ui/layer.h"
#include "app/world/base/game_host.h"
#include "app/world/base/world_roots.h"
#include "app/world/camera/camera_controller.h"
#include "engine/core/math_constants.h"
#include "engine/core/sound_services.h"
#include "engine/core/ventrix.h"
#include "engine/render/camera.h"
#include "engine/render/camera_ops.h"
#include "engine/storage/registry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

GRuntimeClass* const kCameraBases[] = {&StackedHookControl::sRuntimeClass};
constexpr float kTiny = 1e-6f;
// How far ahead of a new eye a clip pushed ahead starts, and how far behind the near plane's
// centre the listener stands.
constexpr float kPushAhead = 10.0f;
constexpr float kListenerBack = 20.0f;

Registry* Settings() {
    return GetGameHost().GetRegistry();
}

// Brings an angle into the range above -pi up to pi. std::remainder can give either end, so -pi is
// moved to pi and one heading keeps one value. NaN and infinity come back unchanged.
float NormaliseAngle(float a) {
    if (!std::isfinite(a))
        return a;
    a = std::remainder(a, 2.0f * kPi);
    return a <= -kPi ? a + 2.0f * kPi : a;
}

// Compares bytes, not values, so 0.0f and -0.0f count as different views. Of a CameraAngle only
// the CameraAngleSpec part takes part.
bool SameView(const CameraAngleSpec& a, const CameraAngleSpec& b) {
    return std::memcmp(&a, &b, sizeof(CameraAngleSpec)) == 0;
}

// A vector no longer than kTiny gives the zero vector instead of a division by almost nothing;
// callers that add a multiple of it then add nothing.
GVector3 Unit(const GVector3& v) {
    const float length = v.Length();
    return length > kTiny ? v * (1.0f / length) : GVector3(0.0f, 0.0f, 0.0f);
}

// A cut or glide to another view while an action plays: that view's field of view is what the
// action keeps at its end (a conversation's dialogue camera has its own, the room's comes back
// with the room's view), rather than the one its script began with.
void NoteViewForAction(const CameraAngle& angle) {
    if (ActionMgr* actions = GetActionMgr())
        actions->NoteCameraView(angle.GetFOV());
}

} // namespace

GRuntimeClass Camera::sRuntimeClass(
    "Camera", 7, sizeof(Camera), GRuntimeClass::kDefaultOrder,
    [] { return static_cast<void*>(new Camera()); }, &Camera::PersistMembers, nullptr, 1,
    kCameraBases, &DeleteInstance<Camera>);

Camera::Camera() : StackedHookControl(GetScreenRect()) {
    Construct();
}

Camera::Camera(const GRect& rect) : StackedHookControl(rect) {
    Construct();
}

// Shared by both constructors. The controller pushed here is owned and lies at the bottom of the
// stack, where PopAllButBottom leaves it.
void Camera::Construct() {
    sRuntimeClass.AddInstance(this);
    mViewRect = mRect;
    if (Registry* settings = Settings())
        mCinematicsEnabled = settings->GetCinematics();
    Show(true);
    Push(new UserSceneController(*this), true);
    Activate();
}

Camera::~Camera() {
    // Poppers left behind name controllers that go with the camera.
    mControllerPoppers.clear();
    // Pops the controllers while the camera they were given a reference to is still whole.
    Stop();
    ClearBoundaryModels();
    sRuntimeClass.RemoveInstance(this);
}

// ---- the controller stack ----

CameraController* Camera::GetController(std::size_t index) const {
    // Index 0 is the bottom of the stack. The cast holds only while every entry is a
    // CameraController, which Push ensures for what it adds.
    return index < mHookStack.size() ? static_cast<CameraController*>(mHookStack[index]) : nullptr;
}

CameraController* Camera::GetTopController() const {
    return mHookStack.empty() ? nullptr : static_cast<CameraController*>(mHookStack.back());
}

// Abortable controllers on top are aborted and popped first, down to the first that is not
// abortable. With U not abortable and A and B abortable above it, pushing C removes B, then A, and
// leaves U and C.
void Camera::Push(CameraController* controller, bool owned) {
    if (controller == nullptr)
        return;
    while (CameraController* top = GetTopController()) {
        if (!top->IsAbortable())
            break;
        top->Abort();
        RemovePopperFor(top);
        Pop();
    }
    controller->SetViewRect(mRect);
    controller->Show(true);
    PushHook(controller);
    mOwnedStack.push_back(owned);
}

void Camera::Pop() {
    CameraController* top = GetTopController();
    if (top == nullptr)
        return;
    // Read together with the hook it belongs to: if the two stacks fell out of step, Pop would
    // delete a controller someone else owns or leak one of its own.
    const bool owned = !mOwnedStack.empty() && mOwnedStack.back();
    PopHook();
    if (!mOwnedStack.empty())
        mOwnedStack.pop_back();
    // A popper still naming it would pop whatever lies below it later.
    RemovePopperFor(top);
    if (mCameraOnlyController == top)
        mCameraOnlyController = nullptr;
    // Deleted last, once the hook stack, the poppers and mCameraOnlyController have stopped naming
    // it.
    if (owned)
        delete top;
}

void Camera::PopTo(CameraController* controller) {
    // Without this search a controller that is not on the stack would never match, and the loop
    // below would empty the stack and then spin on a null top.
    if (std::find(mHookStack.begin(), mHookStack.end(), controller) == mHookStack.end())
        return;
    while (GetTopController() != controller)
        Pop();
    Pop();
}

void Camera::PopAllButBottom() {
    while (mHookStack.size() > 1)
        Pop();
    // Cleared even when nothing was popped, since Pop clears it only on popping that very
    // controller.
    mCameraOnlyController = nullptr;
}

void Camera::AddPopper(std::unique_ptr<CameraControllerPopper> popper) {
    if (popper)
        mControllerPoppers.push_back(std::move(popper));
}

void Camera::RemovePopper(CameraControllerPopper* popper) {
    std::erase_if(mControllerPoppers, [&](const auto& p) { return p.get() == popper; });
}

void Camera::RemovePopperFor(CameraController* controller) {
    std::erase_if(mControllerPoppers, [&](const auto& p) {
        if (p->mController != controller)
            return false;
        p->mController = nullptr;
        return true;
    });
}

void Camera::RunPoppers() {
    // Bounded by the poppers there are now; one a popped controller leaves goes next time.
    for (std::size_t n = mControllerPoppers.size(); n > 0 && !mControllerPoppers.empty(); --n) {
        CameraControllerPopper* popper = mControllerPoppers.front().get();
        popper->Run();
        // If Run pops the controller, Pop has already erased this popper. RemovePopper only
        // compares addresses, so it does not touch the freed object.
        RemovePopper(popper);
    }
}

// ---- views ----

bool Camera::InConversation() const {
    return mScene != nullptr && mScene->IsInConversation();
}

// Room and conversation views are kept apart, so SetCinematics can go back to the one that fits
// the present state.
void Camera::Remember(const CameraAngle& angle) {
    if (InConversation())
        mLastDialogueAngle = angle;
    else
        mLastRoomAngle = angle;
}

// Returns whether the view was taken. A cinematic cut is refused while cinematics are off, and
// with boundaries in use an eye outside them is refused too. A valid angle is remembered even when
// the cut is refused, so that switching cinematics on later can still show it.
bool Camera::CutTo(const CameraAngle& angle, bool cinematic, bool remember) {
    if (!angle.IsFinite() || !angle.HasTarget())
        return false;
    bool cut = false;
    if (!(cinematic && !mCinematicsEnabled)) {
        if (!mUseBoundaries) {
            mAngle = angle;
            Apply(true, true);
            cut = true;
        } else if (IsInsideBoundaries(angle.GetCameraPosition())) {
            mAngle = angle;
            // Asks for the clip to start just ahead of the new eye; a clip from the old eye could
            // be stopped by a wall between the two views.
            Apply(false, true);
            cut = true;
        }
    }
    if (cut)
        NoteViewForAction(mAngle);
    if (remember)
        Remember(angle);
    return cut;
}

// Paths that start no glide send the notification at once, and otherwise the controller receives
// it, so a waiting caller is not forgotten.
void Camera::GlideTo(const CameraAngle& angle, const GNotification& notification, bool cinematic,
                     float steps, bool remember) {
    if (!angle.IsFinite() || !angle.HasTarget() || !std::isfinite(steps)) {
        GNotification(notification).Send();
        return;
    }
    if (!mGlideEnabled) {
        // CutTo makes the cinematic test and does the remembering itself, hence the return before
        // the code below.
        CutTo(angle, cinematic, remember);
        GNotification(notification).Send();
        return;
    }
    if (cinematic && !mCinematicsEnabled) {
        GNotification(notification).Send();
    } else {
        NoteViewForAction(angle);
        Push(new GlideController(*this, angle, notification, steps), true);
    }
    if (remember)
        Remember(angle);
}

void Camera::SetAngle(const CameraAngle& angle) {
    if (!angle.IsFinite() || !angle.HasTarget())
        return;
    const GVector3 newEye = angle.GetCameraPosition();
    GVector3 allowed = newEye;
    if (mUseBoundaries) {
        // The clip starts at the present eye, or at the new one when there is no present view, in
        // which case nothing has to be crossed.
        allowed = mAngle.HasTarget() ? mAngle.GetCameraPosition() : newEye;
        ClipMove(allowed, newEye);
    }
    mAngle = angle;
    // Shifts the target by as much as the eye was held back: with a wanted eye at x = 100 and 80
    // allowed, the target moves by -20, and direction and distance stay. Clipping is then done, so
    // Apply is told to skip it.
    mAngle.mTarget = mAngle.mTarget + (allowed - newEye);
    Apply(true, false);
}

void Camera::Inspect(ModelObject* object, const GNotification& notification) {
    CameraAngleSpec view;
    if (mScene == nullptr || !mScene->GetInspectAngle(object, view) || !view.IsFinite() ||
        !view.HasTarget()) {
        // Refused: whoever waits for the inspection goes on.
        GNotification(notification).Send();
        return;
    }
    const CameraAngle angle(view);
    if (!IsInsideBoundaries(angle.GetCameraPosition())) {
        GNotification(notification).Send();
        return;
    }
    InspectAngle(object, angle, notification);
}

void Camera::InspectAngle(ModelObject* object, const CameraAngle& angle,
                          const GNotification& notification) {
    if (!angle.IsFinite() || !angle.HasTarget()) {
        GNotification(notification).Send();
        return;
    }
    // EndInspect returns to this view. The flag cleared below makes EndInspect cut back, even with
    // glides on, if it is set in the meantime.
    mInspectReturnAngle = mAngle;
    mbLastInspectCut = false;
    if (mGlideEnabled) {
        NoteViewForAction(angle);
        Push(new InspectGlideController(*this, angle, object, notification), true);
        return;
    }
    CutTo(angle, false, false);
    // Set after CutTo, because Apply clears mLastObject whenever the view changes.
    mLastObject = object;
    GNotification(notification).Send();
}

// The return is not remembered as a room or dialogue view: CutTo is told so, and the glide is
// pushed directly instead of through GlideTo.
void Camera::EndInspect(const GNotification& notification) {
    if (!mGlideEnabled || mbLastInspectCut) {
        CutTo(mInspectReturnAngle, false, false);
        GNotification(notification).Send();
        return;
    }
    NoteViewForAction(mInspectReturnAngle);
    Push(new GlideController(*this, mInspectReturnAngle, notification, 0.0f), true);
}

void Camera::SetEngineViewport(float fov) {
    Ventrix* engine = GetEngine();
    if (engine == nullptr || mViewRect.right <= mViewRect.left || mViewRect.bottom <= mViewRect.top)
        return;
    // Without a field of view (no scene to give its default) the present one stays.
    if (!(fov > 0.0f))
        fov = render::GetCamera(*engine).GetFov();
    engine->SetViewportRect(mViewRect, mFront, mBack, fov, true);
}

void Camera::SetListener() {
    Ventrix* engine = GetEngine();
    if (engine == nullptr)
        return;
    // The ray through the screen's centre starts on the near plane; the listener stands a
    // little behind that point, seen from the eye.
    const GVector3 eye = mAngle.GetCameraPosition();
    const GVector3 start = eye + Unit(mAngle.mTarget - eye) * mFront;
    // With a near distance of 5, the start lies 5 in front of the eye and the listener 15 behind
    // it, on the line of sight.
    const GVector3 listener = start - Unit(start - eye) * kListenerBack;
    engine->SetListener(listener, mAngle.mHorizAngle, mAngle.mVertAngle);
}

// An unchanged view returns at once, so the listener, the scene and mApplyCount react only to real
// changes. noClip skips the boundaries, and pushAhead chooses where the clip starts.
void Camera::Apply(bool noClip, bool pushAhead) {
    if (SameView(mAppliedAngle, mAngle))
        return;
    if (Ventrix* engine = GetEngine()) {
        // Read before the setters below change it; an ordinary step is clipped from here.
        const GVector3 oldEye = render::GetCameraEyePos(*engine);
        render::SetCameraHorizAngle(*engine, mAngle.mHorizAngle, false);
        render::SetCameraVertAngle(*engine, mAngle.mVertAngle, false);
        render::SetCameraTargetPos(*engine, mAngle.mTarget, false);
        render::SetCameraViewDist(*engine, mAngle.mDistance, true);
        if (mAngle.GetFOV() != mAppliedAngle.GetFOV())
            SetEngineViewport(mAngle.GetFOV());
        const GVector3 newEye = render::GetCameraEyePos(*engine);
        if (mUseBoundaries && !noClip && !(newEye == oldEye)) {
            GVector3 allowed =
                pushAhead ? newEye + Unit(mAngle.mTarget - newEye) * kPushAhead : oldEye;
            ClipMove(allowed, newEye);
            // The view keeps what the boundaries allowed, so the next move starts there.
            mAngle.mTarget = mAngle.mTarget + (allowed - newEye);
            render::SetCameraTargetPos(*engine, mAngle.mTarget, true);
        }
    }
    // Recorded after the clip's correction and before the scene is told, so applying the same view
    // again from OnCameraChanged returns at once.
    mAppliedAngle = mAngle;
    SetListener();
    ++mApplyCount;
    if (mScene != nullptr)
        mScene->OnCameraChanged();
    mLastObject = nullptr;
}

// Forward or down lowers the pitch, backward or up raises it, and right wins over left. The pitch
// is clamped and the heading wrapped: 3.0 turned right by 0.5 gives 3.5, stored as about -2.78.
// With apply false only mAngle changes.
void Camera::Turn(int flags, float radians, bool apply) {
    if (!std::isfinite(radians) || std::fabs(radians) < kTiny)
        return;
    const int pair = flags & 3;
    const int vertical = flags & 48;
    if (pair == kCameraForward || vertical == kCameraDown)
        mAngle.mVertAngle -= radians;
    else if (pair == kCameraBackward || vertical == kCameraUp)
        mAngle.mVertAngle += radians;
    if (flags & kCameraRight)
        mAngle.mHorizAngle += radians;
    else if (flags & kCameraLeft)
        mAngle.mHorizAngle -= radians;
    mAngle.mVertAngle = std::clamp(mAngle.mVertAngle, -kMaxPitch, kMaxPitch);
    mAngle.mHorizAngle = NormaliseAngle(mAngle.mHorizAngle);
    if (apply)
        Apply(false, false);
}

void Camera::Walk(int flags, float distance, bool apply) {
    if (!std::isfinite(distance) || std::fabs(distance) < kTiny || !mAngle.HasTarget())
        return;
    // Moves the eye level along the heading, where 0 points to +z, and keeps its height above the
    // floor: an eye at 160 over a floor at 100 goes to 180 where the floor is 120. If either floor
    // height is unknown, the eye's height stays.
    auto along = [&](float heading, float d) {
        const GVector3 eye = mAngle.GetCameraPosition();
        GVector3 moved = eye + GVector3(std::sin(heading), 0.0f, std::cos(heading)) * d;
        float floorOld = 0.0f, floorNew = 0.0f;
        if (mScene != nullptr && mScene->GetFloorHeight(eye, floorOld) &&
            mScene->GetFloorHeight(moved, floorNew))
            moved.y = floorNew + (eye.y - floorOld);
        mAngle.SetTargetFromEye(moved);
    };
    if (const int pair = flags & 3; pair != 0)
        along(mAngle.mHorizAngle, pair == kCameraBackward ? -distance : distance);
    // Starts from the eye the forward step has already moved. Both steps use the full distance, so
    // 10 forward and 10 sideways cover about 14.
    if (flags & (kCameraRight | kCameraLeft))
        along(mAngle.mHorizAngle + kPi / 2.0f, (flags & kCameraLeft) ? -distance : distance);
    if (const int vertical = flags & 48; vertical != 0)
        mAngle.mTarget.y += vertical == kCameraDown ? -distance : distance;
    if (apply)
        Apply(false, false);
}

// Forward follows the line of sight, pitch included, and no floor is asked for, unlike in Walk.
// Shifting the target carries the eye along, since the eye is worked out from it.
void Camera::Fly(int flags, float distance, bool apply) {
    if (!std::isfinite(distance) || std::fabs(distance) < kTiny || !mAngle.HasTarget())
        return;
    if (const int pair = flags & 3; pair != 0) {
        const GVector3 eye = mAngle.GetCameraPosition();
        const float d = pair == kCameraBackward ? -distance : distance;
        mAngle.mTarget = mAngle.mTarget + Unit(mAngle.mTarget - eye) * d;
    }
    if (flags & (kCameraRight | kCameraLeft)) {
        const float h = mAngle.mHorizAngle + kPi / 2.0f;
        const float d = (flags & kCameraLeft) ? -distance : distance;
        mAngle.mTarget = mAngle.mTarget + GVector3(std::sin(h), 0.0f, std::cos(h)) * d;
    }
    if (const int vertical = flags & 48; vertical != 0)
        mAngle.mTarget.y += vertical == kCameraDown ? -distance : distance;
    if (apply)
        Apply(false, false);
}

void Camera::Level() {
    if (mbForceCameraCuts || !mAngle.HasTarget())
        return;
    mAngle.mVertAngle = 0.0f;
    // Taken after the pitch is set to zero: the target is fixed, so changing the pitch moves the
    // eye.
    GVector3 eye = mAngle.GetCameraPosition();
    float floor = 0.0f;
    float desired = kLevelHeight;
    if (mScene != nullptr && mScene->GetFloorHeight(eye, floor))
        desired = floor + kLevelHeight;
    if (mScene != nullptr) {
        const float radius = mScene->GetCameraRadius();
        constexpr float kFar = 1.0e6f;
        GVector3 below, above;
        if (mScene->RayTest(eye, eye - GVector3(0.0f, kFar, 0.0f), below) && desired < below.y)
            desired = below.y + radius;
        // A ceiling at 150 with a radius of 10 turns a desired 160 into 140. This test comes after
        // the one for the surface below, so in a low space the ceiling decides.
        if (mScene->RayTest(eye, eye + GVector3(0.0f, kFar, 0.0f), above) && desired > above.y)
            desired = above.y - radius;
    }
    if (std::fabs(eye.y - desired) > kLevelTolerance) {
        eye.y = desired;
        mAngle.SetTargetFromEye(eye);
    }
    Apply(false, false);
}

// Zero is accepted, and SetCinematics uses it to drop the view's own field of view; negative and
// non-finite values are ignored.
void Camera::SetFOV(float fov) {
    if (!std::isfinite(fov) || fov < 0.0f)
        return;
    mAngle.mFOV = fov;
    Apply(false, false);
}

// Apply compares only the view and would miss a new near distance, so the viewport is sent
// directly. Refresh then reads back what the engine holds and tells the scene.
void Camera::SetFront(float distance) {
    if (!std::isfinite(distance) || !(distance > 0.0f))
        return;
    mFront = distance;
    SetEngineViewport(mAngle.GetFOV());
    Refresh();
}

void Camera::SetBack(float distance) {
    if (!std::isfinite(distance) || !(distance > 0.0f))
        return;
    mBack = distance;
    SetEngineViewport(mAngle.GetFOV());
    Refresh();
}

void Camera::SetViewRect(const GRect& rect, bool force) {
    if (rect == mViewRect && !force)
        return;
    mViewRect = rect;
    SetRect(rect);
    SetEngineViewport(mAppliedAngle.GetFOV());
    if (mScene != nullptr)
        Refresh();
}

// With an engine, turns or steps made with apply false and not yet applied are overwritten here.
// Both angles end up equal, so the next Apply does nothing until mAngle changes.
void Camera::Refresh() {
    if (Ventrix* engine = GetEngine()) {
        mAngle.mHorizAngle = render::GetCameraHorizAngle(*engine);
        mAngle.mVertAngle = render::GetCameraVertAngle(*engine);
        mAngle.mTarget = render::GetCameraTargetPos(*engine);
        mAngle.mDistance = render::GetCameraViewDist(*engine);
        float nearDist = mFront, farDist = mBack, fov = mAngle.mFOV;
        render::GetCamera(*engine).GetProjection(nullptr, nullptr, &nearDist, &farDist, &fov);
        mFront = nearDist;
        mBack = farDist;
        mAngle.mFOV = fov;
    }
    mAppliedAngle = mAngle;
    if (mScene != nullptr)
        mScene->OnCameraChanged();
}

// Keeps the pointer, not a copy, so the angle must stay alive as long as SetCinematics may use it.
// Without an angle manager it becomes null.
void Camera::SetDefaultDialogueAngle(const std::string& name) {
    const WorldRoots& roots = GetWorldRoots();
    mDefaultDialogueAngle =
        roots.cameraAngleMgr() != nullptr ? roots.cameraAngleMgr()->GetAngle(name) : nullptr;
}

void Camera::SendState(int code, UITypedValue value) {
    const RefHolder<UIMessage> message(new UIValueMessage(kMsgStateChange, false, value, code));
    // Every controller hears it, not only the one on top: the player's controller ends its
    // motions under a glide as well.
    const std::deque<Control*> stack(mHookStack.rbegin(), mHookStack.rend());
    for (Control* controller : stack)
        if (std::find(mHookStack.begin(), mHookStack.end(), controller) != mHookStack.end())
            controller->HandleMessage(message);
}

void Camera::SetCinematics(bool on, bool announce) {
    mCinematicsEnabled = on;
    if (Registry* settings = Settings())
        settings->SetCinematics(on);
    if (on) {
        // An action in progress outside a conversation keeps its view; otherwise the last
        // remembered one returns, even if its cut was refused while cinematics were off.
        if (InConversation())
            CutTo(mLastDialogueAngle, false, true);
        else if (mScene == nullptr || !mScene->IsActionInProgress())
            CutTo(mLastRoomAngle, false, true);
    } else {
        if (InConversation() && mDefaultDialogueAngle != nullptr)
            CutTo(*mDefaultDialogueAngle, false, true);
        SetFOV(0.0f);
    }
    if (announce) {
        // A typed value of its own: state code 1 already means that a stage was loaded.
        const RefHolder<UIMessage> message(new UIValueMessage(
            kMsgValue1029, false, UITypedValue{kCinematicsValueType, on ? 1 : 0}, 0));
        if (GetInterfaceMgr() != nullptr)
            GetInterfaceMgr()->DispatchMessage(message);
        else
            HandleMessage(message);
    }
}

void Camera::SetForceCameraCuts(bool on) {
    // Controllers hear of a real switch only, not of a repeated setting.
    if (on == mbForceCameraCuts)
        return;
    mbForceCameraCuts = on;
    SendState(on ? kStateForceCutsOn : kStateForceCutsOff, UITypedValue{});
}

void Camera::Start() {
    if (Registry* settings = Settings())
        mGlideEnabled = settings->GetCameraGlide();
    // Comes first so that mAppliedAngle holds the engine's field of view when SetViewRect sends
    // it. The rectangle is forced because it may equal the one already stored.
    Refresh();
    SetViewRect(GetScreenRect(), true);
}

// Removes the bottom controller as well, so the camera has none until another is pushed.
void Camera::Stop() {
    while (!mHookStack.empty())
        Pop();
}

// ---- as a control ----

void Camera::HandleMessage(const RefHolder<UIMessage>& message) {
    StackedHookControl::HandleMessage(message);
    // Finished glides are popped once their own update has returned.
    if (message && message->mId == kMsgUpdate)
        RunPoppers();
}

void Camera::Invalidate() {
    if (mHook != nullptr)
        mHook->Invalidate();
    else if (mVisible && mRect.right > mRect.left && mRect.bottom > mRect.top)
        InvalidatePlain();
}

void Camera::OnRectChanged(const GRect& oldRect, const GRect& newRect) {
    StackedHookControl::OnRectChanged(oldRect, newRect);
    // Covered controllers get the rectangle too, so one uncovered by a later Pop already fits;
    // Push does the same for new ones.
    for (Control* controller : mHookStack)
        static_cast<CameraController*>(controller)->SetViewRect(newRect);
}
