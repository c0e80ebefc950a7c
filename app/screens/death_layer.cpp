/*
 * Shows the death screen, starts its music and scripts, and carries out the player's choice. Push
 * marks a restart as pending and OnLayerMessage1032 uses the mark up, so returning to the top
 * later only restores the picture. The picture is fitted and locked when the layer comes to the
 * top and dropped when it leaves the top, when a load starts or when the layer is destroyed.
 * Notify handles the buttons and needs the layer manager for it.
 */
#include "app/screens/death_layer.h"

#include "app/actions/action_mgr.h"
#include "app/actions/locations.h"
#include "app/screens/screen_layout.h"
#include "app/ui/button.h"
#include "app/ui/layer_mgr.h"
#include "app/world/game/app.h"
#include "app/world/sound/sound_track_mgr.h"
#include "app/world/stage/scene.h"
#include "app/world/stage/stage.h"
#include "app/world/stage/stage_mgr.h"
#include "engine/core/ui_message.h"
#include "engine/core/ventrix.h"
#include "engine/storage/container_persist.h"

namespace {
GRuntimeClass* const kDeathLayerBases[] = {&Layer::sRuntimeClass, &GNotifyTarget::sRuntimeClass};
const ScreenButton kButtons[] = {
    {{GPoint(181, 430), "ds_rtry_n", "ds_rtry_d", "ds_rtry_h", "ds_rtry_x", nullptr, nullptr, 'R',
      true, true, DeathLayer::kRetry},
     true,
     false},
    {{GPoint(280, 430), "ds_rest_n", "ds_rest_d", "ds_rest_h", "ds_rest_x", nullptr, nullptr, 'L',
      false, true, DeathLayer::kRestore},
     false,
     false},
    {{GPoint(379, 430), "ds_quit_n", "ds_quit_d", "ds_quit_h", "ds_quit_x", nullptr, nullptr, 'Q',
      true, true, DeathLayer::kQuit},
     false,
     true},
};
void* Make() {
    return new DeathLayer(BroadcastTarget::LoadPath{});
}
// Names the script of the present location. Without a stage manager or a code for the location it
// gives an empty string, since a std::string must not be built from null.
std::string LocationScript() {
    StageMgr* stages = GetStageMgr();
    const char* code = stages != nullptr ? GetLocationCode(stages->GetLocation()) : nullptr;
    return code != nullptr ? code : "";
}
} // namespace

GRuntimeClass DeathLayer::sRuntimeClass("DeathLayer", 1, sizeof(DeathLayer),
                                        GRuntimeClass::kDefaultOrder, &Make,
                                        &DeathLayer::PersistMembers, nullptr, 2, kDeathLayerBases,
                                        &DeleteInstance<DeathLayer>);

DeathLayer::DeathLayer() : Layer(GetScreenRect()) {
    sRuntimeClass.AddInstance(this);
    mButtons = AddScreenButtons(*this, this, kButtons);
    FitToScreen();
    Show(true);
}

DeathLayer::DeathLayer(BroadcastTarget::LoadPath path)
    : Layer(path), GNotifyTarget(GNotifyTarget::LoadPath{}) {
    sRuntimeClass.AddInstance(this);
}

DeathLayer::~DeathLayer() {
    DeleteButtons(*this, mButtons);
    DropPicture();
    sRuntimeClass.RemoveInstance(this);
}

void DeathLayer::FitToScreen() {
    FitPictureToScreen(*this, kPicture);
    PlaceButtonsOnScreen(*this, mButtons, kButtons);
}

// mLocked goes along because the sprite may have been locked in OnLayerMessage1032, and the lock
// has to end with the picture.
void DeathLayer::DropPicture() {
    DropLayerPicture(*this, mLocked);
}

void DeathLayer::Push(int pauseMode) {
    // Set before the base class pushes the layer, because the push can bring OnLayerMessage1032,
    // which reads the mark.
    mRestartPending = true;
    Layer::Push(pauseMode);
}

void DeathLayer::OnLayerMessage1032(ParentControl* previous, ParentControl* top) {
    Layer::OnLayerMessage1032(previous, top);
    // The picture was dropped when the layer last left the top, so it is fitted again before the
    // lock below, which needs a sprite.
    FitToScreen();
    // mLocked keeps this to one lock per picture, however often the layer comes to the top while
    // the picture is still held.
    if (!mLocked && mSprite != 0)
        if (Ventrix* engine = GetEngine()) {
            engine->LockSprite(mSprite);
            mLocked = true;
        }
    // Only the push starts the death's music and scripts: coming back from the quit
    // question must not run them again.
    if (!mRestartPending)
        return;
    // Cleared before the music and scripts start, so that they do not run twice if one of them
    // brings the layer to the top again.
    mRestartPending = false;
    ++mRestarts;
    if (SoundTrackMgr* tracks = GetSoundTrackMgr())
        tracks->PlaySoundTrack(kTrack, true);
    ActionMgr* actions = GetActionMgr();
    // The location's script is called only when an action can start; the scene's own restart
    // function below does not depend on that.
    if (actions != nullptr && actions->CanStartAction())
        actions->ExecuteCallVexil(LocationScript(), "Restart$", false, nullptr);
    if (StageMgr* stages = GetStageMgr())
        if (Stage* stage = stages->GetStage(); stage != nullptr && stage->GetScene() != nullptr)
            stage->GetScene()->CallSceneFunction("restart", GNotification());
}

void DeathLayer::OnLayerMessage1033(ParentControl* oldTop, ParentControl* newTop) {
    Layer::OnLayerMessage1033(oldTop, newTop);
    DropPicture();
}

void DeathLayer::OnMessage(int id) {
    Layer::OnMessage(id);
    // The picture and its lock are given up before the load replaces the game's state.
    if (id == kMsgLoadStarting)
        DropPicture();
}

void DeathLayer::OnScreenChange(GSize oldScreen, const GRect& oldDesign, const GRect& newDesign) {
    Layer::OnScreenChange(oldScreen, oldDesign, newDesign);
    FitToScreen();
}

void DeathLayer::Notify(int code) {
    App* app = GetApp();
    LayerMgr* layers = app != nullptr ? app->mLayerMgr : nullptr;
    if (layers == nullptr)
        return;
    if (code == kRetry) {
        // The death screen is closed before the location's PostDeath$ function is called, so that
        // script starts with the layer already told to go.
        layers->CloseLayer(kLayerDeath);
        if (ActionMgr* actions = GetActionMgr())
            actions->ExecuteCallVexil(LocationScript(), "PostDeath$", false, nullptr);
    } else if (code == kQuit) {
        // Quitting is not done here: the confirmation opens over this layer, and a "no" there
        // uncovers it again without a new restart.
        layers->OpenLayer(kLayerConfirmQuit, 0);
    }
}

// Only the buttons are persisted here; the lock on the picture is not, and OnLayerMessage1032
// takes it anew when it finds mLocked unset.
bool DeathLayer::PersistMembers(void* object, GPersistState& s, int) {
    auto* layer = static_cast<DeathLayer*>(object);
    return PersistSequence(s, "mButtons", layer->mButtons);
}
