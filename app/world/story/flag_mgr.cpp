#include "app/world/story/flag_mgr.h"

#include "app/actions/fixed_nouns.h"
#include "app/actions/noun_list.h"
#include "app/actions/noun_table.h"
#include "app/actions/verb_table.h"
#include "app/world/story/flag_tables.h"
#include "engine/script/script_origin.h"

#include <algorithm>
#include <charconv>

namespace {

FlagHost gQuietHost;

void* CreateFlagMgr() {
    return new FlagMgr;
}

// Fixed ids the rules rely on.
constexpr int kNounGuide = 416;
constexpr int kVerbIntroduce = 252;
constexpr int kVerbChat = 344;
constexpr int kLayerCloseUp = 0;
constexpr int kLayerInventory = 6;
constexpr int kLayerLsr = 7;

constexpr const char* kSymbols = "symbols{int n$,v$,c$,m$;}code{";

int Clamp8(int count) {
    return std::clamp(count, 0, 255);
}

} // namespace

GRuntimeClass FlagMgr::sRuntimeClass("FlagMgr", 5, sizeof(FlagMgr), GRuntimeClass::kDefaultOrder,
                                     &CreateFlagMgr, &FlagMgr::PersistMembers, nullptr, 0, nullptr,
                                     &DeleteInstance<FlagMgr>);

FlagMgr::FlagMgr() : mChatArray(kChatCount, 0), mHost(&gQuietHost) {
    sRuntimeClass.AddInstance(this);
    mVexilCode.reserve(1024);
    ResetAll();
}

FlagMgr::~FlagMgr() {
    sRuntimeClass.RemoveInstance(this);
}

void FlagMgr::SetHost(FlagHost* host) {
    mHost = host != nullptr ? host : &gQuietHost;
}

void FlagMgr::SetCaseLogicEngine(CaseLogicEngine* engine) {
    mEngine = engine;
    if (mCompileWanted && mEngine != nullptr) {
        mCompileWanted = false;
        CompileCaseLogic();
    }
}

// ---- flags and variables ----

bool FlagMgr::IsGameFlagSet(int flag) const {
    if (flag < 0 || flag >= kFlagCount)
        return false;
    return (miFlags[static_cast<std::size_t>(flag / 32)] >> (flag % 32)) & 1u;
}

void FlagMgr::SetGameFlag(int flag, bool set) {
    if (flag < 0 || flag >= kFlagCount)
        return;
    const std::uint32_t bit = 1u << (flag % 32);
    std::uint32_t& word = miFlags[static_cast<std::size_t>(flag / 32)];
    word = set ? word | bit : word & ~bit;
}

int FlagMgr::GetIntVariable(int variable) const {
    return variable >= 0 && variable < kVariableCount
               ? mGlobalIntVars[static_cast<std::size_t>(variable)]
               : 0;
}

void FlagMgr::SetIntVariable(int variable, int value) {
    if (variable >= 0 && variable < kVariableCount)
        mGlobalIntVars[static_cast<std::size_t>(variable)] = value;
}

// ---- counts ----

int FlagMgr::GetChatCount(int noun) const {
    return noun > 0 && noun < kChatCount ? mChatArray[static_cast<std::size_t>(noun)] : 0;
}

void FlagMgr::IncChatCount(int noun) {
    SetChatCount(noun, GetChatCount(noun) + 1);
}

void FlagMgr::SetChatCount(int noun, int count) {
    if (noun > 0 && noun < kChatCount)
        mChatArray[static_cast<std::size_t>(noun)] = static_cast<std::uint8_t>(Clamp8(count));
}

int FlagMgr::GetNounVerbCount(int noun, int verb) const {
    const auto it = mNVMap.find({noun, verb, IsEgoToby()});
    return it != mNVMap.end() ? it->second : 0;
}

void FlagMgr::IncNounVerbCount(int noun, int verb) {
    SetNounVerbCount(noun, verb, GetNounVerbCount(noun, verb) + 1);
}

void FlagMgr::SetNounVerbCount(int noun, int verb, int count) {
    mNVMap[{noun, verb, IsEgoToby()}] = static_cast<std::uint8_t>(Clamp8(count));
}

void FlagMgr::IncNounVerbCountBoth(int noun, int verb) {
    for (bool toby : {false, true}) {
        std::uint8_t& count = mNVMap[{noun, verb, toby}];
        count = static_cast<std::uint8_t>(Clamp8(count + 1));
    }
}

void FlagMgr::SetNounVerbCountBoth(int noun, int verb, int count) {
    for (bool toby : {false, true})
        mNVMap[{noun, verb, toby}] = static_cast<std::uint8_t>(Clamp8(count));
}

int FlagMgr::GetTopicCount(int noun, int verb) const {
    return verb == kVerbChat ? GetChatCount(noun) : GetNounVerbCount(noun, verb);
}

void FlagMgr::IncTopicCount(int noun, int verb) {
    if (verb == kVerbChat)
        IncChatCount(noun);
    else
        IncNounVerbCount(noun, verb);
}

void FlagMgr::SetTopicCount(int noun, int verb, int count) {
    if (verb == kVerbChat)
        SetChatCount(noun, count);
    else
        SetNounVerbCount(noun, verb, count);
}

bool FlagMgr::HasTopicsLeft(int noun) const {
    NounList* list = mHost->GetNounList();
    const NounObject* object = list != nullptr ? list->GetObject(noun) : nullptr;
    if (object == nullptr || mAskingTopics)
        return false;
    mAskingTopics = true;
    const bool left = object->HasValidTopic();
    mAskingTopics = false;
    return left;
}

bool FlagMgr::IsEgoToby() const {
    const int ego = mHost->GetEgoNoun();
    return ego == kNounTobiah || ego == kNounTobiahDisguised;
}

bool FlagMgr::IsEgoWren() const {
    return mHost->GetEgoNoun() == kNounWren;
}

// ---- actors and visits ----

int FlagMgr::GetActorLocation(int row) const {
    return ActorTable::IsValid(row) ? mActorLocations[static_cast<std::size_t>(row)] : 0;
}
void FlagMgr::SetActorLocation(int row, int location) {
    if (ActorTable::IsValid(row) && location >= 0 && location < kLocationCount)
        mActorLocations[static_cast<std::size_t>(row)] = location;
}
bool FlagMgr::IsActorOnMap(int row) const {
    return ActorTable::IsValid(row) && mActorOnMap[static_cast<std::size_t>(row)];
}
void FlagMgr::SetActorOnMap(int row, bool onMap) {
    if (ActorTable::IsValid(row))
        mActorOnMap[static_cast<std::size_t>(row)] = onMap;
}
int FlagMgr::GetEgoLocationCount(int location, int timeBlock) const {
    if (location < 0 || location >= kLocationCount || timeBlock < 0 || timeBlock >= kTimeBlockCount)
        return 0;
    return mEgoLocationCount[static_cast<std::size_t>(location)]
                            [static_cast<std::size_t>(timeBlock)];
}
void FlagMgr::SetEgoLocationCount(int location, int timeBlock, int count) {
    if (location < 0 || location >= kLocationCount || timeBlock < 0 || timeBlock >= kTimeBlockCount)
        return;
    mEgoLocationCount[static_cast<std::size_t>(location)][static_cast<std::size_t>(timeBlock)] =
        count;
}
void FlagMgr::AddEgoVisit(int location, int timeBlock) {
    if (location < 0 || location >= kLocationCount || timeBlock < 0 || timeBlock >= kTimeBlockCount)
        return;
    ++mEgoLocationCount[static_cast<std::size_t>(location)][static_cast<std::size_t>(timeBlock)];
    mEgoLocationHistory[static_cast<std::size_t>(location)] = true;
}
bool FlagMgr::WasEgoInLocation(int location) const {
    return location >= 0 && location < kLocationCount &&
           mEgoLocationHistory[static_cast<std::size_t>(location)];
}

// ---- inventory ----

int FlagMgr::GetInvStatus(int row) const {
    return InvItemTable::IsValid(row) ? mInvStatus[static_cast<std::size_t>(row)]
                                      : InvItemStatus_Unknown;
}

void FlagMgr::SetInvStatus(int row, int state, bool refresh) {
    if (!InvItemTable::IsValid(row) || state < InvItemStatus_Unknown || state > InvItemStatus_Used)
        return;
    mInvStatus[static_cast<std::size_t>(row)] = state;
    if (row != 0 && row == GetEgoActiveInvItem() && !DoesEgoHaveInvItem(row))
        SetEgoActiveInvItem(0);
    if (refresh && mHost->IsLayerOnTop(kLayerInventory))
        mHost->RefreshInventory();
}

bool FlagMgr::DoesEgoHaveInvItem(int row) const {
    const int state = GetInvStatus(row);
    return state == InvItemStatus_BothHave ||
           state == (IsEgoToby() ? InvItemStatus_TobyHas : InvItemStatus_WrenHas);
}

int FlagMgr::GetEgoActiveInvItem() const {
    if (IsEgoToby())
        return mTobyItem;
    return IsEgoWren() ? mWrenItem : 0;
}

void FlagMgr::SetEgoActiveInvItem(int row) {
    if (!InvItemTable::IsValid(row))
        return;
    if (IsEgoToby())
        mTobyItem = row;
    else if (IsEgoWren())
        mWrenItem = row;
    else
        return;
    if (mHost->IsLayerOnTop(kLayerInventory))
        mHost->SelectInventoryItem(row);
}

// ---- case logic ----

void FlagMgr::BuildCode() {
    mVexilCode.clear();
    mCodeOrigins.clear();
    if (mConditions.empty())
        return;
    mVexilCode = kSymbols;
    for (const auto& [caseId, expressions] : mConditions) {
        mVexilCode += "C" + std::to_string(caseId) + "$(){m$=";
        const auto origins = mConditionOrigins.find(caseId);
        for (std::size_t i = 0; i < expressions.size(); ++i) {
            if (expressions.size() > 1)
                mVexilCode += i ? "||(" : "(";
            const bool known = origins != mConditionOrigins.end() && i < origins->second.size();
            mCodeOrigins.emplace_back(mVexilCode.size(),
                                      known ? origins->second[i] : std::string());
            mVexilCode += expressions[i];
            if (expressions.size() > 1)
                mVexilCode += ")";
        }
        mVexilCode += ";}";
    }
}

namespace {

// The origin of the condition that holds a line and column (counted from 1, the column just
// past the token) of `code`: the last one that starts at or before it.
std::string OriginAt(const std::string& code,
                     const std::vector<std::pair<std::size_t, std::string>>& origins, int line,
                     int column) {
    std::size_t at = 0;
    for (int l = 1; l < line && at != std::string::npos; ++l) {
        at = code.find('\n', at);
        if (at != std::string::npos)
            ++at;
    }
    if (at == std::string::npos)
        return std::string();
    at += static_cast<std::size_t>(std::max(column - 1, 0));
    std::string where;
    for (const auto& [start, origin] : origins)
        if (start < at)
            where = origin;
    return where;
}

} // namespace

bool FlagMgr::AddCaseLogic(int caseId, const std::string& expression, const std::string& where) {
    if (expression.empty())
        return false;
    const std::string check = std::string(kSymbols) + "x$(){m$ = " + expression + ";}}";
    if (mEngine == nullptr)
        return false;
    {
        // The check's messages name the file of the condition.
        ScriptOrigin origin(where);
        if (!mEngine->CheckSyntax(check))
            return false;
    }
    std::vector<std::string>& origins = mConditionOrigins[caseId];
    origins.resize(mConditions[caseId].size());
    origins.push_back(where);
    mConditions[caseId].push_back(expression);
    BuildCode();
    return true;
}

void FlagMgr::CommitCaseLogic() {
    if (mVexilCode.empty())
        return;
    mVexilCode += "}";
    CompileCaseLogic();
}

void FlagMgr::CompileCaseLogic() {
    if (mVexilCode.empty() || mEngine == nullptr)
        return;
    // The conditions of many files make one script: each message names the condition's file.
    ScriptOrigin origin(
        [this](int line, int column) { return OriginAt(mVexilCode, mCodeOrigins, line, column); });
    mProgram = mEngine->BuildProgram("Case Evaluation", mVexilCode);
}

void FlagMgr::ResetCaseLogic() {
    mConditions.clear();
    mConditionOrigins.clear();
    mCodeOrigins.clear();
    mVexilCode.clear();
    if (mProgram == -1)
        return;
    if (mEngine != nullptr)
        mEngine->ReleaseProgram(mProgram);
    mProgram = -1;
}

bool FlagMgr::RunCaseLogic(int noun, int verb, int caseId) {
    if (mProgram == -1 || mEngine == nullptr)
        return false;
    // "C<case>$", put together in place: a verb on a noun runs this for each of its cases.
    char function[16] = "C";
    char* end = std::to_chars(function + 1, function + sizeof function - 2, caseId).ptr;
    end[0] = '$';
    end[1] = '\0';
    return mEngine->RunCondition(mProgram, function, noun, verb, caseId);
}

bool FlagMgr::EvaluateCase(int noun, int verb, int caseId) {
    const VerbTable& verbs = VerbTable::Get();
    if (verbs.IsTopic(verb) && !verbs.IsRecurringTopic(verb) &&
        mHost->WasTopicUsed(noun, verb, caseId, IsEgoToby()))
        return false;
    if (RunCaseLogic(noun, verb, caseId))
        return true;
    switch (caseId) {
    case 9: // 1ST_TIME
        return GetTopicCount(noun, verb) == 0;
    case 50: // 2CD_TIME
    case 57: // 2ND_TIME
        return GetTopicCount(noun, verb) == 1;
    case 58: // 3RD_TIME
        return GetTopicCount(noun, verb) == 2;
    case 1219: // OTR_TIME
        return GetTopicCount(noun, verb) != 0;
    case 83:   // ALL
    case 1484: // TIME_BLOCK
    case 1487: // TIME_BLOCK_OVERRIDE
        return true;
    case 281: // DIALOGUE_TOPICS_INTRO
        return HasTopicsLeft(noun) && GetTopicCount(noun, kVerbIntroduce) == 0;
    case 283: // DIALOGUE_TOPICS_NOT_INTRO
        return HasTopicsLeft(noun) && GetTopicCount(noun, kVerbIntroduce) != 0;
    case 282: // DIALOGUE_TOPICS_LEFT
        return HasTopicsLeft(noun);
    case 998: // NOT_DIALOGUE_TOPICS_LEFT
        return !HasTopicsLeft(noun);
    case 519: // TOBY_ALL
        return IsEgoToby();
    case 616: // WREN_ALL
        return IsEgoWren();
    case 227: // CLOSE_UP
        return mHost->IsLayerOnTop(kLayerCloseUp) || mHost->IsLayerOnTop(kLayerLsr);
    case 687: // IN_INVENTORY
        return mHost->IsLayerOnTop(kLayerCloseUp) || mHost->IsLayerOnTop(kLayerLsr) ||
               mHost->IsLayerOnTop(kLayerInventory);
    case 991: // NOT_CLOSEUP
        return mHost->IsLayerOnTop(kLayerInventory);
    default:
        return false;
    }
}

// ---- story ----

bool FlagMgr::CanAdvanceTimeBlock(int& location, int, int timeBlock, bool commit) {
    if (commit && mAdvancedTo > timeBlock)
        return false;
    auto count = [&](const char* noun, const char* verb) {
        return GetNounVerbCount(NounTable::GetId(noun), VerbTable::GetId(verb));
    };
    bool holds = false;
    switch (timeBlock) {
    case 0:
        holds = true;
        break;
    case 7: // "210a"
        holds = location == 33 && count("PARCHMENTS", "PICKUP") > 1 &&
                count("MAP_IN_CLOSET", "PICKUP") > 1 && count("GUN_CASE", "OPEN") != 0 &&
                count("MAGAZINE", "READ") != 0 && count("MAID", "FOLLOW") != 0;
        if (holds)
            location = 14;
        break;
    case 8: // "212p"
        holds = location == 30 && count("OLD_LADY", "TALK") != 0;
        break;
    case 9: // "202p"
        holds = location == 30 && GetIntVariable(5) == 7 &&
                GetNounVerbCount(kNounGuide, VerbTable::GetId("FOLLOW")) != 0;
        break;
    default:
        break;
    }
    if (holds && commit)
        mAdvancedTo = timeBlock + 1;
    return holds;
}

void FlagMgr::ResetAll() {
    std::fill(mChatArray.begin(), mChatArray.end(), 0);
    miFlags.fill(0);
    mActorLocations.fill(0);
    mActorOnMap.fill(false);
    for (auto& row : mEgoLocationCount)
        row.fill(0);
    mEgoLocationHistory.fill(false);
    mGlobalIntVars.fill(0);
    mAdvancedTo = 0;
    mTobyItem = 0;
    mWrenItem = 0;
    for (int row = 0; row < kItemCount; ++row)
        mInvStatus[static_cast<std::size_t>(row)] = InvItemTable::GetInitialState(row);
    mNVMap.clear();
}

void FlagMgr::ResetForTimeBlock() {
    std::fill(mChatArray.begin(), mChatArray.end(), 0);
    for (auto& row : mEgoLocationCount)
        row.fill(0);
    mActorLocations.fill(0);
    mActorOnMap.fill(false);
}
