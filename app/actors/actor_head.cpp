// The actor's head turn and look-at: made with the face, driven each frame, and the head's
// frame the eyes and the look-at measure in.
#include "app/actors/actor.h"
#include "app/actors/actor_face.h"
#include "app/actors/actor_lookit.h"
#include "app/actors/actor_walker.h"
#include "app/actors/character_info.h"
#include "app/actors/face_info.h"
#include "app/actors/head_turn.h"
#include "engine/core/angles.h"
#include "engine/core/ventrix.h"
#include "engine/render/model_ops.h"

#include <cmath>

void Actor::SetupHead(const CharacterInfo* character) {
    std::unique_ptr<HeadTurn> head;
    Ventrix* engine = GetEngine();
    if (character != nullptr && character->mHeadMeshIndex != -1 && engine != nullptr &&
        mHandle != 0) {
        GVector3 centre;
        float radius = 5.0f;
        if (mpFace != nullptr && mpFace->GetInfo() != nullptr) {
            centre = mpFace->GetInfo()->mEyes.mHeadCenterOffset;
            radius = mpFace->GetInfo()->mEyes.mHeadRadius;
        }
        head = std::make_unique<HeadTurn>();
        if (!head->Init(render::GetModel(*engine, mHandle), *character, centre, radius))
            head.reset();
    }
    SetHeadTurn(std::move(head));
}

void Actor::SetHeadTurn(std::unique_ptr<HeadTurn> head) {
    // The look-at's requests point at the head: it goes first.
    delete mpLookit;
    mpLookit = nullptr;
    delete mpHeadTurn;
    mpHeadTurn = head.release();
    if (mpHeadTurn != nullptr && mpWalkerMgr != nullptr)
        mpHeadTurn->SetBase(GetEyePosition(), mpWalkerMgr->GetHeading());
    else if (mpHeadTurn != nullptr && !(mInitEyePos == kWalkUnsetVector))
        mpHeadTurn->SetBase(mInitEyePos, mInitHeading);
    SetupLookit();
}

void Actor::SetupLookit() {
    delete mpLookit;
    mpLookit = nullptr;
    if (HasActiveFace() || mpHeadTurn != nullptr) {
        mpLookit = new ActorLookit();
        mpLookit->SetActor(this);
    }
}

void Actor::TurnHead(int x, int y, int ms, const GNotification& done) {
    if (mpHeadTurn != nullptr) {
        mpHeadTurn->TurnByPercent(x, y, ms, 0, done);
        return;
    }
    if (done.IsValid()) {
        GNotification now = done;
        now.Send();
    }
}

void Actor::Lookit(int eyesMode, int headMode, int bodyMode, const RefHolder<LookTarget>& target,
                   int durationMs, int quick) {
    if (mpLookit != nullptr)
        mpLookit->Lookit(eyesMode, headMode, bodyMode, target, durationMs, quick);
}

void Actor::LookitCancel() {
    if (mpLookit != nullptr)
        mpLookit->Cancel();
}

bool Actor::IsHeadTurning() const {
    return mpHeadTurn != nullptr && mpHeadTurn->IsTurning();
}

void Actor::PauseHeadTurn() {
    if (mpHeadTurn != nullptr)
        mpHeadTurn->Pause();
}

void Actor::ResumeHeadTurn() {
    if (mpHeadTurn != nullptr)
        mpHeadTurn->Resume();
}

void Actor::PlaceAt(const GVector3& point, float heading) {
    if (mpWalkerMgr != nullptr)
        mpWalkerMgr->SetPosition(point, heading);
    if (mpHeadTurn != nullptr) {
        mpHeadTurn->SnapToRest();
        mpHeadTurn->SetBase(GetEyePosition(), heading);
    }
}

GVector3 Actor::WorldToHead(const GVector3& point) {
    GVector3 at;
    float yaw = 0.0f, pitch = 0.0f;
    if (mpHeadTurn != nullptr) {
        at = mpHeadTurn->GetBasePosition();
        yaw = mpHeadTurn->GetBaseHeading() + mpHeadTurn->GetCurrentAngles().x;
        pitch = mpHeadTurn->GetCurrentAngles().y;
    } else {
        at = GetWalkerPosition();
        at.y += mWalkerHeight - 5.0f;
        if (mpWalkerMgr != nullptr)
            yaw = mpWalkerMgr->GetHeading();
    }
    const GVector3 d = point - at;
    const float cy = std::cos(yaw), sy = std::sin(yaw);
    const float x = d.x * cy - d.z * sy;
    const float z = d.x * sy + d.z * cy;
    // Pitch is positive downwards: a point below comes up to the head's level.
    const float cp = std::cos(pitch), sp = std::sin(pitch);
    GVector3 h(x, d.y * cp + z * sp, -d.y * sp + z * cp);
    if (HasActiveFace() && mpFace != nullptr && mpFace->GetInfo() != nullptr)
        h = h - mpFace->GetInfo()->mEyes.mHeadCenterOffset;
    return h;
}

void Actor::TurnBodyTo(float heading) {
    if (mpWalkerMgr == nullptr)
        return;
    auto near = [&](float a, float tolerance) {
        return std::fabs(AngleDifference(a, heading)) <= tolerance;
    };
    // A turn within the tolerance of the turn itself would end where it began: asked each
    // frame, it would only stop and restart the actor's idle.
    if (near(mpWalkerMgr->GetHeading(), ActorWalker::kPointHeadingTolerance))
        return;
    // A turn that waits for the fidget to stop is asked again only for another heading.
    const WalkToInfo* waiting = mpWalkerMgr->GetFidgetWaitWalk();
    if (waiting != nullptr && waiting->HasDestHeading() &&
        near(waiting->mDestHeading, ActorLookit::kBodyTurnAngle))
        return;
    // Turned on the spot: a walk to where it stands, facing the heading.
    mpWalkerMgr->WalkToPointHeading(mpWalkerMgr->GetPosition(), heading, GAutoNotification(), true,
                                    false, false);
}
