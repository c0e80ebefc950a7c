#pragma once
// What an autoscript asks of the game around it: its animations (through the Animator), the
// nouns, flags and locations of the story, the current scene's models and the dialogue. The
// default answers come from the installed world and story; tests install their own.
#include "engine/core/notify.h"
#include "engine/core/vector3.h"
#include "engine/render/render_hooks.h"

#include <string>

class AnimActor;
class ModelObject;

class AutoScriptHost {
public:
    virtual ~AutoScriptHost() = default;

    // ---- animations ----
    // Looked up or created by name; loaded when asked.
    virtual render::GAnimationHandle FindAnimation(const char* name, bool load);
    virtual bool HasAnimation(render::GAnimationHandle handle);
    virtual std::string AnimationName(render::GAnimationHandle handle);
    virtual bool StartAnimation(render::GAnimationHandle handle, const GNotification& notification,
                                bool moveAllowed);
    virtual void StopAnimation(render::GAnimationHandle handle);
    virtual bool IsAnimating(const ModelObject& model);
    virtual bool IsModelNameAnimating(const char* name);
    virtual void BlendToEnd(const ModelObject& model);

    // ---- story and scene ----
    virtual bool LookupNoun(const char* name, int& noun);
    virtual AnimActor* FindActorByNoun(int noun);
    // -1 when no flag has the name.
    virtual int FindFlag(const char* name);
    virtual void SetGameFlag(int flag, bool set);
    virtual bool FindLocation(const char* code, int& location);
    virtual void SetActorLocation(int noun, int location);
    // The centre of the bounds of the scene model with the noun (not scene geometry).
    virtual bool FindNounPosition(int noun, GVector3& out);
    // The same, where scene geometry gives the centre of its scene model's bounds.
    virtual bool FindNounPositionWithScene(int noun, GVector3& out);
    virtual void StartDialogue(const char* plate, const GNotification& notification);
};

// Installs the host the autoscripts use (null: the application's). The object stays the
// caller's.
void InstallAutoScriptHost(AutoScriptHost* host);
AutoScriptHost& GetAutoScriptHost();
