// How the camera, its controller stack and the angle table travel in a save. The camera and
// the table are found again by a load (they live as long as the application); each controller
// is an object of its own class that the load makes again, and the camera's stack names them,
// so a glide in progress goes on from the step it had reached.
#include "app/anim/model_object.h"
#include "app/world/base/game_enums.h"
#include "app/world/base/game_host.h"
#include "app/world/base/world_roots.h"
#include "app/world/camera/camera.h"
#include "app/world/camera/camera_angle.h"
#include "app/world/camera/camera_controller.h"
#include "engine/core/string_utils.h"
#include "engine/core/ventrix.h"
#include "engine/render/model_ops.h"
#include "engine/storage/container_persist.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_graph.h"
#include "engine/storage/persist_state.h"
#include "engine/storage/registry.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace {

bool Contains(const std::deque<Control*>& stack, const CameraController* controller) {
    return std::find(stack.begin(), stack.end(), controller) != stack.end();
}

// More controllers than any game stacks: a save claiming more is damaged.
constexpr uint32_t kMaxControllers = 64;

// The controller a load made, from the object its class's factory returned.
CameraController* AsController(void* object, const GRuntimeClass* cls) {
    if (cls == &InspectGlideController::sRuntimeClass)
        return static_cast<InspectGlideController*>(object);
    if (cls == &GlideController::sRuntimeClass)
        return static_cast<GlideController*>(object);
    if (cls == &UserSceneController::sRuntimeClass)
        return static_cast<UserSceneController*>(object);
    if (cls == &UserCameraController::sRuntimeClass)
        return static_cast<UserCameraController*>(object);
    return nullptr;
}

} // namespace

bool PersistCameraAngle(GPersistState& s, const char* name, CameraAngleSpec& angle,
                        bool typeByName) {
    GPersistScope scope(s, name, GPersistScope::kMember);
    CameraAngleSpec value = angle;
    bool ok = PersistFloat(s, "mHorizAngle", value.mHorizAngle, 0.0f);
    ok = PersistFloat(s, "mVertAngle", value.mVertAngle, 0.0f) && ok;
    ok = PersistVector(s, "mTarget", value.mTarget, kUnsetVector) && ok;
    ok = PersistFloat(s, "mDistance", value.mDistance, 0.0f) && ok;
    ok = PersistFloat(s, "mFOV", value.mFOV, 0.0f) && ok;
    if (typeByName) {
        std::string type = s.IsSaving() ? kCameraType.ToString(value.mType) : "";
        ok = PersistString(s, "mType", type, "") && ok;
        if (!s.IsSaving()) {
            int parsed = kCameraUnknown;
            // "Unknown" is the one name the type table never answers to; it reads as itself.
            ok = (kCameraType.FromString(type.c_str(), parsed) ||
                  EqualNoCase(type, kCameraType.ToString(kCameraUnknown))) &&
                 ok;
            value.mType = parsed;
        }
    } else {
        ok = PersistInt(s, "mType", value.mType, kCameraUnknown) && ok;
    }
    if (s.IsSaving())
        return ok;
    value.mType = std::clamp<std::int32_t>(value.mType, kCameraUnknown, kCameraDialogue);
    // A view with a number that is not finite is left as it was.
    if (value.IsFinite())
        angle = value;
    return ok;
}

bool CameraAngleMgr::PersistMembers(void* object, GPersistState& s, int version) {
    auto* mgr = static_cast<CameraAngleMgr*>(object);
    // Version 1 saved the angles' types as numbers.
    const bool typeByName = s.IsSaving() || version >= 2;
    GPersistScope scope(s, "mAngles", GPersistScope::kGroup);
    uint32_t count = static_cast<uint32_t>(mgr->mAngles.size());
    bool ok = PersistUInt(s, "count", count, 0);
    if (s.IsSaving()) {
        uint32_t i = 0;
        for (auto& [name, angle] : mgr->mAngles) {
            std::string key = name;
            const std::string base = std::to_string(i++);
            ok = PersistString(s, (base + "-key").c_str(), key, "") && ok;
            ok = PersistCameraAngle(s, (base + "-value").c_str(), *angle, typeByName) && ok;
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
        ok = PersistCameraAngle(s, (base + "-value").c_str(), angle, typeByName) && ok;
        if (!key.empty())
            loaded[key] = angle;
    }
    // Angles are updated in place, so whoever names one (the camera's dialogue angle) keeps
    // naming it; an angle the save lacks is dropped and forgotten by the camera.
    const WorldRoots& roots = GetWorldRoots();
    for (auto it = mgr->mAngles.begin(); it != mgr->mAngles.end();) {
        if (loaded.count(it->first) != 0) {
            ++it;
            continue;
        }
        if (roots.camera() != nullptr)
            roots.camera()->ForgetAngle(it->second.get());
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

bool CameraController::PersistMembers(void* object, GPersistState& s, int) {
    auto* controller = static_cast<CameraController*>(object);
    bool ok = PersistString(s, "mName", controller->mName, "");
    ok = PersistBool(s, "mCanAbort", controller->mCanAbort, false) && ok;
    // Only a glide gives way to the next controller, whatever a save says: the camera pushes
    // what it loads before the subclasses' members are read, and must never abort the player's.
    if (!s.IsSaving())
        controller->mCanAbort = dynamic_cast<GlideController*>(controller) != nullptr;
    return ok;
}

bool GlideController::PersistMembers(void* object, GPersistState& s, int version) {
    auto* glide = static_cast<GlideController*>(object);
    // Versions before 3 saved the angles' types as numbers.
    const bool byName = s.IsSaving() || version >= 3;
    bool ok = PersistCameraAngle(s, "mStart", glide->mStart, byName);
    ok = PersistCameraAngle(s, "mTarget", glide->mTarget, byName) && ok;
    ok = PersistCameraAngle(s, "mCurrent", glide->mCurrent, byName) && ok;
    ok = PersistCameraAngle(s, "mStep", glide->mStep, byName) && ok;
    ok = PersistCameraAngle(s, "mPrevious", glide->mPrevious, byName) && ok;
    ok = glide->mNotify.Persist(s, "mNotify") && ok;
    ok = PersistBool(s, "mDone", glide->mDone, false) && ok;
    ok = PersistFloat(s, "mSteps", glide->mSteps, 0.0f) && ok;
    ok = PersistFloat(s, "mMaxDistanceError", glide->mMaxDistanceError, 0.0f) && ok;
    if (!s.IsSaving()) {
        glide->mFovMoves = glide->mStart.mFOV > 0.0f && glide->mTarget.mFOV > 0.0f;
        if (!std::isfinite(glide->mSteps))
            glide->mSteps = 0.0f;
    }
    return ok;
}

bool InspectGlideController::PersistMembers(void* object, GPersistState& s, int) {
    auto* inspect = static_cast<InspectGlideController*>(object);
    return PersistPointer(s, "mTarget", inspect->mInspected);
}

bool UserCameraController::PersistMembers(void* object, GPersistState& s, int) {
    auto* user = static_cast<UserCameraController*>(object);
    bool ok = PersistBool(s, "mKeyMotion", user->mKeyMotion, false);
    ok = PersistBool(s, "mMouseMotion", user->mMouseMotion, false) && ok;
    bool history = true;
    {
        // The two points as an array: a group holding them by index.
        GPersistScope scope(s, "mKeyHistory", GPersistScope::kGroup);
        for (int i = 0; i < 2; ++i)
            history = PersistPoint(s, scope.Name(i).c_str(), user->mKeyHistory[i], GPoint(0, 0)) &&
                      history;
    }
    // Text saves written before held them as "mKeyHistory-0" and "mKeyHistory-1" (binary ones
    // hold the same bytes either way).
    if (!history && !s.IsSaving() && s.IsText()) {
        history = PersistPoint(s, "mKeyHistory-0", user->mKeyHistory[0], GPoint(0, 0));
        history = PersistPoint(s, "mKeyHistory-1", user->mKeyHistory[1], GPoint(0, 0)) && history;
    }
    ok = history && ok;
    // Held keys and drags are not carried over: the player's hands have let go.
    if (!s.IsSaving())
        user->mKeyMotion = user->mMouseMotion = false;
    return ok;
}

void Camera::ForgetAngle(const CameraAngle* angle) {
    if (mDefaultDialogueAngle == angle)
        mDefaultDialogueAngle = nullptr;
}

bool Camera::PersistControllers(GPersistState& s) {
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
            mStrayControllers.clear();
            while (!mHookStack.empty())
                Pop();
        }
        GPersistLoader* loader = s.GetLoader();
        for (uint32_t i = 0; i < count; ++i) {
            GPersistScope item(s, ("mOwnedStack-" + std::to_string(i)).c_str(),
                               GPersistScope::kGroup);
            CameraController* controller = s.IsSaving() ? GetController(i) : nullptr;
            bool owned = s.IsSaving() && i < mOwnedStack.size() ? mOwnedStack[i] : true;
            ok = PersistPointer(s, "mController", controller) && ok;
            ok = PersistBool(s, "owned", owned, true) && ok;
            if (s.IsSaving())
                continue;
            // Only a controller this load made and nobody took yet joins the stack; it is
            // always the camera's to delete, whatever the save says it owned.
            if (controller == nullptr || loader == nullptr || !loader->Claim(controller)) {
                made.push_back(nullptr);
                continue;
            }
            made.push_back(controller);
            // The player keeps a controller at the bottom whatever the save holds.
            if (mHookStack.empty() && dynamic_cast<UserCameraController*>(controller) == nullptr)
                Push(new UserSceneController(*this), true);
            Push(controller, true);
            // A glide under another one was aborted and deleted by the push: nothing names it.
            for (CameraController*& entry : made)
                if (entry != nullptr && !Contains(mHookStack, entry))
                    entry = nullptr;
        }
        if (!s.IsSaving() && mHookStack.empty())
            Push(new UserSceneController(*this), true);
        if (loader != nullptr && !s.IsSaving())
            for (const auto& [object, cls] : loader->GetCreated())
                if (CameraController* stray = AsController(object, cls);
                    stray != nullptr && loader->Claim(object))
                    mStrayControllers.emplace_back(stray);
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

bool Camera::PersistBoundaryModels(GPersistState& s, int version) {
    // Models by name, since handles do not outlive the run; a load makes their hulls again.
    Ventrix* engine = GetEngine();
    std::vector<std::string> names;
    std::deque<bool> statics;
    if (s.IsSaving()) {
        for (render::GModelHandle model : mExtraBoundaryModels) {
            char name[256] = {};
            if (engine != nullptr)
                render::GetModelName(*engine, model, name, sizeof name);
            names.emplace_back(name);
        }
        statics.assign(mExtraIsStatics.begin(), mExtraIsStatics.end());
    } else {
        ClearBoundaryModels();
    }
    bool ok = true;
    if (version >= 7) {
        ok = PersistSequence(s, "mExtraBoundaryModels", names);
        ok = PersistSequence(s, "mExtraIsStatics", statics) && ok;
    } else {
        // Version 6 kept each model's flag beside its name, as "<i>-static".
        GPersistScope scope(s, "mExtraBoundaryModels", GPersistScope::kGroup);
        uint32_t count = 0;
        ok = PersistUInt(s, scope.Name("-count").c_str(), count, 0);
        s.CheckCount(count);
        for (uint32_t i = 0; i < count; ++i) {
            std::string text;
            bool isStatic = true;
            ok = PersistString(s, scope.Name(i).c_str(), text, "") && ok;
            ok = PersistBool(s, (scope.Name(i) + "-static").c_str(), isStatic, true) && ok;
            names.push_back(std::move(text));
            statics.push_back(isStatic);
        }
    }
    if (s.IsSaving() || engine == nullptr)
        return ok;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // A model the loaded scene no longer has bounds nothing; a flag the save lacks is static.
        int index = -1;
        if (!names[i].empty() && engine->m_Models.FindByName(names[i].c_str(), &index) != nullptr)
            AddBoundaryModel(engine->m_Models.GetHandle(index), i >= statics.size() || statics[i]);
    }
    return ok;
}

bool Camera::PersistMembers(void* object, GPersistState& s, int version) {
    auto* camera = static_cast<Camera*>(object);
    bool ok = camera->PersistControllers(s);
    ok = PersistBool(s, "mUseBoundaries", camera->mUseBoundaries, true) && ok;
    ok = camera->PersistBoundaryModels(s, s.IsSaving() ? sRuntimeClass.m_Version : version) && ok;
    // The table's angle by its name, so the pointer cannot outlive it.
    std::string dialogue;
    const WorldRoots& roots = GetWorldRoots();
    if (s.IsSaving() && camera->mDefaultDialogueAngle != nullptr &&
        roots.cameraAngleMgr() != nullptr)
        for (const auto& [name, angle] : roots.cameraAngleMgr()->GetAngles())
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
    camera->mFilledByLoad = true;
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
    if (Registry* settings = GetGameHost().GetRegistry()) {
        camera->mCinematicsEnabled = settings->GetCinematics();
        camera->mGlideEnabled = settings->GetCameraGlide();
    }
    return ok;
}
