/*
 * Answers the flag code's questions by asking the managers of the running game at each call, with
 * false or null where the dialogue, layer or action manager is absent.
 */
#include "app/world/game/game_flag_host.h"

#include "app/actions/action_mgr.h"
#include "app/actions/dialogue_mgr.h"
#include "app/ui/interface_mgr.h"
#include "app/ui/layer_mgr.h"
#include "app/world/base/game_screen_hooks.h"
#include "app/world/game/app.h"

bool GameFlagHost::WasTopicUsed(int noun, int verb, int caseId, bool egoIsToby) {
    DialogueMgr* dialogue = GetDialogueMgr();
    return dialogue != nullptr && dialogue->WasTopicUsed(noun, verb, caseId, egoIsToby);
}

// Comes from the action manager's static world, so it needs no manager instance and has no null
// case.
int GameFlagHost::GetEgoNoun() {
    return ActionMgr::GetWorld().GetEgoNoun();
}

bool GameFlagHost::IsLayerOnTop(int layerType) {
    LayerMgr* layers = GetLayerMgr();
    return layers != nullptr && layers->IsLayerOnTop(layerType);
}

NounList* GameFlagHost::GetNounList() {
    ActionMgr* actions = GetActionMgr();
    return actions != nullptr ? actions->GetCurrentNouns() : nullptr;
}

// The row is ignored: the screen hook takes no argument.
void GameFlagHost::SelectInventoryItem(int) {
    GetGameScreenHooks().SelectInventoryItem();
}

void GameFlagHost::RefreshInventory() {
    GetGameScreenHooks().RebuildInventory();
}
