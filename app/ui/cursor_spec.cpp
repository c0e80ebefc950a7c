#include "app/ui/cursor_spec.h"

#include "app/ui/anim_persist.h"
#include "app/ui/cursor_mgr.h"
#include "engine/core/ui_hooks.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_graph.h"
#include "engine/storage/persist_state.h"

#include <algorithm>
#include <vector>

namespace {
// Before the controls, whose member callbacks look a loaded description up by its name.
constexpr int kCursorSpecOrder = 200;

void* MakeCursorSpec() {
    auto* look = new CursorSpec;
    CursorSpec::Register(look);
    return look;
}

// The descriptions a load made stand only for their names: once every control has found the
// manager's one, they go.
void DropLoadedLooks(GPersistState& state) {
    GPersistLoader* loader = state.GetLoader();
    if (loader == nullptr)
        return;
    // The managers copy what they read first: the looks themselves go below.
    std::vector<CursorMgr*> managers;
    for (const auto& [object, record] : CursorMgr::sRuntimeClass.GetInstances())
        managers.push_back(static_cast<CursorMgr*>(const_cast<void*>(object)));
    for (CursorMgr* manager : managers)
        manager->TakeSavedLooks();
    for (const auto& [object, cls] : loader->GetCreated())
        if (cls == &CursorSpec::sRuntimeClass && cls->FindInstance(object) != nullptr)
            delete static_cast<CursorSpec*>(object);
}
} // namespace

// Version 2 saves the sequence as a pointer to its own record; version 1 held its description.
GRuntimeClass CursorSpec::sRuntimeClass("CursorSpec", 2, sizeof(CursorSpec), kCursorSpecOrder,
                                        &MakeCursorSpec, &CursorSpec::PersistMembers, nullptr, 0,
                                        nullptr, &DeleteInstance<CursorSpec>);

CursorSpec::~CursorSpec() {
    sRuntimeClass.RemoveInstance(this);
}

void CursorSpec::Register(CursorSpec* look) {
    if (look != nullptr)
        sRuntimeClass.AddInstance(look);
}

void CursorSpec::DropLoadedLooksAfterRead(GPersistState& state) {
    if (GPersistLoader* loader = state.GetLoader())
        loader->RunAfterRead(&DropLoadedLooks);
}

CursorSpec* CursorSpec::ResolveLoadedLook(GPersistState& state, CursorSpec* look) {
    GPersistLoader* loader = state.GetLoader();
    if (look == nullptr || loader == nullptr)
        return look;
    const auto& created = loader->GetCreated();
    const bool made = std::any_of(created.begin(), created.end(),
                                  [look](const auto& entry) { return entry.first == look; });
    if (!made)
        return look;
    loader->RunAfterRead(&DropLoadedLooks);
    return UIHooks().FindCursorSpec(look->mName.c_str());
}

bool CursorSpec::PersistMembers(void* object, GPersistState& s, int version) {
    auto* look = static_cast<CursorSpec*>(object);
    // Every look a load made goes, whether or not a loaded control named it.
    if (!s.IsSaving())
        if (GPersistLoader* loader = s.GetLoader())
            loader->RunAfterRead(&DropLoadedLooks);
    bool ok = PersistString(s, "mName", look->mName, "");
    ok = (!s.IsSaving() && version < 2 ? PersistSequenceDescription(s, "mSequence", look->mSequence)
                                       : PersistOwnedSequence(s, "mSequence", look->mSequence)) &&
         ok;
    ok = PersistPoint(s, "mHotSpot", look->mHotSpot, GPoint()) && ok;
    ok = PersistBool(s, "mAllowFading", look->mAllowFading, false) && ok;
    return ok;
}

CursorSpec::CursorSpec(const CursorSpec& other)
    : mSequence(other.mSequence ? other.mSequence->Clone() : nullptr), mHotSpot(other.mHotSpot),
      mAllowFading(other.mAllowFading) {}

CursorSpec& CursorSpec::operator=(const CursorSpec& other) {
    if (this == &other)
        return *this;
    mSequence = other.mSequence ? other.mSequence->Clone() : nullptr;
    mHotSpot = other.mHotSpot;
    mAllowFading = other.mAllowFading;
    return *this;
}
