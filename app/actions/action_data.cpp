#include "app/actions/action_data.h"

#include "app/actions/action_host.h"
#include "app/actions/case_table.h"
#include "app/actions/noun_table.h"
#include "app/actions/verb_table.h"
#include "app/actors/time_blocks.h"
#include "engine/core/data_line_report.h"
#include "engine/core/field_tokens.h"
#include "engine/core/file_origin.h"
#include "engine/core/line_reader.h"
#include "engine/core/report_mgr.h"
#include "engine/storage/container_persist.h"
#include "engine/storage/file_handle.h"
#include "engine/storage/file_line_source.h"
#include "engine/storage/file_mgr.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>

namespace {

void* CreateActionData() {
    return new ActionData;
}

// A condition still being gathered over several lines stops growing here.
constexpr std::size_t kMaxGathered = 64 * 1024;

std::string Trimmed(std::string s) {
    TrimString(s);
    return s;
}

// IsSpaceChar's six characters, seen inline: every character of every line is asked.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// A view of the text without the white space at either end (TrimString's, without the copy).
std::string_view Trim(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0 && IsSpace(text[end - 1]))
        --end;
    std::size_t begin = 0;
    while (begin < end && IsSpace(text[begin]))
        ++begin;
    return text.substr(begin, end - begin);
}

// The fields of an action line, as views into it: every line of every action file is split,
// and a string of each field (then of each name and key in it) was most of the reading's
// allocations.
struct Fields {
    // Only the first `count` are set: clearing all twenty for every line cost more than
    // splitting it.
    struct Span {
        const char* data;
        std::size_t size;
        operator std::string_view() const { return {data, size}; }
    };
    Span items[ActionData::kMaxFields];
    std::size_t count = 0;
};

// Fields end at a comma outside braces (nested braces counted) or at a line feed; leading
// white space is skipped; at most kMaxFields fields.
void SplitFields(std::string_view line, Fields& fields) {
    std::size_t i = 0;
    const std::size_t end = std::min(line.find('\n'), line.size());
    while (i < end && fields.count < std::size(fields.items)) {
        while (i < end && IsSpace(line[i]))
            ++i;
        if (i >= end)
            break;
        int depth = 0;
        std::size_t j = i;
        for (; j < end; ++j) {
            if (line[j] == '{')
                ++depth;
            else if (line[j] == '}' && depth > 0)
                --depth;
            else if (line[j] == ',' && depth == 0)
                break;
        }
        fields.items[fields.count++] = {line.data() + i, j - i};
        i = j + 1;
    }
}

// The text inside the braces that open at `open`, nested braces kept; npos when they never
// close.
std::size_t MatchingBrace(std::string_view text, std::size_t open) {
    int depth = 0;
    for (std::size_t i = open; i < text.size(); ++i) {
        if (text[i] == '{')
            ++depth;
        else if (text[i] == '}' && --depth == 0)
            return i;
    }
    return std::string::npos;
}

// "script = {...}": the braces' contents, trimmed; without braces the value up to a "}". False
// when the "{" is never closed: the line was cut inside the script, and what is left of it would
// run as half a command.
bool ReadScript(std::string_view value, std::string& script) {
    std::size_t i = 0;
    while (i < value.size() && IsSpace(value[i]))
        ++i;
    if (i < value.size() && value[i] == '{') {
        const std::size_t close = MatchingBrace(value, i);
        if (close == std::string::npos)
            return false;
        script = Trim(value.substr(i + 1, close - i - 1));
        return true;
    }
    script = Trim(value.substr(i, value.find('}', i) - i));
    return true;
}

// Up to the first "=" or "," (a search for either asked the library for each character).
std::string_view NameField(std::string_view field) {
    std::size_t end = 0;
    while (end < field.size() && field[end] != '=' && field[end] != ',')
        ++end;
    return Trim(field.substr(0, end));
}

// A name for the vocabularies' look-ups, which read C strings: copied with its terminator,
// on the stack when it is short (every name a file writes).
class CName {
public:
    explicit CName(std::string_view name) {
        if (name.size() < sizeof mSmall) {
            std::memcpy(mSmall, name.data(), name.size());
            mSmall[name.size()] = '\0';
        } else {
            mLarge.assign(name);
            mText = mLarge.c_str();
        }
    }
    CName(const CName&) = delete;
    CName& operator=(const CName&) = delete;
    const char* c_str() const { return mText; }

private:
    char mSmall[128];
    std::string mLarge;
    const char* mText = mSmall;
};

} // namespace

GRuntimeClass ActionData::sRuntimeClass("ActionData", 2, sizeof(ActionData),
                                        GRuntimeClass::kDefaultOrder, &CreateActionData,
                                        &ActionData::PersistMembers, nullptr, 0, nullptr,
                                        &DeleteInstance<ActionData>);

ActionData::ActionData() {
    sRuntimeClass.AddInstance(this);
}

ActionData::~ActionData() {
    sRuntimeClass.RemoveInstance(this);
}

void ActionData::FillApproaches() {
    static const char* const words[] = {"none",   "walkTo", "anim",        "near",     "nearModel",
                                        "region", "turnTo", "turnToModel", "walkToSee"};
    for (int i = 0; i < 9; ++i)
        mApproaches[words[i]] = i;
}

bool ActionData::IsFileOfDay(const std::string& name, int timeBlock) {
    // A name too short to hold a prefix, a suffix and ".nvc" belongs to every day.
    if (name.size() < 7)
        return true;
    const std::string suffix = name.substr(3, name.size() - 7);
    auto startsWith = [&](const char* p) {
        return suffix.size() >= std::strlen(p) && EqualNoCase(suffix.substr(0, std::strlen(p)), p);
    };
    if (IsDay1TimeBlock(timeBlock))
        return !startsWith("_2") && !startsWith("_3");
    if (IsDay2TimeBlock(timeBlock))
        return !EqualNoCase(suffix, "_1ALL") && !EqualNoCase(suffix, "_3ALL");
    if (IsDay3TimeBlock(timeBlock))
        return !startsWith("_1") && !EqualNoCase(suffix, "_2ALL");
    return true;
}

void ActionData::LoadFiles(const std::vector<std::string>& names) {
    const int timeBlock = GetActionHost().GetTimeBlock();
    for (const std::string& name : names) {
        if (!IsFileOfDay(name, timeBlock))
            continue;
        FillApproaches();
        LoadFile(name.c_str());
    }
}

bool ActionData::LoadFile(const char* name) {
    uint32_t file = 0;
    if (gFileMgr == nullptr || name == nullptr)
        return false;
    gFileMgr->Open(file, name, GFileMgr::kModeRead);
    if (file == 0)
        return false;
    GFileHandle owner(file);
    FileLineSource lines(file);
    LoadLines(lines, name);
    return true;
}

void ActionData::LoadLines(LineSource& lines, const char* name) {
    if (mApproaches.empty())
        FillApproaches();
    // On the stack: a buffer on the heap was an allocation and a clearing of 5 KB a file.
    char buffer[kLineLimit + 2];
    buffer[0] = '\0';
    buffer[kLineLimit + 1] = '\0';
    int lineNumber = 0;
    bool actionPart = true;
    bool logicOn = false;
    bool complete = true;
    bool readAny = false;
    std::string gathered;
    int gatheredFrom = 0;
    // Where the file came from, for the compiler's messages about its conditions.
    const std::string origin = FoundFileNote(name);
    while (lines.ReadLine(buffer, static_cast<int>(sizeof buffer))) {
        ++lineNumber;
        const std::size_t length = std::strlen(buffer);
        if (length > static_cast<std::size_t>(kLineLimit) && buffer[length - 1] != '\n') {
            Report(kStreamSeriousError, 0, "Error reading %s, line %d%s\n", name, lineNumber,
                   origin.c_str());
            continue;
        }
        const char* text = buffer;
        if (IsBlankLine(text) || IsCommentLine(text))
            continue;
        readAny = true;
        if (IsSectionLine(text)) {
            actionPart = false;
            logicOn = EqualNoCase(Trimmed(text), "[LOGIC]");
            if (!logicOn)
                ReportDataLine(name, lineNumber, "unknown section %s, its lines skipped",
                               PrintableExcerpt(Trimmed(text)).c_str());
            continue;
        }
        if (actionPart) {
            const std::string problem = ReadActionLine(std::string_view(text, length));
            if (!problem.empty())
                ReportDataLine(name, lineNumber, "%s", problem.c_str());
            continue;
        }
        if (!logicOn)
            continue;
        std::string line = text;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        if (complete) {
            gathered = line;
            gatheredFrom = lineNumber;
        } else {
            gathered += line;
        }
        if (gathered.find('}') != std::string::npos) {
            if (!AddCase(gathered,
                         std::string(name) + ", line " + std::to_string(gatheredFrom) + origin))
                ReportDataLine(name, lineNumber, "condition not read (unknown case or no \"{\")");
            complete = true;
        } else if (line.find('{') != std::string::npos || gathered.size() > kMaxGathered) {
            if (gathered.size() > kMaxGathered)
                Report(kStreamSeriousError, 0, "Error reading %s, line %d%s\n", name, lineNumber,
                       origin.c_str());
            else
                ReportDataLine(name, lineNumber,
                               "a condition whose \"{\" has no \"}\" on its line, dropped");
            gathered.clear();
            complete = true;
        } else {
            complete = false;
        }
    }
    if (!complete)
        ReportDataLine(name, lineNumber, "a condition is left open at the end, dropped");
    if (!readAny)
        ReportDataLine(name, std::max(lineNumber, 1), "no action and no condition, nothing read");
}

std::string ActionData::ReadActionLine(std::string_view line) {
    Fields fields;
    SplitFields(line, fields);
    if (fields.count < 3)
        return "fewer than a noun, a verb and a case, skipped";
    const std::string_view nounName = NameField(fields.items[0]);
    const std::string_view verbName = NameField(fields.items[1]);
    const std::string_view caseName = NameField(fields.items[2]);
    const int noun = NounTable::GetId(CName(nounName).c_str());
    const int verb = VerbTable::GetId(CName(verbName).c_str());
    int caseId = 0;
    CaseTable::Lookup(CName(caseName).c_str(), caseId);
    if (noun == 0 || verb == 0 || caseId == 0)
        return "unknown " +
               (noun == 0   ? "noun \"" + PrintableExcerpt(nounName)
                : verb == 0 ? "verb \"" + PrintableExcerpt(verbName)
                            : "case \"" + PrintableExcerpt(caseName)) +
               "\", skipped";
    NVCActionBody body;
    std::string problem;
    for (std::size_t i = 3; i < fields.count; ++i) {
        const std::string_view field = fields.items[i];
        const std::size_t eq = field.find('=');
        if (eq == std::string_view::npos) {
            problem = "\"" + PrintableExcerpt(Trim(field)) + "\" is no key=value, the rest ignored";
            break;
        }
        const std::string_view key = Trim(field.substr(0, eq));
        const std::string_view value = field.substr(eq + 1);
        if (EqualNoCase(key, "script")) {
            if (!ReadScript(value, body.action))
                return "the script's \"{\" is never closed, the action skipped";
        } else if (EqualNoCase(key, "target")) {
            body.egoTarget = Trim(value);
            if (body.egoApproach == ApproachType_NoApproach)
                body.egoApproach = ApproachType_WalkTo;
        } else if (EqualNoCase(key, "talkTo")) {
            int talker = 0;
            if (NounTable::Lookup(CName(Trim(value)).c_str(), talker))
                body.talker = talker;
            else
                problem = "talkTo names unknown noun \"" + PrintableExcerpt(Trim(value)) + "\"";
        } else if (EqualNoCase(key, "approach")) {
            const auto it = mApproaches.find(Trim(value));
            if (it == mApproaches.end()) {
                problem =
                    "unknown approach \"" + PrintableExcerpt(Trim(value)) + "\", the rest ignored";
                break;
            }
            body.egoApproach = it->second;
        } else {
            problem = "unknown key \"" + PrintableExcerpt(key) + "\", the rest ignored";
            break;
        }
    }
    AddAction(noun, verb, caseId, std::move(body), false);
    return problem;
}

bool ActionData::AddAction(int noun, int verb, int caseId, const NVCActionBody& body,
                           bool allowEasySkip) {
    NVCActionBody copy = body;
    return AddAction(noun, verb, caseId, std::move(copy), allowEasySkip);
}

bool ActionData::AddAction(int noun, int verb, int caseId, NVCActionBody&& body,
                           bool allowEasySkip) {
    NVCAction action;
    action.mNoun = noun;
    action.mVerb = verb;
    action.mCase = caseId;
    action.mBody = std::move(body);
    action.mAllowEasySkip = allowEasySkip;
    const VerbTable& verbs = VerbTable::Get();
    if (verbs.HasButton(verb)) {
        ActionHost& host = GetActionHost();
        host.PreloadSprite(verbs.GetUpSprite(verb));
        host.PreloadSprite(verbs.GetDownSprite(verb));
        host.PreloadSprite(verbs.GetHoverSprite(verb));
        host.PreloadSprite(verbs.GetDisableSprite(verb));
    }
    // A row for the noun, verb and case of a waiting default takes its place; should the row
    // be a default too, it waits there in turn, still first.
    const std::size_t at = mDefaultAt.Front(noun, verb, caseId);
    if (at != DefaultPlaces::kNone) {
        if (!action.mBody.isDefault)
            mDefaultAt.PopFront(noun, verb, caseId);
        mActions[at] = std::move(action);
        return true;
    }
    if (action.mBody.isDefault)
        mDefaultAt.PushBack(noun, verb, caseId, mActions.size());
    mActions.push_back(std::move(action));
    return true;
}

void ActionData::IndexDefaults() {
    mDefaultAt.Clear();
    for (std::size_t i = 0; i < mActions.size(); ++i)
        if (mActions[i].mBody.isDefault)
            mDefaultAt.PushBack(mActions[i].mNoun, mActions[i].mVerb, mActions[i].mCase, i);
}

bool ActionData::AddCase(const std::string& text, std::string where) {
    const std::size_t eq = text.find('=');
    if (eq == std::string::npos)
        return false;
    std::string name = Trimmed(text.substr(0, eq));
    name = name.substr(0, name.find_first_of(" \t\r\n"));
    int caseId = 0;
    if (!CaseTable::Lookup(name.c_str(), caseId) || caseId == 0)
        return false;
    std::size_t i = eq + 1;
    while (i < text.size() && IsSpaceChar(text[i]))
        ++i;
    if (i >= text.size() || text[i] != '{')
        return false;
    const std::size_t close = MatchingBrace(text, i);
    if (close == std::string::npos)
        return false;
    mCases.push_back({caseId, text.substr(i + 1, close - i - 1), std::move(where)});
    return true;
}

void ActionData::Next() {
    if (mCurrent < mActions.size())
        ++mCurrent;
}

int ActionData::GetNoun() const {
    const NVCAction* a = Current();
    return a ? a->mNoun : 0;
}
int ActionData::GetVerb() const {
    const NVCAction* a = Current();
    return a ? a->mVerb : 0;
}
int ActionData::GetCase() const {
    const NVCAction* a = Current();
    return a ? a->mCase : 0;
}
void ActionData::GetAction(NVCActionBody& body) const {
    const NVCAction* a = Current();
    body = a ? a->mBody : NVCActionBody{};
}

namespace {

// An approach type travels as its name, so a save never depends on the enumeration's numbers.
struct ApproachByName {
    int type = 0;
    bool Persist(GPersistState& s, const char* name) {
        return s.PersistApproachTypeAsText(name, type, 0);
    }
};

// Version 1 saved the approach types as their numbers.
bool PersistApproaches(GPersistState& s, ActionData::ApproachMap& approaches, int version) {
    if (version < 2)
        return PersistMap(s, "mApproaches", approaches);
    std::map<std::string, ApproachByName, NoCaseLess> byName;
    for (const auto& [word, type] : approaches)
        byName[word].type = type;
    const bool ok = PersistMap(s, "mApproaches", byName);
    if (!s.IsSaving()) {
        approaches.clear();
        for (const auto& [word, value] : byName)
            approaches[word] = value.type;
    }
    return ok;
}

} // namespace

bool ActionData::PersistMembers(void* object, GPersistState& s, int version) {
    auto* d = static_cast<ActionData*>(object);
    bool ok = PersistUInt(s, "mCurrent", d->mCurrent, 0);
    ok = PersistApproaches(s, d->mApproaches, s.IsSaving() ? 2 : version) && ok;
    ok = PersistSequence(s, "mActions", d->mActions) && ok;
    ok = PersistSequence(s, "mCases", d->mCases) && ok;
    if (!s.IsSaving()) {
        if (d->mCurrent > d->mActions.size())
            d->mCurrent = static_cast<uint32_t>(d->mActions.size());
        d->IndexDefaults();
    }
    return ok;
}
