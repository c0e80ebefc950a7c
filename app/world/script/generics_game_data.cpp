// Script commands on the game's data: story variables, noun-verb, topic and chat counts, the
// score, where and when the player is, the verb chooser's modes and random numbers.
#include "app/actions/dialogue_mgr.h"
#include "app/actions/locations.h"
#include "app/actions/noun_table.h"
#include "app/actions/verb_table.h"
#include "app/actors/time_blocks.h"
#include "app/ui/interface_mgr.h"
#include "app/ui/layer_mgr.h"
#include "app/world/base/world_roots.h"
#include "app/world/script/generics.h"
#include "app/world/stage/stage_mgr.h"
#include "app/world/story/flag_mgr.h"
#include "app/world/story/flag_tables.h"
#include "app/world/story/score_events.h"
#include "app/world/story/score_mgr.h"
#include "engine/core/random.h"
#include "engine/core/ui_hooks.h"

#include <cmath>
#include <cstdint>

namespace {
// A variable the table names; "Unknown" (-1) is none.
bool Variable(const char* name, int& variable) {
    return name != nullptr && GameVarTable::Lookup(name, variable) && variable >= 0;
}

// A noun that counts can be kept for (the chat table's rows).
bool Noun(int noun) {
    // The bound is exclusive: kChatCount - 1 is the last noun accepted, and the -1 of a null name
    // fails the first test.
    return noun >= 0 && noun < FlagMgr::kChatCount;
}

// The out parameter is written even when the answer is false, so callers use it only after a true
// result.
bool Noun(const char* name, int& noun) {
    noun = name != nullptr ? NounTable::GetId(name) : -1;
    return Noun(noun);
}

// A verb of the right kind: a topic for the topic counts, any other verb for the others.
bool Verb(const char* name, bool topic, int& verb) {
    verb = name != nullptr ? VerbTable::GetId(name) : -1;
    // The validity test must come first, so that IsTopic is asked only about a verb the table has.
    return VerbTable::IsValid(verb) && VerbTable::Get().IsTopic(verb) == topic;
}

// Limits what the three set commands may store: 0 and 255 pass, -1 and 256 are refused before the
// flag manager is called.
bool Count(int count) {
    return count >= 0 && count <= 255;
}

// 1/32767 in single precision: a draw times it stays below 1.
constexpr float kRandomFactor = 1.0f / 32767.0f;
} // namespace

// On a return of 1 the caller's *result keeps its old value. The same holds for the other getters
// here that can fail, so a script's default survives a bad name.
int Generics::GetGameVariableInt(int, int* result, const char* name) {
    int variable = -1;
    FlagMgr* flags = GetFlagMgr();
    if (flags == nullptr || !Variable(name, variable))
        return 1;
    *result = flags->GetIntVariable(variable);
    return 0;
}

// Only the name is checked; the value is handed on as it is, without the 0 to 255 limit that the
// counts have.
int Generics::SetGameVariableInt(const char* name, int value) {
    int variable = -1;
    FlagMgr* flags = GetFlagMgr();
    if (flags == nullptr || !Variable(name, variable))
        return 1;
    flags->SetIntVariable(variable, value);
    return 0;
}

int Generics::IncGameVariableInt(const char* name) {
    int variable = -1;
    FlagMgr* flags = GetFlagMgr();
    if (flags == nullptr || !Variable(name, variable))
        return 1;
    // A read followed by a write of the whole value: a variable at 4 is stored as 5.
    flags->SetIntVariable(variable, flags->GetIntVariable(variable) + 1);
    return 0;
}

int Generics::GetNounVerbCount(int, int* result, const char* noun, const char* verb) {
    int n = -1, v = -1;
    FlagMgr* flags = GetFlagMgr();
    if (flags == nullptr || !Noun(noun, n) || !Verb(verb, false, v))
        return 1;
    *result = flags->GetNounVerbCount(n, v);
    return 0;
}

// Takes table numbers instead of names. A topic verb gives 0 here and leaves *result alone, while
// GetNounVerbCount returns 1 for the same verb, so callers must set *result beforehand.
int Generics::GetNounVerbCountInt(int, int* result, int noun, int verb) {
    FlagMgr* flags = GetFlagMgr();
    if (flags == nullptr || !Noun(noun) || !VerbTable::IsValid(verb))
        return 1;
    // A topic has no noun-verb count of its own.
    if (!VerbTable::Get().IsTopic(verb))
        *result = flags->GetNounVerbCount(noun, verb);
    return 0;
}

int Generics::IncNounVerbCount(const char* noun, const char* verb) {
    int n = -1, v = -1;
    FlagMgr* flags = GetFlagMgr();
    if (flags == nullptr || !Noun(noun, n) || !Verb(verb, false, v))
        return 1;
    flags->IncNounVerbCount(n, v);
    return 0;
}

int Generics::SetNounVerbCount(const char* noun, const char* verb, int count) {
    int n = -1, v = -1;
    FlagMgr* flags = GetFlagMgr();
    // All four checks stand before the write, so a bad noun, verb or count leaves the stored count
    // as it was.
    if (flags == nullptr || !Noun(noun, n) || !Verb(verb, false, v) || !Count(count))
        return 1;
    flags->SetNounVerbCount(n, v, count);
    return 0;
}

int Generics::GetTopicCount(int, int* result, const char* noun, const char* verb) {
    int n = -1, v = -1;
    FlagMgr* flags = GetFlagMgr();
    // Asking Verb for a topic makes this the counterpart of GetNounVerbCount: a verb that one
    // accepts is refused here, and the other way round.
    if (flags == nullptr || !Noun(noun, n) || !Verb(verb, true, v))
        return 1;
    *result = flags->GetTopicCount(n, v);
    return 0;
}

int Generics::GetTopicCountInt(int, int* result, int noun, int verb) {
    FlagMgr* flags = GetFlagMgr();
    if (flags == nullptr || !Noun(noun) || !VerbTable::IsValid(verb))
        return 1;
    // The mirror of GetNounVerbCountInt: a verb that is not a topic still returns 0, with *result
    // left untouched.
    if (VerbTable::Get().IsTopic(verb))
        *result = flags->GetTopicCount(noun, verb);
    return 0;
}

int Generics::SetTopicCount(const char* noun, const char* verb, int count) {
    int n = -1, v = -1;
    FlagMgr* flags = GetFlagMgr();
    if (flags == nullptr || !Noun(noun, n) || !Verb(verb, true, v) || !Count(count))
        return 1;
    flags->SetTopicCount(n, v, count);
    return 0;
}

// Chat counts are kept per noun alone, so no verb is looked up.
int Generics::GetChatCount(int, int* result, const char* noun) {
    int n = -1;
    FlagMgr* flags = GetFlagMgr();
    if (flags == nullptr || !Noun(noun, n))
        return 1;
    *result = flags->GetChatCount(n);
    return 0;
}

int Generics::GetChatCountInt(int, int* result, int noun) {
    FlagMgr* flags = GetFlagMgr();
    if (flags == nullptr || !Noun(noun))
        return 1;
    *result = flags->GetChatCount(noun);
    return 0;
}

int Generics::SetChatCount(const char* noun, int count) {
    int n = -1;
    FlagMgr* flags = GetFlagMgr();
    if (flags == nullptr || !Noun(noun, n) || !Count(count))
        return 1;
    flags->SetChatCount(n, count);
    return 0;
}

// Returns 0 for every event name the table knows, so success does not tell the script that the
// score has moved.
int Generics::ChangeScore(const char* name) {
    const WorldRoots& roots = GetWorldRoots();
    int event = 0;
    if (roots.scoreMgr() == nullptr || name == nullptr || !ScoreEventTable::Lookup(name, event))
        return 1;
    // An event already awarded, or excluded by its partner, changes nothing.
    roots.scoreMgr()->Award(event);
    return 0;
}

int Generics::GetScore(int, int* result) {
    // Without a score manager the score reads as 0 and the command still succeeds, unlike the
    // getters that need the flag manager.
    const WorldRoots& roots = GetWorldRoots();
    *result = roots.scoreMgr() != nullptr ? roots.scoreMgr()->GetScore() : 0;
    return 0;
}

int Generics::IncreaseScore(int) {
    return 1;
}

// A fresh game's data without a restart: the story's flags and counts, the topics already
// talked through and the score. The case logic and the maximum score stay.
int Generics::ResetGameData() {
    if (!HasApp())
        return 1;
    // Each manager is optional: one that is absent is skipped, the others are still reset and the
    // command returns 0.
    const WorldRoots& roots = GetWorldRoots();
    if (roots.flagMgr() != nullptr)
        roots.flagMgr()->ResetAll();
    if (GetDialogueMgr() != nullptr)
        GetDialogueMgr()->ClearLinesPlayed();
    if (roots.scoreMgr() != nullptr)
        roots.scoreMgr()->Reset(true);
    return 0;
}

namespace {
// Shared by the four place and time questions. `location` chooses both the code table and the pair
// of stage values, and `last` chooses the previous value over the present one. A code the table
// lacks returns 1 without an answer, which differs from a known code that does not match: that
// returns 0 with *result at 0.
int IsPlace(int* result, const char* code, bool location, bool last) {
    StageMgr* stages = GetStageMgr();
    int id = 0;
    if (stages == nullptr || code == nullptr ||
        !(location ? FindLocationByCode(code, id) : FindTimeBlockByCode(code, id)))
        return 1;
    const int now = location ? (last ? stages->mLastLocation : stages->GetLocation())
                             : (last ? stages->mLastTime : stages->GetTimeBlock());
    *result = now == id ? 1 : 0;
    return 0;
}
} // namespace

int Generics::IsCurrentLocation(int, int* result, const char* code) {
    return IsPlace(result, code, true, false);
}

int Generics::IsCurrentTime(int, int* result, const char* code) {
    return IsPlace(result, code, false, false);
}

int Generics::WasLastLocation(int, int* result, const char* code) {
    return IsPlace(result, code, true, true);
}

int Generics::WasLastTime(int, int* result, const char* code) {
    return IsPlace(result, code, false, true);
}

// Both ends can come up: lower 1 and upper 6 give a span of 6, and a draw of 0.5 gives offset 3
// and so the result 4. Equal bounds make a span of 1, which gives lower itself.
int Generics::GetRandomInt(int, int* result, int lower, int upper) {
    if (upper < lower)
        return 1;
    // The span of two ints needs 64 bits.
    const std::int64_t span = static_cast<std::int64_t>(upper) - lower + 1;
    const float draw = static_cast<float>(GRandom::Global().Next()) * kRandomFactor;
    // The product is taken in double because a float's 24-bit mantissa cannot hold the larger
    // spans exactly. The cast drops the fraction, and the later cap at span - 1 keeps the result
    // from passing upper.
    const auto offset =
        static_cast<std::int64_t>(static_cast<double>(draw) * static_cast<double>(span));
    *result = static_cast<int>(lower + std::min(offset, span - 1));
    return 0;
}

int Generics::GetRandomFloat(int, float* result, float lower, float upper) {
    // The negated test also refuses a NaN bound, which a plain upper < lower would let through.
    // Equal bounds are allowed and give lower.
    if (!(lower <= upper))
        return 1;
    *result =
        lower + static_cast<float>(GRandom::Global().Next()) * kRandomFactor * (upper - lower);
    return 0;
}

int Generics::SetVerbModal(int modal) {
    StageMgr* stages = GetStageMgr();
    if (stages == nullptr)
        return 1;
    // Any non-zero number from the script counts as true.
    stages->mbVerbModal = modal != 0;
    return 0;
}

int Generics::StartVerbCancel() {
    StageMgr* stages = GetStageMgr();
    if (stages == nullptr)
        return 1;
    // The stage manager's flag is a negative one, so allowing the cancel means clearing it;
    // StopVerbCancel sets it. It is a plain switch and not a count, so repeated stops are undone
    // by a single start.
    stages->mbPreventVerbCancel = false;
    return 0;
}

int Generics::StopVerbCancel() {
    StageMgr* stages = GetStageMgr();
    if (stages == nullptr)
        return 1;
    stages->mbPreventVerbCancel = true;
    return 0;
}

// The inventory closes as soon as no action plays, so an action's own script can put it away.
int Generics::HideInventory() {
    // An inventory that lies under another layer is not closed; the command returns 1 instead.
    if (GetLayerMgr() == nullptr || !GetLayerMgr()->IsLayerOnTop(kLayerInventory))
        return 1;
    // A return of 0 means the closing was handed to the waiter, so a script must not take the
    // layer to be gone already.
    mWaiter.Wait(new LayerCloser(kLayerInventory));
    return 0;
}
