// Records and the animator in saves: each record keeps its animation by name and the frame it
// had reached; after the load the playing records play on from there.
#include "app/anim/anim_record.h"
#include "app/anim/animator.h"
#include "engine/core/ventrix.h"
#include "engine/render/anim_ops.h"
#include "engine/storage/container_persist.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_state.h"

#include <algorithm>

bool AnimRecord::Persist(GPersistState& s) {
    Ventrix& engine = mAnimator.GetEngine();
    int frame = 0;
    if (s.IsSaving()) {
        char name[256] = {};
        if (render::GetAnimationName(engine, mHandle, name, sizeof name))
            mAnimName = name;
        frame = render::GetAnimationFrame(engine, mHandle, nullptr);
    }
    bool ok = PersistInt(s, "mID", mID, 0);
    ok = PersistString(s, "mAnimName", mAnimName, "") && ok;
    ok = PersistInt(s, "frame", frame, 0) && ok;
    ok = PersistUInt(s, "mWaitState", mWaitState, kCreated) && ok;
    ok = PersistInt(s, "mWaitFidgets", mWaitFidgets, 0) && ok;
    ok = PersistSequence(s, "mModelNames", mModelNames) && ok;
    ok = PersistSequence(s, "mAnimTypes", mAnimTypes) && ok;
    ok = PersistBool(s, "mbIsMorph", mbIsMorph, false) && ok;
    ok = mExtNotify.Persist(s, "mExtNotify") && ok;
    ok = PersistBool(s, "mbMoveAllowed", mbMoveAllowed, false) && ok;
    ok = PersistBool(s, "mbLoop", mbLoop, false) && ok;
    ok = PersistBool(s, "mbFromAutoscr", mbFromAutoscr, false) && ok;
    ok = PersistInt(s, "mAnimStartFrame", mAnimStartFrame, 0) && ok;
    ok = PersistInt(s, "mMorphFrames", mMorphFrames, 0) && ok;
    if (s.IsSaving())
        return ok;
    // What a damaged save cannot make the record do: a state it has no code for, a model
    // without its type, a negative count of fidgets.
    mWaitState = std::min<unsigned>(mWaitState, kFinished);
    mWaitFidgets = std::max(0, mWaitFidgets);
    mAnimTypes.resize(mModelNames.size(), 1);
    mActors.clear();
    for (const std::string& model : mModelNames)
        mActors.push_back(mAnimator.FindAnimActorByModelName(model.c_str()));
    mRestoredFrame = std::max(0, frame);
    mHandle = 0;
    NoteRestoredId(mID);
    return ok;
}

void AnimRecord::Resume() {
    Ventrix& engine = mAnimator.GetEngine();
    mHandle = mAnimName.empty() ? 0 : render::LoadAnimation(engine, mAnimName.c_str(), -1, true);
    // The fidgets it waited for were not saved: it plays at once.
    if (mWaitState == kWaitingFidgets) {
        mWaitFidgets = 0;
        mWaitState = kPlaying;
    }
    if (mWaitState != kPlaying)
        return;
    if (mHandle == 0) {
        // An animation that is gone still ends its caller's wait.
        SendExtNotify();
        Finish();
        return;
    }
    Play();
    if (!mbIsMorph && mRestoredFrame > 0)
        render::SkipAnimationTo(engine, mHandle, mRestoredFrame, 0);
    mRestoredFrame = -1;
}

bool Animator::PersistMembers(void* object, GPersistState& s, int) {
    auto* animator = static_cast<Animator*>(object);
    GPersistScope scope(s, "mCurAnims", GPersistScope::kGroup);
    uint32_t count = static_cast<uint32_t>(animator->mCurAnims.size());
    bool ok = persist_detail::PersistCount(s, scope.Name("-count"), count, count);
    if (!s.IsSaving()) {
        // The running game's records end without telling anyone: their callers are gone
        // with the state the load replaces.
        for (const auto& record : animator->mCurAnims)
            record->mExtNotify.Clear();
        animator->mCurAnims.clear();
    }
    for (uint32_t i = 0; i < count; ++i) {
        GPersistScope item(s, scope.Name(i).c_str(), GPersistScope::kGroup);
        if (s.IsSaving()) {
            ok = animator->mCurAnims[i]->Persist(s) && ok;
            continue;
        }
        auto record = std::make_unique<AnimRecord>(*animator);
        ok = record->Persist(s) && ok;
        animator->mCurAnims.push_back(std::move(record));
    }
    return ok;
}

void Animator::OnGameLoaded() {
    // Resuming may end records (and a caller may start others): walk a copy of the ids.
    std::vector<int> ids;
    for (const auto& record : mCurAnims)
        if (record->mRestoredFrame >= 0)
            ids.push_back(record->mID);
    for (int id : ids)
        if (AnimRecord* record = FindRecord(id))
            record->Resume();
    mCurAnims.erase(std::remove_if(mCurAnims.begin(), mCurAnims.end(),
                                   [](const std::unique_ptr<AnimRecord>& r) {
                                       return r->mWaitState == AnimRecord::kFinished;
                                   }),
                    mCurAnims.end());
}

bool Animator::HasRecordOf(GAnimationHandle handle) const {
    return std::any_of(mCurAnims.begin(), mCurAnims.end(),
                       [&](const std::unique_ptr<AnimRecord>& r) { return r->mHandle == handle; });
}
