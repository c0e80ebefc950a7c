// The inventory's share of every stage build: its nouns, the actions every item has, and the
// inventory noun-verb-case files of the time block's day.
#include "app/world/stage/inventory_load.h"
#include "app/actions/action_data.h"
#include "app/actions/noun_list.h"
#include "app/actions/noun_table.h"
#include "app/actors/time_blocks.h"
#include "app/world/story/flag_tables.h"

#include <string>
#include <utility>
#include <vector>

namespace {
constexpr int kVerbInspect = 108;
constexpr int kVerbInspectUndo = 109;
constexpr int kVerbPickup = 170;
constexpr int kVerbScanner = 197;
constexpr int kCaseCloseUp = 227;
constexpr int kCaseTobyAllInv = 520;
constexpr int kCaseWrenAllInv = 617;
constexpr int kCaseInInventory = 687;
constexpr int kCaseNotCloseUp = 991;
// The scanner reads fingerprints from the sixth time block on.
constexpr int kFirstScannerTimeBlock = 6;

// Items that are handled by their own screens and scripts, not by the standard actions.
bool HasStandardActions(int item) {
    return !((item >= 65 && item <= 69) || item == 76 || (item >= 84 && item <= 103) ||
             item == 140);
}

constexpr const char* kSignNouns[] = {
    "LSR_AQUARIUS",  "LSR_PISCES",      "LSR_ARIES",    "LSR_TAURUS", "LSR_GEMINI",
    "LSR_CANCER",    "LSR_LEO",         "LSR_VIRGO",    "LSR_LIBRA",  "LSR_SCORPIO",
    "LSR_OPHIUCHUS", "LSR_SAGITTARIUS", "LSR_CAPRICORN"};

// A page of an item of several pages ("NOTE_PAGE2" of "NOTE") is held as the item itself: the
// name without its "_PAGE" and digit when that names a noun, else the name as it stands.
std::string HeldItemName(const std::string& name) {
    static constexpr const char kPage[] = "_PAGE";
    const std::size_t at = name.rfind(kPage);
    if (at == std::string::npos || at == 0 || at + sizeof(kPage) != name.size() ||
        name.back() < '0' || name.back() > '9')
        return name;
    const std::string item = name.substr(0, at);
    int noun = 0;
    return NounTable::Lookup(item.c_str(), noun) && noun != 0 ? item : name;
}

// Every item has these, so they are defaults: a row of the item files for the same noun,
// verb and case replaces one (a look that says the item's line as it opens the close-up).
void Add(ActionData& actions, int noun, int verb, int caseId, std::string text) {
    NVCActionBody body;
    body.action = std::move(text);
    body.isDefault = true;
    actions.AddAction(noun, verb, caseId, std::move(body), false);
}
} // namespace

void AddInventoryItemActions(int noun, ActionData& actions, bool sign, int timeBlock) {
    const std::string name = NounTable::GetName(noun);
    if (!sign)
        Add(actions, noun, kVerbPickup, kCaseInInventory,
            "SetEgoActiveInvItem(\"" + HeldItemName(name) + "\");");
    Add(actions, noun, kVerbInspect, kCaseNotCloseUp, "InventoryInspect(\"" + name + "\");");
    if (timeBlock >= kFirstScannerTimeBlock) {
        Add(actions, noun, kVerbScanner, kCaseTobyAllInv,
            "wait CallVexil(\"inv_all\",\"Scanner_Toby$\");");
        Add(actions, noun, kVerbScanner, kCaseWrenAllInv,
            "wait CallVexil(\"inv_all\",\"Scanner_Wren$\");");
    }
    Add(actions, noun, kVerbInspectUndo, kCaseCloseUp, "InventoryUnInspect();");
}

void LoadInventoryActions(int timeBlock, NounList& nouns, ActionData& actions) {
    for (int item = 0; item <= kLastInventoryItem; ++item) {
        const int noun = GetInvItemNoun(item);
        if (noun == 0)
            continue;
        nouns.AddNoun(noun, GetInvItemNounName(item));
        if (HasStandardActions(item))
            AddInventoryItemActions(noun, actions, false, timeBlock);
    }
    for (const char* sign : kSignNouns) {
        int noun = 0;
        // A game without the sign puzzle has no such nouns.
        if (!NounTable::Lookup(sign, noun) || noun == 0)
            continue;
        nouns.AddNoun(noun, sign);
        AddInventoryItemActions(noun, actions, true, timeBlock);
    }
    std::vector<std::string> files{"inv_all.nvc"};
    if (IsDay1TimeBlock(timeBlock))
        files.emplace_back("inv_1all.nvc");
    if (IsDay2TimeBlock(timeBlock) || IsDay3TimeBlock(timeBlock))
        files.emplace_back("inv_23all.nvc");
    if (IsDay3TimeBlock(timeBlock))
        files.emplace_back("inv_3all.nvc");
    files.push_back(std::string("inv_") + GetTimeBlockCode(timeBlock) + ".nvc");
    for (const std::string& file : files)
        actions.LoadFile(file.c_str());
}
