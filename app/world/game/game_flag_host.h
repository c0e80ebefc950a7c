#pragma once
// The flag manager's view of the running game: the ego of the current scene, the layer on
// top, the actions' current noun list, the dialogue manager's used topics, and the inventory
// screen told of changes to what the ego holds.
#include "app/world/story/flag_host.h"

class GameFlagHost : public FlagHost {
public:
    bool WasTopicUsed(int noun, int verb, int caseId, bool egoIsToby) override;
    int GetEgoNoun() override;
    bool IsLayerOnTop(int layerType) override;
    NounList* GetNounList() override;
    void SelectInventoryItem(int row) override;
    void RefreshInventory() override;
};
