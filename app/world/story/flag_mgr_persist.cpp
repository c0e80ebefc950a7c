// How the flag manager travels in a save: every id by name, every array as rows keyed by
// name, so a save does not depend on table positions and a row whose name no longer
// resolves is skipped.
#include "app/actions/locations.h"
#include "app/actions/noun_table.h"
#include "app/actors/time_blocks.h"
#include "app/world/story/flag_mgr.h"
#include "app/world/story/flag_tables.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_state.h"

#include <algorithm>
#include <functional>

namespace {

constexpr int kEggFlag = 105;

// A name through a name function and its lookup.
bool PersistNamed(GPersistState& s, const char* name, int& value,
                  const std::function<std::string(int)>& toName,
                  const std::function<bool(const char*, int&)>& fromName) {
    std::string text = s.IsSaving() ? toName(value) : std::string();
    if (!PersistString(s, name, text, "") || s.IsSaving())
        return true;
    return fromName(text.c_str(), value);
}

// A group holding "count" and one member scope per row, named by position. Every row of
// the range is written; a count read from a save is capped at the range, and `row` decides
// (while loading) whether the row's key resolved.
void PersistRows(GPersistState& s, const char* group, int rows,
                 const std::function<void(int position)>& row) {
    GPersistScope scope(s, group, GPersistScope::kGroup);
    int count = rows;
    PersistInt(s, "count", count, 0);
    count = std::clamp(count, 0, rows);
    for (int p = 0; p < count; ++p) {
        GPersistScope member(s, std::to_string(p).c_str(), GPersistScope::kMember);
        row(p);
    }
}

} // namespace

void FlagMgr::PersistArrays(GPersistState& s) {
    const bool saving = s.IsSaving();
    PersistRows(s, "mChatArray", kChatCount - 1, [&](int p) {
        int noun = p + 1;
        int count = mChatArray[static_cast<std::size_t>(noun)];
        const bool known = s.PersistNounAsText("noun", noun, 0);
        PersistInt(s, "count", count, 0);
        if (!saving && known)
            SetChatCount(noun, count);
    });
    PersistRows(s, "miFlags", kFlagCount, [&](int p) {
        int flag = p;
        bool set = IsGameFlagSet(flag);
        const bool known = PersistNamed(s, "flag", flag, FlagTable::GetName, FlagTable::Lookup);
        PersistBool(s, "set", set, false);
        if (!saving && known)
            SetGameFlag(flag, set);
    });
    PersistRows(s, "mActorLocations", kActorCount - 1, [&](int p) {
        int row = p + 1;
        int location = GetActorLocation(row);
        const bool known = PersistNamed(s, "actor", row, ActorTable::GetName, ActorTable::Lookup);
        const bool place = s.PersistLocation("location", location, 0);
        if (!saving && known && place && row != 0)
            SetActorLocation(row, location);
    });
    PersistRows(s, "mActorOnMap", kActorCount - 1, [&](int p) {
        int row = p + 1;
        bool onMap = IsActorOnMap(row);
        const bool known = PersistNamed(s, "actor", row, ActorTable::GetName, ActorTable::Lookup);
        PersistBool(s, "onmap", onMap, false);
        if (!saving && known && row != 0)
            SetActorOnMap(row, onMap);
    });
    PersistRows(s, "mEgoLocationHistory", kLocationCount - 1, [&](int p) {
        int location = p + 1;
        bool visited = WasEgoInLocation(location);
        const bool known = s.PersistLocation("location", location, 0);
        PersistBool(s, "visited", visited, false);
        if (!saving && known && location > 0 && location < kLocationCount)
            mEgoLocationHistory[static_cast<std::size_t>(location)] = visited;
    });
    PersistRows(s, "mGlobalIntVars", kVariableCount, [&](int p) {
        int variable = p;
        int value = GetIntVariable(variable);
        const bool known =
            PersistNamed(s, "intVariable", variable, GameVarTable::GetName, GameVarTable::Lookup);
        PersistInt(s, "value", value, 0);
        if (!saving && known)
            SetIntVariable(variable, value);
    });
    PersistRows(s, "mInvStatus", kItemCount - 1, [&](int p) {
        int row = p + 1;
        int status = GetInvStatus(row);
        const bool known =
            PersistNamed(s, "inventory", row, GetInvItemNounName, [](const char* n, int& r) {
                return InvItemTable::Lookup(n, r) && r != 0;
            });
        const bool state = PersistNamed(
            s, "status", status, [](int v) { return std::string(InvItemStatusToString(v)); },
            InvItemStatusFromString);
        if (!saving && known && state)
            mInvStatus[static_cast<std::size_t>(row)] = status;
    });
}

void FlagMgr::PersistLocationCounts(GPersistState& s) {
    const bool saving = s.IsSaving();
    int locations = kLocationCount - 1;
    PersistInt(s, "locationCount", locations, 0);
    locations = std::clamp(locations, 0, kLocationCount - 1);
    for (int p = 0; p < locations; ++p) {
        int location = p + 1;
        std::string code = saving ? GetLocationCode(location) : std::string();
        PersistString(s, ("location-" + std::to_string(p)).c_str(), code, "");
        int found = 0;
        const bool known = saving || (FindLocationByCode(code.c_str(), found) && found != 0);
        if (!saving)
            location = found;
        // The group is read whole even for an unknown location, so the rows after it stay
        // in step.
        PersistRows(s, ("mEgoLocationCount-" + code).c_str(), kTimeBlockCount - 1, [&](int q) {
            int timeBlock = q + 1;
            int count = known ? GetEgoLocationCount(location, timeBlock) : 0;
            const bool block = s.PersistTimeBlock("timeblock", timeBlock, 0);
            PersistInt(s, "count", count, 0);
            if (!saving && known && block && timeBlock > 0 && timeBlock < kTimeBlockCount)
                mEgoLocationCount[static_cast<std::size_t>(location)]
                                 [static_cast<std::size_t>(timeBlock)] = count;
        });
    }
}

bool FlagMgr::PersistMembers(void* object, GPersistState& s, int) {
    auto* f = static_cast<FlagMgr*>(object);
    const bool saving = s.IsSaving();
    if (!saving)
        f->ResetAll();
    PersistInvItemAsText(s, "mTobyItem", f->mTobyItem, 0);
    PersistInvItemAsText(s, "mWrenItem", f->mWrenItem, 0);
    {
        GPersistScope scope(s, "mNVMap", GPersistScope::kGroup);
        uint32_t count = static_cast<uint32_t>(f->mNVMap.size());
        PersistUInt(s, "mNVMap-count", count, 0);
        s.CheckCount(count);
        auto entry = f->mNVMap.begin();
        for (uint32_t i = 0; i < count; ++i) {
            NounVerbKey key = saving ? entry->first : NounVerbKey{};
            int value = saving ? entry->second : 0;
            const std::string base = "mNVMap-" + std::to_string(i);
            bool known = true;
            {
                GPersistScope k(s, (base + "-key").c_str(), GPersistScope::kMember);
                known = s.PersistNounAsText("noun", key.noun, 0) && known;
                known = s.PersistVerbAsText("verb", key.verb, 0) && known;
                PersistBool(s, "egoIsToby", key.egoIsToby, false);
            }
            PersistInt(s, (base + "-value").c_str(), value, 0);
            if (saving)
                ++entry;
            else if (known)
                f->mNVMap[key] = static_cast<std::uint8_t>(std::clamp(value, 0, 255));
        }
    }
    bool compiled = f->mProgram != -1;
    PersistBool(s, "compiledVexil", compiled, false);
    PersistString(s, "mVexilCode", f->mVexilCode, "");
    f->PersistArrays(s);
    f->PersistLocationCounts(s);
    if (!saving) {
        f->SetGameFlagOff(kEggFlag);
        f->mProgram = -1;
        f->mConditions.clear();
        f->mConditionOrigins.clear();
        // The loaded text's conditions have no file known.
        f->mCodeOrigins.clear();
        f->mCompileWanted = compiled && f->mEngine == nullptr;
        if (compiled)
            f->CompileCaseLogic();
    }
    s.PersistTimeBlock("mAdvancedTo", f->mAdvancedTo, 0);
    return true;
}
