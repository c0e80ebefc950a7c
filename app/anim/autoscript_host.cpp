/*
 * Gives the default answers to an autoscript's requests by passing each one on to the engine, an
 * animator, the installed world or the story. Handles and animation names are resolved by the
 * engine, playback goes to whichever animator is current at the time of the call, and flags and
 * locations go to the story. A missing engine or animator is an ordinary case here, answered with
 * 0, false, null or an empty string. Scripts reach these methods through the installed host, so an
 * override replaces them one by one.
 */
#include "app/anim/autoscript_host.h"

#include "app/anim/anim_actor.h"
#include "app/anim/anim_world.h"
#include "app/anim/animator.h"
#include "app/anim/autoscript_story.h"
#include "engine/core/hook_slot.h"
#include "engine/core/ventrix.h"
#include "engine/render/anim_ops.h"
#include "engine/render/model_ops.h"
#include "engine/render/scene_ops.h"

#include <cctype>

namespace {

// The game's animator: the installed world's, else the story's.
Animator* GameAnimator() {
    // Asked again on every call and not kept, so a change of world or animator takes effect at the
    // next request.
    if (Animator* animator = GetAnimWorld().GetAnimator())
        return animator;
    return GetAutoScriptStory().GetAnimator();
}

} // namespace

void InstallAutoScriptHost(AutoScriptHost* host) {
    HookSlot<AutoScriptHost>::Install(host);
}

AutoScriptHost& GetAutoScriptHost() {
    return HookSlot<AutoScriptHost>::Get();
}

render::GAnimationHandle AutoScriptHost::FindAnimation(const char* name, bool load) {
    Ventrix* engine = GetEngine();
    // 0 is the handle that HasAnimation and AnimationName read as no animation.
    return engine != nullptr ? render::LoadAnimation(*engine, name, -1, load) : 0;
}

bool AutoScriptHost::HasAnimation(render::GAnimationHandle handle) {
    Ventrix* engine = GetEngine();
    // A nonzero handle is not enough: the engine must still find an animation for it.
    return handle != 0 && engine != nullptr && render::GetAnimation(*engine, handle) != nullptr;
}

std::string AutoScriptHost::AnimationName(render::GAnimationHandle handle) {
    Ventrix* engine = GetEngine();
    char name[260] = "";
    if (handle == 0 || engine == nullptr ||
        !render::GetAnimationName(*engine, handle, name, sizeof name))
        return std::string();
    // Saves store this upper-case form and hand it to FindAnimation on loading, so "walk1" comes
    // back as "WALK1" and must still be found.
    std::string upper = name;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The cast above matters for bytes over 127: where char is signed they are negative, and
    // toupper is undefined for those.
    return upper;
}

bool AutoScriptHost::StartAnimation(render::GAnimationHandle handle,
                                    const GNotification& notification, bool moveAllowed) {
    if (Animator* animator = GameAnimator())
        return animator->StartAnimation(handle, false, notification, moveAllowed, false, true);
    // Nobody plays animations: whoever waits goes on.
    GNotification copy = notification;
    // The notification goes out although the result is false, so a caller must not take false to
    // mean that it still has to send it.
    copy.Send();
    return false;
}

void AutoScriptHost::StopAnimation(render::GAnimationHandle handle) {
    if (Animator* animator = GameAnimator())
        animator->StopAnimation(handle, 0xffff, false);
}

bool AutoScriptHost::IsAnimating(const ModelObject& model) {
    Animator* animator = GameAnimator();
    // Without an animator nothing counts as animating, in line with StartAnimation, which starts
    // nothing then.
    return animator != nullptr && animator->IsAnimating(model);
}

bool AutoScriptHost::IsModelNameAnimating(const char* name) {
    Animator* animator = GameAnimator();
    return animator != nullptr && animator->IsModelNameAnimating(name);
}

void AutoScriptHost::BlendToEnd(const ModelObject& model) {
    if (Animator* animator = GameAnimator())
        animator->BlendToEnd(model, -1);
}

bool AutoScriptHost::LookupNoun(const char* name, int& noun) {
    return GetAnimWorld().LookupNoun(name, noun);
}

AnimActor* AutoScriptHost::FindActorByNoun(int noun) {
    Animator* animator = GameAnimator();
    return animator != nullptr ? animator->FindAnimActorByNoun(noun) : nullptr;
}

int AutoScriptHost::FindFlag(const char* name) {
    int flag = -1;
    // The result of the lookup decides, so whatever a failed one leaves in flag does not get out.
    return GetAutoScriptStory().LookupFlag(name, flag) ? flag : -1;
}

void AutoScriptHost::SetGameFlag(int flag, bool set) {
    GetAutoScriptStory().SetGameFlag(flag, set);
}

bool AutoScriptHost::FindLocation(const char* code, int& location) {
    return GetAutoScriptStory().FindLocation(code, location);
}

void AutoScriptHost::SetActorLocation(int noun, int location) {
    GetAutoScriptStory().SetActorLocation(noun, location);
}

namespace {

// The centre of the bounds of the current scene's model with the noun; a piece of the scene's
// geometry counts only when asked for (it has no place of its own, only its mesh's bounds).
bool NounModelCentre(int noun, bool withScene, GVector3& out) {
    Ventrix* engine = GetEngine();
    if (engine == nullptr)
        return false;
    // The first model with the noun settles the answer, even when a later one shares it; out stays
    // untouched on false.
    for (ModelObject* model : GetAnimWorld().GetSceneModels())
        if (model != nullptr && model->mNoun == noun) {
            if (model->mType != 4) {
                out = render::GetModelBounds(*engine, model->mHandle).GetCenter();
                return true;
            }
            if (!withScene)
                return false;
            GBox box{};
            render::GetSceneModelBounds(*engine, model->mSceneHandle, model->mName.c_str(),
                                        box.pmin, box.pmax);
            out = box.GetCenter();
            return true;
        }
    return false;
}

} // namespace

bool AutoScriptHost::FindNounPosition(int noun, GVector3& out) {
    return NounModelCentre(noun, false, out);
}

bool AutoScriptHost::FindNounPositionWithScene(int noun, GVector3& out) {
    // The first call is virtual, so a host that overrides only FindNounPosition changes this
    // answer too; geometry is tried only after it fails.
    return FindNounPosition(noun, out) || NounModelCentre(noun, true, out);
}

void AutoScriptHost::StartDialogue(const char* plate, const GNotification& notification) {
    // Only the target and code are carried over into the kind of notification the world takes.
    GAutoNotification held(notification.m_Target, notification.m_Code);
    GetAnimWorld().StartDialogue(plate, held, false);
}
