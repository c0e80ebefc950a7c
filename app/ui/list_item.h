#pragma once
// One entry of a list box: its control (owned), the caller's data and an id.
#include "engine/core/runtime_class.h"

class GPersistState;
class Control;

// The base of whatever a caller hangs on a list entry.
class ListItemData {
    G_DECLARE_RUNTIME_CLASS()
    ListItemData();
    virtual ~ListItemData();
};

class ListItem {
    G_DECLARE_RUNTIME_CLASS()
    ListItem();
    ListItem(Control* control, ListItemData* data);
    ~ListItem();
    ListItem(const ListItem&) = delete;
    ListItem& operator=(const ListItem&) = delete;
    static bool PersistMembers(void* object, GPersistState& state, int version);

    Control* pControl = nullptr;
    ListItemData* extraData = nullptr;
    int mID = 0;
};
