// The actor's face: made for its character's face record, updated while the model shows.
#include "app/actors/actor.h"
#include "app/actors/actor_face.h"
#include "app/actors/actor_lookit.h"
#include "app/actors/face_info.h"

void Actor::SetupFace(const RefHolder<FaceInfo>& info, const CharacterInfo* character) {
    // The look-at's requests point at the face: it goes first.
    delete mpLookit;
    mpLookit = nullptr;
    delete mpFace;
    mpFace = nullptr;
    if (info && !info->mFaceName.empty()) {
        auto* face = new ActorFace();
        if (face->AttachTo(this, mHandle, mName.c_str(), info, character))
            mpFace = face;
        else
            delete face;
    }
    SetupHead(character);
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
