#include "app/screens/fingerprint_items.h"
#include "app/screens/fingerprint_layer.h"

#include "engine/display/hide_cursor.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_state.h"

#include <algorithm>
#include <string>

bool FingerprintLayer::PersistMembers(void* object, GPersistState& s, int) {
    auto* layer = static_cast<FingerprintLayer*>(object);
    bool ok = PersistPoint(s, "mOrigin", layer->mOrigin, GPoint());
    ok = PersistPoint(s, "cursorLocation", layer->cursorLocation, GPoint()) && ok;
    ok = PersistInt(s, "printState", layer->printState, kNoTool) && ok;
    ok = PersistInt(s, "printItem", layer->printItem, -1) && ok;
    ok = PersistBool(s, "printUncovered", layer->printUncovered, false) && ok;
    ok = PersistBool(s, "fAlreadyWarned", layer->fAlreadyWarned, false) && ok;
    ok = PersistInt(s, "numPrints", layer->numPrints, 0) && ok;
    ok = PersistInt(s, "whichPrint", layer->whichPrint, 0) && ok;
    ok = PersistInt(s, "noPrintCounter", layer->noPrintCounter, 0) && ok;
    for (int i = 0; i < kPrintControls; ++i) {
        // Each print keeps a name of its own, so all seven come back.
        const std::string name = "blitFx[" + std::to_string(i) + "]";
        ok = PersistBlitFx(s, name.c_str(), layer->blitFx[i], GBlitFx()) && ok;
    }
    ok = PersistRect(s, "BrushRect", layer->BrushRect, GRect()) && ok;
    ok = PersistRect(s, "TapeRect", layer->TapeRect, GRect()) && ok;
    ok = PersistRect(s, "PowderRect", layer->PowderRect, GRect()) && ok;
    ok = PersistRect(s, "CardRect", layer->CardRect, GRect()) && ok;
    ok = PersistRect(s, "InterfaceRect", layer->InterfaceRect, GRect()) && ok;
    // The hider is not an object of the save: what is kept is whether a tool hid the pointer.
    bool hiding = layer->pHideCursor != nullptr;
    ok = PersistBool(s, "pHideCursor", hiding, false) && ok;
    if (s.IsSaving())
        return ok;

    // A save out of range is put back in range: no row, no tool; never more prints than the
    // row has or the kit shows.
    const FingerprintItem* row = FingerprintItemTable::Get(layer->printItem);
    if (row == nullptr)
        layer->printItem = -1;
    layer->printState =
        std::clamp(layer->printState, static_cast<int>(kNoTool), static_cast<int>(kTapeWithPrint));
    if (row == nullptr)
        layer->printState = kNoTool;
    const int most = row != nullptr ? std::min(row->printCount, kPrintControls) : 0;
    layer->numPrints = std::clamp(layer->numPrints, 0, most);
    layer->whichPrint = std::clamp(layer->whichPrint, 0, std::max(layer->numPrints - 1, 0));
    layer->noPrintCounter = std::max(layer->noPrintCounter, 0);
    for (int i = 0; i < kPrintControls; ++i) {
        GBlitFx& fx = layer->blitFx[i];
        fx.mSrcOpacity = std::clamp(fx.mSrcOpacity, 0.0f, 1.0f);
        fx.mDstOpacity = std::clamp(fx.mDstOpacity, 0.0f, 1.0f);
        layer->mPrints[i].mBlitFx = fx;
        layer->mPrints[i].mUseBlitFx = true;
    }
    layer->pHideCursor.reset();
    if (hiding && layer->printState != kNoTool)
        layer->pHideCursor = std::make_unique<HideCursor>();
    return ok;
}
