// Script commands on the inventory: who holds which item, the ego's active item, and the
// inventory, close-up and LSR screens over the game view.
#include "app/actions/action_mgr.h"
#include "app/actions/fixed_nouns.h"
#include "app/ui/interface_mgr.h"
#include "app/ui/layer_mgr.h"
#include "app/world/base/game_screen_hooks.h"
#include "app/world/base/world_roots.h"
#include "app/world/script/generics.h"
#include "app/world/story/flag_mgr.h"
#include "app/world/story/flag_tables.h"

namespace {
// The item row whose inspection is the LSR's own screen rather than a close-up.
constexpr int kItemLsr = 72;

LayerMgr* Layers() {
    return GetLayerMgr();
}

// A name must be in the table and its row must be valid as well. Row is cleared first, so a null
// name leaves it at 0.
bool Item(const char* name, int& row) {
    row = 0;
    return name != nullptr && InvItemTable::Lookup(name, row) && InvItemTable::IsValid(row);
}

// The item's state, or false when there is no flag manager or no such item.
bool Status(const char* name, int& row, int& state) {
    FlagMgr* flags = GetFlagMgr();
    if (flags == nullptr || !Item(name, row))
        return false;
    state = flags->GetInvStatus(row);
    return true;
}

// No layer manager counts as not on top, so after a true answer callers may use Layers() without a
// null check.
bool OnTop(int type) {
    LayerMgr* layers = Layers();
    return layers != nullptr && layers->IsLayerOnTop(type);
}
} // namespace

// Asks about whoever is the ego now and returns 1 when there is none. The Toby and Wren commands
// read the item's status instead and need no ego.
int Generics::DoesEgoHaveInvItem(int* result, const char* name) {
    FlagMgr* flags = GetFlagMgr();
    int row = 0;
    if (flags == nullptr || !ActionMgr::GetWorld().HasEgo() || !Item(name, row))
        return 1;
    *result = flags->DoesEgoHaveInvItem(row) ? 1 : 0;
    return 0;
}

// An item that both hold counts for each of them, so this command and DoesWrenHaveInvItem can both
// answer 1.
int Generics::DoesTobyHaveInvItem(int* result, const char* name) {
    int row = 0, state = 0;
    if (!Status(name, row, state))
        return 1;
    *result = state == InvItemStatus_TobyHas || state == InvItemStatus_BothHave ? 1 : 0;
    return 0;
}

int Generics::DoesWrenHaveInvItem(int* result, const char* name) {
    int row = 0, state = 0;
    if (!Status(name, row, state))
        return 1;
    *result = state == InvItemStatus_WrenHas || state == InvItemStatus_BothHave ? 1 : 0;
    return 0;
}

// What one playable character takes, the other may already hold: then both have it.
int Generics::EgoTakeInvItem(const char* name) {
    int row = 0, state = 0;
    // An item both already hold is refused, since there is nothing left to take, and its status
    // and the active item stay as they are.
    if (!ActionMgr::GetWorld().HasEgo() || !Status(name, row, state) ||
        state == InvItemStatus_BothHave)
        return 1;
    // The new status depends on who takes and who holds. If Wren takes what Toby has, both have
    // it; from any other status left here it becomes hers alone. An ego who is neither of the two
    // gets 1 and nothing changes.
    const int ego = ActionMgr::GetWorld().GetEgoNoun();
    int taken = 0;
    if (ego == kNounTobiah)
        taken = state == InvItemStatus_WrenHas ? InvItemStatus_BothHave : InvItemStatus_TobyHas;
    else if (ego == kNounWren)
        taken = state == InvItemStatus_TobyHas ? InvItemStatus_BothHave : InvItemStatus_WrenHas;
    else
        return 1;
    // No null check is needed, because Status has already failed without a flag manager.
    FlagMgr* flags = GetFlagMgr();
    flags->SetInvStatus(row, taken, true);
    // Taking an item also makes it the ego's active one.
    flags->SetEgoActiveInvItem(row);
    return 0;
}

// EgoTakeInvItem stands last in the condition because it is the only part of it that changes
// anything. If it refuses, as when both already hold the combined item, neither part is used up.
int Generics::CombineInvItems(const char* first, const char* second, const char* combined) {
    int firstRow = 0, secondRow = 0;
    // Both parts must be known before anything changes, so a misspelt part leaves the items.
    if (!Item(first, firstRow) || !Item(second, secondRow) || EgoTakeInvItem(combined) != 0)
        return 1;
    // The flag manager must exist at this point, since EgoTakeInvItem succeeded through it.
    GetFlagMgr()->SetInvStatus(firstRow, InvItemStatus_Used, true);
    GetFlagMgr()->SetInvStatus(secondRow, InvItemStatus_Used, true);
    return 0;
}

int Generics::SetInvItemStatus(const char* name, const char* status) {
    FlagMgr* flags = GetFlagMgr();
    int row = 0, state = 0;
    // The text must parse as a status and must not lie below InvItemStatus_NotPlaced, so values
    // under that one cannot be set by a script.
    if (flags == nullptr || !Item(name, row) || status == nullptr ||
        !InvItemStatusFromString(status, state) || state < InvItemStatus_NotPlaced)
        return 1;
    flags->SetInvStatus(row, state, true);
    return 0;
}

int Generics::SetEgoActiveInvItem(const char* name) {
    FlagMgr* flags = GetFlagMgr();
    int row = 0;
    if (flags == nullptr || !Item(name, row))
        return 1;
    flags->SetEgoActiveInvItem(row);
    return 0;
}

int Generics::IsActiveInvItem(int* result, const char* name) {
    FlagMgr* flags = GetFlagMgr();
    int row = 0;
    if (flags == nullptr || !Item(name, row))
        return 1;
    *result = flags->GetEgoActiveInvItem() == row ? 1 : 0;
    return 0;
}

int Generics::ShowInventory() {
    LayerMgr* layers = Layers();
    if (layers == nullptr)
        return 1;
    // An inventory already on top counts as success, and no second one is opened.
    if (layers->IsLayerOnTop(kLayerInventory))
        return 0;
    return layers->OpenLayer(kLayerInventory, 1) ? 0 : 1;
}

int Generics::IsTopLayerInventory(int* result) {
    LayerMgr* layers = Layers();
    if (layers == nullptr)
        return 1;
    // Despite the command's name, the close-up and LSR screens count as the inventory too.
    const int type = layers->GetCurrentLayerType();
    *result = type == kLayerCloseUp || type == kLayerInventory || type == kLayerLSR ? 1 : 0;
    return 0;
}

int Generics::InventoryInspect(const char* name) {
    LayerMgr* layers = Layers();
    int row = 0;
    // One inspection at a time: while the LSR or a close-up is on top, another item is refused.
    if (layers == nullptr || OnTop(kLayerLSR) || OnTop(kLayerCloseUp) || !Item(name, row))
        return 1;
    if (row == kItemLsr)
        return layers->OpenLayer(kLayerLSR, 1) ? 0 : 1;
    return GetGameScreenHooks().InspectItem(row) ? 0 : 1;
}

int Generics::InventoryUnInspect() {
    // The two screens close by different routes, matching how InventoryInspect opens them: the
    // close-up through the game screen hooks, the LSR as a layer. With neither on top the command
    // returns 1.
    if (OnTop(kLayerCloseUp)) {
        GetGameScreenHooks().UnInspectItem();
        return 0;
    }
    if (OnTop(kLayerLSR)) {
        Layers()->CloseLayer(kLayerLSR);
        return 0;
    }
    return 1;
}
