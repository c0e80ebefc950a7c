/*
 * Moves some of a model's meshes to a chosen frame of a short animation, on top of the transform
 * something else gives them. AttachModel must come first: it builds one record per animated mesh,
 * which ApplyFrame, the lock methods and the range queries walk. SetTarget then picks a frame, and
 * Advance turns elapsed time into frame steps, applies the frame reached and posts the held
 * notification on arrival. Between calls mCurrentApplied remembers which vertex deltas have to be
 * added or taken back.
 */
#include "app/anim/blend_animation.h"

#include "engine/core/ventrix.h"
#include "engine/render/mesh.h"
#include "engine/render/model.h"
#include "engine/render/model_action.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

std::unique_ptr<BlendAnimation> CreateBlendAnimation(const char* name, bool load) {
    auto blend = std::make_unique<BlendAnimation>(name);
    blend->m_TypeId = AnimBase::kTypeBlend;
    if (load)
        blend->Load();
    return blend;
}

// Gives back the lock counts this blend took, so the meshes must still exist.
BlendAnimation::~BlendAnimation() {
    UnlockMeshes();
}

void BlendAnimation::AttachModel(render::GModel* model) {
    Lock();
    mModel = model;
    mRecords.clear();
    render::GModelActionEvent* event = model != nullptr ? FindModelAction(model) : nullptr;
    if (event == nullptr)
        return;
    mAction = &event->GetAction();
    if (!model->IsLoaded())
        model->Load();
    const int frames = std::max(m_NumFrames, 1);
    for (int mesh = 0; mesh < model->GetMeshCount(); ++mesh) {
        if (!mAction->MeshIsAnimated(mesh))
            continue;
        BlendMeshRecord record;
        record.mMesh = mesh;
        record.mpMesh = model->GetMesh(mesh);
        // The relative matrix is the frame's transform combined with the inverse of frame 0's.
        // Combined with a base equal to frame 0 it gives the frame itself; with another base it
        // carries the same change over.
        GMatrix back = GetModelTransform(model, 0, mesh);
        back.Invert();
        record.mRelative.resize(static_cast<std::size_t>(frames));
        for (int f = 1; f < frames; ++f) {
            GMatrix relative = GetModelTransform(model, f, mesh);
            relative.Multiply(back);
            record.mRelative[static_cast<std::size_t>(f)] = relative;
        }
        mRecords.push_back(std::move(record));
    }
}

// mLocked limits the blend to one count per mesh, so repeated calls do not add up.
void BlendAnimation::LockMeshes() {
    for (BlendMeshRecord& r : mRecords)
        if (!r.mLocked && r.mpMesh != nullptr) {
            ++r.mpMesh->m_LockCount;
            r.mLocked = true;
        }
}

void BlendAnimation::UnlockMeshes() {
    for (BlendMeshRecord& r : mRecords)
        if (r.mLocked && r.mpMesh != nullptr) {
            r.mpMesh->m_LockCount = std::max(r.mpMesh->m_LockCount - 1, 0);
            r.mLocked = false;
        }
}

void BlendAnimation::SetTarget(int frame, const GNotification* notification) {
    // The frame count must be known before the clamp: with 10 frames, 12 becomes 9.
    if (!m_Loaded)
        Load();
    mTarget = std::clamp(frame, 0, std::max(m_NumFrames - 1, 0));
    if (mNotify.IsValid())
        if (Ventrix* engine = GetEngine())
            engine->PostNotify(mNotify);
    mNotify = notification != nullptr ? *notification : GNotification();
}

void BlendAnimation::Advance(int elapsedMs) {
    const int frameTime = std::max(GetFrameTime(), 1);
    if (mCurrent != mTarget) {
        mAccumulated += std::max(elapsedMs, 0);
        const int steps = mAccumulated / frameTime;
        if (steps != 0) {
            const int distance = std::abs(mTarget - mCurrent);
            if (steps < distance) {
                mCurrent += mTarget > mCurrent ? steps : -steps;
                // With a frame time of 100, 250 ms make 2 steps and leave 50 for the next call.
                mAccumulated -= steps * frameTime;
            } else {
                mCurrent = mTarget;
                mAccumulated = 0;
            }
        }
    }
    // Runs even when the frame stands still, since the body may have moved the mesh since the last
    // call.
    ApplyFrame(mCurrent);
    // Also true when the target was the current frame from the start, so that notification goes
    // out on the next Advance.
    if (mCurrent == mTarget && mNotify.IsValid()) {
        if (Ventrix* engine = GetEngine())
            engine->PostNotify(mNotify);
        mNotify.Clear();
    }
}

void BlendAnimation::SnapToRest() {
    const int n = std::abs(mCurrent);
    if (n == 0)
        return;
    const int kept = mTarget;
    mTarget = 0;
    // One frame time more than the distance: from frame 4 at 100 ms, 500 ms make 5 steps, enough
    // to land on 0.
    Advance(GetFrameTime() * (n + 1));
    mTarget = kept;
}

void BlendAnimation::ApplyFrame(int frame) {
    const int f = std::clamp(frame, 0, std::max(m_NumFrames - 1, 0));
    for (BlendMeshRecord& r : mRecords) {
        render::GMesh* mesh = r.mpMesh;
        if (mesh == nullptr)
            continue;
        if (mAction != nullptr) {
            if (mesh->m_MeshFlags & render::kMeshVerticesReplaced) {
                // The body's pose holds none of this blend's deltas any more: the frame's own
                // are added from scratch, and at frame 0 there is nothing to take away.
                for (int i = 1; i <= f; ++i)
                    mAction->ApplyMeshFrame(i, r.mMesh, false);
            } else {
                // Deltas add up, so just the frames between are applied or undone: from 5 to 2,
                // frames 5, 4 and 3 are taken back.
                for (int i = mCurrentApplied + 1; i <= f; ++i)
                    mAction->ApplyMeshFrame(i, r.mMesh, false);
                for (int i = mCurrentApplied; i > f; --i)
                    mAction->ApplyMeshFrame(i, r.mMesh, true);
            }
        }
        // A transform someone else set (the body's animation) is the new base; the flag this
        // blend itself raised last time is not a reason to turn the mesh twice.
        const bool movedByOthers = (mesh->m_MeshFlags & render::kMeshTransformChanged) &&
                                   !(mesh->m_Transform == r.mWritten);
        if (movedByOthers || r.mBaseStale) {
            r.mBase = mesh->m_Transform;
            r.mBaseStale = false;
        }
        GMatrix placed = r.mRelative[static_cast<std::size_t>(f)];
        placed.Multiply(r.mBase);
        mesh->m_Transform = placed;
        r.mWritten = placed;
        mesh->m_MeshFlags |= render::kMeshTransformChanged | render::kMeshBoundsStale;
        mesh->m_TotalMeshFlags |= render::kMeshTransformChanged | render::kMeshBoundsStale;
    }
    // Changed after the loop, as each mesh has to start from the same applied frame.
    mCurrentApplied = f;
    mCurrent = f;
}

// Keeps the sign of the widest change: of 30 and -40 the result is -40. Without records it is 0.
float BlendAnimation::RangeAbout(int axis) {
    float best = 0.0f;
    const int last = std::max(m_NumFrames - 1, 0);
    for (const BlendMeshRecord& r : mRecords) {
        float first[3], end[3];
        GetModelTransform(mModel, 0, r.mMesh).GetEulerAngles(first[0], first[1], first[2]);
        GetModelTransform(mModel, last, r.mMesh).GetEulerAngles(end[0], end[1], end[2]);
        const float difference = end[axis] - first[axis];
        if (std::fabs(difference) > std::fabs(best))
            best = difference;
    }
    return best;
}

float BlendAnimation::GetYawRange() {
    return RangeAbout(1);
}

float BlendAnimation::GetPitchRange() {
    return RangeAbout(0);
}
