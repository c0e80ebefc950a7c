/*
 * Splits a look into work for the eyes, the head and the body. Lookit applies holds and releases
 * at once and queues a request only when some part has to follow a target. Start sets the eyes and
 * head going, and the request's Update then passes on to the next part what the previous one could
 * not cover. The looks of the eyes and head run on their own channels, so EndLook has to end those
 * before this channel advances.
 */
#include "app/actors/actor_lookit.h"

#include "app/actors/actor.h"
#include "app/actors/actor_face.h"
#include "app/actors/face_info.h"
#include "app/actors/head_turn.h"
#include "engine/core/angles.h"
#include "engine/core/math_constants.h"

#include <cctype>
#include <cmath>

bool ParseLookComponents(const char* text, bool& eyes, bool& head, bool& body) {
    bool e = false, h = false, b = false;
    // Null text reads as empty, which succeeds with all three flags false.
    for (const char* c = text != nullptr ? text : ""; *c != '\0'; ++c) {
        // The cast matters because toupper is undefined for negative char values.
        switch (std::toupper(static_cast<unsigned char>(*c))) {
        case 'E':
            e = true;
            break;
        case 'H':
            h = true;
            break;
        case 'B':
            b = true;
            break;
        case 'A':
            e = h = b = true;
            break;
        default:
            return false;
        }
    }
    eyes = e;
    head = h;
    body = b;
    return true;
}

namespace {

HeadPointSource HeadPointOf(Actor* actor, const RefHolder<LookTarget>& target) {
    // The target is read anew at each call, so the eyes follow one that moves. The closure holds
    // its own reference to the target but only a plain pointer to the actor.
    return [actor, target](GVector3& point) {
        if (actor == nullptr || !target)
            return false;
        point = actor->WorldToHead(target->GetPosition());
        return true;
    };
}

} // namespace

// Returns 0 when the base request does or when the actor or target is gone, and now otherwise. The
// early returns are the handover: a target within the eyes' field leaves head and body alone, and
// one within the head's limits leaves the body alone.
int LookitRequest::Update(int now) {
    if (Request::Update(now) == 0 || mActor == nullptr || !mTarget)
        return 0;
    const GVector3 world = mTarget->GetPosition();
    const GVector3 head = mActor->WorldToHead(world);
    FaceEyes* eyes = mFace != nullptr ? &mFace->GetEyes() : nullptr;
    const bool eyesLooking =
        mEyesMode == kLookFollow && eyes != nullptr && eyes->GetGaze().HasRequestOfKind(kLook);
    const bool headTurning =
        mHeadMode == kLookFollow && mHead != nullptr && mHead->HasRequestOfKind(kLook);
    // Only an idle walker is turned, so a look does not replace a walk under way.
    ActorWalker* walker = mActor->GetWalkerMgr();
    const bool bodyMayTurn = mBodyMode == kLookFollow && mLookit != nullptr &&
                             !mLookit->IsBodyLocked() && walker != nullptr &&
                             walker->GetState() == ActorWalker::kIdle;

    GFloatPoint excess;
    if (eyesLooking && eyes->GetInfo() != nullptr) {
        const FaceEyesInfo& info = eyes->GetInfo()->mEyes;
        const GFloatPoint field =
            mNotQuick && headTurning ? info.mShortFieldOfView : info.mFieldOfView;
        if (eyes->IsInView(head, field, &excess))
            return now;
    }
    // With the eyes looking, the limits are checked against just the part they could not cover: an
    // excess of (0.2, 0.1) becomes (0.2, -0.1). Without them the whole remaining turn counts: a
    // target at 0.5 with the head at 0.2 gives 0.3.
    if (headTurning) {
        const GFloatPoint target = mHead->AnglesTo(world);
        const GFloatPoint current = mHead->GetCurrentAngles();
        // The eyes measure up as positive, the head down.
        const GFloatPoint delta = eyesLooking
                                      ? GFloatPoint(excess.x, -excess.y)
                                      : GFloatPoint(target.x - current.x, target.y - current.y);
        const bool comfortable = mNotQuick && eyesLooking;
        const bool within = mHead->CheckLimits(
            delta, comfortable ? mHead->GetComfortableLimits() : mHead->GetMaxLimits(), nullptr);
        // The head gets the full target angles, not the delta, and is asked to turn even when the
        // check failed, so it moves along with the body.
        mHead->TurnTo(target, comfortable, mQuick, true);
        if (within)
            return now;
    }
    if (bodyMayTurn) {
        const GVector3 at = walker->GetPosition();
        const float heading = at.HeadingTo(world);
        // An error of 0.08 radians is ignored, while one of 0.2 turns the body.
        if (std::fabs(AngleDifference(heading, walker->GetHeading())) > ActorLookit::kBodyTurnAngle)
            mActor->TurnBodyTo(heading);
    }
    return now;
}

namespace {
GRuntimeClass* const kActorLookitBases[] = {&GNotifyTarget::sRuntimeClass};
} // namespace

GRuntimeClass ActorLookit::sRuntimeClass("ActorLookit", 1, sizeof(ActorLookit),
                                         GRuntimeClass::kDefaultOrder, nullptr, nullptr, nullptr, 1,
                                         kActorLookitBases);

ActorLookit::ActorLookit() {
    sRuntimeClass.AddInstance(this);
    SetMaxLength(2);
}

ActorLookit::~ActorLookit() {
    sRuntimeClass.RemoveInstance(this);
}

// Each part is handled by itself, so one call can hold the head while the eyes follow. A mode is
// recorded in the request only when its face or head exists; otherwise it stays kLookLeave and
// later steps skip that part.
void ActorLookit::Lookit(int eyesMode, int headMode, int bodyMode,
                         const RefHolder<LookTarget>& target, int duration, int quick) {
    auto* request = new LookitRequest(target, duration, quick);
    // Held from the start, so the early return for a look that is not queued needs no cleanup.
    RequestRef ref(request);
    request->mActor = mActor;
    request->mLookit = this;
    request->mBodyMode = bodyMode;
    bool submit = false;
    ActorFace* face = mActor != nullptr && mActor->HasActiveFace() ? mActor->GetFace() : nullptr;
    if (face != nullptr && eyesMode != kLookLeave) {
        request->mFace = face;
        request->mEyesMode = eyesMode;
        FaceEyes& eyes = face->GetEyes();
        RequestChannel& gaze = eyes.GetGaze();
        if (eyesMode == kLookFollow) {
            submit = true;
        } else if (eyesMode == kLookHold || eyesMode == kLookCentre) {
            GFloatPoint left, right;
            // Hold passes the current offsets less each eye's bias: 0.5 with a bias of 0.1 goes in
            // as 0.4. Centre passes the default points.
            if (eyesMode == kLookHold) {
                left = eyes.GetLeftOffset();
                right = eyes.GetRightOffset();
                if (eyes.GetInfo() != nullptr) {
                    const FaceEyesInfo& info = eyes.GetInfo()->mEyes;
                    left = GFloatPoint(left.x - info.mLeftEyeBias.x, left.y - info.mLeftEyeBias.y);
                    right =
                        GFloatPoint(right.x - info.mRightEyeBias.x, right.y - info.mRightEyeBias.y);
                }
            }
            gaze.SubmitWait(duration, 2, GNotification());
            eyes.SetEyeOffsets(left, right, false);
        } else if (eyesMode == kLookRelease) {
            gaze.AdvanceIfWait();
        }
    }
    HeadTurn* head = mActor != nullptr ? mActor->GetHeadTurn() : nullptr;
    if (head != nullptr && headMode != kLookLeave) {
        request->mHead = head;
        request->mHeadMode = headMode;
        if (headMode == kLookFollow)
            submit = true;
        else if (headMode == kLookHold)
            head->HoldAt(head->GetCurrentAngles(), duration, 2);
        else if (headMode == kLookCentre)
            head->HoldAt(GFloatPoint(), duration, 2);
        else if (headMode == kLookRelease)
            head->AdvanceIfWait();
    }
    if (bodyMode == kLookFollow) {
        submit = true;
    } else if (bodyMode == kLookHold || bodyMode == kLookCentre) {
        // For the body, hold and centre do the same: they lock it where it is. The end time 0
        // means the clock has not started; the next UpdateActive starts it.
        mBodyLocked = true;
        mLockDuration = duration;
        mLockEndTime = 0;
    } else if (bodyMode == kLookRelease) {
        mBodyLocked = false;
    }
    // Holds and releases have already taken effect here, even when there is no target to follow.
    if (!submit || !target)
        return;
    RequestEntry e;
    e.request = ref;
    e.priority = quick;
    Submit(std::move(e));
}

// A lock of 2000 first seen at time 10000 ends at the first update at or after 12000. A duration
// of 0 unlocks on the first update, so it does not mean an endless hold.
void ActorLookit::UpdateActive(int now) {
    if (mBodyLocked) {
        if (mLockEndTime == 0)
            mLockEndTime = now + mLockDuration;
        if (now >= mLockEndTime || mLockDuration == 0)
            mBodyLocked = false;
    }
    RequestChannel::UpdateActive(now);
}

// The kind is checked first because the cast to LookitRequest is valid only for looks. The body is
// not turned here; that is left to Update.
void ActorLookit::Start(const RequestRef& request) {
    if (request->mKind != Request::kLook)
        return;
    auto* look = static_cast<LookitRequest*>(request.Get());
    StartEyes(*look);
    if (look->mHead != nullptr && look->mHeadMode == kLookFollow && look->mTarget)
        look->mHead->TurnTo(look->mHead->AnglesTo(look->mTarget->GetPosition()), look->mNotQuick,
                            look->mQuick, true);
}

void ActorLookit::StartEyes(const LookitRequest& look) {
    if (look.mFace != nullptr && look.mEyesMode == kLookFollow)
        look.mFace->GetEyes().Look(HeadPointOf(look.mActor, look.mTarget), look.mNotQuick,
                                   look.mQuick);
}

// Both the interrupted request and the queued ones hold a plain face pointer, so all are changed
// before the old face can be used again. A look made while there was no face has its eyes mode at
// kLookLeave and does not gain the new one.
void ActorLookit::SetFace(ActorFace* face) {
    const auto repoint = [face](const RequestRef& request) {
        if (!request || request->mKind != Request::kLook)
            return;
        auto* look = static_cast<LookitRequest*>(request.Get());
        if (look->mEyesMode != kLookLeave)
            look->mFace = face;
    };
    repoint(GetInterrupted().request);
    for (const RequestEntry& entry : GetQueue())
        repoint(entry.request);
    // A look winding down is not started again; the one at the head has been started.
    const RequestRef head = GetHead();
    if (face != nullptr && !GetInterrupted().request && head && head->mKind == Request::kLook)
        StartEyes(*static_cast<const LookitRequest*>(head.Get()));
}

// The eyes and head are ended only if this look drives them and their channel still has a look.
// Advance runs whatever the request is, even a null one, so the channel moves on. A body turn
// already begun is not stopped.
void ActorLookit::EndLook(const RequestRef& request) {
    if (request && request->mKind == Request::kLook) {
        auto* look = static_cast<LookitRequest*>(request.Get());
        if (look->mFace != nullptr && look->mEyesMode == kLookFollow &&
            look->mFace->GetEyes().GetGaze().HasRequestOfKind(Request::kLook))
            look->mFace->GetEyes().EndLook();
        if (look->mHead != nullptr && look->mHeadMode == kLookFollow &&
            look->mHead->HasRequestOfKind(Request::kLook))
            look->mHead->EndLook();
    }
    Advance();
}

// The urgency is ignored: a look ends at once rather than winding down.
void ActorLookit::Interrupt(const RequestRef& request, int) {
    EndLook(request);
}

void ActorLookit::RaiseUrgency(const RequestRef& request, int, int) {
    EndLook(request);
}

// A notification for the active request ends its eye and head looks too; other codes go to the
// base channel.
void ActorLookit::Notify(int code) {
    if (!IsActiveRequest(code)) {
        RequestChannel::Notify(code);
        return;
    }
    EndLook(GetActive());
}

void ActorLookit::Cancel() {
    // A reference of its own keeps the request alive while EndLook advances the channel. Looks
    // still queued are not cancelled.
    const RequestRef active = GetActive();
    if (active && active->mKind == Request::kLook)
        EndLook(active);
}
