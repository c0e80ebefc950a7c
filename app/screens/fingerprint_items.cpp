#include "app/screens/fingerprint_items.h"

#include "app/actions/noun_table.h"

#include <iterator>

namespace {
using Outcome = FingerprintOutcome;

// The demo's objects: the crate carries one print that the card turns into an item, the lamp
// none (long brushing ends with a remark), the cellar's parchments several, each with its own
// remark and each lifted print labelled until all are, and the magazine one whose owner a talk
// must name before the card gives it.

// An object of the kit: its noun, its picture and where that lies.
FingerprintItem Object(const char* object, const char* picture, GPoint at) {
    FingerprintItem row;
    row.object = object;
    row.picture = picture;
    row.picturePos = at;
    return row;
}

// An object with one print, which the card turns into the item.
FingerprintItem OnePrint(const char* object, const char* picture, GPoint at, const char* item,
                         GPoint print) {
    FingerprintItem row = Object(object, picture, at);
    row.printItem = item;
    row.printCount = 1;
    row.prints[0] = print;
    return row;
}

FingerprintItem Crate() {
    FingerprintItem row =
        OnePrint("CRATE", "fp_crate", GPoint(400, 120), "CRATE_PRINT", GPoint(470, 200));
    row.firstPrintLine = "Ecse0000001";
    row.outcome.scoreEvent = "e_110a_cse_take_rope";
    row.outcome.line = "Ecse0000001";
    row.outcome.end = Outcome::kCloseAfterLine;
    return row;
}

FingerprintItem Lamp() {
    FingerprintItem row = Object("LAMP", "fp_lamp", GPoint(420, 100));
    row.noPrintLine = "Ecse0000001";
    row.noPrintCountsUse = true;
    return row;
}

FingerprintItem Parchments() {
    FingerprintItem row = Object("PARCHMENTS", "fp_parch", GPoint(400, 60));
    row.printCount = 3;
    row.prints[0] = GPoint(430, 120);
    row.prints[1] = GPoint(520, 220);
    row.prints[2] = GPoint(440, 330);
    row.printHiddenBy[0] = "ParchPrint1";
    row.printHiddenBy[1] = "ParchPrint2";
    row.printHiddenBy[2] = "ParchPrint3";
    row.printLines[0] = "cse0000002";
    row.printLines[1] = "cse0000003";
    row.printLines[2] = "cse0000004";
    row.printLineSaid[0] = "ParchSeen1";
    row.printLineSaid[1] = "ParchSeen2";
    row.printLineSaid[2] = "ParchSeen3";
    row.outcome.labelPrefix = "UNKNOWN_PRINT_";
    return row;
}

FingerprintItem Magazine() {
    FingerprintItem row =
        OnePrint("MAGAZINE", "fp_mag", GPoint(410, 110), "MAGAZINE_PRINT", GPoint(480, 250));
    row.outcome.askCode = 0xFFFE;
    row.outcome.line = "cse0000005";
    row.outcome.answerVar = "MagazineTalk";
    row.outcome.answerLine = "cse0000006";
    row.outcome.labelItem = "LABELLED_PRINT";
    row.outcome.scoreEvent = "e_110a_dmo_find_keyhole";
    row.outcome.end = Outcome::kCloseAfterLine;
    return row;
}

const FingerprintItem kRows[] = {Crate(), Lamp(), Parchments(), Magazine()};
} // namespace

std::span<const FingerprintItem> FingerprintItemTable::Rows() {
    return kRows;
}

int FingerprintItemTable::FindItemRow(int noun) {
    for (std::size_t i = 0; i < std::size(kRows); ++i)
        if (noun != 0 && NounTable::GetId(kRows[i].object) == noun)
            return static_cast<int>(i);
    return -1;
}

const FingerprintItem* FingerprintItemTable::Get(int row) {
    return row >= 0 && static_cast<std::size_t>(row) < std::size(kRows)
               ? &kRows[static_cast<std::size_t>(row)]
               : nullptr;
}
