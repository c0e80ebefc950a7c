#pragma once
// The engine's operations on animations and morphs by handle. Like the
// model operations they look the handle up in the engine's table (slot and serial), so a stale
// handle names nothing: getters answer 0, false or nothing and setters do nothing.
#include "engine/core/notify.h"
#include "engine/render/animation.h"
#include "engine/render/morph.h"

#include <memory>
#include <string>
#include <vector>

class Ventrix;

namespace render {

// ---- animations ----
GAnimation* GetAnimation(Ventrix& engine, GAnimationHandle h);
// The animation of that name (one object per name whatever the creator type), made through
// the creators when absent and loaded when asked.
GAnimationHandle LoadAnimation(Ventrix& engine, const char* name, int creator, bool load);
// A new, empty, locked animation built by code (no file behind it).
GAnimationHandle CreateAnimation(Ventrix& engine, const char* name, int creator);
void PlayAnimation(Ventrix& engine, GAnimationHandle h, bool loop, const GNotification* notify);
void StopAnimation(Ventrix& engine, GAnimationHandle h, int kindMask, bool keepNotification);
// Leaves animations driven by their owners alone.
void StopAllAnimations(Ventrix& engine, int kindMask, bool keepNotification);
void PauseAnimation(Ventrix& engine, GAnimationHandle h);
void ResumeAnimation(Ventrix& engine, GAnimationHandle h);
bool IsAnimationStopped(Ventrix& engine, GAnimationHandle h);
bool IsAnimationPaused(Ventrix& engine, GAnimationHandle h);
// The last frame stepped; with an output, loads the animation and gives its frame count.
int GetAnimationFrame(Ventrix& engine, GAnimationHandle h, int* frameCount);
void SetAnimationFrameCount(Ventrix& engine, GAnimationHandle h, int frames);
void SkipAnimationFrames(Ventrix& engine, GAnimationHandle h, int frames, int kindMask);
void SkipAnimationTo(Ventrix& engine, GAnimationHandle h, int frame, int kindMask);
// Model handle 0: every model of the animation.
void DetachAnimationModel(Ventrix& engine, GAnimationHandle h, GModelHandle model);
bool GetAnimationName(Ventrix& engine, GAnimationHandle h, char* buffer, int length);
int LockAnimation(Ventrix& engine, GAnimationHandle h);
int UnlockAnimation(Ventrix& engine, GAnimationHandle h);
void UnloadAnimation(Ventrix& engine, GAnimationHandle h);
void UnloadUnlockedAnimations(Ventrix& engine);
void ListAnimationModels(Ventrix& engine, GAnimationHandle h, std::vector<std::string>& names,
                         std::vector<int>& modes);
GMatrix GetAnimationActionTransform(Ventrix& engine, GAnimationHandle h, const char* action,
                                    int frame, int mesh);
GMatrix GetAnimationModelTransform(Ventrix& engine, GAnimationHandle h, GModelHandle model,
                                   int frame, int mesh);
void AddAnimationModelAction(Ventrix& engine, GAnimationHandle h, int frame, const char* action,
                             const GMatrix* transform, bool absolute);
// Takes the event (deleted when there is no animation).
void AddAnimationEvent(Ventrix& engine, GAnimationHandle h, GAnimEvent* event);
void AddAnimationNotify(Ventrix& engine, GAnimationHandle h, int frame, const GNotification& n);
void AddAnimationNote(Ventrix& engine, GAnimationHandle h, int frame, const char* text);
void AddAnimationSound(Ventrix& engine, GAnimationHandle h, int frame, int type, const char* name,
                       int volume);
void AddAnimationSound(Ventrix& engine, GAnimationHandle h, int frame, int type, const char* name,
                       int volume, const GVector3& position, float minDistance, float maxDistance);
void AddAnimationSound(Ventrix& engine, GAnimationHandle h, int frame, int type, const char* name,
                       int volume, GModelHandle model, float minDistance, float maxDistance);
void AddAnimationMeshTexture(Ventrix& engine, GAnimationHandle h, int frame, GModelHandle model,
                             int mesh, int group, GTextureHandle texture);
void AddAnimationMeshVisibility(Ventrix& engine, GAnimationHandle h, int frame, GModelHandle model,
                                int mesh, int group, bool visible);
void AddAnimationSceneTexture(Ventrix& engine, GAnimationHandle h, int frame, GSceneHandle scene,
                              const char* model, GTextureHandle texture);
void AddAnimationSceneVisibility(Ventrix& engine, GAnimationHandle h, int frame, GSceneHandle scene,
                                 const char* model, bool visible);
// Stop at the first false answer; false then.
bool ForEachAnimation(Ventrix& engine, bool (*callback)(GAnimation& animation, void* data),
                      void* data);
bool ForEachAnimationHandle(Ventrix& engine, bool (*callback)(GAnimationHandle h, void* data),
                            void* data);

// ---- morphs ----
// Makes, lists and plays a morph of the animation's models towards its target frame.
void PlayMorph(Ventrix& engine, GAnimationHandle h, int targetFrame, int frameCount,
               const GNotification* notify, const GMatrix* transform = nullptr);
// A playing morph the caller owns, advances and deletes (not listed).
std::unique_ptr<GMorph> CreateMorph(GAnimation* source, int targetFrame, int frameCount,
                                    const GNotification* notify,
                                    const GMatrix* transform = nullptr);
std::unique_ptr<GMorph> CreateMorph(Ventrix& engine, GAnimationHandle h, int targetFrame,
                                    int frameCount, const GNotification* notify,
                                    const GMatrix* transform = nullptr);
GMorph* FindPlayingMorph(Ventrix& engine, GAnimationHandle h);
void StopMorph(Ventrix& engine, GAnimationHandle h, bool keepNotification);
void DeleteAllMorphs(Ventrix& engine, bool keepNotification);

// ---- textures as animation events use them (through the texture seam) ----
GTextureHandle LoadTexture(const char* name);
void LockTexture(GTextureHandle texture);
void UnlockTexture(GTextureHandle texture);

} // namespace render
