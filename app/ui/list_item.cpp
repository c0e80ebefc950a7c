/*
 * Registers list entries and their caller data with the runtime class system: constructors add the
 * instance to its class and destructors take it out, while ListItem also gives the class a
 * factory, its saved form and a deleter.
 */
#include "app/ui/list_item.h"

#include "engine/core/control.h"

GRuntimeClass ListItemData::sRuntimeClass("ListItemData", 1, sizeof(ListItemData),
                                          GRuntimeClass::kDefaultOrder, nullptr, nullptr, nullptr,
                                          0, nullptr);

ListItemData::ListItemData() {
    sRuntimeClass.AddInstance(this);
}

ListItemData::~ListItemData() {
    sRuntimeClass.RemoveInstance(this);
}

namespace {
void* MakeListItem() {
    return new ListItem();
}
} // namespace

GRuntimeClass ListItem::sRuntimeClass("ListItem", 1, sizeof(ListItem), GRuntimeClass::kDefaultOrder,
                                      &MakeListItem, &ListItem::PersistMembers, nullptr, 0, nullptr,
                                      &DeleteInstance<ListItem>);

ListItem::ListItem() {
    sRuntimeClass.AddInstance(this);
}

ListItem::ListItem(Control* control, ListItemData* data) : pControl(control), extraData(data) {
    sRuntimeClass.AddInstance(this);
}

ListItem::~ListItem() {
    sRuntimeClass.RemoveInstance(this);
    // The control goes with its entry; extraData is not deleted here, so its lifetime is the
    // caller's concern.
    delete pControl;
}
