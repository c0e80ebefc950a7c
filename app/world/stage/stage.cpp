#include "app/world/stage/stage.h"

#include "app/actions/action_data.h"
#include "app/actions/action_host.h"
#include "app/actions/conversation.h"
#include "app/actions/noun_list.h"
#include "app/actions/nvc_index.h"
#include "app/ui/cursor_scopes.h"
#include "app/ui/interface_mgr.h"
#include "app/ui/layer_mgr.h"
#include "app/world/base/world_roots.h"
#include "app/world/stage/inset.h"
#include "app/world/stage/inventory_load.h"
#include "app/world/stage/scene.h"
#include "app/world/stage/scene_types.h"
#include "app/world/stage/sif_data.h"
#include "app/world/story/flag_mgr.h"
#include "engine/core/string_utils.h"
#include "engine/storage/container_persist.h"
#include "engine/storage/persist_graph.h"
#include "engine/storage/persist_state.h"

#include <algorithm>
#include <optional>
#include <string>

namespace {

void* CreateStage() {
    return new Stage;
}

} // namespace

Stage* Stage::mpCurrentStage = nullptr;

namespace {
// The current stage, the class's static.
bool PersistStageStatics(GPersistState& s, int version) {
    if (!s.IsSaving() && version < 3)
        return true;
    // The loaded stage sets itself current as its members load; the saved value only says
    // whether there was one.
    Stage* current = Stage::mpCurrentStage;
    return PersistWeakPointer(s, "mpCurrentStage", current);
}
} // namespace

GRuntimeClass Stage::sRuntimeClass("Stage", 3, sizeof(Stage), GRuntimeClass::kDefaultOrder,
                                   &CreateStage, &Stage::PersistMembers, &PersistStageStatics, 0,
                                   nullptr, &DeleteInstance<Stage>);

Stage::Stage() {
    sRuntimeClass.AddInstance(this);
}

Stage::Stage(int location, int timeBlock, const SifConditions* conditions) {
    sRuntimeClass.AddInstance(this);
    mpCurrentStage = this;
    try {
        Build(location, timeBlock, conditions);
    } catch (...) {
        // What was built goes in reverse order.
        TearDown();
        sRuntimeClass.RemoveInstance(this);
        throw;
    }
}

void Stage::Build(int location, int timeBlock, const SifConditions* conditions) {
    // Time stands still and the wait cursor shows while the place is built.
    BusyScope busy;
    mNouns = new NounList;
    mActions = new ActionData;
    mConversations = new ConversationMgr;
    mSifData = new SifData(location, timeBlock, mNouns, mActions, conditions);
    for (const std::string& file : mSifData->mInsetFiles)
        mInsetColl.push_back(new InsetData(file.c_str(), mNouns, mActions));
    // The inventory's nouns, their actions and its files of the day.
    LoadInventoryActions(timeBlock, *mNouns, *mActions);
    mActions->LoadFiles(mSifData->mActionFiles);
    mNVCIndex = new NVCIndex(mActions);
    mNouns->Rewind();
    for (std::size_t i = 0; i < mNouns->GetCount(); ++i, mNouns->Next())
        mNouns->SetCurrentNounNode(mNVCIndex->FindNode(mNouns->GetNoun()));
    mNouns->Rewind();
    GetActionHost().PushNouns(mNouns);
    if (FlagMgr* flags = GetFlagMgr()) {
        bool taken = false;
        for (const CaseLogic& c : mActions->GetCases())
            taken = flags->AddCaseLogic(c.mCase, c.evalString, c.mWhere) || taken;
        if (taken)
            flags->CommitCaseLogic();
    }
    mScene = MakeSceneOfType(mSifData->mSceneType);
    mScene->Load(*mSifData);
    mConversations->Load(*mSifData);
}

Stage::~Stage() {
    TearDown();
    sRuntimeClass.RemoveInstance(this);
}

void Stage::TearDown() {
    if (mNouns != nullptr && mNVCIndex != nullptr)
        GetActionHost().PopNouns(mNouns);
    if (mScene != nullptr) {
        mScene->Unload();
        delete mScene;
        mScene = nullptr;
    }
    HideInset();
    ReleaseOwnedPointers(mInsetColl);
    delete mConversations;
    mConversations = nullptr;
    delete mNVCIndex;
    mNVCIndex = nullptr;
    delete mSifData;
    mSifData = nullptr;
    if (mpCurrentStage == this)
        mpCurrentStage = nullptr;
    delete mActions;
    mActions = nullptr;
    delete mNouns;
    mNouns = nullptr;
}

bool Stage::ShowInset(const std::string& name) {
    InsetData* data = nullptr;
    for (InsetData* candidate : mInsetColl) {
        if (EqualNoCase(candidate->mName, name)) {
            data = candidate;
            break;
        }
    }
    if (data == nullptr)
        return false;
    // The inset screen is pushed in stages around the swap: the view below is paused before
    // the old inset goes, and the screen comes on top only once the new one is loaded.
    std::optional<LayerPushOperation> push;
    LayerMgr* layers = GetLayerMgr();
    InterfaceMgr* interface = GetInterfaceMgr();
    if (layers != nullptr && interface != nullptr && layers->GetCurrentLayerType() != kLayerInset)
        if (Layer* layer = layers->GetLayer(kLayerInset, true)) {
            push.emplace(*interface, layer, 1);
            push->RunStage(1);
        }
    if (mInset != nullptr) {
        Inset::Dispose(mInset);
        mInset = nullptr;
    }
    if (push)
        push->RunStage(3);
    mInset = new Inset(data);
    mInset->Load();
    if (push)
        push->RunStage(4);
    return true;
}

bool Stage::HideInset() {
    if (mInset == nullptr)
        return false;
    // A stage that a load replaces goes after the loaded screens came back: the inset screen
    // then shows the loaded inset and stays open.
    const bool replaced = mInset->IsReplacedOnScreen();
    Inset::Dispose(mInset);
    mInset = nullptr;
    if (LayerMgr* layers = GetLayerMgr();
        !replaced && layers != nullptr && layers->IsLayerInStack(kLayerInset))
        layers->CloseLayer(kLayerInset);
    return true;
}

const std::string& Stage::GetFloorName() const {
    static const std::string kNone;
    return mSifData != nullptr ? mSifData->mFloorName : kNone;
}

namespace {

// The open inset, which the game layer shows again; saves without one read null.
bool PersistOpenInset(GPersistState& s, Inset*& slot) {
    Inset* inset = slot;
    const bool ok = PersistPointer(s, "mInset", inset);
    if (!s.IsSaving()) {
        GPersistLoader* loader = s.GetLoader();
        slot = inset != nullptr && loader != nullptr && loader->Claim(inset) ? inset : nullptr;
    }
    return ok;
}

} // namespace

// Version 3 saves the open inset before the inset data, and the current stage as the class's
// static; version 2 saves wrote the inset after the data.
bool Stage::PersistMembers(void* object, GPersistState& s, int version) {
    auto* st = static_cast<Stage*>(object);
    const bool insetFirst = s.IsSaving() || version >= 3;
    bool ok = PersistPointer(s, "mNouns", st->mNouns);
    ok = PersistPointer(s, "mActions", st->mActions) && ok;
    ok = PersistPointer(s, "mConversations", st->mConversations) && ok;
    ok = PersistPointer(s, "mSifData", st->mSifData) && ok;
    ok = PersistPointer(s, "mNVCIndex", st->mNVCIndex) && ok;
    ok = PersistPointer(s, "mScene", st->mScene) && ok;
    if (insetFirst)
        ok = PersistOpenInset(s, st->mInset) && ok;
    std::deque<InsetData*> insets = st->mInsetColl;
    ok = PersistSequence(s, "mInsetColl", insets) && ok;
    if (!s.IsSaving()) {
        // Only the data this load made and nobody else took; what the stage held goes.
        GPersistLoader* loader = s.GetLoader();
        std::erase_if(insets, [&](InsetData* data) {
            return data == nullptr || loader == nullptr || !loader->Claim(data);
        });
        for (InsetData* data : st->mInsetColl)
            if (std::find(insets.begin(), insets.end(), data) == insets.end())
                delete data;
        st->mInsetColl = std::move(insets);
        mpCurrentStage = st;
    }
    if (!insetFirst)
        ok = PersistOpenInset(s, st->mInset) && ok;
    return ok;
}
