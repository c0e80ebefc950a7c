#include "app/world/story/score_mgr.h"

#include "app/world/story/score_events.h"
#include "engine/storage/config_file.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_state.h"

#include <algorithm>
#include <string>

namespace {

constexpr int kScoreChanged = -114;

void* CreateScoreMgr() {
    return new ScoreMgr;
}

} // namespace

static_assert(kScoreEventCount == 385);

GRuntimeClass ScoreMgr::sRuntimeClass("ScoreMgr", 2, sizeof(ScoreMgr), GRuntimeClass::kDefaultOrder,
                                      &CreateScoreMgr, &ScoreMgr::PersistMembers, nullptr, 0,
                                      nullptr, &DeleteInstance<ScoreMgr>);

ScoreMgr::ScoreMgr(ConfigFile* staticConfig) : mStaticConfig(staticConfig) {
    sRuntimeClass.AddInstance(this);
    Reset(false);
}

ScoreMgr::~ScoreMgr() {
    sRuntimeClass.RemoveInstance(this);
}

void ScoreMgr::Reset(bool keepMax) {
    mSetScores.fill(false);
    if (!keepMax) {
        mMaxGameScore = 0;
        if (mStaticConfig != nullptr && mStaticConfig->SetSection("Logic"))
            mMaxGameScore = mStaticConfig->GetInt("Max Score", 0);
    }
    const bool changed = mGameScore != 0;
    mGameScore = 0;
    if (changed)
        GNotification(mListener, kScoreChanged).Send();
}

bool ScoreMgr::IsSet(int index) const {
    return ScoreEventTable::IsValid(index) && mSetScores[static_cast<std::size_t>(index)];
}

bool ScoreMgr::IsExcluded(int index) const {
    return IsSet(ScoreEventTable::GetPartner(index));
}

bool ScoreMgr::Award(int index) {
    if (!ScoreEventTable::IsValid(index) || IsSet(index) || IsExcluded(index))
        return false;
    mSetScores[static_cast<std::size_t>(index)] = true;
    mGameScore += ScoreEventTable::GetPoints(index);
    GNotification(mListener, kScoreChanged).Send();
    return true;
}

bool ScoreMgr::AwardByName(const char* name) {
    int index = 0;
    return ScoreEventTable::Lookup(name, index) && Award(index);
}

bool ScoreMgr::PersistMembers(void* object, GPersistState& s, int) {
    auto* m = static_cast<ScoreMgr*>(object);
    const bool saving = s.IsSaving();
    if (!saving)
        m->Reset(true);
    bool ok = PersistInt(s, "maxGameScore", m->mMaxGameScore, 0);
    ok = PersistInt(s, "gameScore", m->mGameScore, 0) && ok;
    GPersistScope group(s, "setScores", GPersistScope::kGroup);
    int count = kScoreEventCount;
    PersistInt(s, "count", count, 0);
    count = std::clamp(count, 0, kScoreEventCount);
    for (int row = 0; row < count; ++row) {
        GPersistScope member(s, std::to_string(row).c_str(), GPersistScope::kMember);
        std::string name = saving ? ScoreEventTable::GetName(row) : std::string();
        bool set = saving && m->mSetScores[static_cast<std::size_t>(row)];
        PersistString(s, "score", name, "");
        PersistBool(s, "set", set, false);
        int index = 0;
        // Events travel by name, so a save outlives a reordered table.
        if (!saving && ScoreEventTable::Lookup(name.c_str(), index))
            m->mSetScores[static_cast<std::size_t>(index)] = set;
    }
    return ok;
}
