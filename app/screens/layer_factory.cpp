/*
 * Hands the layer manager a table of plain functions that make the concrete screens, the caption
 * manager and the options bar, and that save or delete them where needed. InstallLayerFactory
 * fills the table and has to run before the manager can make anything through it.
 */
#include "app/screens/layer_factory.h"

#include "app/screens/caption_mgr.h"
#include "app/screens/close_up_layer.h"
#include "app/screens/confirm_quit_layer.h"
#include "app/screens/controls_screen.h"
#include "app/screens/death_layer.h"
#include "app/screens/fingerprint_layer.h"
#include "app/screens/finished_layer.h"
#include "app/screens/game_layer.h"
#include "app/screens/help_screen.h"
#include "app/screens/inventory_layer.h"
#include "app/screens/lsr_layer.h"
#include "app/screens/modal_message_layer.h"
#include "app/screens/movie_layer.h"
#include "app/screens/pause_layer.h"
#include "app/screens/save_overlays.h"
#include "app/screens/time_block_layer.h"
#include "app/screens/title_layer.h"
#include "app/ui/layer_mgr.h"
#include "engine/storage/persist_state.h"

namespace {

// Each call makes a new layer, which the caller takes over. A type without a case gives null, so a
// new layer type needs a case here.
Layer* MakeLayer(int type) {
    switch (type) {
    case kLayerCloseUp:
        return new CloseUpLayer();
    case kLayerConfigControls:
        return new ConfigControlsLayer();
    case kLayerConfirmQuit:
        return new ConfirmQuitLayer();
    case kLayerFingerprint:
        return new FingerprintLayer();
    case kLayerGameHelp:
        return new GameHelpLayer();
    // Insets and scenes share one class; the type is not passed on to the layer.
    case kLayerInset:
    case kLayerScene:
        return new GameLayer();
    case kLayerInventory:
        return new InventoryLayer();
    case kLayerLSR:
        return new LSRLayer();
    case kLayerModalMessage:
        return new ModalMessageLayer();
    case kLayerMovie:
        return new MovieLayer();
    case kLayerPause:
        return new PauseLayer();
    case kLayerTimeBlock:
        return new TimeBlockLayer();
    case kLayerTitle:
        return new TitleLayer();
    case kLayerDeath:
        return new DeathLayer();
    case kLayerFinished:
        return new FinishedLayer();
    default:
        return nullptr;
    }
}

// KeepAsCore has to be called on the manager before a load can look for it.
CaptionMgr* MakeCaptionMgr() {
    auto* captions = new CaptionMgr();
    // One for the whole run: a load finds it again by its serial, so the layers' saved lists
    // hold it once and its captions come back into it.
    KeepAsCore(captions);
    return captions;
}

void DeleteCaptionMgr(CaptionMgr* captions) {
    delete captions;
}

// Saves a pointer to the manager and not a second copy of it; the reference lets a load set the
// caller's pointer.
bool PersistCaptionMgr(GPersistState& s, const char* name, CaptionMgr*& captions) {
    return PersistPointer(s, name, captions);
}

// Null here means that a bar already exists, not that making one failed.
EventHandler* MakeOptionsBar() {
    return RCBarPopper::Exists() ? nullptr : new RCBarPopper();
}

// The cast is not checked, so the handler passed in must be an RCBarPopper, such as MakeOptionsBar
// returns.
void PrepareOptionsBarForSave(EventHandler* bar) {
    static_cast<RCBarPopper*>(bar)->PrepareForSave();
}

} // namespace

void InstallLayerFactory() {
    LayerFactory factory;
    factory.makeLayer = &MakeLayer;
    factory.makeCaptionMgr = &MakeCaptionMgr;
    factory.deleteCaptionMgr = &DeleteCaptionMgr;
    factory.persistCaptionMgr = &PersistCaptionMgr;
    factory.makeOptionsBar = &MakeOptionsBar;
    factory.prepareOptionsBarForSave = &PrepareOptionsBarForSave;
    SetLayerFactory(factory);
}
