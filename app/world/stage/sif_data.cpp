/*
 * Builds a scene's description by reading the location's file and then the one for its time block,
 * adds the noun-verb-case files that apply to that block, and registers the nouns with their
 * default inspect actions. The order matters: the files fill the inspect cameras and the noun
 * list, and the default actions are made from both at the end. For a saved game the object starts
 * empty from the default constructor, and PersistMembers carries its members in either direction.
 * Both constructors enter the object in the runtime class and the destructor takes it out again.
 */
#include "app/world/stage/sif_data.h"

#include "app/actions/action_data.h"
#include "app/actions/fixed_nouns.h"
#include "app/actions/locations.h"
#include "app/actions/noun_list.h"
#include "app/actors/time_blocks.h"
#include "app/world/base/stage_script_hooks.h"
#include "app/world/base/world_roots.h"
#include "app/world/story/flag_mgr.h"
#include "app/world/story/flag_tables.h"
#include "engine/storage/container_persist.h"
#include "engine/storage/file_mgr.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_graph.h"
#include "engine/storage/persist_state.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int kNounAnyChar = 61;
constexpr int kVerbInspect = 108;
constexpr int kVerbInspectUndo = 109;
constexpr int kCaseAll = 83;

void* CreateSifData() {
    return new SifData;
}

// Built at first use and shared, so SifData can keep a plain pointer to it. SifData does not
// delete its conditions; conditions handed in by a caller have to outlive the reading that asks
// them.
const SifConditions& GameConditions() {
    static const SifConditions conditions;
    return conditions;
}

// Case is ignored, so "GLB_ALL.NVC" from a scene's ACTIONS section keeps "glb_all.nvc" from being
// listed twice. The first spelling and its place in the list stay.
void AddFileOnce(std::vector<std::string>& list, const std::string& name) {
    if (std::none_of(list.begin(), list.end(),
                     [&](const std::string& n) { return EqualNoCase(n, name); }))
        list.push_back(name);
}

} // namespace

GRuntimeClass SifData::sRuntimeClass("SifData", 5, sizeof(SifData), GRuntimeClass::kDefaultOrder,
                                     &CreateSifData, &SifData::PersistMembers, nullptr, 0, nullptr,
                                     &DeleteInstance<SifData>);

// Without a flag manager the answer is clear too, so a section that depends on a flag is left out
// rather than read by chance.
bool SifConditions::IsFlagSet(const std::string& name) const {
    int flag = -1;
    if (!FlagTable::Lookup(name.c_str(), flag) || flag < 0)
        return false;
    const WorldRoots& roots = GetWorldRoots();
    return roots.flagMgr() != nullptr && roots.flagMgr()->IsGameFlagSet(flag);
}

bool SifConditions::EvaluateInt(const std::string& expression, int& value) const {
    return GetStageScriptHooks().evaluateInt(expression.c_str(), value);
}

// The conditions are not among the persisted members, so they are set here for an object that a
// load fills in afterwards.
SifData::SifData() : mConditions(&GameConditions()) {
    sRuntimeClass.AddInstance(this);
}

SifData::SifData(int location, int timeBlock, NounList* nouns, ActionData* actions,
                 const SifConditions* conditions)
    : mpNouns(nouns), mpActions(actions),
      mConditions(conditions != nullptr ? conditions : &GameConditions()) {
    sRuntimeClass.AddInstance(this);
    // With code "abc" and block "12x" the files are "abc.sif" and "abc12x.sif". The second adds to
    // the lists of the first, while single settings such as the scene model or the ego are
    // replaced by the later file.
    const std::string code = GetLocationCode(location);
    const std::string block = GetTimeBlockCode(timeBlock);
    ReadFile((code + ".sif").c_str());
    // Without a time block the second name would be the first file again.
    if (!block.empty())
        ReadFile((code + block + ".sif").c_str());

    // Added after the scene files, so names from their ACTIONS sections stand ahead of the global
    // ones.
    AddFileOnce(mActionFiles, "glb_all.nvc");
    // This file is looked up first because a block need not have one; the other global files are
    // listed without asking.
    const std::string blockFile = "glb" + block + ".nvc";
    if (!block.empty() && gFileMgr != nullptr && gFileMgr->Exists(blockFile.c_str()))
        AddFileOnce(mActionFiles, blockFile);
    // A day 3 block passes this test and the next, and gets both files; a day 2 block gets this
    // one alone.
    if (IsDay2TimeBlock(timeBlock) || IsDay3TimeBlock(timeBlock))
        AddFileOnce(mActionFiles, "glb_23all.nvc");
    if (IsDay3TimeBlock(timeBlock))
        AddFileOnce(mActionFiles, "glb_3all.nvc");

    // These fixed nouns have to be in the list before AddDefaultActions walks it, or they would
    // get no inspect actions.
    if (mpNouns != nullptr) {
        mpNouns->AddNoun(kNounScene, "scn");
        for (int noun : {kNounAnyObject, kNounAnyChar, kNounAnyMaleChar, kNounAnyFemaleChar})
            mpNouns->AddNoun(noun, "");
    }
    AddDefaultActions();
}

SifData::~SifData() {
    sRuntimeClass.RemoveInstance(this);
}

void SifData::AddInspectActions(int noun) {
    if (mpActions == nullptr || noun == 0)
        return;
    // One body serves both verbs; only its action text changes between the two calls.
    NVCActionBody body;
    body.isDefault = true;
    body.action = "InspectObject()";
    mpActions->AddAction(noun, kVerbInspect, kCaseAll, body, false);
    body.action = "UnInspect()";
    mpActions->AddAction(noun, kVerbInspectUndo, kCaseAll, body, false);
}

// Works in two passes, first the inspect cameras and then the whole noun list. The cameras go
// first because they may add nouns of their own; the second pass meets those again and skips them
// through the list of nouns already done.
void SifData::AddDefaultActions() {
    if (mpNouns == nullptr)
        return;
    // The nouns given theirs so far, sorted: a tree node each was an allocation per noun.
    std::vector<int> done;
    done.reserve(mInspectCams.size() + mpNouns->GetCount());
    // True the first time a noun is met, and enters it at its sorted place. With 3 and 9 done, 5
    // goes between them and gives true; a second 5 gives false.
    auto first = [&done](int noun) {
        const auto at = std::lower_bound(done.begin(), done.end(), noun);
        if (at != done.end() && *at == noun)
            return false;
        done.insert(at, noun);
        return true;
    };
    for (const SifInspectCamera& camera : mInspectCams) {
        // The camera's own noun wins, then one already known for its model, and only then is a new
        // one made for the model. A camera still at 0 after that is passed over.
        int noun = camera.noun;
        if (noun == 0)
            noun = mpNouns->FindNounId(camera.model);
        if (noun == 0)
            noun = mpNouns->AddDynamicNoun(camera.model);
        if (noun == 0 || !first(noun))
            continue;
        AddInspectActions(noun);
    }
    // The noun list keeps its own reading position, so it is rewound before the walk and moved on
    // with the index. The last rewind leaves it at the start for the next reader.
    mpNouns->Rewind();
    for (std::size_t i = 0; i < mpNouns->GetCount(); ++i, mpNouns->Next()) {
        const int noun = mpNouns->GetNoun();
        if (first(noun))
            AddInspectActions(noun);
    }
    mpNouns->Rewind();
}

// Each call stands to the left of "&& ok", so one failure is remembered but the members after it
// are still handled. Putting "ok" first would skip them.
bool SifData::PersistMembers(void* object, GPersistState& s, int) {
    auto* d = static_cast<SifData*>(object);
    bool ok = PersistPointer(s, "mpNouns", d->mpNouns);
    ok = PersistPointer(s, "mpActions", d->mpActions) && ok;
    ok = PersistString(s, "mNetPath", d->mNetPath, "") && ok;
    ok = PersistString(s, "mSceneModel", d->mSceneModel, "") && ok;
    ok = PersistFloat(s, "mFrontClip", d->mFrontClip, 0.0f) && ok;
    ok = PersistFloat(s, "mBackClip", d->mBackClip, 0.0f) && ok;
    ok = PersistString(s, "mFloorName", d->mFloorName, "") && ok;
    ok = d->mBoundary.Persist(s, "mBoundary") && ok;
    ok = d->mCamBounds.Persist(s, "mCamBounds") && ok;
    ok = PersistVector(s, "mGlobalLight", d->mGlobalLight, GVector3(1.0f, 1.0f, 1.0f)) && ok;
    // The fixed array travels as a vector and is copied back afterwards. If a load yields four
    // names, faces 4 and 5 become empty; names beyond the sixth are dropped.
    std::vector<std::string> sky(d->mSkyNames.begin(), d->mSkyNames.end());
    ok = PersistSequence(s, "mSkyNames", sky) && ok;
    for (std::size_t i = 0; i < d->mSkyNames.size(); ++i)
        d->mSkyNames[i] = i < sky.size() ? sky[i] : std::string();
    ok = PersistBool(s, "mUseSkybox", d->mUseSkybox, false) && ok;
    // 1.0471975 radians is 60 degrees, the same default the member starts with.
    ok = PersistFloat(s, "mDefaultFOV", d->mDefaultFOV, 1.0471975f) && ok;
    ok = PersistInt(s, "mSceneType", d->mSceneType, kSceneNormal) && ok;
    ok = PersistSequence(s, "mActors", d->mActors) && ok;
    ok = d->mEgo.Persist(s, "mEgo") && ok;
    ok = PersistSequence(s, "mModels", d->mModels) && ok;
    ok = PersistSequence(s, "mInspectCams", d->mInspectCams) && ok;
    ok = PersistSequence(s, "mRoomCams", d->mRoomCams) && ok;
    ok = PersistString(s, "mDefaultCam", d->mDefaultCam, "") && ok;
    ok = PersistSequence(s, "mCineCams", d->mCineCams) && ok;
    ok = PersistSequence(s, "mDlgCams", d->mDlgCams) && ok;
    ok = PersistSequence(s, "mPositions", d->mPositions) && ok;
    ok = PersistSequence(s, "mRegions", d->mRegions) && ok;
    ok = PersistSequence(s, "mTriggers", d->mTriggers) && ok;
    ok = PersistSequence(s, "mSoundTrks", d->mSoundTrks) && ok;
    ok = PersistSequence(s, "mActionFiles", d->mActionFiles) && ok;
    ok = PersistSequence(s, "mInsetFiles", d->mInsetFiles) && ok;
    ok = PersistSequence(s, "mListeners", d->mListeners) && ok;
    ok = PersistSequence(s, "mTransitions", d->mTransitions) && ok;
    ok = PersistMap(s, "mGroups", d->mGroups) && ok;
    ok = PersistSequence(s, "mCameraLabels", d->mCameraLabels) && ok;
    return ok;
}
