// How the camera, its controller stack and the angle table travel in a save. The camera and
// the table are found again by a load (they live as long as the application); the controllers
// are written inside the camera, each with its class name, and made again on load, so a glide
// in progress goes on from the step it had reached.
#include "app/world/app.h"
#include "app/world/camera_angle.h"
#include "app/world/camera_controller.h"
#include "app/world/game_camera.h"
#include "app/world/game_engine.h"
#include "app/world/model_object.h"
#include "engine/core/ventrix.h"
#include "engine/render/model_ops.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_state.h"
#include "engine/storage/registry.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <vector>

namespace {

bool Contains(const std::deque<Control*>& stack, const CameraController* controller) {
    return std::find(stack.begin(), stack.end(), controller) != stack.end();
}

// More controllers than any game stacks: a save claiming more is damaged.
constexpr uint32_t kMaxControllers = 64;

std::unique_ptr<CameraController> MakeController(GameCamera& camera, const std::string& kind) {
    if (kind == "UserSceneController")
        return std::make_unique<UserSceneController>(camera);
    if (kind == "UserCameraController")
        return std::make_unique<UserCameraController>(camera, "UserCameraController");
    if (kind == "GlideController")
        return std::make_unique<GlideController>(camera, GlideController::LoadPath{});
    if (kind == "InspectGlideController")
        return std::make_unique<InspectGlideController>(camera, GlideController::LoadPath{});
    return nullptr;
}

const char* KindOf(const CameraController* controller) {
    if (dynamic_cast<const InspectGlideController*>(controller) != nullptr)
        return "InspectGlideController";
    if (dynamic_cast<const GlideController*>(controller) != nullptr)
        return "GlideController";
    if (dynamic_cast<const UserSceneController*>(controller) != nullptr)
        return "UserSceneController";
    if (dynamic_cast<const UserCameraController*>(controller) != nullptr)
        return "UserCameraController";
    return "";
}

} // namespace

bool PersistCameraAngle(GPersistState& s, const char* name, CameraAngleSpec& angle) {
    GPersistScope scope(s, name, GPersistScope::kMember);
    CameraAngleSpec value = angle;
    bool ok = PersistFloat(s, "mHorizAngle", value.mHorizAngle, 0.0f);
    ok = PersistFloat(s, "mVertAngle", value.mVertAngle, 0.0f) && ok;
    ok = PersistVector(s, "mTarget", value.mTarget, kUnsetVector) && ok;
    ok = PersistFloat(s, "mDistance", value.mDistance, 0.0f) && ok;
    ok = PersistFloat(s, "mFOV", value.mFOV, 0.0f) && ok;
    ok = PersistInt(s, "mType", value.mType, kCameraUnknown) && ok;
    if (s.IsSaving())
        return ok;
    value.mType = std::clamp<std::int32_t>(value.mType, kCameraUnknown, kCameraDialogue);
    // A view with a number that is not finite is left as it was.
    if (value.IsFinite())
        angle = value;
    return ok;
}

bool CameraAngleMgr::PersistMembers(void* object, GPersistState& s, int) {
    auto* mgr = static_cast<CameraAngleMgr*>(object);
    GPersistScope scope(s, "mAngles", GPersistScope::kGroup);
    uint32_t count = static_cast<uint32_t>(mgr->mAngles.size());
    bool ok = PersistUInt(s, "count", count, 0);
    if (s.IsSaving()) {
        uint32_t i = 0;
        for (auto& [name, angle] : mgr->mAngles) {
            std::string key = name;
            const std::string base = std::to_string(i++);
            ok = PersistString(s, (base + "-key").c_str(), key, "") && ok;
            ok = PersistCameraAngle(s, (base + "-value").c_str(), *angle) && ok;
        }
        return ok;
    }
    s.CheckCount(count);
    std::map<std::string, CameraAngle> loaded;
    for (uint32_t i = 0; i < count; ++i) {
        std::string key;
        CameraAngle angle;
        const std::string base = std::to_string(i);
        ok = PersistString(s, (base + "-key").c_str(), key, "") && ok;
        ok = PersistCameraAngle(s, (base + "-value").c_str(), angle) && ok;
        if (!key.empty())
            loaded[key] = angle;
    }
    // Angles are updated in place, so whoever names one (the camera's dialogue angle) keeps
    // naming it; an angle the save lacks is dropped and forgotten by the camera.
    App* app = GetApp();
    for (auto it = mgr->mAngles.begin(); it != mgr->mAngles.end();) {
        if (loaded.count(it->first) != 0) {
            ++it;
            continue;
        }
        if (app != nullptr && app->mCamera != nullptr)
            app->mCamera->ForgetAngle(it->second.get());
        it = mgr->mAngles.erase(it);
    }
    for (auto& [name, angle] : loaded) {
        auto& slot = mgr->mAngles[name];
        if (slot == nullptr)
            slot = std::make_unique<CameraAngle>(angle);
        else
            *slot = angle;
    }
    return ok;
}

bool CameraController::PersistState(GPersistState& s) {
    bool ok = PersistString(s, "mName", mName, "");
    ok = PersistBool(s, "mCanAbort", mCanAbort, false) && ok;
    return ok;
}

bool GlideController::PersistState(GPersistState& s) {
    bool ok = CameraController::PersistState(s);
    ok = PersistCameraAngle(s, "mStart", mStart) && ok;
    ok = PersistCameraAngle(s, "mTarget", mTarget) && ok;
    ok = PersistCameraAngle(s, "mCurrent", mCurrent) && ok;
    ok = PersistCameraAngle(s, "mStep", mStep) && ok;
    ok = PersistCameraAngle(s, "mPrevious", mPrevious) && ok;
    ok = mNotify.Persist(s, "mNotify") && ok;
    ok = PersistBool(s, "mDone", mDone, false) && ok;
    ok = PersistFloat(s, "mSteps", mSteps, 0.0f) && ok;
    ok = PersistFloat(s, "mMaxDistanceError", mMaxDistanceError, 0.0f) && ok;
    if (!s.IsSaving()) {
        mFovMoves = mStart.mFOV > 0.0f && mTarget.mFOV > 0.0f;
        mCanAbort = true;
        if (!std::isfinite(mSteps))
            mSteps = 0.0f;
    }
    return ok;
}

bool InspectGlideController::PersistState(GPersistState& s) {
    bool ok = GlideController::PersistState(s);
    // Beside the glide's target view: the object it inspects.
    ok = PersistPointer(s, "mInspectedObject", mInspected) && ok;
    return ok;
}

bool UserCameraController::PersistState(GPersistState& s) {
    bool ok = CameraController::PersistState(s);
    ok = PersistBool(s, "mKeyMotion", mKeyMotion, false) && ok;
    ok = PersistBool(s, "mMouseMotion", mMouseMotion, false) && ok;
    ok = PersistPoint(s, "mKeyHistory-0", mKeyHistory[0], GPoint(0, 0)) && ok;
    ok = PersistPoint(s, "mKeyHistory-1", mKeyHistory[1], GPoint(0, 0)) && ok;
    // Held keys and drags are not carried over: the player's hands have let go.
    if (!s.IsSaving())
        mKeyMotion = mMouseMotion = false;
    return ok;
}

void GameCamera::ForgetAngle(const CameraAngle* angle) {
    if (mDefaultDialogueAngle == angle)
        mDefaultDialogueAngle = nullptr;
}

bool GameCamera::PersistControllers(GPersistState& s) {
    bool ok = true;
    // The controllers a load made, by their position in the save (null where none was made).
    std::vector<CameraController*> made;
    {
        GPersistScope scope(s, "mOwnedStack", GPersistScope::kGroup);
        uint32_t count = static_cast<uint32_t>(mHookStack.size());
        ok = PersistUInt(s, scope.Name("-count").c_str(), count, 0);
        if (!s.IsSaving()) {
            s.CheckCount(count);
            count = std::min(count, kMaxControllers);
            // The running stack goes without telling anyone: its waiters went with the state
            // the load replaces.
            mControllerPoppers.clear();
            while (!mHookStack.empty())
                Pop();
        }
        for (uint32_t i = 0; i < count; ++i) {
            GPersistScope item(s, ("mOwnedStack-" + std::to_string(i)).c_str(),
                               GPersistScope::kGroup);
            CameraController* saved = s.IsSaving() ? GetController(i) : nullptr;
            std::string kind = saved != nullptr ? KindOf(saved) : "";
            bool owned = s.IsSaving() && i < mOwnedStack.size() ? mOwnedStack[i] : true;
            ok = PersistString(s, "class", kind, "") && ok;
            ok = PersistBool(s, "owned", owned, true) && ok;
            if (s.IsSaving()) {
                if (saved != nullptr)
                    ok = saved->PersistState(s) && ok;
                continue;
            }
            // A class the camera cannot make is left out; the controller is always the
            // camera's to delete, whatever the save says it owned.
            std::unique_ptr<CameraController> controller = MakeController(*this, kind);
            made.push_back(controller.get());
            if (controller == nullptr)
                continue;
            ok = controller->PersistState(s) && ok;
            // The player keeps a controller at the bottom whatever the save holds.
            if (mHookStack.empty() &&
                dynamic_cast<UserCameraController*>(controller.get()) == nullptr)
                Push(new UserSceneController(*this), true);
            Push(controller.release(), true);
            // A glide under another one was aborted and deleted by the push: nothing names it.
            for (CameraController*& entry : made)
                if (entry != nullptr && !Contains(mHookStack, entry))
                    entry = nullptr;
        }
        if (!s.IsSaving() && mHookStack.empty())
            Push(new UserSceneController(*this), true);
    }
    // Pending pops by the position of their controller on the stack.
    GPersistScope scope(s, "mControllerPoppers", GPersistScope::kGroup);
    uint32_t pending = static_cast<uint32_t>(mControllerPoppers.size());
    ok = PersistUInt(s, scope.Name("-count").c_str(), pending, 0) && ok;
    if (!s.IsSaving()) {
        s.CheckCount(pending);
        pending = std::min(pending, kMaxControllers);
    }
    for (uint32_t i = 0; i < pending; ++i) {
        int index = -1;
        if (s.IsSaving())
            for (std::size_t c = 0; c < mHookStack.size(); ++c)
                if (GetController(c) == mControllerPoppers[i]->mController)
                    index = static_cast<int>(c);
        ok = PersistInt(s, scope.Name(i).c_str(), index, -1) && ok;
        // A popper naming no controller the load made would pop nothing: it is not made again.
        if (!s.IsSaving() && index >= 0 && static_cast<std::size_t>(index) < made.size() &&
            made[static_cast<std::size_t>(index)] != nullptr)
            AddPopper(std::make_unique<CameraControllerPopper>(
                *this, made[static_cast<std::size_t>(index)]));
    }
    return ok;
}

bool GameCamera::PersistBoundaryModels(GPersistState& s) {
    // Models by name, since handles do not outlive the run; a load makes their hulls again.
    Ventrix* engine = GetEngine();
    GPersistScope scope(s, "mExtraBoundaryModels", GPersistScope::kGroup);
    uint32_t count = static_cast<uint32_t>(mExtraBoundaryModels.size());
    bool ok = PersistUInt(s, scope.Name("-count").c_str(), count, 0);
    if (!s.IsSaving()) {
        s.CheckCount(count);
        ClearBoundaryModels();
    }
    for (uint32_t i = 0; i < count; ++i) {
        char name[256] = {};
        if (s.IsSaving() && engine != nullptr)
            render::GetModelName(*engine, mExtraBoundaryModels[i], name, sizeof name);
        std::string text = name;
        bool isStatic = s.IsSaving() ? static_cast<bool>(mExtraIsStatics[i]) : true;
        ok = PersistString(s, scope.Name(i).c_str(), text, "") && ok;
        ok = PersistBool(s, (scope.Name(i) + "-static").c_str(), isStatic, true) && ok;
        if (s.IsSaving() || engine == nullptr || text.empty())
            continue;
        // A model the loaded scene no longer has bounds nothing.
        int index = -1;
        if (engine->m_Models.FindByName(text.c_str(), &index) != nullptr)
            AddBoundaryModel(engine->m_Models.GetHandle(index), isStatic);
    }
    return ok;
}

bool GameCamera::PersistMembers(void* object, GPersistState& s, int) {
    auto* camera = static_cast<GameCamera*>(object);
    bool ok = camera->PersistControllers(s);
    ok = PersistBool(s, "mUseBoundaries", camera->mUseBoundaries, true) && ok;
    ok = camera->PersistBoundaryModels(s) && ok;
    // The table's angle by its name, so the pointer cannot outlive it.
    std::string dialogue;
    App* app = GetApp();
    if (s.IsSaving() && camera->mDefaultDialogueAngle != nullptr && app != nullptr &&
        app->mCameraAngleMgr != nullptr)
        for (const auto& [name, angle] : app->mCameraAngleMgr->GetAngles())
            if (angle.get() == camera->mDefaultDialogueAngle)
                dialogue = name;
    ok = PersistString(s, "mDefaultDialogueAngle", dialogue, "") && ok;
    ok = PersistFloat(s, "mFront", camera->mFront, 12.0f) && ok;
    ok = PersistFloat(s, "mBack", camera->mBack, 24000.0f) && ok;
    ok = PersistRect(s, "mViewRect", camera->mViewRect, GRect()) && ok;
    ok = PersistBool(s, "mbForceCameraCuts", camera->mbForceCameraCuts, false) && ok;
    ok = PersistBool(s, "mbLastInspectCut", camera->mbLastInspectCut, false) && ok;
    ok = PersistPointer(s, "pCinematicsController", camera->pCinematicsController) && ok;
    ok = PersistPointer(s, "mLastObject", camera->mLastObject) && ok;
    ok = PersistPointer(s, "mCameraOnlyController", camera->mCameraOnlyController) && ok;
    if (s.IsSaving())
        return ok;
    if (!std::isfinite(camera->mFront) || !std::isfinite(camera->mBack) || camera->mFront <= 0.0f ||
        camera->mBack <= camera->mFront) {
        camera->mFront = 12.0f;
        camera->mBack = 24000.0f;
    }
    camera->SetDefaultDialogueAngle(dialogue);
    // Controllers are made again from the stack above, never through these two: a save that
    // names one names nothing the camera holds.
    camera->pCinematicsController = nullptr;
    camera->mCameraOnlyController = nullptr;
    // The player's settings are read again.
    if (GameEngine* game = GetGameEngine())
        if (Registry* settings = game->GetRegistry()) {
            camera->mCinematicsEnabled = settings->GetCinematics();
            camera->mGlideEnabled = settings->GetCameraGlide();
        }
    return ok;
}
