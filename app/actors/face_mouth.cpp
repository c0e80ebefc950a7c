/*
 * Shows lip-sync shapes on the mouth and goes back to a resting picture when they stop coming.
 * Attach sets the rectangle, and CaptureRest must follow it to cut the resting mouth out of the
 * composed target. SetMouthSprite renews the request at the head in place or submits a new one,
 * and that request's Update ends it once the hold time has run out.
 */
#include "app/actors/face_mouth.h"

#include "app/actors/face_info.h"
#include "engine/core/ventrix.h"

int MouthRequest::Update(int now) {
    if (mFirstUpdate == 0) {
        // 0 marks a shape not yet updated, so a clock of 0 is stored as 1. A shape first updated
        // at 1000 still holds at 1500 and expires from 1501 on.
        mFirstUpdate = now != 0 ? now : 1;
    } else if (now - mFirstUpdate > FaceMouth::kShapeHold) {
        const RequestRef head = mMouth.GetHead();
        // Stops the channel only while a mouth shape heads it, so another request there is left
        // alone.
        if (head && head->mKind == kMouth)
            mMouth.Stop(0, GNotification());
        return 0;
    }
    return Request::Update(now);
}

FaceMouth::FaceMouth() : FaceLayer(0, 0) {}

bool FaceMouth::Attach(Actor* actor, const RefHolder<FaceInfo>& info) {
    FaceLayer::Attach(actor, info);
    Show(0);
    // The old rest picture belongs to the former face, so each Attach needs a new CaptureRest.
    mRest.Release();
    mRestSprite = 0;
    if (actor != nullptr && info && info->mMouth.mRect.IsValid())
        SetRect(info->mMouth.mRect);
    return true;
}

void FaceMouth::CaptureRest(std::uint32_t targetSprite, const char* modelName) {
    const GRect r = GetRect();
    Ventrix* engine = GetEngine();
    if (!r.IsValid() || engine == nullptr || targetSprite == 0)
        return;
    // modelName must not be null, as a std::string is built from it.
    SizeOwnPicture(mRest, std::string(modelName) + "!Mouth", r.GetSize(), 0);
    mRest.Blit(targetSprite, GPoint(), &r);
    SetRestSprite(mRest.GetHandle());
}

void FaceMouth::SetRestSprite(std::uint32_t sprite) {
    mRestSprite = sprite;
    Show(sprite);
}

std::uint32_t FaceMouth::GetShapeSprite(const char* shape) const {
    return LoadSprite((mMouthName + "_" + (shape != nullptr ? shape : "")).c_str());
}

void FaceMouth::ShowSprite(int, const char* name, const GBlitFx*) {
    Show(LoadSprite(name));
}

void FaceMouth::RestoreSprite(int) {
    Show(mRestSprite);
}

void FaceMouth::SetMouth(const char* shape) {
    SetMouthSprite(GetShapeSprite(shape));
}

void FaceMouth::SetMouthSprite(std::uint32_t sprite) {
    const RequestRef head = GetHead();
    if (head && head->mKind == Request::kMouth) {
        auto* m = static_cast<MouthRequest*>(head.Get());
        m->mShape = sprite;
        // Restarts the hold time, so steady shapes keep one request alive.
        m->mFirstUpdate = 0;
        Show(sprite);
        return;
    }
    RequestEntry e;
    e.request = RequestRef(new MouthRequest(*this, sprite));
    // Ranks above moods and expressions, which are submitted at 1; urgency 2 is the level at which
    // their Interrupt cuts them off.
    e.priority = 2;
    e.urgency = 2;
    Submit(std::move(e));
}

void FaceMouth::Start(const RequestRef& request) {
    if (request->mKind == Request::kMouth)
        Show(static_cast<MouthRequest*>(request.Get())->mShape);
    else
        FaceLayer::Start(request);
}

void FaceMouth::Interrupt(const RequestRef& request, int urgency) {
    if (request->mKind == Request::kMouth) {
        // Shown before advancing, so that it cannot cover what the next request shows when it
        // starts.
        Show(mRestSprite);
        Advance();
    } else {
        FaceLayer::Interrupt(request, urgency);
    }
}

void FaceMouth::RaiseUrgency(const RequestRef& request, int oldUrgency, int newUrgency) {
    if (request->mKind == Request::kMouth)
        Interrupt(request, newUrgency);
    else
        FaceLayer::RaiseUrgency(request, oldUrgency, newUrgency);
}
