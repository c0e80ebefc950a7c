// What a save keeps of an actor and its walker. The path itself is not kept: a walk that was
// moving plans again from where the actor stands once the game is loaded, its stride going on
// from the frame the engine's own save of the animation kept.
#include "app/actors/actor.h"
#include "app/actors/actor_fidget.h"
#include "app/actors/actor_schedule.h"
#include "app/actors/walk_figure.h"
#include "app/actors/walker_persist_elements.h"
#include "engine/storage/container_persist.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_state.h"

#include <algorithm>
#include <cmath>

namespace {

void Finite(float& f, float fallback) {
    if (!std::isfinite(f)) {
        f = fallback;
    }
}

bool PersistWalkModels(GPersistState& s, WalkFigure::Models& m) {
    GPersistScope group(s, "mAnimHi", GPersistScope::kGroup);
    bool ok = PersistStringOrEmpty(s, "mModel", m.model);
    ok = PersistInt(s, "mReferencePointGroupIndex", m.referenceGroup, 0) && ok;
    ok = PersistInt(s, "mReferencePointVertexIndex", m.referenceVertex, 0) && ok;
    ok = PersistFloat(s, "mHeadingAdjust", m.headingAdjust, 0.0f) && ok;
    ok = PersistBool(s, "mHeadingModelUsed", m.headingModelUsed, false) && ok;
    ok = PersistStringOrEmpty(s, "mHeadingModel", m.headingModel) && ok;
    ok = PersistInt(s, "mHeadingModelReferencePoint", m.headingReference, 0) && ok;
    ok = PersistInt(s, "mHeadingModelReferencePoint2", m.headingReference2, 1) && ok;
    ok = PersistFloat(s, "mHeadingModelAdjust", m.headingModelAdjust, 0.0f) && ok;
    ok = PersistSequence(s, "mCurWalkAnimModelList", m.driven) && ok;
    ok = PersistVector(s, "mStartWalkFrame0Pos", m.startFrame0Pos, kWalkUnsetVector) && ok;
    ok = PersistFloat(s, "mStartWalkFrame0Dir", m.startFrame0Dir, 0.0f) && ok;
    return ok;
}

bool PersistWalkAnims(GPersistState& s, std::string (&slots)[5]) {
    GPersistScope group(s, "mAnimsPtr", GPersistScope::kGroup);
    static const char* const kSlot[5] = {"0", "1", "2", "3", "4"};
    bool ok = true;
    for (int i = 0; i < 5; ++i) {
        ok = PersistStringOrEmpty(s, kSlot[i], slots[i]) && ok;
    }
    return ok;
}

} // namespace

bool Actor::PersistStatics(GPersistState& s, int version) {
    if (!s.IsSaving() && version < 5)
        return true;
    // A value the save lacks reads as 0, as the class's own defaults would not be saved.
    bool ok = PersistFloat(s, "footMinDist", footMinDist, 0.0f);
    ok = PersistFloat(s, "footMaxDist", footMaxDist, 0.0f) && ok;
    if (!s.IsSaving()) {
        Finite(footMinDist, 0.0f);
        Finite(footMaxDist, 0.0f);
    }
    return ok;
}

bool Actor::PersistMembers(void* object, GPersistState& s, int version) {
    auto* a = static_cast<Actor*>(object);
    ActorFidget* fidgets = a->mpFidgetMgr;
    bool ok = PersistPointer(s, "mpFidgetMgr", fidgets);
    ActorWalker* walker = a->mpWalkerMgr;
    ok = PersistPointer(s, "mpWalkerMgr", walker) && ok;
    ok = PersistStringOrEmpty(s, "mInitIdleFidget", a->mInitIdleFidget) && ok;
    ok = PersistStringOrEmpty(s, "mInitTalkFidget", a->mInitTalkFidget) && ok;
    ok = PersistStringOrEmpty(s, "mInitListenFidget", a->mInitListenFidget) && ok;
    ok = PersistInt(s, "mState", a->mState, 0) && ok;
    ok = PersistInt(s, "mNextState", a->mNextState, 0) && ok;
    ok = PersistInt(s, "mLastUpdateTime", a->mLastUpdateTime, 0) && ok;
    ok = PersistStringOrEmpty(s, "mClothesAnm", a->mClothesAnm) && ok;
    ok = PersistStringOrEmpty(s, "mShoeType", a->mShoeType) && ok;
    if (s.IsSaving()) {
        WalkFigure* figure = walker != nullptr ? walker->GetFigure() : nullptr;
        WalkFigure::Models models;
        if (figure != nullptr)
            figure->GetModels(models);
        a->mInitModel = figure != nullptr ? models.model : a->mInitModel;
        if (walker != nullptr) {
            a->mInitEyePos = a->GetEyePosition();
            a->mInitHeading = walker->GetHeading();
        }
    }
    if (s.IsSaving() || version >= 6) {
        ok = PersistStringOrEmpty(s, "initModel", a->mInitModel) && ok;
        ok = PersistVector(s, "initEyePos", a->mInitEyePos, kWalkUnsetVector) && ok;
        ok = PersistFloat(s, "initHeading", a->mInitHeading, 0.0f) && ok;
    }
    if (!s.IsSaving()) {
        Finite(a->mInitHeading, 0.0f);
        if (a->mState < kStateFidget || a->mState > kStateHeld) {
            a->mState = kStateHeld;
        }
        if (fidgets != a->mpFidgetMgr) {
            delete a->mpFidgetMgr;
            a->mpFidgetMgr = fidgets;
        }
        if (walker != a->mpWalkerMgr) {
            if (a->mOwnsWalker) {
                delete a->mpWalkerMgr;
            }
            a->mpWalkerMgr = walker;
            a->mOwnsWalker = walker != nullptr;
        }
    }
    return ok;
}

bool ActorWalker::PersistMembers(void* object, GPersistState& s, int version) {
    auto* w = static_cast<ActorWalker*>(object);
    bool clown = w->mClownShoes;
    bool ok = PersistBool(s, "clownShoes", clown, false);
    ok = PersistPointer(s, "mpParent", w->mpParent) && ok;
    ok = PersistVector(s, "mCurPos", w->mCurPos, kWalkUnsetVector) && ok;
    ok = PersistFloat(s, "mCurHeading", w->mCurHeading, 3.14159265f) && ok;
    ok = PersistVector(s, "mSavedPos", w->mSavedPos, kWalkUnsetVector) && ok;
    ok = PersistFloat(s, "mSavedHeading", w->mSavedHeading, 0.0f) && ok;
    ok = PersistInt(s, "mCurWalkAnimType", w->mCurWalkAnimType, 0) && ok;
    ok = PersistInt(s, "mCurWalkState", w->mCurWalkState, kIdle) && ok;
    ok = PersistFloat(s, "mDefaultTurnSpeed", w->mDefaultTurnSpeed, kDefaultTurnSpeed) && ok;
    ok = PersistFloat(s, "mTurnSpeed", w->mTurnSpeed, kDefaultTurnSpeed) && ok;
    ok = PersistFloat(s, "mHeadingAtAnimStart", w->mHeadingAtAnimStart, 3.14159265f) && ok;
    ok = PersistFloat(s, "mHeadingAdjustedSinceAnimStart", w->mHeadingAdjustedSinceAnimStart,
                      0.0f) &&
         ok;
    ok = PersistFloat(s, "mCollisionRadius", w->mCollisionRadius, 18.0f) && ok;
    ok = PersistBool(s, "mbUseBoundary", w->mbUseBoundary, true) && ok;
    ok = PersistBool(s, "mStateStopRotate", w->mStateStopRotate, false) && ok;
    ok = PersistInt(s, "mStateCollisionPausedTime", w->mStateCollisionPausedTime, 0) && ok;
    ActorSchedule* timer = w->mScheduleResume;
    ok = PersistPointer(s, "mScheduleResume", timer) && ok;
    ok = PersistSequence(s, "mWalkerAvoidList", w->mWalkerAvoidList) && ok;
    ok = PersistInt(s, "mLastUpdateWalkTime", w->mLastUpdateWalkTime, 0) && ok;
    ok = PersistSequence(s, "mSpecialMapPoints", w->mSpecialMapPoints) && ok;
    ok = w->mNotify.Persist(s, "mNotify") && ok;
    ok = w->mCurrWalkToInfo.Persist(s, "currWalkToInfo") && ok;
    ok = w->mPendingWalkToInfo.Persist(s, "pendingWalkToInfo") && ok;
    ok = PersistBool(s, "mHavePendingWalkTo", w->mHavePendingWalkTo, false) && ok;
    ok = PersistInt(s, "mFloorClamp", w->mFloorClamp, 1) && ok;
    ok = PersistStringOrEmpty(s, "mCurFloorName", w->mCurFloorName) && ok;
    ok = w->mFidgetWaitWalkInfo.Persist(s, "mFidgetWaitWalkInfo") && ok;
    ok = PersistBool(s, "waiting", w->mFidgetWaiting, false) && ok;
    if (s.IsSaving() || version >= 14)
        ok = w->mFidgetWaitNotify.Persist(s, "mFidgetWaitNotify") && ok;
    if (s.IsSaving() && w->mFigure != nullptr) {
        w->mFigure->GetModels(w->mAnimHi);
        for (int slot = 0; slot < 5; ++slot) {
            w->mAnimsPtr[slot] = w->mFigure->GetAnimName(slot);
        }
    }
    if (s.IsSaving() || version >= 13) {
        ok = PersistWalkModels(s, w->mAnimHi) && ok;
        ok = PersistWalkAnims(s, w->mAnimsPtr) && ok;
    }
    if (!s.IsSaving()) {
        // Re-applied to the figure once the walker has it again.
        w->mLoadedClownShoes = clown;
        w->mCurWalkState = std::clamp(w->mCurWalkState, 0, static_cast<int>(kIdle));
        w->mCurWalkAnimType = std::clamp(w->mCurWalkAnimType, 0, 4);
        w->mFloorClamp = 1;
        Finite(w->mCurHeading, 0.0f);
        Finite(w->mSavedHeading, 0.0f);
        Finite(w->mHeadingAtAnimStart, 0.0f);
        Finite(w->mHeadingAdjustedSinceAnimStart, 0.0f);
        if (!std::isfinite(w->mDefaultTurnSpeed) || w->mDefaultTurnSpeed <= 0.0f) {
            w->mDefaultTurnSpeed = kDefaultTurnSpeed;
        }
        if (!std::isfinite(w->mTurnSpeed) || w->mTurnSpeed <= 0.0f) {
            w->mTurnSpeed = w->mDefaultTurnSpeed;
        }
        if (!std::isfinite(w->mCollisionRadius) || w->mCollisionRadius < 1.0f) {
            w->mCollisionRadius = 1.0f;
        }
        w->mCollisionRadius = std::min(w->mCollisionRadius, kMaxCollisionRadius);
        // Whether the timer names this walker back is known once the whole save is read
        // (OnLoaded).
        if (timer != w->mScheduleResume) {
            w->DeletePauseTimer();
            w->mScheduleResume = timer;
        }
        std::erase_if(w->mWalkerAvoidList,
                      [](const ActorLocation& l) { return l.actor == nullptr; });
    }
    return ok;
}

void ActorWalker::OnLoaded(Actor* parent, WalkWorld* world, std::unique_ptr<WalkFigure> figure) {
    mpParent = parent;
    mWorld = world;
    // The character's data is not in the save; the actor has read it again.
    mStartTurnRightFrame = parent != nullptr ? std::max(parent->mStartTurnRightFrame, 0) : 0;
    if (figure != nullptr) {
        mFigure = std::move(figure);
    }
    mPathWalker.Clear();
    // The figure holds the character's walk animations; a script may have set others.
    if (mFigure != nullptr) {
        const auto slot = [&](int i) {
            const std::string& saved = mAnimsPtr[i];
            return saved == mFigure->GetAnimName(i) ? std::string() : saved;
        };
        const std::string start = slot(WalkFigure::kStartWalk);
        const std::string cont = slot(WalkFigure::kContWalk);
        const std::string left = slot(WalkFigure::kStartTurnLeft);
        const std::string right = slot(WalkFigure::kStartTurnRight);
        if (!(start.empty() && cont.empty() && left.empty() && right.empty())) {
            mFigure->SetWalkAnims(start, cont, left, right);
        }
    }
    mClownShoes = false;
    SetClownShoes(mLoadedClownShoes);
    if (mScheduleResume != nullptr && mScheduleResume->mWalker != this) {
        // A timer that names another walker (a damaged save) is not this pause's: it deletes
        // itself when due.
        mScheduleResume = nullptr;
    }
    if (mCurWalkState == kCollisionPause && mScheduleResume == nullptr && mFigure != nullptr) {
        // A pause without its timer would last until the walk gives up.
        Pause();
    }
    if (mFigure == nullptr) {
        // A loaded walk without a figure cannot move: it arrives.
        if (mCurWalkState != kIdle) {
            mCurWalkState = kStopping;
            mStateStopRotate = false;
        }
        return;
    }
    // The models stand where the save left the actor: a stride that was playing goes on from
    // the frame it was saved on, anything else shows the stand pose.
    const GVector3 at = mCurPos;
    const float heading = mCurHeading;
    const bool striding = (mCurWalkState == kStarting || mCurWalkState == kWalking) &&
                          mCurWalkAnimType != WalkFigure::kNoAnim && !(at == kWalkUnsetVector) &&
                          mFigure->ResumeWalkAnim(mCurWalkAnimType, at, heading);
    if (striding) {
        RefreshPose(true);
    } else {
        mFigure->ShowStandPose();
        mCurWalkAnimType = WalkFigure::kNoAnim;
        if (!(at == kWalkUnsetVector)) {
            MoveTo(at, heading, true);
        }
    }
    if (mCurWalkState <= kWalking) {
        // The path is not saved: it is planned again from here, and the walk goes on to where
        // it was going even when less is left of it than a click would walk. A walk without
        // its stride starts again.
        if (!striding) {
            mCurWalkState = kIdle;
        }
        Plan(mCurrWalkToInfo, false, true);
    }
}

void Actor::OnGameLoaded(WalkWorld* world, std::unique_ptr<WalkFigure> figure) {
    mWorld = world;
    if (mpFidgetMgr == nullptr) {
        mpFidgetMgr = new ActorFidget(mInitIdleFidget, mInitTalkFidget, mInitListenFidget, this);
    } else {
        mpFidgetMgr->OnGameLoaded(this);
    }
    if (mpWalkerMgr != nullptr) {
        mpWalkerMgr->OnLoaded(this, world, std::move(figure));
    }
}
