/*
 * Answers the animation code's questions by forwarding them to whichever part of the running game
 * knows. Application parts are looked up through GetApp on use, while scenes, dialogue, captions
 * and movies have their own access points, so nothing is held between calls that could outlive its
 * owner. What the object does keep is configuration cookies, which let repeated setting reads come
 * from the cache. PersistConfigCookies passes them through the game's persistence, and
 * GetConfigCookies shows their values.
 */
#include "app/world/game/game_anim_world.h"

#include "app/actions/conversation.h"
#include "app/actions/dialogue_mgr.h"
#include "app/actions/noun_table.h"
#include "app/actors/actor.h"
#include "app/ui/layer_mgr.h"
#include "app/world/base/caption_hooks.h"
#include "app/world/base/game_screen_hooks.h"
#include "app/world/camera/camera.h"
#include "app/world/camera/camera_angle.h"
#include "app/world/game/app.h"
#include "app/world/script/generics.h"
#include "app/world/script/generics_cast.h"
#include "app/world/script/vexil_engine.h"
#include "app/world/sound/sound_track_mgr.h"
#include "app/world/stage/scene.h"
#include "app/world/stage/scene_data.h"
#include "app/world/stage/stage.h"
#include "engine/storage/static_config.h"

#include <algorithm>
#include <climits>
#include <cstdint>

bool GameAnimWorld::HasApp() {
    return GetApp() != nullptr;
}

Animator* GameAnimWorld::GetAnimator() {
    App* app = GetApp();
    return app != nullptr ? app->mAnimator : nullptr;
}

AnimSoundTracks* GameAnimWorld::GetSoundTrackMgr() {
    // The leading `::` picks the global function; without it the method would call itself.
    return ::GetSoundTrackMgr();
}

bool GameAnimWorld::GetMoviePosition(int& ms) {
    return GetGameScreenHooks().GetMoviePosition(ms);
}

AnimActor* GameAnimWorld::FindActor(const char* name) {
    return cast::FindActor(name);
}

bool GameAnimWorld::HasCurrentScene() {
    return Scene::mpCurrentScene != nullptr;
}

// Returns a new vector of the scene's own pointers, so changing the vector leaves the scene as it
// is. It is empty when there is no scene or the scene has no data.
std::vector<ModelObject*> GameAnimWorld::GetSceneModels() {
    std::vector<ModelObject*> models;
    const SceneData* data =
        Scene::mpCurrentScene != nullptr ? Scene::mpCurrentScene->GetSceneData() : nullptr;
    if (data == nullptr)
        return models;
    // The braced list compiles only while the three members have the same type.
    for (const auto* list : {&data->mModelObjects, &data->mAnimGasProps, &data->mActors})
        models.insert(models.end(), list->begin(), list->end());
    return models;
}

// Gives `def` when there is no application or configuration. `key` must not be null, as it becomes
// a std::string for the cookie map.
float GameAnimWorld::ReadSceneSetting(const char* key, float def) {
    App* app = GetApp();
    if (app == nullptr || app->mStaticConfig == nullptr)
        return def;
    // One cookie per key, kept across calls: every model created asks, and a current cookie
    // answers from the cache instead of looking the key up (and caching it) again.
    std::uint32_t& cookie = mSceneCookies[key];
    // A key's first use creates its cookie as 0. The cookie is a reference into the map, so what
    // the configuration stores in it is still there at the next call.
    app->mStaticConfig->SelectSectionUnlessCached(cookie, "Scene");
    return app->mStaticConfig->GetFloatCached(cookie, key, def);
}

bool GameAnimWorld::CameraUsesBoundaries() {
    App* app = GetApp();
    return app != nullptr && app->mCamera != nullptr && app->mCamera->UsesBoundaries();
}

// Without a camera every point counts as inside, which agrees with CameraUsesBoundaries answering
// false: no boundaries, no restriction.
bool GameAnimWorld::InsideCameraBoundaries(const GVector3& point) {
    App* app = GetApp();
    return app == nullptr || app->mCamera == nullptr || app->mCamera->IsInsideBoundaries(point);
}

bool GameAnimWorld::HasCameraAngle(const char* name) {
    App* app = GetApp();
    // The null test on the name must come before GetAngle, so a missing name simply means that
    // there is no such angle.
    return app != nullptr && app->mCameraAngleMgr != nullptr && name != nullptr &&
           app->mCameraAngleMgr->GetAngle(name) != nullptr;
}

// The animation's own cut and glide go through the script commands, so they obey the player's
// forced-cuts setting as a script's would.
void GameAnimWorld::CutToCameraAngle(const char* name, bool forced) {
    if (App* app = GetApp(); app != nullptr && app->mGenerics != nullptr) {
        if (forced)
            app->mGenerics->ForceCutToCameraAngle(name);
        else
            app->mGenerics->CutToCameraAngle(name);
    }
}

void GameAnimWorld::GlideToCameraAngle(const char* name, int steps) {
    // The script command takes its steps as a float, hence the cast: 30 steps go over as 30.0.
    if (App* app = GetApp(); app != nullptr && app->mGenerics != nullptr)
        app->mGenerics->GlideToCameraAngleX(nullptr, name, static_cast<float>(steps));
}

// False stands both for a command that the engine reports as failed and for one that could not be
// tried, for want of an engine or a text.
bool GameAnimWorld::RunCommand(const char* name, const char* text) {
    App* app = GetApp();
    return app != nullptr && app->mVexilEngine != nullptr && text != nullptr &&
           app->mVexilEngine->RunCommand(name, text);
}

bool GameAnimWorld::PersistConfigCookies(GPersistState& state) {
    bool ok = PersistConfigCookie(state, "hMinDist", mMinDistanceCookie);
    // The call stands left of `&& ok` so that it runs even after a failure; the other way round,
    // one failed cookie would keep the later ones from being persisted.
    ok = PersistConfigCookie(state, "hMaxDist", mMaxDistanceCookie) && ok;
    for (auto& [key, cookie] : mSceneCookies) {
        // Two keys are persisted under fixed names, "Model Ambient Range" as
        // "sDefaultModelAmbient" for one; another key, say "Fog", goes under its own text.
        // Changing one of these names changes what the persisted state is asked for.
        const char* name = key == "Model Ambient Range"   ? "sDefaultModelAmbient"
                           : key == "Actor Ambient Range" ? "sDefaultActorAmbient"
                                                          : key.c_str();
        ok = PersistConfigCookie(state, name, cookie) && ok;
    }
    return ok;
}

// The two distances come first, minimum before maximum, then the scene cookies in the alphabetical
// order of their keys.
std::vector<std::uint32_t> GameAnimWorld::GetConfigCookies() const {
    std::vector<std::uint32_t> cookies = {mMinDistanceCookie, mMaxDistanceCookie};
    for (const auto& [key, cookie] : mSceneCookies)
        cookies.push_back(cookie);
    return cookies;
}

void GameAnimWorld::LookitNoun(Actor& actor, const char* noun, const char* look, float seconds) {
    // The command wants the actor's noun as a name. The temporary string lives until the call
    // returns, so its c_str stays valid for the length of the call.
    if (App* app = GetApp(); app != nullptr && app->mGenerics != nullptr)
        app->mGenerics->LookitNoun(NounTable::GetName(actor.mNoun).c_str(), noun, look, seconds);
}

// On false neither distance has been written, so the caller must have values of its own.
bool GameAnimWorld::GetDefaultSoundDistances(float& minDistance, float& maxDistance) {
    App* app = GetApp();
    if (app == nullptr || app->mStaticConfig == nullptr)
        return false;
    StaticConfig& config = *app->mStaticConfig;
    // The minimum's cookie decides the section for both reads, so the two cookies belong together
    // and should be reset together.
    config.SelectSectionUnlessCached(mMinDistanceCookie, "Sound");
    minDistance = config.GetFloatCached(mMinDistanceCookie, "Default Sound Min Distance", 200.0f);
    maxDistance = config.GetFloatCached(mMaxDistanceCookie, "Default Sound Max Distance", 2000.0f);
    return true;
}

int GameAnimWorld::GetActorNounByName(const char* name) {
    int noun = 0;
    // Noun 0 stands for an unknown name, whatever the lookup may have left in `noun`; LookupNoun
    // is for callers that need to tell the two apart.
    return NounTable::Lookup(name, noun) ? noun : 0;
}

bool GameAnimWorld::LookupNoun(const char* name, int& noun) {
    return NounTable::Lookup(name, noun);
}

std::string GameAnimWorld::MakeLineKey(const char* plate) {
    DialogueMgr* dialogue = GetDialogueMgr();
    // Without a dialogue manager the plate itself is the key; it must not be null then, since a
    // string is built from it.
    return dialogue != nullptr ? dialogue->MakeLineKey(plate) : plate;
}

void GameAnimWorld::StartDialogue(const char* plate, GAutoNotification notification, bool fidgets) {
    DialogueMgr* dialogue = GetDialogueMgr();
    if (dialogue == nullptr) {
        // With no dialogue manager the base class decides what becomes of the request and its
        // notification.
        AnimWorld::StartDialogue(plate, notification, fidgets);
        return;
    }
    // A notification not marked for automatic sending is emptied before it is handed on. The
    // parameter is a copy, so the caller's own object is not cleared.
    if (!notification.mAutoSend)
        notification.Clear();
    dialogue->StartDialogue(plate, notification, 1, fidgets);
}

void GameAnimWorld::SignalDialogueCue(const char* entry) {
    if (DialogueMgr* dialogue = GetDialogueMgr())
        dialogue->SignalDialogueCue(entry);
}

void GameAnimWorld::SetEntrySpeakerActor(const char* entry, Actor* actor) {
    // A null actor makes the same call as ClearEntrySpeaker: noun 0 and no actor.
    if (DialogueMgr* dialogue = GetDialogueMgr())
        dialogue->SetLineSpeaker(entry, actor != nullptr ? actor->mNoun : 0, actor);
}

// Names the speaker by noun alone, for a line whose actor is not at hand; the manager gets a null
// actor.
void GameAnimWorld::SetEntrySpeakerNoun(const char* entry, int noun) {
    if (DialogueMgr* dialogue = GetDialogueMgr())
        dialogue->SetLineSpeaker(entry, noun, nullptr);
}

void GameAnimWorld::ClearEntrySpeaker(const char* entry) {
    if (DialogueMgr* dialogue = GetDialogueMgr())
        dialogue->SetLineSpeaker(entry, 0, nullptr);
}

void GameAnimWorld::SetEntryCaption(const char* entry, const char* text) {
    if (DialogueMgr* dialogue = GetDialogueMgr())
        dialogue->AddLineCaption(entry, text);
}

void GameAnimWorld::SetDialogueCameras(const std::vector<std::string>& names) {
    // A stage being built already holds its conversations: the actors' autoscripts it reads
    // set their cameras there.
    Stage* stage = Stage::mpCurrentStage;
    ConversationMgr* conversations = stage != nullptr ? stage->mConversations : nullptr;
    if (conversations == nullptr)
        return;
    // Clearing first makes the new names replace the old ones instead of joining them, so an empty
    // list leaves no dialogue cameras.
    conversations->ClearDialogueCameras();
    for (const std::string& name : names)
        conversations->AddDialogueCamera(name);
}

// The number returned is the handle that SetCaptionTimeout and RemoveCaption take.
int GameAnimWorld::AddCaptionForNoun(const char* text, int noun) {
    return GetCaptionHooks().AddCaptionForNoun(text, noun);
}

void GameAnimWorld::SetCaptionTimeout(int handle, int ms) {
    GetCaptionHooks().SetCaptionTimeout(handle, ms);
}

void GameAnimWorld::RemoveCaption(int handle) {
    GetCaptionHooks().RemoveCaption(handle);
}

void GameAnimWorld::PrepareNounColour(int noun) {
    GetCaptionHooks().PreloadFontForNoun(noun);
}
