#pragma once
// What the fingerprint kit knows of each object it can examine: the object's picture, where
// its prints lie, and what brushing, lifting and carding a print mean for the story. The rows
// are the game's content; the kit's code reads them and holds no object of its own.
#include "engine/core/rect.h"

#include <span>

// What placing a lifted print on the card does, in this order: the item (and the kit as the
// active item), flags, a score event, a comment line, and how the examination ends.
struct FingerprintOutcome {
    enum End : int { kStayOpen = 0, kCloseNow = 1, kCloseAfterLine = 2 };
    // The item the card gives; null: the row's print item.
    const char* item = nullptr;
    // Rows with several prints name the lifted print by this prefix and its number instead.
    const char* labelPrefix = nullptr;
    const char* flags[2] = {};
    const char* scoreEvent = nullptr;
    const char* line = nullptr;
    // A story variable counting how often the line was said (its count goes with the line).
    const char* lineCounter = nullptr;
    int end = kStayOpen;
    // Rows whose print needs a witness: the card only says the line, and its end starts the
    // talk about whose print it is (the layer's folder or paper code). The talk's answer comes
    // back as 1000 to 1998; kMatchAnswer is the topic that names the print's owner.
    static constexpr int kMatchAnswer = 1001;
    int askCode = 0;
    // Set to 1 once the talk matched the print: later cards give the match without asking.
    const char* answerVar = nullptr;
    // Said first, whatever the answer.
    const char* answerLine = nullptr;
    // Any other answer only labels the print with this item.
    const char* labelItem = nullptr;
};

struct FingerprintItem {
    static constexpr int kMaxPrints = 7;
    const char* object = nullptr;
    // The print item the object can give; null for none.
    const char* printItem = nullptr;
    // "fp_" and a short code; the prints are this name with "_p1" ... (their alpha channels
    // with "a" added).
    const char* picture = nullptr;
    GPoint picturePos;
    // The prints, each at its place in the design area; none: an object that carries none.
    int printCount = 0;
    GPoint prints[kMaxPrints] = {};
    // A print stays hidden while its flag is set (its label is had already).
    const char* printHiddenBy[kMaxPrints] = {};
    // Said once, when a print is first more than half uncovered.
    const char* firstPrintLine = nullptr;
    // Rows whose prints each have their own line instead: said the first time that print is
    // more than half uncovered, its flag then marking it said for the rest of the game.
    const char* printLines[kMaxPrints] = {};
    const char* printLineSaid[kMaxPrints] = {};
    // Said after long brushing of an object without prints; the screen closes when it ends.
    const char* noPrintLine = nullptr;
    // The line also raises the object's count with the kit.
    bool noPrintCountsUse = false;
    FingerprintOutcome outcome;
};

class FingerprintItemTable {
public:
    static std::span<const FingerprintItem> Rows();
    // The row of the object's noun id, -1 when the object has no row.
    static int FindItemRow(int noun);
    static const FingerprintItem* Get(int row);
};
