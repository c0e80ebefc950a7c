#pragma once
// The inventory's share of every stage build: the item nouns, the actions every item has and
// the inventory noun-verb-case files of the time block's day.
class ActionData;
class NounList;

// The item rows the inventory holds (row 0 is no item).
constexpr int kLastInventoryItem = 141;

// Stage build: the item nouns, their built-in actions and the day's "inv_" files.
void LoadInventoryActions(int timeBlock, NounList& nouns, ActionData& actions);
// SCANNER actions come with time blocks from the sixth on.
void AddInventoryItemActions(int noun, ActionData& actions, bool sign, int timeBlock);
