#pragma once
// The case vocabulary (id 0 "NONE") and each case's priority: the index tries the cases of a
// noun and verb from the highest priority down.

#include <string>

class CaseTable {
public:
    static constexpr int kCount = 1573;

    static bool IsValid(int caseId) { return caseId >= 0 && caseId < kCount; }
    // "" outside the table.
    static std::string GetName(int caseId);
    static bool Lookup(const char* name, int& caseId);
    static int GetId(const char* name);
};

// -1 outside the table (as "NONE").
int GetCasePriority(int caseId);
