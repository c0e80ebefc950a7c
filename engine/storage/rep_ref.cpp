#include "engine/storage/rep_ref.h"

#include "engine/storage/member_persist.h"
#include "engine/storage/persist_graph.h"

#include <algorithm>
#include <new>
#include <vector>

namespace {
void* CreateHolder() {
    return new SRepRttiBase;
}

// A holder that a load made and that no reference took (a save whose owner of it left the
// member out, as an owner's older version does) has nobody to free it. Left alone, it and its
// object would outlive the game, go into every later save, and come back, again unowned, with
// every later load: one more of each per load of that save. They go once every object is read,
// when every reference the save holds has been counted.
void FreeUnowned(GPersistState& state) {
    GPersistLoader* loader = state.GetLoader();
    if (loader == nullptr)
        return;
    std::vector<SRepRttiBase*> unowned;
    for (const auto& [made, cls] : loader->GetCreated()) {
        // Still registered and counted by nobody: a holder the load made and freed again, whose
        // place a holder made since took, has owners.
        auto* rep = static_cast<SRepRttiBase*>(made);
        if (cls == &SRepRttiBase::sRuntimeClass && cls->FindInstance(made) != nullptr &&
            rep->mRefCount <= 0 && std::find(unowned.begin(), unowned.end(), rep) == unowned.end())
            unowned.push_back(rep);
    }
    for (SRepRttiBase* rep : unowned) {
        // The object is this holder's alone: the load let only one holder claim it.
        GRuntimeClass* cls = rep->mRuntimeClass;
        if (rep->mPointee != nullptr && cls != nullptr && cls->m_Destroy != nullptr &&
            cls->FindInstance(rep->mPointee) != nullptr)
            cls->m_Destroy(rep->mPointee);
        delete rep;
    }
}
} // namespace

GRuntimeClass SRepRttiBase::sRuntimeClass("SRepRttiBase", 1, sizeof(SRepRttiBase),
                                          GRuntimeClass::kDefaultOrder, &CreateHolder,
                                          &SRepRttiBase::PersistMembers, nullptr, 0, nullptr,
                                          &DeleteInstance<SRepRttiBase>);

void* SRepRttiBase::operator new(std::size_t size) {
    void* p = ::operator new(size);
    if (GInstanceRecord* record = sRuntimeClass.AddInstance(p))
        record->mKind = kInstanceDynamic;
    return p;
}

void SRepRttiBase::operator delete(void* p) {
    sRuntimeClass.RemoveInstance(p);
    ::operator delete(p);
}

bool SRepRttiBase::PersistMembers(void* object, GPersistState& state, int) {
    auto* rep = static_cast<SRepRttiBase*>(object);
    // The count is rebuilt from the references that resolve while loading (see SRepRef),
    // so a save claiming fewer owners than there are cannot free a shared object early.
    int count = rep->mRefCount;
    bool ok = PersistInt(state, "mRefCount", count, 0);
    ok = state.PersistClassRef("mRuntimeClass", rep->mRuntimeClass) && ok;
    ok = state.PersistPointer("mPointee", rep->mPointee, rep->mRuntimeClass) && ok;
    if (!state.IsSaving() && rep->mPointee != nullptr && state.GetLoader() != nullptr &&
        !state.GetLoader()->Claim(rep->mPointee)) {
        state.Report(GPersistState::kPointerLookupFailure,
                     "Shared object of class '%s' claimed by two holders",
                     rep->mRuntimeClass != nullptr ? rep->mRuntimeClass->m_Name : "?");
        rep->mPointee = nullptr;
        ok = false;
    }
    if (!state.IsSaving() && state.GetLoader() != nullptr)
        state.GetLoader()->RunAfterRead(&FreeUnowned);
    return ok;
}
