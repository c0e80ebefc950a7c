/*
 * Translates case names to ids and back over static vocabulary arrays, and looks up priorities by
 * id after a range check.
 */
#include "app/actions/case_table.h"

#include "app/actions/name_ids.h"
#include "app/actions/vocab_data.h"
#include "engine/core/string_utils.h"

using namespace vocab_data;

namespace {
const NameIds& Cases() {
    static const NameIds names(kCaseNames, kCaseCount);
    return names;
}
} // namespace

std::string CaseTable::GetName(int caseId) {
    return IsValid(caseId) ? kCaseNames[caseId] : "";
}

bool CaseTable::Lookup(const char* name, int& caseId) {
    caseId = 0;
    if (name == nullptr)
        return false;
    // NONE shares id 0 with a failed search, so it is matched first; the return value alone tells
    // them apart.
    if (StrEqualNoCase(name, "NONE"))
        return true;
    caseId = Cases().Find(name);
    return caseId != 0;
}

int CaseTable::GetId(const char* name) {
    int caseId = 0;
    Lookup(name, caseId);
    return caseId;
}

int GetCasePriority(int caseId) {
    return CaseTable::IsValid(caseId) ? kCasePriorities[caseId] : -1;
}
