// The actor's face: made for its character's face record, updated while the model shows.
#include "app/actors/actor.h"
#include "app/actors/actor_face.h"
#include "app/actors/actor_lookit.h"
#include "app/actors/face_info.h"

void Actor::SetupFace(const RefHolder<FaceInfo>& info, const CharacterInfo* character) {
    // The look-at's requests point at the face: it goes first.
    delete mpLookit;
    mpLookit = nullptr;
    MakeFace(info, character);
    SetupHead(character);
}

void Actor::RebuildFace(const RefHolder<FaceInfo>& info, const CharacterInfo* character) {
    // Only the face is made anew: the head keeps its turn and the look-at its looks, whose
    // eyes move to the new face.
    if (mpLookit != nullptr)
        mpLookit->SetFace(nullptr);
    MakeFace(info, character);
    if (mpLookit == nullptr)
        SetupLookit();
    else
        mpLookit->SetFace(HasActiveFace() ? mpFace : nullptr);
}

void Actor::MakeFace(const RefHolder<FaceInfo>& info, const CharacterInfo* character) {
    delete mpFace;
    mpFace = nullptr;
    if (info && !info->mFaceName.empty()) {
        auto* face = new ActorFace();
        if (face->AttachTo(this, mHandle, mName.c_str(), info, character))
            mpFace = face;
        else
            delete face;
    }
}

bool Actor::HasActiveFace() {
    ActorFace* face = GetFace();
    return face != nullptr && (face != mpFace || face->IsActive());
}

void Actor::ClearMood() {
    if (HasActiveFace())
        GetFace()->SetMood("");
}

void Actor::DrawFace() {
    if (mpFace != nullptr && IsModelVisible() && mpFace->IsActive())
        mpFace->UpdateTexture(false);
}
