// Script commands that start and stop animations and morphs, switch interpolation and run one
// animation event. Names that load nothing give 1, so a waiting script goes on at once.
#include "app/anim/anim_base.h"
#include "app/anim/animator.h"
#include "app/world/base/game_host.h"
#include "app/world/base/world_roots.h"
#include "app/world/script/generics.h"
#include "engine/core/ventrix.h"
#include "engine/render/anim_event.h"
#include "engine/render/anim_ops.h"
#include "engine/render/render_hooks.h"

#include <memory>
#include <string>

namespace {
// Every kind of event an animation file may hold.
constexpr int kAllEvents = 0x1FFFF;

// The animation's handle when it has frames to play (loading it to count them).
GAnimationHandle Playable(Ventrix& engine, const std::string& name, int kind, int& frames) {
    // Zeroed first, so a name that is empty or fails to load leaves a frame count of 0 and the
    // last line returns no handle. Callers can therefore test the handle alone.
    frames = 0;
    if (name.empty())
        return 0;
    const GAnimationHandle handle = render::LoadAnimation(engine, name.c_str(), kind, false);
    if (handle != 0)
        render::GetAnimationFrame(engine, handle, &frames);
    return frames > 0 ? handle : 0;
}

// An ordinary animation that has frames, by name; 0 when there is none.
GAnimationHandle Named(const char* name) {
    // Looks the name up as kind -1 and as written, without the language letter that StartAnimation
    // puts before lip-sync names.
    Ventrix* engine = GetEngine();
    int frames = 0;
    return engine != nullptr && name != nullptr ? Playable(*engine, name, -1, frames) : 0;
}

// `on` must point to a bool: SetInterpolation passes the address of its own parameter, which lives
// until the pass over the animations has ended.
bool SetInterpolationOf(render::GAnimation& animation, void* on) {
    animation.SetInterpolation(*static_cast<bool*>(on));
    return true;
}
} // namespace

// Loads first and starts second, so a preload pass goes through the same name building and loading
// as a real start. Any return of 1 means that no animation was started, and the script does not
// wait for the notification.
int Generics::StartAnimation(int preload, GNotification* notify, int kind, int loop, int move,
                             const char* name) {
    Ventrix* engine = GetEngine();
    if (engine == nullptr || name == nullptr)
        return 1;
    std::string file = name;
    // Lip-sync animations come in one file per language.
    if (kind == 1 && !file.empty()) {
        // The language character goes in front of the whole name: with 'E', "ABC" becomes "EABC".
        // An empty name is left empty so that Playable still refuses it.
        file.insert(file.begin(), GetGameHost().GetLanguage());
    }
    int frames = 0;
    const GAnimationHandle handle = Playable(*engine, file, kind, frames);
    if (handle == 0)
        return 1;
    // Loading was the whole job of a preload pass, so it stops before the animator is needed.
    if (preload)
        return 0;
    Animator* animator = GetAnimator();
    if (animator == nullptr)
        return 1;
    // Without a notification an empty one is passed, as StartAnimation takes a value and not a
    // pointer.
    const GNotification wait = notify != nullptr ? *notify : GNotification();
    return animator->StartAnimation(handle, loop != 0, wait, move != 0, true, false) ? 0 : 1;
}

// The start frame must exist and the morph must last at least one frame. For an animation of 30
// frames, start frames 0 to 29 are accepted and 30 gives 1. The ranges are checked before the
// preload test, so a preload pass reports bad numbers too.
int Generics::StartMorphAnimation(int preload, GNotification* notify, const char* animationName,
                                  int animStartFrame, int morphFrames) {
    Ventrix* engine = GetEngine();
    int frames = 0;
    const GAnimationHandle handle = engine != nullptr && animationName != nullptr
                                        ? Playable(*engine, animationName, -1, frames)
                                        : 0;
    if (handle == 0 || animStartFrame < 0 || animStartFrame >= frames || morphFrames <= 0)
        return 1;
    if (preload)
        return 0;
    Animator* animator = GetAnimator();
    if (animator == nullptr)
        return 1;
    const GNotification wait = notify != nullptr ? *notify : GNotification();
    return animator->StartMorph(handle, animStartFrame, morphFrames, wait) ? 0 : 1;
}

// The animator stops by handle, so the name goes through Named, which loads the animation to get
// one. A name without frames gives 1 and stops nothing.
int Generics::StopAnimation(const char* animationName) {
    Animator* animator = GetAnimator();
    const GAnimationHandle handle = Named(animationName);
    if (animator == nullptr || handle == 0)
        return 1;
    animator->StopAnimation(handle, -1, true);
    return 0;
}

int Generics::StopMorphAnimation(const char* animationName) {
    Animator* animator = GetAnimator();
    const GAnimationHandle handle = Named(animationName);
    if (animator == nullptr || handle == 0)
        return 1;
    animator->StopMorph(handle, true);
    return 0;
}

int Generics::StopAllAnimations() {
    Animator* animator = GetAnimator();
    if (animator == nullptr)
        return 1;
    animator->StopAllAnimations(-1, true);
    return 0;
}

int Generics::StopAllMorphAnimations() {
    Animator* animator = GetAnimator();
    if (animator == nullptr)
        return 1;
    animator->StopAllMorphAnimations(true);
    return 0;
}

// The walkers' animations are engine animations too, so one pass reaches them.
void Generics::SetInterpolation(bool on) {
    // The default is set even without an engine, so animations made later follow the switch; the
    // pass below changes those already loaded.
    render::RenderHooks().defaultInterpolation = on;
    if (Ventrix* engine = GetEngine())
        render::ForEachAnimation(*engine, &SetInterpolationOf, &on);
}

int Generics::EnableInterpolation() {
    SetInterpolation(true);
    return 0;
}

int Generics::DisableInterpolation() {
    SetInterpolation(false);
    return 0;
}

// Builds one event from its type and data texts and runs it at once, outside any playing
// animation. Null data is treated as an empty text, while a null type, or one that builds no
// event, gives 1.
int Generics::AnimEvent(const char* eventType, const char* eventData) {
    if (eventType == nullptr)
        return 1;
    const std::string data = eventData != nullptr ? eventData : "";
    // BuildEvent's result is owned here and deleted on return. kAllEvents lets the type be any
    // kind an animation file may hold.
    std::unique_ptr<render::GAnimEvent> event(
        AnimBase::BuildEvent(0, "[TQ5]", eventType, data.c_str(), kAllEvents, nullptr));
    if (!event)
        return 1;
    // Execute needs an animation to work on; this one exists only for the call and is gone when
    // the method returns.
    render::GAnimation scratch("AnimEvent");
    event->Execute(scratch);
    return 0;
}
