// Script commands of the item screens that are games of their own: the fingerprint kit on an
// object, and the LSR book's pages.
#include "app/screens/fingerprint_layer.h"
#include "app/screens/lsr_layer.h"
#include "app/ui/interface_mgr.h"
#include "app/ui/layer_mgr.h"
#include "app/world/generics.h"

namespace {
// The book turns only while the player reads it.
int TurnBook(bool left) {
    LayerMgr* layers = GetLayerMgr();
    if (layers == nullptr || !layers->IsLayerOnTop(kLayerLSR))
        return 1;
    auto* book = dynamic_cast<LSRLayer*>(layers->GetLayer(kLayerLSR, false));
    if (book == nullptr)
        return 1;
    book->TurnPage(left);
    return 0;
}
} // namespace

int Generics::ShowFingerprintInterface(const char* noun) {
    return FingerprintLayer::Examine(noun) ? 0 : 1;
}

int Generics::TurnLSRPageLeft() {
    return TurnBook(true);
}

int Generics::TurnLSRPageRight() {
    return TurnBook(false);
}
