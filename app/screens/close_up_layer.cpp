/*
 * Shows the picture of one inventory row over the whole screen and takes it away again. Inspect
 * stores the row in mItem and has the layer manager open the layer; OnLayerMessage1032 then builds
 * the plate from mItem, so the row must be set before the opening. The plate belongs to the layer
 * and goes through DeletePlate, both when the layer leaves the top and when it is destroyed. A
 * load fills the same pointers through PersistMembers, and AdoptLoadedPlates decides which of them
 * the layer may own. Notify closes the layer for an exit, while OnStateMessage pops it once the
 * item is gone.
 */
#include "app/screens/close_up_layer.h"
#include "app/screens/rc_bar_popper.h"

#include "app/actions/action_mgr.h"
#include "app/actions/noun_list.h"
#include "app/screens/caption_mgr.h"
#include "app/ui/exit_button.h"
#include "app/screens/inventory_layer.h"
#include "app/ui/interface_mgr.h"
#include "app/ui/layer_mgr.h"
#include "app/world/game/app.h"
#include "app/world/stage/plate.h"
#include "app/world/story/flag_mgr.h"
#include "app/world/story/flag_tables.h"
#include "engine/storage/container_persist.h"
#include "engine/storage/persist_graph.h"
#include "engine/storage/persist_state.h"

#include <algorithm>
#include <iterator>
#include <span>

namespace {
GRuntimeClass* const kCloseUpLayerBases[] = {&Layer::sRuntimeClass, &GNotifyTarget::sRuntimeClass};
constexpr int kCtrl = 16;
constexpr int kKeyEscape = 27;
constexpr int kVerbInspectUndo = 109;
constexpr int kStateActionCleared = 8;
// Game content: the notebook's close-up stays open when it is handed over, and a letter's
// later page, which is shown but never held. Named, so that items added to the table do not
// move them.
constexpr const char* kStaysOpen[] = {"NOTEBOOK", "NOTE_PAGE2"};

void* MakeCloseUpLayer() {
    return new CloseUpLayer(BroadcastTarget::LoadPath{});
}
} // namespace

// Order 200: loads before the layer manager takes the layers a save holds.
GRuntimeClass CloseUpLayer::sRuntimeClass("CloseUpLayer", 2, sizeof(CloseUpLayer), 200,
                                          &MakeCloseUpLayer, &CloseUpLayer::PersistMembers, nullptr,
                                          2, kCloseUpLayerBases, &DeleteInstance<CloseUpLayer>);

CloseUpLayer::CloseUpLayer() : Layer(GetScreenRect()), mBackdrop(GetScreenRect(), 0, 1.0f) {
    sRuntimeClass.AddInstance(this);
    const GRect screen = GetScreenRect();
    mBackdrop.SetRect(screen);
    // The backdrop is made visible here but becomes a child in OnLayerMessage1032, since it has to
    // lie behind a plate that does not exist yet.
    mBackdrop.Show(true);
    JoinRCBarPopper(*this);
    if (CaptionMgr* captions = GetCaptionMgr())
        AddChild(captions, false);
    mHasExit = LoadExitButton(mExit, this, "closeupexit");
    AddChildBack(&mExit, true);
    Show(true);
}

// The load path registers the instance and leaves the members to the persistence code; the
// destructor's RemoveInstance matches either constructor.
CloseUpLayer::CloseUpLayer(BroadcastTarget::LoadPath path)
    : Layer(path), GNotifyTarget(GNotifyTarget::LoadPath{}), mBackdrop(path), mExit(path) {
    sRuntimeClass.AddInstance(this);
}

CloseUpLayer::~CloseUpLayer() {
    DeletePlate();
    // Only a load fills the pages, and the layer owns what it took from the load.
    for (Plate*& page : mPages) {
        if (page == nullptr)
            continue;
        // A plate leaves the child list before it is deleted, or the layer would keep a child
        // pointer to freed memory.
        RemoveChild(page);
        delete page;
        page = nullptr;
    }
    sRuntimeClass.RemoveInstance(this);
}

// Each persist call stands to the left of "&& ok", so a failed member does not keep the following
// ones from being read or written, while the failure still reaches the result.
bool CloseUpLayer::PersistMembers(void* object, GPersistState& s, int) {
    auto* layer = static_cast<CloseUpLayer*>(object);
    bool ok = PersistInvItemAsText(s, "mItem", layer->mItem, 0);
    ok = PersistPointer(s, "mCloseUp", layer->mCloseUp) && ok;
    {
        GPersistScope pages(s, "pages", GPersistScope::kGroup);
        std::span<Plate*> pageList(layer->mPages);
        ok = PersistPointerArray<Plate>(s, pageList) && ok;
    }
    if (!s.IsSaving())
        layer->AdoptLoadedPlates(s);
    return ok;
}

void CloseUpLayer::AdoptLoadedPlates(GPersistState& s) {
    // A crafted save must not give this layer a plate another owner deletes, nor one plate
    // twice.
    GPersistLoader* loader = s.GetLoader();
    const auto adopt = [&](Plate*& plate) {
        // A plate that cannot be claimed is forgotten, not deleted, because somebody else may own
        // it. Without a loader nothing can be claimed, so the pointer is cleared then too.
        if (plate != nullptr && (loader == nullptr || !loader->Claim(plate)))
            plate = nullptr;
    };
    adopt(mCloseUp);
    for (Plate*& page : mPages)
        adopt(page);
    // mHasExit is not among the members persisted above; it follows from whether the exit button
    // has an up picture after the load.
    mHasExit = mExit.mUpSprite != 0;
}

bool CloseUpLayer::Inspect(int item) {
    LayerMgr* layers = GetLayerMgr();
    auto* layer = layers != nullptr
                      ? dynamic_cast<CloseUpLayer*>(layers->GetLayer(kLayerCloseUp, true))
                      : nullptr;
    if (layer == nullptr)
        return false;
    // The row has to be in place before OpenLayer, because the plate is made from mItem when the
    // layer comes to the top.
    layer->mItem = item;
    return layers->OpenLayer(kLayerCloseUp, 1);
}

void CloseUpLayer::UnInspect() {
    if (LayerMgr* layers = GetLayerMgr();
        layers != nullptr && layers->IsLayerInStack(kLayerCloseUp))
        layers->CloseLayer(kLayerCloseUp);
}

// Row 0 never stays open. The names are looked up at each call, and a name the table does not have
// simply matches no row.
bool CloseUpLayer::StaysOpen(int item) {
    return item != 0 &&
           std::any_of(std::begin(kStaysOpen), std::end(kStaysOpen), [item](const char* name) {
               int row = 0;
               return InvItemTable::Lookup(name, row) && row == item;
           });
}

void CloseUpLayer::DeletePlate() {
    if (mCloseUp == nullptr)
        return;
    RemoveChild(mCloseUp);
    delete mCloseUp;
    // The cleared pointer lets the next call return early, for instance when the destructor runs
    // after OnLayerMessage1033 has already deleted the plate.
    mCloseUp = nullptr;
}

void CloseUpLayer::OnLayerMessage1032(ParentControl* previous, ParentControl* top) {
    Layer::OnLayerMessage1032(previous, top);
    // A plate can still be here, for example one taken from a load; overwriting the pointer would
    // leak it and leave it among the children.
    DeletePlate();
    const GRect screen = GetScreenRect();
    SpritePlateSpec desc;
    desc.noun = GetInvItemNoun(mItem);
    LayerMgr* layers = GetLayerMgr();
    auto* inventory = layers != nullptr
                          ? dynamic_cast<InventoryLayer*>(layers->GetLayer(kLayerInventory, true))
                          : nullptr;
    // Without an inventory layer to ask, the plate gets a fixed picture name, so a plate is built
    // either way.
    desc.name = inventory != nullptr ? inventory->GetCloseUpName(mItem) : "undefined6_alpha";
    desc.pos = GPoint(screen.left, screen.top);
    mCloseUp = new Plate(desc);
    mCloseUp->CenterIn(screen);
    // AddChildBack puts a child behind those already there. The backdrop is therefore taken out
    // and added again after the plate; left in its old place it would cover the new picture.
    RemoveChild(&mBackdrop);
    AddChildBack(mCloseUp, true);
    AddChildBack(&mBackdrop, true);
}

void CloseUpLayer::OnLayerMessage1033(ParentControl*, ParentControl*) {
    RemoveChild(&mBackdrop);
    DeletePlate();
}

// The close-up goes after a cleared action unless the ego still has the item or StaysOpen lists
// it. With no flag manager to ask, the item counts as not held and StaysOpen alone decides.
void CloseUpLayer::OnStateMessage(int state) {
    Layer::OnStateMessage(state);
    if (state != kStateActionCleared)
        return;
    App* app = GetApp();
    FlagMgr* flags = app != nullptr ? app->mFlagMgr : nullptr;
    if (flags != nullptr && flags->DoesEgoHaveInvItem(mItem))
        return;
    if (StaysOpen(mItem))
        return;
    Pop();
}

void CloseUpLayer::OnScreenChange(GSize oldScreen, const GRect& oldDesign, const GRect& newDesign) {
    Layer::OnScreenChange(oldScreen, oldDesign, newDesign);
    const GRect screen = GetScreenRect();
    // The button keeps its distance from the lower left corner: with a screen bottom of 480 it
    // moves to (5, 445).
    mExit.MoveTo(GPoint(5, screen.bottom - 35));
    mBackdrop.SetRect(screen);
    if (mCloseUp != nullptr)
        mCloseUp->CenterIn(screen);
    for (Plate* page : mPages)
        if (page != nullptr)
            page->CenterIn(screen);
}

// The child handlers get the key first. Escape closes the layer from here when there is no exit
// button; with one, a key the children did not take is reported as unhandled.
bool CloseUpLayer::OnKeyDown(int key, int flags) {
    if (DispatchAll([&](EventHandler* h) { return h->OnKeyDown(key, flags); }))
        return true;
    if (key != kKeyEscape || mHasExit)
        return false;
    Notify(kExitCode);
    return true;
}

// A click with Ctrl held on the picture runs the kVerbInspectUndo action of the plate's noun,
// provided that noun has a valid case for it. In all other cases the click goes on to the base
// layer.
bool CloseUpLayer::OnClick(GPoint point, int flags) {
    if ((flags & kCtrl) != 0 && mCloseUp != nullptr && mCloseUp->ContainsPoint(point)) {
        ActionMgr* actions = GetActionMgr();
        NounList* nouns = actions != nullptr ? actions->GetCurrentNouns() : nullptr;
        NounObject* object = nouns != nullptr ? nouns->GetObject(mCloseUp->mNoun) : nullptr;
        if (object != nullptr && object->HasValidCase(kVerbInspectUndo)) {
            actions->ExecuteAction(mCloseUp->mNoun, kVerbInspectUndo, object, true, false);
            return true;
        }
    }
    return Layer::OnClick(point, flags);
}

void CloseUpLayer::Notify(int code) {
    if (code != kExitCode)
        return;
    if (LayerMgr* layers = GetLayerMgr())
        layers->CloseLayer(kLayerCloseUp);
}
