#pragma once
// The story state of a game: flags, integer variables, where each actor is, the ego's visits
// per location and time block, inventory states and active items, how often each noun-verb
// pair and each chat was done; the compiled case logic that decides whether a case holds;
// and the checkpoints that gate advancing the story to later time blocks.

#include "app/world/story/case_logic_engine.h"
#include "app/world/story/flag_host.h"
#include "engine/core/runtime_class.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct NounVerbKey {
    int noun = 0;
    int verb = 0;
    bool egoIsToby = false;
    bool operator<(const NounVerbKey& o) const {
        if (noun != o.noun)
            return noun < o.noun;
        if (verb != o.verb)
            return verb < o.verb;
        return egoIsToby < o.egoIsToby;
    }
};

class FlagMgr {
    G_DECLARE_RUNTIME_CLASS()

public:
    static constexpr int kFlagCount = 186;
    static constexpr int kVariableCount = 47;
    static constexpr int kChatCount = 1363;
    static constexpr int kActorCount = 34;
    static constexpr int kLocationCount = 84;
    static constexpr int kTimeBlockCount = 18;
    static constexpr int kItemCount = 142;

    FlagMgr();
    virtual ~FlagMgr();
    FlagMgr(const FlagMgr&) = delete;
    FlagMgr& operator=(const FlagMgr&) = delete;

    // Both stay the caller's; null gives the quiet host / no script engine (every case
    // then falls back to the built-in rules).
    void SetHost(FlagHost* host);
    // A program a load asked for is compiled once the engine is there.
    void SetCaseLogicEngine(CaseLogicEngine* engine);

    // Flags and variables; ids outside the tables ("Unknown" -1 among them) read as clear
    // and 0 and are never stored.
    bool IsGameFlagSet(int flag) const;
    void SetGameFlag(int flag, bool set);
    void SetGameFlagOn(int flag) { SetGameFlag(flag, true); }
    void SetGameFlagOff(int flag) { SetGameFlag(flag, false); }
    int GetIntVariable(int variable) const;
    void SetIntVariable(int variable, int value);

    // Chat counts of table nouns (1 to 1362); they stop at 255.
    int GetChatCount(int noun) const;
    void IncChatCount(int noun);
    void SetChatCount(int noun, int count);
    // Counts per noun, verb and kind of ego; they stop at 255.
    int GetNounVerbCount(int noun, int verb) const;
    void IncNounVerbCount(int noun, int verb);
    void SetNounVerbCount(int noun, int verb, int count);
    void IncNounVerbCountBoth(int noun, int verb);
    void SetNounVerbCountBoth(int noun, int verb, int count);
    // Z_CHAT counts chats; any other verb the noun-verb count.
    int GetTopicCount(int noun, int verb) const;
    void IncTopicCount(int noun, int verb);
    void SetTopicCount(int noun, int verb, int count);
    bool HasTopicsLeft(int noun) const;
    bool IsEgoToby() const;
    bool IsEgoWren() const;

    // Actors and visits.
    int GetActorLocation(int row) const;
    void SetActorLocation(int row, int location);
    bool IsActorOnMap(int row) const;
    void SetActorOnMap(int row, bool onMap);
    int GetEgoLocationCount(int location, int timeBlock) const;
    void SetEgoLocationCount(int location, int timeBlock, int count);
    // A stage was loaded: one more visit, and the location is marked visited.
    void AddEgoVisit(int location, int timeBlock);
    bool WasEgoInLocation(int location) const;

    // Inventory.
    int GetInvStatus(int row) const;
    void SetInvStatus(int row, int state, bool refresh);
    bool DoesEgoHaveInvItem(int row) const;
    int GetEgoActiveInvItem() const;
    void SetEgoActiveInvItem(int row);

    // Case logic.
    // `where` ("file, line N") names the condition in the compiler's messages.
    bool AddCaseLogic(int caseId, const std::string& expression,
                      const std::string& where = std::string());
    void CommitCaseLogic();
    void CompileCaseLogic();
    void ResetCaseLogic();
    bool RunCaseLogic(int noun, int verb, int caseId);
    bool EvaluateCase(int noun, int verb, int caseId);
    const std::string& GetVexilCode() const { return mVexilCode; }
    int GetProgram() const { return mProgram; }

    // Story checkpoints; the location may be changed on the way.
    bool CanAdvanceTimeBlock(int& location, int currentLocation, int timeBlock, bool commit);
    int GetAdvancedTo() const { return mAdvancedTo; }
    void SetAdvancedTo(int timeBlock) { mAdvancedTo = timeBlock; }

    void ResetAll();
    void ResetForTimeBlock();

    static bool PersistMembers(void* object, GPersistState& state, int version);

private:
    FlagHost& Host() const { return *mHost; }
    void BuildCode();
    void PersistArrays(GPersistState& state);
    void PersistLocationCounts(GPersistState& state);

    int mProgram = -1;
    std::string mVexilCode;
    // The conditions given for each case, in the order given; one function per case.
    std::map<int, std::vector<std::string>> mConditions;
    // Where each condition of mConditions was written, when it came from a file.
    std::map<int, std::vector<std::string>> mConditionOrigins;
    // Where each condition starts in mVexilCode, with where it was written.
    std::vector<std::pair<std::size_t, std::string>> mCodeOrigins;
    std::vector<std::uint8_t> mChatArray;
    std::array<std::uint32_t, 6> miFlags{};
    std::array<int, kActorCount> mActorLocations{};
    std::array<bool, kActorCount> mActorOnMap{};
    std::array<std::array<int, kTimeBlockCount>, kLocationCount> mEgoLocationCount{};
    std::array<bool, kLocationCount> mEgoLocationHistory{};
    std::array<int, 48> mGlobalIntVars{};
    std::map<NounVerbKey, std::uint8_t> mNVMap;
    std::array<int, kItemCount> mInvStatus{};
    int mTobyItem = 0;
    int mWrenItem = 0;
    int mAdvancedTo = 0;

    FlagHost* mHost;
    CaseLogicEngine* mEngine = nullptr;
    // Set while the topics-left test runs: a topic case asking it again does not hold.
    mutable bool mAskingTopics = false;
    // A load found a program but had no engine to compile it with.
    bool mCompileWanted = false;
};
