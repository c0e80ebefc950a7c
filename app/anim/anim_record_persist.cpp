// Records and the animator in saves. A record is an object of its own that the animator owns by
// pointer; it keeps its animation by name, the actors it drives by pointer and the frame it had
// reached. After the load the playing records play on from there. Saves of the animator's first
// version held the records inside the animator's data, without their actors; they still load.
#include "app/anim/anim_actor.h"
#include "app/anim/anim_record.h"
#include "app/anim/animator.h"
#include "engine/core/ventrix.h"
#include "engine/render/anim_ops.h"
#include "engine/storage/container_persist.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_graph.h"
#include "engine/storage/persist_state.h"

#include <algorithm>
#include <utility>

namespace {

void* CreateAnimRecord() {
    return new AnimRecord;
}

// A record lives in its animator: one a damaged save names for nobody would be nobody's.
void DropUnclaimedRecords(GPersistState& state) {
    if (GPersistLoader* loader = state.GetLoader())
        loader->FreeUnclaimed(AnimRecord::sRuntimeClass);
}

// The animator's form that held its records inside its own data.
constexpr int kInlineRecordsVersion = 1;

} // namespace

// Records come before the animator and the actors in a save (order 200).
GRuntimeClass AnimRecord::sRuntimeClass("AnimRecord", 2, sizeof(AnimRecord), 200, &CreateAnimRecord,
                                        &AnimRecord::PersistMembers, nullptr, 0, nullptr,
                                        &DeleteInstance<AnimRecord>);

std::string AnimRecord::AnimationName() const {
    char name[256] = {};
    if (mAnimator != nullptr &&
        render::GetAnimationName(mAnimator->GetEngine(), mHandle, name, sizeof name))
        return name;
    return mAnimName;
}

bool AnimRecord::PersistCommon(GPersistState& s) {
    bool ok = PersistBool(s, "mbIsMorph", mbIsMorph, false);
    ok = mExtNotify.Persist(s, "mExtNotify") && ok;
    ok = PersistBool(s, "mbMoveAllowed", mbMoveAllowed, false) && ok;
    ok = PersistBool(s, "mbLoop", mbLoop, false) && ok;
    ok = PersistBool(s, "mbFromAutoscr", mbFromAutoscr, false) && ok;
    ok = PersistInt(s, "mAnimStartFrame", mAnimStartFrame, 0) && ok;
    ok = PersistInt(s, "mMorphFrames", mMorphFrames, 0) && ok;
    return ok;
}

bool AnimRecord::PersistMembers(void* object, GPersistState& s, int) {
    auto* r = static_cast<AnimRecord*>(object);
    const bool saving = s.IsSaving();
    int frame = 0;
    if (saving) {
        r->mAnimName = r->AnimationName();
        if (r->mAnimator != nullptr)
            frame = render::GetAnimationFrame(r->mAnimator->GetEngine(), r->mHandle, nullptr);
    }
    bool ok = PersistInt(s, "mID", r->mID, 0);
    ok = PersistString(s, "mHandle", r->mAnimName, "") && ok;
    ok = PersistUInt(s, "mWaitState", r->mWaitState, kCreated) && ok;
    ok = PersistInt(s, "mWaitFidgets", r->mWaitFidgets, 0) && ok;
    {
        GPersistScope names(s, "mModelNames", GPersistScope::kGroup);
        int autoDelete = 1;
        ok = PersistInt(s, names.Name("-autoDelete").c_str(), autoDelete, 1) && ok;
        uint32_t count = static_cast<uint32_t>(r->mModelNames.size());
        ok = persist_detail::PersistCount(s, names.Name("-count"), count, 0) && ok;
        if (!saving)
            r->mModelNames.clear();
        for (uint32_t i = 0; i < count; ++i) {
            if (!saving)
                r->mModelNames.emplace_back();
            ok = PersistString(s, names.Name(i).c_str(), r->mModelNames[i], "") && ok;
        }
    }
    {
        GPersistScope actors(s, "mActors", GPersistScope::kGroup);
        uint32_t count = static_cast<uint32_t>(r->mActors.size());
        ok = persist_detail::PersistCount(s, actors.Name("-count"), count, 0) && ok;
        if (!saving)
            r->mActors.clear();
        for (uint32_t i = 0; i < count; ++i) {
            AnimProp* actor = saving ? r->mActors[i] : nullptr;
            ok = PersistPointer(s, actors.Name(i).c_str(), actor) && ok;
            if (!saving)
                r->mActors.push_back(dynamic_cast<AnimActor*>(actor));
        }
    }
    ok = PersistSequence(s, "mAnimTypes", r->mAnimTypes) && ok;
    ok = r->PersistCommon(s) && ok;
    // Not one of the record's own members: where its animation had got to.
    ok = PersistInt(s, "frame", frame, 0) && ok;
    if (saving)
        return ok;
    // What a damaged save cannot make the record do: a state it has no code for, a model
    // without its type or its actor entry, a negative count of fidgets.
    r->mWaitState = std::min<unsigned>(r->mWaitState, kFinished);
    r->mWaitFidgets = std::max(0, r->mWaitFidgets);
    r->mAnimTypes.resize(r->mModelNames.size(), 1);
    r->mActors.resize(r->mModelNames.size(), nullptr);
    r->mRestoredFrame = std::max(0, frame);
    r->mHandle = 0;
    NoteRestoredId(r->mID);
    if (GPersistLoader* loader = s.GetLoader())
        loader->RunAfterRead(&DropUnclaimedRecords);
    return ok;
}

bool AnimRecord::ReadInline(GPersistState& s) {
    int frame = 0;
    bool ok = PersistInt(s, "mID", mID, 0);
    ok = PersistString(s, "mAnimName", mAnimName, "") && ok;
    ok = PersistInt(s, "frame", frame, 0) && ok;
    ok = PersistUInt(s, "mWaitState", mWaitState, kCreated) && ok;
    ok = PersistInt(s, "mWaitFidgets", mWaitFidgets, 0) && ok;
    ok = PersistSequence(s, "mModelNames", mModelNames) && ok;
    ok = PersistSequence(s, "mAnimTypes", mAnimTypes) && ok;
    ok = PersistCommon(s) && ok;
    mWaitState = std::min<unsigned>(mWaitState, kFinished);
    mWaitFidgets = std::max(0, mWaitFidgets);
    mAnimTypes.resize(mModelNames.size(), 1);
    // That form kept no actors: the record runs without them, its models found by name.
    mActors.assign(mModelNames.size(), nullptr);
    mRestoredFrame = std::max(0, frame);
    mHandle = 0;
    NoteRestoredId(mID);
    return ok;
}

void AnimRecord::Resume() {
    Ventrix& engine = mAnimator->GetEngine();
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
    PlayEngine();
    PlaceModels(false);
    if (!mbIsMorph && mRestoredFrame > 0)
        render::SkipAnimationTo(engine, mHandle, mRestoredFrame, 0);
    mRestoredFrame = -1;
}

bool Animator::PersistMembers(void* object, GPersistState& s, int version) {
    auto* animator = static_cast<Animator*>(object);
    const bool saving = s.IsSaving();
    if (!saving) {
        // The running game's records end without telling anyone: their callers are gone
        // with the state the load replaces. Its actors go with its stage; the loaded ones are
        // listed once the load has succeeded.
        for (const auto& record : animator->mCurAnims)
            record->mExtNotify.Clear();
        animator->mCurAnims.clear();
        animator->mActors.clear();
        animator->mLoadedActors.clear();
    }
    bool ok = true;
    {
        GPersistScope scope(s, "mCurAnims", GPersistScope::kGroup);
        const bool inlineRecords = !saving && version <= kInlineRecordsVersion;
        if (!inlineRecords) {
            int autoDelete = 1;
            ok = PersistInt(s, scope.Name("-autoDelete").c_str(), autoDelete, 1) && ok;
        }
        uint32_t count = static_cast<uint32_t>(animator->mCurAnims.size());
        ok = persist_detail::PersistCount(s, scope.Name("-count"), count, count) && ok;
        GPersistLoader* loader = s.GetLoader();
        for (uint32_t i = 0; i < count; ++i) {
            if (inlineRecords) {
                GPersistScope item(s, scope.Name(i).c_str(), GPersistScope::kGroup);
                auto record = std::make_unique<AnimRecord>();
                record->mAnimator = animator;
                ok = record->ReadInline(s) && ok;
                animator->mCurAnims.push_back(std::move(record));
                continue;
            }
            AnimRecord* record = saving ? animator->mCurAnims[i].get() : nullptr;
            ok = PersistPointer(s, scope.Name(i).c_str(), record) && ok;
            // A record that is no object this load made, or one already taken, stays whose it is.
            if (saving || record == nullptr || loader == nullptr || !loader->Claim(record))
                continue;
            record->mAnimator = animator;
            animator->mCurAnims.emplace_back(record);
        }
    }
    if (!saving && version <= kInlineRecordsVersion)
        return ok;
    GPersistScope scope(s, "mActors", GPersistScope::kGroup);
    uint32_t count = static_cast<uint32_t>(animator->mActors.size());
    ok = persist_detail::PersistCount(s, scope.Name("-count"), count, 0) && ok;
    for (uint32_t i = 0; i < count; ++i) {
        AnimProp* actor = saving ? animator->mActors[i] : nullptr;
        ok = PersistWeakPointer(s, scope.Name(i).c_str(), actor) && ok;
        if (!saving)
            animator->mLoadedActors.push_back(dynamic_cast<AnimActor*>(actor));
    }
    return ok;
}

void Animator::OnGameLoaded() {
    // The actors the save listed, now that the load has made them all.
    for (AnimActor* actor : std::exchange(mLoadedActors, {}))
        if (actor != nullptr && std::find(mActors.begin(), mActors.end(), actor) == mActors.end())
            mActors.push_back(actor);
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
