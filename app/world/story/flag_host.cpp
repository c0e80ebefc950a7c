#include "app/world/story/flag_host.h"

bool FlagHost::WasTopicUsed(int, int, int, bool) {
    return false;
}
int FlagHost::GetEgoNoun() {
    return 0;
}
bool FlagHost::IsLayerOnTop(int) {
    return false;
}
NounList* FlagHost::GetNounList() {
    return nullptr;
}
void FlagHost::SelectInventoryItem(int) {}
void FlagHost::RefreshInventory() {}
