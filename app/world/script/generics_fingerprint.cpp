// Script commands of the item screens that are games of their own: the fingerprint kit on an
// object, and the LSR book's pages.
#include "app/ui/interface_mgr.h"
#include "app/ui/layer_mgr.h"
#include "app/world/base/game_screen_hooks.h"
#include "app/world/script/generics.h"

namespace {
// The book turns only while the player reads it.
int TurnBook(bool left) {
    LayerMgr* layers = GetLayerMgr();
    if (layers == nullptr || !layers->IsLayerOnTop(kLayerLSR))
        return 1;
    return GetGameScreenHooks().TurnLsrPage(left) ? 0 : 1;
}
} // namespace

int Generics::ShowFingerprintInterface(const char* noun) {
    return GetGameScreenHooks().ExamineFingerprint(noun) ? 0 : 1;
}

int Generics::TurnLSRPageLeft() {
    return TurnBook(true);
}

int Generics::TurnLSRPageRight() {
    return TurnBook(false);
}
