#include "app/actors/face_layer.h"

#include "app/actors/face_info.h"
#include "engine/core/ventrix.h"
#include "engine/display/sprite.h"
#include "engine/render/anim_ops.h"

FaceLayer::FaceLayer(int kind, int flags) : CompositeNode(kind, flags) {}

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

void FaceLayer::SubmitMood(std::uint32_t on, std::uint32_t off) {
    const RequestRef head = GetHead();
    if (head && head->mKind == Request::kMood) {
        const auto* m = static_cast<const MoodRequest*>(head.Get());
        if (m->mOn == on && m->mOff == off)
            return;
    }
    RequestEntry e;
    e.request = RequestRef(new MoodRequest(on, off));
    e.priority = 1;
    Submit(std::move(e));
}

void FaceLayer::SubmitExpression(std::uint32_t animation) {
    const RequestRef head = GetHead();
    if (head && head->mKind == Request::kExpression &&
        static_cast<const ExpressionRequest*>(head.Get())->mAnimation == animation)
        return;
    RequestEntry e;
    e.request = RequestRef(new ExpressionRequest(animation));
    e.priority = 1;
    Submit(std::move(e));
}

bool FaceLayer::Play(std::uint32_t animation, const Request& request) {
    Ventrix* engine = GetEngine();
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

void FaceLayer::Start(const RequestRef& request) {
    if (request->mKind == Request::kMood) {
        auto* m = static_cast<MoodRequest*>(request.Get());
        if (!Play(m->mOn, *m)) {
            m->mHeld = true;
            Advance();
        }
    } else if (request->mKind == Request::kExpression) {
        auto* x = static_cast<ExpressionRequest*>(request.Get());
        if (!Play(x->mAnimation, *x))
            Advance();
    }
}

void FaceLayer::Notify(int code) {
    RequestChannel::Notify(code);
    if (!IsActiveRequest(code))
        return;
    const RequestRef active = GetActive();
    if (active->mKind == Request::kMood) {
        auto* m = static_cast<MoodRequest*>(active.Get());
        if (m->mHeld)
            Advance(); // its off animation has ended
        else
            m->mHeld = true;
    } else if (active->mKind == Request::kExpression) {
        Advance();
    }
}

void FaceLayer::Interrupt(const RequestRef& request, int urgency) {
    if (request->mKind == Request::kMood) {
        auto* m = static_cast<MoodRequest*>(request.Get());
        StopAnim(m->mOn);
        m->mHeld = true;
        if (m->mOff != 0 && urgency != 2 && Play(m->mOff, *m))
            return;
        if (m->mOff != 0 && urgency == 2)
            StopAnim(m->mOff);
        Advance();
    } else if (request->mKind == Request::kExpression) {
        if (urgency == 2) {
            StopAnim(static_cast<ExpressionRequest*>(request.Get())->mAnimation);
            Advance();
        }
    }
}

void FaceLayer::RaiseUrgency(const RequestRef& request, int, int newUrgency) {
    if (request->mKind == Request::kMood) {
        auto* m = static_cast<MoodRequest*>(request.Get());
        if (newUrgency == 2) {
            StopAnim(m->mOn);
            StopAnim(m->mOff);
            Advance();
        }
    } else {
        Interrupt(request, newUrgency);
    }
}
