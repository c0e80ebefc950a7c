#pragma once
// The flag manager's view of the running game: the ego of the current scene, the layer on
// top, the actions' current noun list, and the inventory screen told of changes to what the
// ego holds. Topics stay the quiet host's until the dialogue manager answers them.
#include "app/world/flag_host.h"

class GameFlagHost : public FlagHost {
public:
    int GetEgoNoun() override;
    bool IsLayerOnTop(int layerType) override;
    NounList* GetNounList() override;
    void SelectInventoryItem(int row) override;
    void RefreshInventory() override;
};
