#pragma once
// Short forms the vocabulary tests use: the ids of names in the game's tables, and a ".nvc"
// text read as if it were a file.
#include "app/actions/action_data.h"
#include "app/actions/case_table.h"
#include "app/actions/noun_table.h"
#include "app/actions/verb_table.h"
#include "engine/core/line_reader.h"

#include <string>

inline int N(const char* name) {
    return NounTable::GetId(name);
}
inline int V(const char* name) {
    return VerbTable::GetId(name);
}
inline int C(const char* name) {
    return CaseTable::GetId(name);
}

inline void Load(ActionData& data, const std::string& text) {
    TextLineSource lines(text);
    data.LoadLines(lines, "test.nvc");
}
