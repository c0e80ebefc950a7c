/*
 * Carries out what the dialogue code wants from the game: finding actors, playing lines and
 * animations, changing fidgets, moving the camera and showing captions. A spoken line is an
 * animation of type kTypeYak: StartLine loads and starts it through the engine and the animator,
 * and its handle is what StopLine later takes. Queries answer 0, false or null when the part they
 * need is absent, but the fidget and interrupt calls use their actor unchecked, so it must not be
 * null.
 */
#include "app/world/game/game_dialogue_world.h"

#include "app/actions/action_mgr.h"
#include "app/actions/conversation.h"
#include "app/actions/dialogue_mgr.h"
#include "app/actors/actor.h"
#include "app/actors/actor_fidget.h"
#include "app/anim/anim_base.h"
#include "app/anim/animator.h"
#include "app/world/base/caption_hooks.h"
#include "app/world/base/game_screen_hooks.h"
#include "app/world/base/world_roots.h"
#include "app/world/camera/camera_angle.h"
#include "app/world/game/app.h"
#include "app/world/stage/stage.h"
#include "app/world/story/flag_mgr.h"
#include "engine/core/ui_hooks.h"
#include "engine/core/ventrix.h"

Actor* GameDialogueWorld::FindActorByNoun(int noun) {
    Animator* animator = GetAnimator();
    return animator != nullptr ? animator->FindActorByNoun(noun) : nullptr;
}

int GameDialogueWorld::GetActorNoun(Actor* actor) {
    return actor != nullptr ? actor->mNoun : 0;
}

bool GameDialogueWorld::PlayAnimation(const std::string& name, const GNotification& notify) {
    Animator* animator = GetAnimator();
    return animator != nullptr &&
           animator->StartAnimationByName(name.c_str(), false, notify, true, true, false);
}

void GameDialogueWorld::InterruptActor(Actor* actor, const GNotification& notify, bool a, bool b) {
    // The automatic notification is built from a local copy, which leaves the caller's const one
    // out of it.
    GNotification held = notify;
    actor->Interrupt(GAutoNotification(held), a, b);
}

void GameDialogueWorld::SetFidget(Actor* actor, int kind, const std::string& file) {
    actor->SetFidget(kind, file, GNotification());
}

// Puts back the file the actor began with. For the listen kind, an empty listen file and a talk
// file "TOBYTALK" give "TOBYTALK"; with both empty the fidget is cleared. The talk kind does not
// borrow in return: an empty talk file clears it even when a listen file exists. A kind other than
// kKindTalk is treated as listening.
void GameDialogueWorld::RestoreFidget(Actor* actor, int kind) {
    const std::string& own = kind == ActorFidget::kKindTalk ? actor->mInitTalkFidget
                             // Without a listen file of its own the actor listens as it talks.
                             : actor->mInitListenFidget.empty() ? actor->mInitTalkFidget
                                                                : actor->mInitListenFidget;
    if (own.empty())
        actor->ClearFidget(kind, GNotification());
    else
        actor->SetFidget(kind, own, GNotification());
}

void GameDialogueWorld::StartFidget(Actor* actor, int kind) {
    actor->StartFidget(kind);
}

void GameDialogueWorld::RequestFidget(Actor* actor, int kind) {
    actor->RequestFidget(kind);
}

// Goes to the angle manager directly, not through the script commands as GameAnimWorld's cut does.
void GameDialogueWorld::CutToCameraAngle(const std::string& name) {
    App* app = GetApp();
    if (app != nullptr && app->mCameraAngleMgr != nullptr)
        app->mCameraAngleMgr->CutToCameraAngle(name, false, false);
}

void GameDialogueWorld::SendStateMessage(int code) {
    SendUIMessage(CreateStateMessage(code));
}

void GameDialogueWorld::CloseVerbChooser() {
    GetGameScreenHooks().CloseVerbChooser();
}

std::uint32_t GameDialogueWorld::StartLine(const std::string& key, const GNotification& notify) {
    Animator* animator = GetAnimator();
    Ventrix* engine = GetEngine();
    if (animator == nullptr || engine == nullptr)
        return 0;
    const GAnimationHandle handle = engine->LoadAnimation(key.c_str(), AnimBase::kTypeYak, true);
    // A line that loads but does not start also gives 0, so a handle other than 0 means that the
    // line was started.
    if (handle == 0 || !animator->StartAnimation(handle, false, notify, false, false, false))
        return 0;
    return handle;
}

void GameDialogueWorld::StopLine(std::uint32_t handle) {
    if (Animator* animator = GetAnimator())
        animator->StopAnimation(handle, 0xFFFF, false);
}

// Makes the same load call as StartLine but starts nothing; 0 means no engine or no such line.
std::uint32_t GameDialogueWorld::FindLine(const std::string& key) {
    // The engine keeps one animation per name: this is the one the animator resumes.
    Ventrix* engine = GetEngine();
    return engine != nullptr ? engine->LoadAnimation(key.c_str(), AnimBase::kTypeYak, true) : 0;
}

int GameDialogueWorld::AddCaptionForNoun(const std::string& text, int noun) {
    return GetCaptionHooks().AddCaptionForNoun(text, noun);
}

void GameDialogueWorld::SetCaptionTimeout(int handle, int ms) {
    GetCaptionHooks().SetCaptionTimeout(handle, ms);
}

// Asks the action code's world instead of the application, so it does not have the null checks
// that IsEgoToby makes.
int GameDialogueWorld::GetEgoNoun() {
    return ActionMgr::GetWorld().GetEgoNoun();
}

bool GameDialogueWorld::IsEgoToby() {
    App* app = GetApp();
    return app != nullptr && app->mFlagMgr != nullptr && app->mFlagMgr->IsEgoToby();
}

void GameDialogueWorld::GetCurrentAction(int& noun, int& verb, int& caseId) {
    App* app = GetApp();
    // Zeroed before the check, so the caller gets three defined values even when there is no
    // action manager.
    noun = verb = caseId = 0;
    if (app == nullptr || app->mActionMgr == nullptr)
        return;
    const NVCAction& action = app->mActionMgr->GetCurrentAction();
    noun = action.mNoun;
    verb = action.mVerb;
    caseId = action.mCase;
}

// Reads the stage's own current pointer; the answer is null between stages and belongs to the
// stage, so it should be asked for again instead of kept.
ConversationMgr* GameDialogueWorld::GetConversations() {
    Stage* stage = Stage::mpCurrentStage;
    return stage != nullptr ? stage->mConversations : nullptr;
}
