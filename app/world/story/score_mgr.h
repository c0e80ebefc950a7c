#pragma once
// The game's score: which score events the player has earned, their points so far and the
// most the game can give.

#include "app/world/story/score_events.h"
#include "engine/core/notify.h"
#include "engine/core/runtime_class.h"

#include <array>

class ConfigFile;
class GPersistState;

class ScoreMgr {
    G_DECLARE_RUNTIME_CLASS()

public:
    // The maximum comes from "Max Score" in section "Logic" of the static configuration; a
    // manager made without one (or built by a load) keeps 0 until the save says otherwise.
    explicit ScoreMgr(ConfigFile* staticConfig = nullptr);
    ~ScoreMgr();
    ScoreMgr(const ScoreMgr&) = delete;
    ScoreMgr& operator=(const ScoreMgr&) = delete;

    // Forgets every earned event and the score; the maximum is read again unless kept.
    void Reset(bool keepMax);
    // Earns an event once, unless its partner was earned first; false when nothing changed
    // (also for an index outside the table).
    bool Award(int index);
    // An unknown name does nothing.
    bool AwardByName(const char* name);
    bool IsExcluded(int index) const;
    bool IsSet(int index) const;

    int GetScore() const { return mGameScore; }
    int GetMaxScore() const { return mMaxGameScore; }

    // Where the right-click bar wants to hear of a changed score (code -114); 0 for nobody.
    void SetScoreListener(GHandle target) { mListener = target; }

    static bool PersistMembers(void* object, GPersistState& state, int version);

private:
    ConfigFile* mStaticConfig;
    int mMaxGameScore = 0;
    int mGameScore = 0;
    std::array<bool, kScoreEventCount> mSetScores{};
    GHandle mListener = 0;
};
