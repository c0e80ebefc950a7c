/*
 * Passes the action system's questions and requests on to whichever manager, camera, scene or ego
 * is current at that moment. Nothing is cached: each call looks its target up again, so a change
 * of scene or stage needs no update here. When a target is missing, a question gets a neutral
 * answer such as false, 0 or an empty string, and most requests are dropped. Requests that carry a
 * notification need more care, because a caller may be waiting for it: they hand it on, send it,
 * fall back on the base class or return false.
 */
#include "app/screens/game_actions.h"

#include "app/actions/conversation.h"
#include "app/actions/dialogue_mgr.h"
#include "app/actions/noun_list.h"
#include "app/actors/actor.h"
#include "app/actors/actor_fidget.h"
#include "app/actors/actor_walker.h"
#include "app/anim/model_object.h"
#include "app/screens/fingerprint_layer.h"
#include "app/screens/verb_chooser.h"
#include "app/ui/interface_mgr.h"
#include "app/ui/layer_mgr.h"
#include "app/world/base/world_roots.h"
#include "app/world/camera/camera.h"
#include "app/world/game/app.h"
#include "app/world/game/game_state.h"
#include "app/world/script/vexil_engine.h"
#include "app/world/stage/scene.h"
#include "app/world/stage/scene_data.h"
#include "app/world/stage/stage.h"
#include "app/world/stage/stage_mgr.h"
#include "app/world/story/flag_mgr.h"
#include "app/world/story/flag_tables.h"
#include "engine/core/text_forms.h"
#include "engine/core/ui_hooks.h"
#include "engine/core/ventrix.h"

namespace {

// RunScript and PreloadScript both submit their text under this name, so change it for both
// together.
constexpr const char* kActionScriptName = "NVC Action";
// Cases that hold without a flag manager.
constexpr int kCaseAll = 83;

SceneData* CurrentSceneData() {
    return Scene::mpCurrentScene != nullptr ? Scene::mpCurrentScene->GetSceneData() : nullptr;
}

Actor* Ego() {
    SceneData* data = CurrentSceneData();
    return data != nullptr ? data->GetEgo() : nullptr;
}

ModelObject* FindModel(const std::string& name) {
    SceneData* data = CurrentSceneData();
    return data != nullptr ? data->FindModel(name) : nullptr;
}

// Searches only the noun list that is current now; a noun held by another list gives null.
NounObject* ObjectOf(int noun) {
    ActionMgr* actions = GetActionMgr();
    NounList* nouns = actions != nullptr ? actions->GetCurrentNouns() : nullptr;
    return nouns != nullptr ? nouns->GetObject(noun) : nullptr;
}

} // namespace

GameActions::GameActions() {
    SetActionHost(this);
    ActionMgr::SetWorld(this);
}

GameActions::~GameActions() {
    // Each role is given up only while this object still holds it. If a second GameActions was
    // built after this one, destroying this one leaves the second installed.
    if (&GetActionHost() == this)
        SetActionHost(nullptr);
    if (&ActionMgr::GetWorld() == this)
        ActionMgr::SetWorld(nullptr);
}

// ---- ActionHost ----

bool GameActions::EvaluateCase(int noun, int verb, int caseId) {
    if (FlagMgr* flags = GetFlagMgr())
        return flags->EvaluateCase(noun, verb, caseId);
    // Without flags, case 83 gives true and case 84 false, whatever the noun and verb.
    return caseId == kCaseAll;
}

std::string GameActions::GetInspectTarget() {
    // An empty name stands both for no camera and for a camera that has no last object.
    Camera* camera = GetCamera();
    return camera != nullptr && camera->GetLastObject() != nullptr ? camera->GetLastObject()->mName
                                                                   : std::string();
}

int GameActions::GetTimeBlock() {
    App* app = GetApp();
    return app != nullptr && app->mStageMgr != nullptr ? app->mStageMgr->GetTimeBlock() : 0;
}

bool GameActions::HasValidCase(int noun, int verb) {
    ActionMgr* actions = GetActionMgr();
    return actions != nullptr && actions->HasValidCase(noun, verb);
}

bool GameActions::CanStartAction() {
    ActionMgr* actions = GetActionMgr();
    return actions != nullptr && actions->CanStartAction();
}

void GameActions::ExecuteAction(int noun, int verb) {
    if (ActionMgr* actions = GetActionMgr())
        actions->ExecuteAction(noun, verb);
}

void GameActions::WalkEgoTo(const GVector3& point) {
    if (ActionMgr* actions = GetActionMgr())
        actions->WalkEgoTo(point);
}

void GameActions::OpenVerbChooser(int noun, GPoint point) {
    OpenVerbChooserOn(nullptr, noun, point);
}

// Unlike ExecuteAction, this passes on the very object that was clicked, which matters when the
// noun alone does not tell which object is meant.
void GameActions::ExecuteClickAction(int noun, int verb, NounObject* object) {
    if (ActionMgr* actions = GetActionMgr())
        actions->ExecuteAction(noun, verb, object, true);
}

void GameActions::OpenVerbChooserOn(NounObject* object, int noun, GPoint point) {
    // A caller that knows only the noun comes here with null, as OpenVerbChooser does. If the
    // current nouns do not hold it either, no chooser opens.
    if (object == nullptr)
        object = ObjectOf(noun);
    if (object != nullptr)
        VerbChooser::Open(object, point, false);
}

bool GameActions::IsVerbChooserOpen() {
    return VerbChooser::IsOpen();
}

void GameActions::PushNouns(NounList* nouns) {
    if (ActionMgr* actions = GetActionMgr())
        actions->PushNouns(nouns);
}

void GameActions::PopNouns(NounList* nouns) {
    // Only the stage's own list comes off: another stage may have pushed since.
    if (ActionMgr* actions = GetActionMgr();
        actions != nullptr && nouns != nullptr && actions->GetCurrentNouns() == nouns)
        actions->PopNouns();
}

// ---- ActionWorld ----

bool GameActions::HasEgo() {
    return Ego() != nullptr;
}

int GameActions::GetEgoNoun() {
    Actor* ego = Ego();
    return ego != nullptr ? ego->mNoun : 0;
}

bool GameActions::IsEgoInComplexFidget() {
    const Actor* ego = Ego();
    const ActorFidget* fidgets = ego != nullptr ? ego->GetFidgetMgr() : nullptr;
    return fidgets != nullptr && fidgets->IsInComplexFidget();
}

// The ego takes the notification along with the request to stop its fidget.
void GameActions::StopEgoFidget(const GNotification& notify) {
    if (Actor* ego = Ego()) {
        ego->StopFidget(notify);
        return;
    }
    // With no ego there is nothing to stop, so the notification goes out at once; otherwise a
    // caller waiting for it would never go on. Send works on a copy because notify is const.
    GNotification(notify).Send();
}

// Returns true when the notification was handed to the ego with the request, and false when it was
// not, so the caller must then go on by itself. The first switch holds the approaches that use the
// target text directly; the second holds those that need a model of that name in the current
// scene.
bool GameActions::RequestApproach(int approach, const std::string& target,
                                  const GNotification& notify) {
    Actor* ego = Ego();
    if (ego == nullptr)
        return false;
    // The walking requests consume the notification: one that cannot start sends it at once.
    GNotification taken = notify;
    const WalkFlags flags = WalkFlags::Approach();
    const char* name = target.c_str();
    switch (approach) {
    case ApproachType_WalkTo:
        ego->WalkTo(name, GAutoNotification(taken), flags);
        return true;
    case ApproachType_WalkToAnim:
        ego->WalkToAnimation(name, GAutoNotification(taken), flags);
        return true;
    case ApproachType_WalkNear:
        ego->WalkNear(name, GAutoNotification(taken), flags);
        return true;
    case ApproachType_WalkToRegion:
        ego->WalkToRegion(name, GAutoNotification(taken), flags);
        return true;
    // The turn is started, but no notification goes with it, hence false even though the ego was
    // asked to move.
    case ApproachType_TurnTo:
        ego->TurnToPosition(name);
        return false;
    // Here the target text is a point, not a name. The walk starts only if the ego has a walker
    // and the text parses as a vector; the answer is false either way, since the walk carries no
    // notification.
    case ApproachType_UserWalk: {
        GVector3 point;
        if (ego->GetWalkerMgr() != nullptr && StringToVector3(name, point))
            ego->GetWalkerMgr()->UserWalkTo(point);
        return false;
    }
    default:
        break;
    }
    // An approach that neither switch knows also gets this far and ends in false, whether or not
    // the model is found.
    ModelObject* model = FindModel(target);
    if (model == nullptr)
        return false;
    switch (approach) {
    case ApproachType_WalkNearModel:
        ego->WalkNearModel(*model, GAutoNotification(taken), flags);
        return true;
    // Unlike TurnTo above, this turn takes the notification, so it returns true.
    case ApproachType_TurnToModel:
        ego->TurnToModel(*model, GAutoNotification(taken), true);
        return true;
    case ApproachType_WalkToSee:
        ego->WalkToSeeModel(*model, GAutoNotification(taken), flags);
        return true;
    default:
        return false;
    }
}

void GameActions::RunScript(const std::string& text, const GNotification& notify) {
    App* app = GetApp();
    // Without a script engine the base class's version takes over and receives the notification
    // too, so the request is not simply dropped here.
    if (app == nullptr || app->mVexilEngine == nullptr) {
        ActionWorld::RunScript(text, notify);
        return;
    }
    app->mVexilEngine->RunCommand(kActionScriptName, text.c_str(), &notify, nullptr);
}

// There is no fallback here as there is in RunScript: without a script engine the answer is just
// false.
bool GameActions::PreloadScript(const std::string& text) {
    App* app = GetApp();
    return app != nullptr && app->mVexilEngine != nullptr &&
           app->mVexilEngine->PreloadCommand(kActionScriptName, text.c_str());
}

void GameActions::FreezeTime() {
    if (Ventrix* engine = GetEngine())
        engine->FreezeTime();
}

void GameActions::ThawTime() {
    if (Ventrix* engine = GetEngine())
        engine->ThawTime();
}

bool GameActions::HasScene() {
    return Scene::mpCurrentScene != nullptr;
}

float GameActions::GetFieldOfView() {
    Camera* camera = GetCamera();
    // Zero means that there is no camera, not a real angle, so it should not be handed back to
    // SetFieldOfView.
    return camera != nullptr ? camera->GetAngle().GetFOV() : 0.0f;
}

void GameActions::SetFieldOfView(float fov) {
    if (Camera* camera = GetCamera())
        camera->SetFOV(fov);
}

void GameActions::IncTopicCount(int noun, int verb) {
    if (FlagMgr* flags = GetFlagMgr())
        flags->IncTopicCount(noun, verb);
}

void GameActions::IncChatCount(int noun) {
    if (FlagMgr* flags = GetFlagMgr())
        flags->IncChatCount(noun);
}

int GameActions::GetActorSex(int noun) {
    int row = 0;
    // GetActorIndex fills in row and tells whether the noun is an actor's; row is used only after
    // it succeeds. Any other noun gives 0.
    return GetActorIndex(noun, row) ? ActorTable::GetSex(row) : 0;
}

bool GameActions::IsFingerprintOnTop() {
    LayerMgr* layers = GetLayerMgr();
    return layers != nullptr && layers->IsLayerOnTop(kLayerFingerprint);
}

// A code is dropped unless the kit is the top layer at that moment. The cast is needed to reach
// the kit's Notify, and a layer of another type under that id is ignored.
void GameActions::NotifyFingerprint(int code) {
    LayerMgr* layers = GetLayerMgr();
    if (layers != nullptr && layers->IsLayerOnTop(kLayerFingerprint))
        if (auto* kit = dynamic_cast<FingerprintLayer*>(layers->GetLayer(kLayerFingerprint, false)))
            kit->Notify(code);
}

void GameActions::PushState(int state) {
    if (App* app = GetApp(); app != nullptr && app->mGameState != nullptr)
        app->mGameState->PushState(state);
}

void GameActions::PopState(int state) {
    if (App* app = GetApp(); app != nullptr && app->mGameState != nullptr)
        app->mGameState->PopState(state);
}

// A stage without a conversation manager counts as not being in a conversation, as does having no
// stage at all.
bool GameActions::IsInConversation() {
    const Stage* stage = Stage::mpCurrentStage;
    return stage != nullptr && stage->mConversations != nullptr &&
           stage->mConversations->GetCurrent() != nullptr;
}

void GameActions::EndConversation(const GNotification& notify) {
    if (DialogueMgr* dialogue = GetDialogueMgr())
        dialogue->EndConversation(notify);
    else
        ActionWorld::EndConversation(notify);
}

void GameActions::SendStateMessage(int code) {
    SendUIMessage(CreateStateMessage(code));
}

// Takes ownership in every case: without a callback manager the callback is destroyed when this
// method returns, without having been submitted.
void GameActions::SubmitCallback(std::unique_ptr<Callback> callback) {
    App* app = GetApp();
    if (app != nullptr && app->mCallbackMgr != nullptr)
        app->mCallbackMgr->Submit(std::move(callback));
}

void GameActions::ReopenTopics(NounObject* object) {
    // The topics may have waited under a screen for a while: a noun of a stage left since then
    // is no longer offered.
    ActionMgr* actions = GetActionMgr();
    NounList* nouns = actions != nullptr ? actions->GetCurrentNouns() : nullptr;
    // No current list counts the same as a list that lacks the object. The check comes first, so
    // that the chooser is never given an object the list does not hold.
    if (nouns == nullptr || !nouns->Holds(object))
        return;
    VerbChooser::Reopen(object, true);
}

// The inset layer counts as game view as well as the scene. So do a missing layer manager and a
// negative layer type, so a game with no layers is not taken to be covered by a screen.
bool GameActions::IsGameViewOnTop() {
    App* app = GetApp();
    if (app == nullptr || app->mLayerMgr == nullptr)
        return true;
    const int type = app->mLayerMgr->GetCurrentLayerType();
    return type < 0 || type == kLayerScene || type == kLayerInset;
}
