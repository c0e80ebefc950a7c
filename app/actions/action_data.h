#pragma once
// A stage's actions and case conditions, read from noun-verb-case (".nvc") files: action
// lines name a noun, a verb and a case with how the ego approaches and which script runs;
// a "[LOGIC]" section gives the conditions of story cases.

#include "app/actions/default_places.h"
#include "app/actions/nvc_action.h"
#include "engine/core/runtime_class.h"
#include "engine/core/string_utils.h"

#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class LineSource;

class ActionData {
    G_DECLARE_RUNTIME_CLASS()

public:
    // Longest line read; a longer one is reported and skipped.
    static constexpr int kLineLimit = 5000;
    static constexpr int kMaxFields = 20;

    ActionData();
    ~ActionData();
    ActionData(const ActionData&) = delete;
    ActionData& operator=(const ActionData&) = delete;

    // The files that belong to the current time block's day, in order.
    void LoadFiles(const std::vector<std::string>& names);
    // False when the file cannot be opened.
    bool LoadFile(const char* name);
    // The lines of one file; `name` names it in reports.
    void LoadLines(LineSource& lines, const char* name);
    // Whether a file of that name is read on the day of the time block.
    static bool IsFileOfDay(const std::string& name, int timeBlock);

    bool AddAction(int noun, int verb, int caseId, const NVCActionBody& body, bool allowEasySkip);
    // The same, the body's texts moved in.
    bool AddAction(int noun, int verb, int caseId, NVCActionBody&& body, bool allowEasySkip);
    // One gathered condition: case name, "=", "{", expression, "}"; `where` names the file and
    // the line it starts on.
    bool AddCase(const std::string& text, std::string where = std::string());

    void Rewind() { mCurrent = 0; }
    void Next();
    int GetNoun() const;
    int GetVerb() const;
    int GetCase() const;
    void GetAction(NVCActionBody& body) const;
    // The current action itself; null past the last.
    const NVCAction* GetCurrent() const { return Current(); }
    std::size_t GetCount() const { return mActions.size(); }

    const std::deque<NVCAction>& GetActions() const { return mActions; }
    const std::vector<CaseLogic>& GetCases() const { return mCases; }

    static bool PersistMembers(void* object, GPersistState& state, int version);

    // Approach word to approach type, the words compared without regard to case.
    using ApproachMap = std::map<std::string, int, NoCaseLess>;

private:
    const NVCAction* Current() const {
        return mCurrent < mActions.size() ? &mActions[mCurrent] : nullptr;
    }
    void FillApproaches();
    // Adds the action of one line; what of the line was not taken, or empty.
    std::string ReadActionLine(std::string_view line);

    void IndexDefaults();

    uint32_t mCurrent = 0;
    // Positions of the generated default actions by noun, verb and case, so that adding an
    // action does not walk every action before it.
    DefaultPlaces mDefaultAt;
    ApproachMap mApproaches;
    std::deque<NVCAction> mActions;
    std::vector<CaseLogic> mCases;
};
