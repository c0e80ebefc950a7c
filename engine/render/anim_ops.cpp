/*
 * Each by-handle function here resolves its handle through GetAnimation and passes the call on to
 * the animation it finds, so the playback rules live in GAnimation and GMorph. The table-wide
 * functions walk slot indexes instead and sort out entries by cast, lock count and flags. The two
 * share the engine's m_Animations and m_Morphs tables. PlayMorph puts its morph in m_Morphs, where
 * FindPlayingMorph, StopMorph and DeleteAllMorphs look for it, while CreateMorph hands its morph
 * to the caller and leaves the table alone. Textures go through optional hooks that may be unset.
 */
#include "engine/render/anim_ops.h"

#include "engine/core/string_utils.h"
#include "engine/core/ventrix.h"
#include "engine/render/model_ops.h"

#include <cmath>

namespace render {

// ---- animations ----

GAnimation* GetAnimation(Ventrix& engine, GAnimationHandle h) {
    // The cast turns an entry of another class into null, so callers have one test for both an
    // empty lookup and a wrong type.
    return dynamic_cast<GAnimation*>(engine.m_Animations.Get(h));
}

GAnimationHandle LoadAnimation(Ventrix& engine, const char* name, int creator, bool load) {
    return engine.LoadAnimation(name, creator, load);
}

GAnimationHandle CreateAnimation(Ventrix& engine, const char* name, int creator) {
    auto* animation = dynamic_cast<GAnimation*>(engine.CreateAnimation(name, creator, 0));
    if (animation == nullptr)
        return 0;
    // Marked loaded because its content comes from code. OnResourcesLoaded, for one, calls Load on
    // a locked animation just when this is false.
    animation->m_Loaded = true;
    // The rate is copied once; a later change of the engine's rate does not reach this animation
    // from here.
    animation->m_FrameRate = engine.m_FrameRate;
    animation->m_NumFrames = 0;
    // The bit is off here, as it is in LoadFile while a file's events are being added.
    animation->m_Flags &= ~kAnimBuiltIn;
    // This first lock keeps UnloadAnimation and UnloadUnlockedAnimations away, since both skip a
    // count above zero. Once UnlockAnimation takes it to zero, an unload can drop content that has
    // no file to come back from.
    animation->Lock();
    // Add answers with a table index, which must be turned into a handle before it goes to
    // callers.
    return engine.m_Animations.GetHandle(engine.m_Animations.Add(animation));
}

void PlayAnimation(Ventrix& engine, GAnimationHandle h, bool loop, const GNotification* notify) {
    if (GAnimation* a = GetAnimation(engine, h)) {
        a->Play(loop, notify);
        // An animation started by handle no longer counts as driven by its owner, so
        // StopAllAnimations and UnloadUnlockedAnimations include it again. Clearing after Play
        // means the bit is off on return whatever Play did with it.
        a->m_Flags &= ~kAnimOwnerDriven;
    } else if (notify != nullptr && notify->IsValid()) {
        // A caller waiting on an animation that is gone still hears of its end.
        engine.PostNotify(*notify);
    }
}

void StopAnimation(Ventrix& engine, GAnimationHandle h, int kindMask, bool keepNotification) {
    if (GAnimation* a = GetAnimation(engine, h))
        a->Stop(kindMask, keepNotification);
}

void StopAllAnimations(Ventrix& engine, int kindMask, bool keepNotification) {
    // The walk is by slot, and the cast passes over slots that hold null.
    for (int i = 0; i < engine.m_Animations.GetCount(); ++i)
        if (auto* a = dynamic_cast<GAnimation*>(engine.m_Animations.GetAt(i)))
            if (!(a->m_Flags & kAnimOwnerDriven))
                a->Stop(kindMask, keepNotification);
}

void PauseAnimation(Ventrix& engine, GAnimationHandle h) {
    if (GAnimation* a = GetAnimation(engine, h))
        a->Pause();
}

void ResumeAnimation(Ventrix& engine, GAnimationHandle h) {
    if (GAnimation* a = GetAnimation(engine, h))
        a->Resume();
}

bool IsAnimationStopped(Ventrix& engine, GAnimationHandle h) {
    GAnimation* a = GetAnimation(engine, h);
    // A missing animation counts as stopped, so a caller polling for the end does not wait
    // forever. IsAnimationPaused answers false for it, so the two never claim both states for a
    // stale handle.
    return a == nullptr || !a->IsPlaying();
}

bool IsAnimationPaused(Ventrix& engine, GAnimationHandle h) {
    GAnimation* a = GetAnimation(engine, h);
    return a != nullptr && a->IsPaused();
}

int GetAnimationFrame(Ventrix& engine, GAnimationHandle h, int* frameCount) {
    GAnimation* a = GetAnimation(engine, h);
    if (a == nullptr) {
        if (frameCount != nullptr)
            *frameCount = 0;
        return 0;
    }
    if (frameCount != nullptr) {
        // The count comes from the file's header, so it is settled before it is read. A caller
        // that wants just the current frame passes null and causes no load.
        a->Touch();
        *frameCount = a->m_NumFrames;
    }
    return a->m_CurFrame;
}

void SetAnimationFrameCount(Ventrix& engine, GAnimationHandle h, int frames) {
    if (GAnimation* a = GetAnimation(engine, h)) {
        // The order matters: reading a file sets m_NumFrames from its header, so a load that came
        // after the assignment would overwrite the caller's value.
        a->Touch();
        a->m_NumFrames = frames;
    }
}

void SkipAnimationFrames(Ventrix& engine, GAnimationHandle h, int frames, int kindMask) {
    if (GAnimation* a = GetAnimation(engine, h))
        a->SkipFrames(frames, kindMask);
}

void SkipAnimationTo(Ventrix& engine, GAnimationHandle h, int frame, int kindMask) {
    if (GAnimation* a = GetAnimation(engine, h))
        a->SkipTo(frame, kindMask);
}

void DetachAnimationModel(Ventrix& engine, GAnimationHandle h, GModelHandle model) {
    GAnimation* a = GetAnimation(engine, h);
    if (a == nullptr)
        return;
    GModel* target = model != 0 ? GetModel(engine, model) : nullptr;
    if (model != 0 && target == nullptr)
        return; // a stale model handle must not detach every model
    a->Detach(target);
}

bool GetAnimationName(Ventrix& engine, GAnimationHandle h, char* buffer, int length) {
    GAnimation* a = GetAnimation(engine, h);
    // A length of zero or less must be refused before the cast to size_t below, where -1 would
    // become a huge bound.
    if (buffer == nullptr || length <= 0)
        return false;
    // For a missing animation the buffer still gets an empty string, so it holds valid text even
    // when the answer is false.
    CopyTextBounded(buffer, a != nullptr ? a->GetName() : "", static_cast<size_t>(length));
    return a != nullptr;
}

int LockAnimation(Ventrix& engine, GAnimationHandle h) {
    GAnimation* a = GetAnimation(engine, h);
    return a != nullptr ? a->Lock() : 0;
}

int UnlockAnimation(Ventrix& engine, GAnimationHandle h) {
    GAnimation* a = GetAnimation(engine, h);
    return a != nullptr ? a->Unlock() : 0;
}

void UnloadAnimation(Ventrix& engine, GAnimationHandle h) {
    // Unlike UnloadUnlockedAnimations, this looks at the lock count alone and will unload an
    // animation that its owner drives.
    if (GAnimation* a = GetAnimation(engine, h); a != nullptr && a->GetLockCount() <= 0)
        a->Unload();
}

void UnloadUnlockedAnimations(Ventrix& engine) {
    for (int i = 0; i < engine.m_Animations.GetCount(); ++i)
        if (auto* a = dynamic_cast<GAnimation*>(engine.m_Animations.GetAt(i)))
            if (a->GetLockCount() < 1 && !(a->m_Flags & kAnimOwnerDriven))
                a->Unload();
}

void ListAnimationModels(Ventrix& engine, GAnimationHandle h, std::vector<std::string>& names,
                         std::vector<int>& modes) {
    if (GAnimation* a = GetAnimation(engine, h))
        a->ListModels(names, modes);
}

GMatrix GetAnimationActionTransform(Ventrix& engine, GAnimationHandle h, const char* action,
                                    int frame, int mesh) {
    GAnimation* a = GetAnimation(engine, h);
    // Identity leaves a product unchanged, so callers can multiply by the result without checking
    // the handle first.
    return a != nullptr ? a->GetActionTransform(action, frame, mesh) : GMatrix::kIdentity;
}

GMatrix GetAnimationModelTransform(Ventrix& engine, GAnimationHandle h, GModelHandle model,
                                   int frame, int mesh) {
    GAnimation* a = GetAnimation(engine, h);
    return a != nullptr ? a->GetModelTransform(GetModel(engine, model), frame, mesh)
                        : GMatrix::kIdentity;
}

void AddAnimationModelAction(Ventrix& engine, GAnimationHandle h, int frame, const char* action,
                             const GMatrix* transform, bool absolute) {
    if (GAnimation* a = GetAnimation(engine, h))
        a->AddModelAction(frame, action, transform, absolute);
}

void AddAnimationEvent(Ventrix& engine, GAnimationHandle h, GAnimEvent* event) {
    // Ownership is taken before the lookup. release() runs just on the path that hands the event
    // on; on the other path the pointer deletes it at return.
    std::unique_ptr<GAnimEvent> owned(event);
    if (GAnimation* a = GetAnimation(engine, h))
        a->AddLoadedEvent(owned.release());
}

void AddAnimationNotify(Ventrix& engine, GAnimationHandle h, int frame, const GNotification& n) {
    if (GAnimation* a = GetAnimation(engine, h))
        a->AddNotify(frame, n);
}

void AddAnimationNote(Ventrix& engine, GAnimationHandle h, int frame, const char* text) {
    if (GAnimation* a = GetAnimation(engine, h))
        a->AddNote(frame, text);
}

void AddAnimationSound(Ventrix& engine, GAnimationHandle h, int frame, int type, const char* name,
                       int volume) {
    // The three overloads end in the same AddSound call. This one passes false for the 3D switch,
    // so the position, model and distances are mere fillers.
    if (GAnimation* a = GetAnimation(engine, h))
        a->AddSound(frame, type, name, volume, false, GVector3(), 0, 0.0f, 0.0f);
}

void AddAnimationSound(Ventrix& engine, GAnimationHandle h, int frame, int type, const char* name,
                       int volume, const GVector3& position, float minDistance, float maxDistance) {
    if (GAnimation* a = GetAnimation(engine, h))
        a->AddSound(frame, type, name, volume, true, position, 0, minDistance, maxDistance);
}

void AddAnimationSound(Ventrix& engine, GAnimationHandle h, int frame, int type, const char* name,
                       int volume, GModelHandle model, float minDistance, float maxDistance) {
    // The sound is placed by its model here, so the position is a zero vector; the overload above
    // does the reverse and passes model 0.
    if (GAnimation* a = GetAnimation(engine, h))
        a->AddSound(frame, type, name, volume, true, GVector3(), model, minDistance, maxDistance);
}

void AddAnimationMeshTexture(Ventrix& engine, GAnimationHandle h, int frame, GModelHandle model,
                             int mesh, int group, GTextureHandle texture) {
    if (GAnimation* a = GetAnimation(engine, h))
        a->AddMeshTexture(frame, model, mesh, group, texture);
}

void AddAnimationMeshVisibility(Ventrix& engine, GAnimationHandle h, int frame, GModelHandle model,
                                int mesh, int group, bool visible) {
    if (GAnimation* a = GetAnimation(engine, h))
        a->AddMeshVisibility(frame, model, mesh, group, visible);
}

void AddAnimationSceneTexture(Ventrix& engine, GAnimationHandle h, int frame, GSceneHandle scene,
                              const char* model, GTextureHandle texture) {
    if (GAnimation* a = GetAnimation(engine, h))
        a->AddSceneTexture(frame, scene, model, texture);
}

void AddAnimationSceneVisibility(Ventrix& engine, GAnimationHandle h, int frame, GSceneHandle scene,
                                 const char* model, bool visible) {
    if (GAnimation* a = GetAnimation(engine, h))
        a->AddSceneVisibility(frame, scene, model, visible);
}

bool ForEachAnimation(Ventrix& engine, bool (*callback)(GAnimation& animation, void* data),
                      void* data) {
    // The count is read again on each pass, so an animation appended by the callback is visited
    // too.
    for (int i = 0; i < engine.m_Animations.GetCount(); ++i)
        if (auto* a = dynamic_cast<GAnimation*>(engine.m_Animations.GetAt(i)))
            if (!callback(*a, data))
                return false;
    return true;
}

bool ForEachAnimationHandle(Ventrix& engine, bool (*callback)(GAnimationHandle h, void* data),
                            void* data) {
    for (int i = 0; i < engine.m_Animations.GetCount(); ++i)
        if (engine.m_Animations.GetAt(i) != nullptr &&
            !callback(engine.m_Animations.GetHandle(i), data))
            return false;
    return true;
}

// ---- morphs ----

std::unique_ptr<GMorph> CreateMorph(GAnimation* source, int targetFrame, int frameCount,
                                    const GNotification* notify, const GMatrix* transform) {
    // With no source the answer is null and the notification is not posted, unlike in PlayMorph,
    // so the caller must check the result.
    if (source == nullptr)
        return nullptr;
    auto morph = std::make_unique<GMorph>(source, targetFrame, frameCount, transform);
    morph->Play(notify);
    return morph;
}

std::unique_ptr<GMorph> CreateMorph(Ventrix& engine, GAnimationHandle h, int targetFrame,
                                    int frameCount, const GNotification* notify,
                                    const GMatrix* transform) {
    return CreateMorph(GetAnimation(engine, h), targetFrame, frameCount, notify, transform);
}

void PlayMorph(Ventrix& engine, GAnimationHandle h, int targetFrame, int frameCount,
               const GNotification* notify, const GMatrix* transform) {
    GAnimation* source = GetAnimation(engine, h);
    if (source == nullptr) {
        // No morph will run to post this later, so it is posted now and a waiting caller can go
        // on.
        if (notify != nullptr && notify->IsValid())
            engine.PostNotify(*notify);
        return;
    }
    auto* morph = new GMorph(source, targetFrame, frameCount, transform);
    int slot = 0;
    // The first empty slot is used again before the table grows. With entries morph, null, morph
    // the search stops at 1 and SetAt fills it; with two morphs and no gap it ends at 2, which
    // equals the count, and Add appends.
    while (slot < engine.m_Morphs.GetCount() && engine.m_Morphs.GetAt(slot) != nullptr)
        ++slot;
    if (slot < engine.m_Morphs.GetCount())
        engine.m_Morphs.SetAt(slot, morph);
    else
        engine.m_Morphs.Add(morph);
    // The morph is already in the table when Play runs, so a lookup made from within Play can find
    // it.
    morph->Play(notify);
}

GMorph* FindPlayingMorph(Ventrix& engine, GAnimationHandle h) {
    GAnimation* source = GetAnimation(engine, h);
    if (source == nullptr)
        return nullptr;
    for (int i = 0; i < engine.m_Morphs.GetCount(); ++i)
        if (auto* m = dynamic_cast<GMorph*>(engine.m_Morphs.GetAt(i)))
            if (m->GetSource() == source && m->m_CurFrame < m->m_NumFrames - 1)
                return m;
    return nullptr;
}

void StopMorph(Ventrix& engine, GAnimationHandle h, bool keepNotification) {
    GAnimation* source = GetAnimation(engine, h);
    if (source == nullptr)
        return;
    // There is no early exit, because several morphs may share one source and all of them must go.
    // The index moves on after Delete, which relies on the other entries keeping their places.
    for (int i = 0; i < engine.m_Morphs.GetCount(); ++i)
        if (auto* m = dynamic_cast<GMorph*>(engine.m_Morphs.GetAt(i));
            m != nullptr && m->GetSource() == source) {
            // Stop has to come first: it settles the notification, and m must not be used after
            // Delete.
            m->Stop(keepNotification);
            engine.m_Morphs.Delete(m);
        }
}

void DeleteAllMorphs(Ventrix& engine, bool keepNotification) {
    for (int i = 0; i < engine.m_Morphs.GetCount(); ++i)
        if (auto* m = dynamic_cast<GMorph*>(engine.m_Morphs.GetAt(i))) {
            m->Stop(keepNotification);
            engine.m_Morphs.Delete(m);
        }
    // Unlike StopMorph, this also clears the table itself once the morphs are gone.
    engine.m_Morphs.Clear();
}

// ---- textures ----

GTextureHandle LoadTexture(const char* name) {
    const GTextureSeam& seam = RenderHooks().textures;
    // An empty name or an unset hook gives handle 0, which LockTexture and UnlockTexture pass
    // over, so the result can go to them unchecked.
    return name != nullptr && *name != '\0' && seam.load != nullptr ? seam.load(name) : 0;
}

void LockTexture(GTextureHandle texture) {
    if (texture != 0 && RenderHooks().textures.lock != nullptr)
        RenderHooks().textures.lock(texture);
}

void UnlockTexture(GTextureHandle texture) {
    if (texture != 0 && RenderHooks().textures.unlock != nullptr)
        RenderHooks().textures.unlock(texture);
}

} // namespace render
