#include "engine/storage/rep_ref.h"

#include "engine/storage/member_persist.h"
#include "engine/storage/persist_graph.h"

#include <new>

namespace {
void* CreateHolder() {
    return new SRepRttiBase;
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
    return ok;
}
