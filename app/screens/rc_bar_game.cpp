// The right-click bar's questions answered by the running game.
#include "app/screens/rc_bar_game.h"

#include "app/actions/action_mgr.h"
#include "app/actions/conversation.h"
#include "app/actions/dialogue_mgr.h"
#include "app/actions/locations.h"
#include "app/actions/noun_table.h"
#include "app/actions/verb_table.h"
#include "app/screens/caption_mgr.h"
#include "app/screens/close_up_layer.h"
#include "app/screens/inventory_layer.h"
#include "app/screens/modal_message_layer.h"
#include "app/ui/interface_mgr.h"
#include "app/ui/layer_mgr.h"
#include "app/world/base/world_roots.h"
#include "app/world/camera/camera.h"
#include "app/world/camera/camera_angle.h"
#include "app/world/camera/camera_scene.h"
#include "app/world/game/app.h"
#include "app/world/game/game_engine.h"
#include "app/world/game/game_state.h"
#include "app/world/stage/scene.h"
#include "app/world/stage/scene_data.h"
#include "app/world/stage/stage.h"
#include "app/world/stage/stage_mgr.h"
#include "app/world/story/flag_mgr.h"
#include "app/world/story/score_mgr.h"
#include "engine/core/sound_services.h"
#include "engine/storage/registry.h"

namespace {
// Answers the right-click bar's questions about the running game and passes its commands on to the
// managers that carry them out. GetRCBarGame hands out this one object unless SetRCBarGame has put
// another in its place. The methods keep no state: they look up the manager they need at the time
// of the call. Where it does not exist, a question gets a plain answer such as 0, false or an
// empty string, and a command is dropped, so the bar can work without a full game behind it.
RCBarGame gGame;
// The authored views of a room, as the camera-angle manager types them.
constexpr int kRoomAngleType = 1;
// Null means that the built-in object answers.
RCBarGame* gOverride = nullptr;

GSoundMgr* Sound() {
    Ventrix* engine = GetEngine();
    // The engine keeps ownership; the pointer is for use within the call and is not stored.
    return engine != nullptr ? engine->m_SoundMgr.get() : nullptr;
}

} // namespace

RCBarGame& GetRCBarGame() {
    return gOverride != nullptr ? *gOverride : gGame;
}

void SetRCBarGame(RCBarGame* game) {
    // Only the pointer is kept, so the object must outlive its use here. Passing null goes back to
    // the built-in one.
    gOverride = game;
}

int RCBarGame::GetCurrentLayerType() {
    LayerMgr* layers = GetLayerMgr();
    // With no manager the answer is -1, the same value a bar's mTopLayer starts with.
    return layers != nullptr ? layers->GetCurrentLayerType() : -1;
}

int RCBarGame::GetLocation() {
    StageMgr* stages = GetStageMgr();
    return stages != nullptr ? stages->GetLocation() : 0;
}

int RCBarGame::GetTimeBlock() {
    StageMgr* stages = GetStageMgr();
    return stages != nullptr ? stages->GetTimeBlock() : 0;
}

bool RCBarGame::HasStage() {
    StageMgr* stages = GetStageMgr();
    return stages != nullptr && stages->GetStage() != nullptr;
}

bool RCBarGame::IsIdle() {
    App* app = GetApp();
    // A missing app or game state counts as idle. The opposite answer would keep the bar's buttons
    // locked with nothing running that could free them.
    return app == nullptr || app->mGameState == nullptr || app->mGameState->IsIdle();
}

bool RCBarGame::IsConversationRunning() {
    StageMgr* stages = GetStageMgr();
    Stage* stage = stages != nullptr ? stages->GetStage() : nullptr;
    // A stage can exist without a conversation manager, and the manager without a current
    // conversation; both count as none running.
    return stage != nullptr && stage->mConversations != nullptr &&
           stage->mConversations->GetCurrent() != nullptr;
}

bool RCBarGame::IsSequencePlaying() {
    DialogueMgr* dialogue = GetDialogueMgr();
    return dialogue != nullptr && dialogue->mSequencePlaying;
}

int RCBarGame::GetEgoNoun() {
    StageMgr* stages = GetStageMgr();
    // The fallback 0 is neither of the two ego nouns that the hint rules compare with.
    return stages != nullptr ? stages->mEgo : 0;
}

bool RCBarGame::EgoHasItem(int item) {
    FlagMgr* flags = GetFlagMgr();
    return flags != nullptr && flags->DoesEgoHaveInvItem(item);
}

int RCBarGame::GetEgoActiveItem() {
    FlagMgr* flags = GetFlagMgr();
    // 0 stands for no item, and the bar then makes no item button.
    return flags != nullptr ? flags->GetEgoActiveInvItem() : 0;
}

int RCBarGame::GetNounVerbCount(const char* noun, const char* verb) {
    FlagMgr* flags = GetFlagMgr();
    int nounId = 0;
    int verbId = 0;
    // Both words must be known before anything is counted. An unknown word gives 0, the same
    // answer as a pair that was never used.
    if (flags == nullptr || !NounTable::Lookup(noun, nounId) || !VerbTable::Lookup(verb, verbId))
        return 0;
    return flags->GetNounVerbCount(nounId, verbId);
}

std::string RCBarGame::GetItemIconName(int item) {
    LayerMgr* layers = GetLayerMgr();
    // The cast gives null if the manager returns no layer or one of another class, and the
    // fallback icon name is used then.
    auto* inventory = layers != nullptr
                          ? dynamic_cast<InventoryLayer*>(layers->GetLayer(kLayerInventory, true))
                          : nullptr;
    return inventory != nullptr ? inventory->GetItemIconName(item) : std::string("undefined3");
}

int RCBarGame::GetScore() {
    App* app = GetApp();
    return app != nullptr && app->mScoreMgr != nullptr ? app->mScoreMgr->GetScore() : 0;
}

int RCBarGame::GetMaxScore() {
    App* app = GetApp();
    return app != nullptr && app->mScoreMgr != nullptr ? app->mScoreMgr->GetMaxScore() : 0;
}

std::string RCBarGame::GetString(const std::string& key) {
    GameEngine* game = GetGameEngine();
    // An empty answer leaves the bar's day and time boxes blank.
    return game != nullptr ? game->GetString("", key.c_str()) : std::string();
}

bool RCBarGame::IsCinematicsOn() {
    Camera* camera = GetCamera();
    return camera != nullptr && camera->IsCinematicsEnabled();
}

bool RCBarGame::IsForcingCuts() {
    Camera* camera = GetCamera();
    return camera != nullptr && camera->IsForcingCuts();
}

void RCBarGame::SetCinematics(bool on) {
    if (Camera* camera = GetCamera())
        camera->SetCinematics(on, true);
}

bool RCBarGame::IsGlideOn() {
    Camera* camera = GetCamera();
    return camera != nullptr && camera->IsGlideEnabled();
}

void RCBarGame::SetGlide(bool on) {
    // The camera is changed for now and the setting for later. The two steps do not depend on each
    // other, so a missing camera still lets the choice be stored.
    if (Camera* camera = GetCamera())
        camera->SetGlideEnabled(on);
    if (Registry* settings = GetSettings())
        settings->SetCameraGlide(on);
}

bool RCBarGame::IsCaptionsOn() {
    CaptionMgr* captions = GetCaptionMgr();
    return captions != nullptr && captions->IsEnabled();
}

void RCBarGame::SetCaptions(bool on) {
    if (Registry* settings = GetSettings())
        settings->SetCaptions(on);
    // The manager takes its flag from the setting just written.
    if (CaptionMgr* captions = GetCaptionMgr())
        captions->UpdateEnabled(true);
}

void RCBarGame::CollectRoomAngles(std::vector<std::string>& names) {
    App* app = GetApp();
    if (app != nullptr && app->mCameraAngleMgr != nullptr)
        app->mCameraAngleMgr->CollectAngleNames(names, kRoomAngleType, false);
}

bool RCBarGame::GetAngle(const std::string& name, CameraAngleSpec& angle) {
    App* app = GetApp();
    CameraAngle* found = app != nullptr && app->mCameraAngleMgr != nullptr
                             ? app->mCameraAngleMgr->GetAngle(name)
                             : nullptr;
    // On failure the caller's angle is left as it was, so the result must be checked before it is
    // used.
    if (found == nullptr)
        return false;
    // Copied out, so the caller does not hold on to the manager's own object.
    angle = *found;
    return true;
}

void RCBarGame::CutToAngle(const std::string& name) {
    App* app = GetApp();
    if (app != nullptr && app->mCameraAngleMgr != nullptr)
        app->mCameraAngleMgr->CutToCameraAngle(name, false, false);
}

bool RCBarGame::GetEgoInspectAngle(CameraAngleSpec& angle) {
    Camera* camera = GetCamera();
    StageMgr* stages = GetStageMgr();
    Stage* stage = stages != nullptr ? stages->GetStage() : nullptr;
    Scene* scene = stage != nullptr ? stage->GetScene() : nullptr;
    SceneData* data = scene != nullptr ? scene->GetSceneData() : nullptr;
    // Each pointer above is null if the one before it is, so testing the last one covers the stage
    // manager, the stage and the scene too. That is why stages can be used below without another
    // test.
    if (camera == nullptr || camera->GetScene() == nullptr || data == nullptr)
        return false;
    // The view an inspection of the character takes: from its front at face height.
    const ModelObject* ego = data->FindModelByNoun(stages->mEgo);
    return ego != nullptr && SceneData::ToInspectSpec(ego->GetInspectAngle(), angle);
}

void RCBarGame::CutToView(const CameraAngleSpec& angle) {
    Camera* camera = GetCamera();
    // A view outside the camera's boundaries is ignored without a message. CutToAngle makes no
    // such test here, since it leaves the cut to the angle manager.
    if (camera != nullptr && camera->IsInsideBoundaries(angle.GetCameraPosition()))
        camera->CutTo(CameraAngle(angle), false, false);
}

int RCBarGame::GetCategoryVolume(int category) {
    GSoundMgr* sound = Sound();
    // Without sound the slider gets full volume, the same answer as for a category that has no
    // settings yet.
    if (sound == nullptr)
        return 100;
    // The system bit stands for the master volume, which is kept apart from the table of
    // categories. The setters below split the same way.
    if (category == kSoundSystemBit)
        return static_cast<int>(sound->masterVolume.load());
    const auto it = sound->typeSettings.find(category);
    // The volume is stored as a float and the cast drops the fraction, so 79.9 reads as 79.
    return it == sound->typeSettings.end() ? 100 : static_cast<int>(it->second.volume.load());
}

void RCBarGame::SetCategoryVolume(int category, int volume) {
    GSoundMgr* sound = Sound();
    if (sound == nullptr)
        return;
    // The master volume has a call of its own; passed on as a category, the system bit would not
    // reach it.
    if (category == kSoundSystemBit)
        sound->SetMasterVolume(static_cast<float>(volume));
    else
        sound->SetTypeVolume(category, static_cast<float>(volume));
}

void RCBarGame::EnableCategory(int category, bool on) {
    GSoundMgr* sound = Sound();
    if (sound == nullptr)
        return;
    // Switching the system bit turns sound as a whole on or off; another category changes only its
    // own sounds.
    if (category == kSoundSystemBit)
        sound->SetSoundEnabled(on);
    else
        sound->SetTypeEnabled(category, on);
}

void RCBarGame::SetMaxSounds(int count) {
    if (GSoundMgr* sound = Sound())
        sound->SetMaxSounds(count);
}

Registry* RCBarGame::GetSettings() {
    GameEngine* game = GetGameEngine();
    // The game engine owns the settings. Callers must expect null, as SetGlide and SetCaptions do.
    return game != nullptr ? game->GetRegistry() : nullptr;
}

void RCBarGame::OpenLayer(int type, int pauseMode) {
    if (LayerMgr* layers = GetLayerMgr())
        layers->OpenLayer(type, pauseMode);
}

void RCBarGame::CloseLayer(int type) {
    if (LayerMgr* layers = GetLayerMgr())
        layers->CloseLayer(type);
}

void RCBarGame::HideInset() {
    StageMgr* stages = GetStageMgr();
    if (Stage* stage = stages != nullptr ? stages->GetStage() : nullptr)
        stage->HideInset();
}

void RCBarGame::RunLocationScript(const char* function) {
    App* app = GetApp();
    if (app == nullptr || app->mActionMgr == nullptr)
        return;
    // The script is picked by the code of the present location, so the same function name runs
    // different code from place to place.
    app->mActionMgr->ExecuteCallVexil(GetLocationCode(GetLocation()), function, false, nullptr);
}

void RCBarGame::RunSharedScript(const char* function) {
    App* app = GetApp();
    if (app == nullptr || app->mActionMgr == nullptr)
        return;
    // Always the same script, wherever the ego is; RunLocationScript is the one that depends on
    // the place.
    app->mActionMgr->ExecuteCallVexil("Glb_all", function, false, nullptr);
}

void RCBarGame::InspectItem(int item) {
    CloseUpLayer::Inspect(item);
}

void RCBarGame::ShowMessage(const std::string& text) {
    LayerMgr* layers = GetLayerMgr();
    auto* box = layers != nullptr
                    ? dynamic_cast<ModalMessageLayer*>(layers->GetLayer(kLayerModalMessage, true))
                    : nullptr;
    // No manager, no layer or a layer of another class all end here. Past this point layers is
    // known to exist too, since the box came from it.
    if (box == nullptr)
        return;
    // Type, text and target are set before Build, which lays the box out from them.
    box->SetType(ModalMessageLayer::kTypeOk);
    box->SetText(text);
    box->SetTarget(nullptr);
    // Laid out before it opens: unbuilt, the layer covered the screen with neither text nor a
    // button to close it.
    box->Build();
    layers->OpenLayer(kLayerModalMessage, 0);
}

void RCBarGame::Quit() {
    if (App* app = GetApp())
        app->Quit(false, false);
}
