/*
 * Shows one face part's sprite and plays moods and expressions on it through the request channel.
 * SubmitMood and SubmitExpression hand in a request, Start plays its animation, and each request's
 * Update passes on the elapsed time. The end of an animation comes back to Notify under the
 * request's id, which either marks the mood as held or advances the channel. Interrupt and
 * RaiseUrgency make a request give way, with urgency 2 meaning at once.
 */
#include "app/actors/face_layer.h"

#include "app/actors/face_info.h"
#include "engine/core/ventrix.h"
#include "engine/display/sprite.h"
#include "engine/render/anim_ops.h"
#include "engine/render/animation.h"

FaceLayer::FaceLayer(int kind, int flags) : CompositeNode(kind, flags) {}

// On detaching, the sprite and the requests are cleared while mActor and mInfo still hold their
// old values. Going straight from one actor to another clears nothing here.
bool FaceLayer::Attach(Actor* actor, const RefHolder<FaceInfo>& info) {
    if (actor == nullptr && mActor != nullptr) {
        Show(0);
        ClearPendingAndStop(2, GNotification());
    }
    mActor = actor;
    mInfo = info;
    return true;
}

void FaceLayer::Show(std::uint32_t sprite) {
    mShown = sprite;
    SetSprite(sprite);
}

std::uint32_t FaceLayer::LoadSprite(const char* name) {
    Ventrix* engine = GetEngine();
    // A null or empty name answers 0, so ShowSprite with such a name clears the part.
    return engine != nullptr && name != nullptr && *name != '\0' ? engine->TryLoadSprite(name, 0)
                                                                 : 0;
}

void KeepFacePictureOutOfSaves(std::uint32_t sprite) {
    Ventrix* engine = GetEngine();
    if (GSprite* picture = engine != nullptr ? engine->GetSprite(sprite) : nullptr)
        picture->SetLockTracked(false);
}

void FaceLayer::SizeOwnPicture(GAutoSprite& picture, const std::string& name, GSize size,
                               int format) {
    picture.SetSize(name.c_str(), size.cx, size.cy, format);
    KeepFacePictureOutOfSaves(picture.GetHandle());
}

void FaceLayer::ShowSprite(int, const char* name, const GBlitFx* fx) {
    Show(LoadSprite(name));
    SetBlitFx(fx);
}

void FaceLayer::RestoreSprite(int) {}

void FaceLayer::PreloadSprite(const char* name) {
    LoadSprite(name);
}

void FaceLayer::LockSprite(const char* name) {
    Ventrix* engine = GetEngine();
    // A sprite other than 0 implies an engine, since LoadSprite answers 0 without one.
    if (const std::uint32_t sprite = LoadSprite(name); sprite != 0)
        engine->LockSprite(sprite);
}

void FaceLayer::UnlockSprite(const char* name) {
    // Found, not loaded: a sprite that was let go needs no unlocking.
    Ventrix* engine = GetEngine();
    if (engine == nullptr || name == nullptr || *name == '\0')
        return;
    if (GResource* sprite = engine->m_Sprites.FindByName(name))
        engine->UnlockSprite(engine->m_Sprites.GetHandle(sprite));
}

// Updates at 1000, 1016 and 1050 give 0, 16 and 34. Without the zero for the first call, an
// animation would jump ahead by the whole clock value.
int FaceAnimClock::Elapsed(int now) {
    const int elapsed = mStarted ? now - mLast : 0;
    mStarted = true;
    mLast = now;
    return elapsed;
}

int MoodRequest::Update(int now) {
    // Read once for both animations: a second call with the same time would answer 0.
    const int elapsed = mClock.Elapsed(now);
    if (mOn)
        mOn->Update(elapsed, 0);
    if (mOff)
        mOff->Update(elapsed, 0);
    return Request::Update(now);
}

int ExpressionRequest::Update(int now) {
    const int elapsed = mClock.Elapsed(now);
    if (mAnimation)
        mAnimation->Update(elapsed, 0);
    return Request::Update(now);
}

void FaceLayer::SubmitMood(const FaceAnimRef& on, const FaceAnimRef& off) {
    const RequestRef head = GetHead();
    if (head && head->mKind == Request::kMood) {
        const auto* m = static_cast<const MoodRequest*>(head.Get());
        // Submitting the mood already at the head leaves it running instead of restarting it. The
        // animations are compared by identity, so two separately made copies count as different
        // moods.
        if (m->mOn.Get() == on.Get() && m->mOff.Get() == off.Get())
            return;
    }
    RequestEntry e;
    e.request = RequestRef(new MoodRequest(on, off));
    e.priority = 1;
    Submit(std::move(e));
}

void FaceLayer::SubmitExpression(const FaceAnimRef& animation) {
    const RequestRef head = GetHead();
    if (head && head->mKind == Request::kExpression &&
        static_cast<const ExpressionRequest*>(head.Get())->mAnimation.Get() == animation.Get())
        return;
    RequestEntry e;
    e.request = RequestRef(new ExpressionRequest(animation));
    e.priority = 1;
    Submit(std::move(e));
}

bool FaceLayer::Play(std::uint32_t animation, const Request& request) {
    Ventrix* engine = GetEngine();
    // Without an animation no end would ever be notified, so the caller has to learn that nothing
    // was started.
    if (animation == 0 || engine == nullptr || render::GetAnimation(*engine, animation) == nullptr)
        return false;
    const GNotification end(this, request.mId);
    render::PlayAnimation(*engine, animation, false, &end);
    return true;
}

void FaceLayer::StopAnim(std::uint32_t animation) {
    if (Ventrix* engine = GetEngine(); engine != nullptr && animation != 0)
        render::StopAnimation(*engine, animation, 0, false);
}

// False means that no end notification will come, so Start and Interrupt have to move the channel
// on themselves.
bool FaceLayer::PlayFace(const FaceAnimRef& animation, const Request& request) {
    if (!animation)
        return false;
    const GNotification end(this, request.mId);
    animation->Play(false, &end);
    return true;
}

void FaceLayer::StopFace(const FaceAnimRef& animation) {
    if (animation)
        animation->Stop(0xFFFF, false);
}

// Requests of other kinds are ignored here; a derived layer starts its own, as FaceMouth does with
// mouth shapes.
void FaceLayer::Start(const RequestRef& request) {
    if (request->mKind == Request::kMood) {
        auto* m = static_cast<MoodRequest*>(request.Get());
        if (!PlayFace(m->mOn, *m)) {
            m->mHeld = true;
            Advance();
        }
    } else if (request->mKind == Request::kExpression) {
        auto* x = static_cast<ExpressionRequest*>(request.Get());
        if (!PlayFace(x->mAnimation, *x))
            Advance();
    }
}

void FaceLayer::Notify(int code) {
    RequestChannel::Notify(code);
    // An end that arrives late from a request already displaced carries another id and must not
    // advance the one now active.
    if (!IsActiveRequest(code))
        return;
    const RequestRef active = GetActive();
    if (active->mKind == Request::kMood) {
        auto* m = static_cast<MoodRequest*>(active.Get());
        // A mood can be notified twice: the end of its on animation turns it to held, and the end
        // of its off animation lets it go.
        if (m->mHeld)
            Advance(); // its off animation has ended
        else
            m->mHeld = true;
    } else if (active->mKind == Request::kExpression) {
        Advance();
    }
}

// Below urgency 2 a mood stays active until its off animation ends, and an expression is left to
// play out; in both cases Notify advances later.
void FaceLayer::Interrupt(const RequestRef& request, int urgency) {
    if (request->mKind == Request::kMood) {
        auto* m = static_cast<MoodRequest*>(request.Get());
        StopFace(m->mOn);
        // Set before the off animation plays, so that Notify takes its end as the end of the mood
        // and not as the start of the hold.
        m->mHeld = true;
        if (m->mOff && urgency != 2 && PlayFace(m->mOff, *m))
            return;
        if (m->mOff && urgency == 2) {
            // Played without its end and stopped at once: the part shows the mood's end.
            PlayFace(m->mOff, *m);
            StopFace(m->mOff);
        }
        // Reached when there is no off animation to wait for or the mood must go at once.
        Advance();
    } else if (request->mKind == Request::kExpression) {
        if (urgency == 2) {
            StopFace(static_cast<ExpressionRequest*>(request.Get())->mAnimation);
            Advance();
        }
    }
}

// Called for a request that is already giving way. A mood may be playing its off animation by
// then, and going through Interrupt again would start it over, so urgency 2 just stops both
// animations and a lower one changes nothing. Other kinds take the new urgency through the virtual
// Interrupt, which lets a derived layer handle its own.
void FaceLayer::RaiseUrgency(const RequestRef& request, int, int newUrgency) {
    if (request->mKind == Request::kMood) {
        auto* m = static_cast<MoodRequest*>(request.Get());
        if (newUrgency == 2) {
            StopFace(m->mOn);
            StopFace(m->mOff);
            Advance();
        }
    } else {
        Interrupt(request, newUrgency);
    }
}
