// The animation code's calls on an actor that go on to its face and its walker: each does
// nothing when the actor has no face or no walker.
#include "app/actors/actor.h"
#include "app/actors/actor_face.h"

// The walk is stopped before the position is saved, so SavePosition runs with no walk under way.
// The keep flag is only passed on to the walker.
void Actor::StopWalkForAnimation(bool keep) {
    if (mpWalkerMgr == nullptr)
        return;
    mpWalkerMgr->StopWalk();
    mpWalkerMgr->SavePosition(keep);
}

// Works from the position the walker was told to save in StopWalkForAnimation, so that call has to
// come first.
void Actor::MoveToSavedPosition() {
    if (mpWalkerMgr != nullptr)
        mpWalkerMgr->MoveToSavedPosition();
}

void Actor::RestoreSavedPosition() {
    if (mpWalkerMgr != nullptr)
        mpWalkerMgr->RestoreSavedPosition();
}

void Actor::FaceSetMood(const char* name) {
    // GetFace is virtual, so a derived actor can supply another face; reading mpFace directly here
    // would bypass it.
    if (ActorFace* face = GetFace())
        face->SetMood(name);
}

void Actor::FacePlayExpression(const char* name) {
    if (ActorFace* face = GetFace())
        face->PlayExpression(name);
}

// GetMood is called only for its side effect: it loads the mood's On and Off sets into the face's
// cache, and the returned set is dropped. A later FaceSetMood with the same name then finds them
// without loading.
void Actor::FaceLoadMood(const char* name) {
    if (ActorFace* face = GetFace())
        face->GetMood(name);
}

// Fills the expression cache in the same way, so that FacePlayExpression need not load the file
// when it is called.
void Actor::FaceLoadExpression(const char* name) {
    if (ActorFace* face = GetFace())
        face->GetExpression(name);
}

void Actor::FaceBlink(std::uint32_t animation) {
    if (ActorFace* face = GetFace())
        face->Blink(animation);
}

void Actor::FaceGlance(GPoint from, GPoint to, int duration, int priority) {
    if (ActorFace* face = GetFace())
        face->Glance(from, to, duration, priority);
}

void Actor::FaceSetMouth(const char* shape) {
    if (ActorFace* face = GetFace())
        face->SetMouth(shape);
}

std::string Actor::FaceMouthName() {
    ActorFace* face = GetFace();
    // Without a face the caller gets an empty name.
    return face != nullptr ? face->GetMouthName() : std::string();
}

void Actor::FaceSetTexture(int part, int hidden, const char* sprite,
                           const FaceTextureOptions& options) {
    if (ActorFace* face = GetFace())
        face->SetFaceTexture(part, hidden, sprite, options);
}

void Actor::FaceClearTexture(int part) {
    if (ActorFace* face = GetFace())
        face->ClearFaceTexture(part);
}

void Actor::FacePreloadSprite(int part, const char* sprite) {
    if (ActorFace* face = GetFace())
        face->PreloadPartSprite(part, sprite);
}

void Actor::FaceLockSprite(int part, const char* sprite) {
    if (ActorFace* face = GetFace())
        face->LockPartSprite(part, sprite);
}

void Actor::FaceUnlockSprite(int part, const char* sprite) {
    if (ActorFace* face = GetFace())
        face->UnlockPartSprite(part, sprite);
}
