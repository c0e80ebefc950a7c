/*
 * Turns names from scripts, and the current scene, into the objects that script commands act on.
 * Actor look-ups go from name to noun to the animator's actor, while model look-ups go through the
 * current scene's data. FindWalkWorld prefers the current scene's world and falls back on FindEgo,
 * which asks each actor's own world whether that actor is the ego. A look-up that fails gives null
 * or false, so callers test the result before using it.
 */
#include "app/world/script/generics_cast.h"

#include "app/actions/noun_table.h"
#include "app/actors/actor.h"
#include "app/actors/walk_world.h"
#include "app/anim/animator.h"
#include "app/world/base/world_roots.h"
#include "app/world/stage/scene.h"
#include "app/world/stage/scene_data.h"
#include "app/world/stage/scene_walk_world.h"

#include <string>

namespace cast {

Actor* FindActor(const char* name) {
    Animator* animator = GetAnimator();
    int noun = 0;
    // Lookup stands last in the chain, so it sees only a non-empty name, and noun is used only
    // once it has succeeded.
    if (animator == nullptr || name == nullptr || *name == '\0' || !NounTable::Lookup(name, noun))
        return nullptr;
    return animator->FindActorByNoun(noun);
}

bool IsEgo(const Actor& actor) {
    WalkWorld* world = actor.GetWorld();
    return world != nullptr && world->IsEgo(actor);
}

Actor* FindEgo() {
    Animator* animator = GetAnimator();
    if (animator == nullptr)
        return nullptr;
    for (Actor* actor : animator->GetActors())
        if (actor != nullptr && IsEgo(*actor))
            return actor;
    return nullptr;
}

ModelObject* FindModel(const char* name) {
    Scene* scene = Scene::mpCurrentScene;
    if (name == nullptr || scene == nullptr || scene->GetSceneData() == nullptr)
        return nullptr;
    return scene->GetSceneData()->FindModel(name);
}

bool FindPosition(Actor& actor, const char* name, GVector3& point, float& heading) {
    WalkWorld* world = actor.GetWorld();
    return name != nullptr && *name != '\0' && world != nullptr &&
           world->FindPosition(name, point, heading);
}

GAutoNotification TakeWait(GNotification* notify) {
    if (notify == nullptr)
        return GAutoNotification();
    return GAutoNotification(*notify);
}

WalkWorld* FindWalkWorld() {
    Scene* scene = Scene::mpCurrentScene;
    if (scene != nullptr && scene->GetSceneData() != nullptr &&
        scene->GetSceneData()->GetWalkWorld() != nullptr)
        return scene->GetSceneData()->GetWalkWorld();
    Actor* ego = FindEgo();
    return ego != nullptr ? ego->GetWorld() : nullptr;
}

} // namespace cast
