/*
 * Gives the engine one constant table that pairs, for each vocabulary, a function from id to name
 * with one from name to id.
 */
#include "app/actions/game_vocabulary.h"

#include "app/actions/case_table.h"
#include "app/actions/locations.h"
#include "app/actions/noun_table.h"
#include "app/actions/verb_table.h"
#include "app/actors/time_blocks.h"
#include "engine/storage/name_tables.h"

namespace {

// The location and time block getters return C strings, so lambdas wrap them as std::string.
const GameNameTables kTables = {
    {&NounTable::GetName, &NounTable::Lookup},
    {&VerbTable::GetName, &VerbTable::Lookup},
    {&CaseTable::GetName, &CaseTable::Lookup},
    {[](int location) { return std::string(GetLocationCode(location)); }, &FindLocationByCode},
    {[](int timeBlock) { return std::string(GetTimeBlockCode(timeBlock)); }, &FindTimeBlockByCode},
};

} // namespace

void InstallGameVocabulary() {
    InstallGameNameTables(&kTables);
}
