/*
 * Runs the eyelids layer of a face: it shows the resting lid sprite and plays blinks over it.
 * Blinks come from a random timer or from a caller, and both go through the layer's request queue
 * as a BlinkRequest. Start plays the animation, Notify hears its end, moves the queue on and
 * clears the timer so that the next update picks a fresh interval.
 */
#include "app/actors/face_eyelids.h"

#include "app/actors/face_eyes.h"
#include "app/actors/face_info.h"
#include "engine/core/random.h"
#include "engine/core/ventrix.h"
#include "engine/render/anim_ops.h"

FaceEyelids::FaceEyelids(GRandom& random) : FaceLayer(0, CompositeNode::kNoClip), mRandom(random) {}

bool FaceEyelids::Attach(Actor* actor, const RefHolder<FaceInfo>& info) {
    FaceLayer::Attach(actor, info);
    mDefaultSprite = 0;
    mNextBlink = 0;
    // An eyelid offset of (0, 0) marks a face without eyelids; nothing is loaded or shown for it.
    if (actor == nullptr || !info || info->mEyelids.mOffset == GPoint())
        return true;
    mDefaultSprite = LoadSprite(info->mEyelids.mName.c_str());
    GSize size;
    if (Ventrix* engine = GetEngine(); engine != nullptr && mDefaultSprite != 0)
        size = engine->GetSpriteSize(mDefaultSprite);
    const GPoint at = info->mEyelids.mOffset;
    SetRect(GRect(at.x, at.y, at.x + size.cx, at.y + size.cy));
    Show(mDefaultSprite);
    SetBlitFx(&info->mEyelids.mBlitFx);
    return true;
}

void FaceEyelids::ShowSprite(int, const char* name, const GBlitFx* fx) {
    Show(LoadSprite(name));
    SetBlitFx(fx);
}

void FaceEyelids::RestoreSprite(int) {
    Show(mDefaultSprite);
    SetBlitFx(IsActive() && mInfo ? &mInfo->mEyelids.mBlitFx : nullptr);
}

bool FaceEyelids::BlinkAllowed() const {
    // Not while something winds down ahead of a request that outranks blinks.
    return !(GetInterrupted().request && !GetQueue().empty() && GetQueue().front().priority != 0);
}

void FaceEyelids::UpdateActive(int now) {
    FaceLayer::UpdateActive(now);
    if (!IsActive() || mNextBlink >= now)
        return;
    // A timer at 0 has not been set yet, so this pass only schedules. With now at 1000 and a
    // frequency of 2000 to 5000, the first blink falls between 3000 and 6000.
    if (mNextBlink != 0 && BlinkAllowed())
        Blink(0, false);
    mNextBlink = now + RandomInRange(mRandom, mInfo->mEyelids.mBlinkFrequency.x,
                                     mInfo->mEyelids.mBlinkFrequency.y);
}

void FaceEyelids::Blink(std::uint32_t animation, bool preloadOnly) {
    if (animation == 0 && mInfo && mAnimationSource) {
        const std::string name = mInfo->mEyelids.PickBlinkAnim(mRandom.Next());
        if (!name.empty())
            animation = mAnimationSource(name);
    }
    // Reached with 0 when the face has no blink to pick or no source can load it; no request is
    // queued then.
    if (animation == 0)
        return;
    if (preloadOnly) {
        if (Ventrix* engine = GetEngine())
            if (render::GAnimation* a = render::GetAnimation(*engine, animation))
                a->Load();
        return;
    }
    RequestEntry e;
    e.request = RequestRef(new BlinkRequest(animation));
    Submit(std::move(e));
}

void FaceEyelids::Start(const RequestRef& request) {
    if (request->mKind != Request::kBlink) {
        FaceLayer::Start(request);
        return;
    }
    // A blink that fails to play has no end to wait for, so the queue moves on at once.
    if (!Play(static_cast<BlinkRequest*>(request.Get())->mAnimation, *request))
        Advance();
}

void FaceEyelids::Notify(int code) {
    const RequestRef active = GetActive();
    if (active && active->mKind == Request::kBlink && IsActiveRequest(code)) {
        // Cleared so that the finished request no longer names an animation for Interrupt to stop.
        static_cast<BlinkRequest*>(active.Get())->mAnimation = 0;
        Advance();
        ResetBlinkTimer();
        return;
    }
    FaceLayer::Notify(code);
}

void FaceEyelids::Interrupt(const RequestRef& request, int urgency) {
    if (request->mKind != Request::kBlink) {
        FaceLayer::Interrupt(request, urgency);
        ResetBlinkTimer();
        return;
    }
    // Below urgency 2 the blink is left to run out, and Notify then advances the queue.
    if (urgency == 2) {
        StopAnim(static_cast<BlinkRequest*>(request.Get())->mAnimation);
        Advance();
    }
}

void FaceEyelids::RaiseUrgency(const RequestRef& request, int oldUrgency, int newUrgency) {
    if (request->mKind == Request::kBlink)
        Interrupt(request, newUrgency);
    else
        FaceLayer::RaiseUrgency(request, oldUrgency, newUrgency);
}
