// Script commands on the story flags of the flag manager.
#include "app/world/base/world_roots.h"
#include "app/world/script/generics.h"
#include "app/world/story/flag_mgr.h"
#include "app/world/story/flag_tables.h"

namespace {
// A name that is no flag (or no flag manager) changes nothing and says so.
int SetNamedFlag(const char* name, bool set) {
    int flag = -1;
    FlagMgr* flags = GetFlagMgr();
    if (flags == nullptr || name == nullptr || !FlagTable::Lookup(name, flag) || flag < 0)
        return 1;
    flags->SetGameFlag(flag, set);
    return 0;
}
} // namespace

int Generics::SetFlag(const char* name) {
    return SetNamedFlag(name, true);
}

int Generics::ClearFlag(const char* name) {
    return SetNamedFlag(name, false);
}

int Generics::GetFlag(int, int* result, const char* name) {
    int flag = -1;
    FlagMgr* flags = GetFlagMgr();
    // "Unknown" (-1) names no flag.
    if (flags == nullptr || name == nullptr || !FlagTable::Lookup(name, flag) || flag < 0)
        return 1;
    *result = flags->IsGameFlagSet(flag) ? 1 : 0;
    return 0;
}

int Generics::GetFlagInt(int, int* result, int flag) {
    // -1 names no flag, which is never set.
    FlagMgr* flags = GetFlagMgr();
    if (flags == nullptr || flag < -1 || (flag >= 0 && !FlagTable::IsValid(flag)))
        return 1;
    *result = flag >= 0 && flags->IsGameFlagSet(flag) ? 1 : 0;
    return 0;
}
