#pragma once
// What the flag manager asks of the rest of the game: the dialogue manager's record of
// asked topics, the stage manager's ego, the layer on top, the current noun list and the
// inventory layer. A quiet host answers until the game gives its own: no topic used, ego 0,
// no layer on top, no noun list, nothing to tell the inventory.

class NounList;

class FlagHost {
public:
    virtual ~FlagHost() = default;
    virtual bool WasTopicUsed(int noun, int verb, int caseId, bool egoIsToby);
    virtual int GetEgoNoun();
    virtual bool IsLayerOnTop(int layerType);
    virtual NounList* GetNounList();
    // The inventory layer (when on top) selects the new active item / rebuilds its list.
    virtual void SelectInventoryItem(int row);
    virtual void RefreshInventory();
};
