// Script commands on the counts kept for both playable characters, topics left, game timers
// and the case conditions a developer adds and checks from the console.
#include "app/actions/case_table.h"
#include "app/actions/noun_table.h"
#include "app/actions/verb_table.h"
#include "app/world/base/world_roots.h"
#include "app/world/script/generics.h"
#include "app/world/stage/stage_mgr.h"
#include "app/world/story/flag_mgr.h"

namespace {
// A noun and a verb that is not a topic, both known; the noun within the counted rows.
bool CountedPair(const char* noun, const char* verb, int& n, int& v) {
    // A null name becomes -1, which fails the range test for the noun. Noun 0 passes, so a caller
    // that cannot use it has to refuse it itself, as SetGameTimer does.
    n = noun != nullptr ? NounTable::GetId(noun) : -1;
    v = verb != nullptr ? VerbTable::GetId(verb) : -1;
    return n >= 0 && n < FlagMgr::kChatCount && VerbTable::IsValid(v) &&
           !VerbTable::Get().IsTopic(v);
}

// 0 means no case, for a null or empty name too; AddCaseLogic and CheckCase both refuse it.
int KnownCase(const char* name) {
    return name != nullptr && *name != '\0' ? CaseTable::GetId(name) : 0;
}
} // namespace

int Generics::IncNounVerbCountBoth(const char* noun, const char* verb) {
    int n = 0, v = 0;
    FlagMgr* flags = GetFlagMgr();
    if (flags == nullptr || !CountedPair(noun, verb, n, v))
        return 1;
    flags->IncNounVerbCountBoth(n, v);
    return 0;
}

// A count outside 0 to 255 is refused and not clamped: 255 is stored, while 256 gives 1 and leaves
// the old counts alone.
int Generics::SetNounVerbCountBoth(const char* noun, const char* verb, int count) {
    int n = 0, v = 0;
    FlagMgr* flags = GetFlagMgr();
    if (flags == nullptr || !CountedPair(noun, verb, n, v) || count < 0 || count > 255)
        return 1;
    flags->SetNounVerbCountBoth(n, v, count);
    return 0;
}

// Noun 0 is refused along with unknown names. A missing flag manager is no failure but reads as no
// topics left.
int Generics::HasTopicsLeft(int, int* result, const char* noun) {
    FlagMgr* flags = GetFlagMgr();
    int n = 0;
    if (noun == nullptr || !NounTable::Lookup(noun, n) || n <= 0)
        return 1;
    *result = flags != nullptr && flags->HasTopicsLeft(n) ? 1 : 0;
    return 0;
}

// The timer is kept for a noun and verb pair, so noun 0 is refused here although CountedPair
// accepts it. A time of 0 ms is allowed, a negative one is not.
int Generics::SetGameTimer(const char* noun, const char* verb, int ms) {
    int n = 0, v = 0;
    StageMgr* stages = GetStageMgr();
    if (stages == nullptr || !CountedPair(noun, verb, n, v) || n == 0 || ms < 0)
        return 1;
    stages->SetGameTimer(n, v, ms);
    return 0;
}

int Generics::SetPamphletPage(int) {
    return 1;
}

// Conditions are gathered by repeated calls and take effect through CommitCaseLogic. A null logic
// text is handed on as an empty one.
int Generics::AddCaseLogic(const char* caseName, const char* logic) {
    FlagMgr* flags = GetFlagMgr();
    const int id = KnownCase(caseName);
    if (flags == nullptr || id == 0)
        return 1;
    // A program other than -1 means that the case logic is already compiled, so adding to it
    // starts over from a reset; with -1 the new condition joins those added before.
    if (flags->GetProgram() != -1)
        flags->ResetCaseLogic();
    return flags->AddCaseLogic(id, logic != nullptr ? logic : "") ? 0 : 1;
}

// Refused while a compiled program exists, so the order is to add or reset first and then commit.
// A second commit in a row therefore gives 1 once the first has produced a program.
int Generics::CommitCaseLogic() {
    FlagMgr* flags = GetFlagMgr();
    if (flags == nullptr || flags->GetProgram() != -1)
        return 1;
    flags->CommitCaseLogic();
    return 0;
}

int Generics::ResetCaseLogic() {
    FlagMgr* flags = GetFlagMgr();
    if (flags == nullptr)
        return 1;
    flags->ResetCaseLogic();
    return 0;
}

// Evaluates one case for a noun and verb as the flag manager sees it now. Noun 0 and case 0 are
// refused, but a topic is accepted as the verb, since CountedPair is not used here.
int Generics::CheckCase(int* result, const char* noun, const char* verb, const char* caseName) {
    FlagMgr* flags = GetFlagMgr();
    const int n = noun != nullptr ? NounTable::GetId(noun) : 0;
    const int v = verb != nullptr ? VerbTable::GetId(verb) : -1;
    const int c = KnownCase(caseName);
    if (flags == nullptr || n <= 0 || !VerbTable::IsValid(v) || c == 0)
        return 1;
    *result = flags->EvaluateCase(n, v, c) ? 1 : 0;
    return 0;
}
