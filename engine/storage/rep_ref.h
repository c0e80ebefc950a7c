#pragma once
// Reference-counted pointers for objects that several owners share and that keep their
// sharing across a save and a load. All references to one object share one registered
// holder, so a save stores each reference as a pointer to the holder.

#include "engine/core/runtime_class.h"
#include "engine/storage/persist_state.h"

#include <cstddef>

class SRepRttiBase {
    G_DECLARE_RUNTIME_CLASS()
    SRepRttiBase() = default;
    SRepRttiBase(const SRepRttiBase&) = delete;
    SRepRttiBase& operator=(const SRepRttiBase&) = delete;

    // Every holder is registered as a dynamic instance from allocation to release.
    static void* operator new(std::size_t size);
    static void operator delete(void* p);

    static bool PersistMembers(void* object, GPersistState& state, int version);

    int mRefCount = 0;
    void* mPointee = nullptr;
    GRuntimeClass* mRuntimeClass = nullptr;
};

template <class T> class SRepRef {
public:
    SRepRef() = default;
    explicit SRepRef(T* object) {
        if (object != nullptr)
            mRep = MakeHolder(object);
    }
    SRepRef(const SRepRef& other) : mRep(other.mRep) {
        if (mRep != nullptr)
            ++mRep->mRefCount;
    }
    SRepRef& operator=(const SRepRef& other) {
        if (Get() == other.Get())
            return *this;
        SRepRttiBase* taken = other.mRep;
        if (taken != nullptr)
            ++taken->mRefCount;
        Release();
        mRep = taken;
        return *this;
    }
    SRepRef& operator=(T* object) {
        if (Get() == object)
            return *this;
        Release();
        if (object != nullptr)
            mRep = MakeHolder(object);
        return *this;
    }
    ~SRepRef() { Release(); }

    // Null also when a loaded holder names another class than T, so a crafted save can
    // never hand out an object as the wrong type.
    T* Get() const {
        if (mRep == nullptr || mRep->mRuntimeClass == nullptr ||
            !mRep->mRuntimeClass->IsKindOf(T::GetRuntimeClassStatic()))
            return nullptr;
        return static_cast<T*>(mRep->mPointee);
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    int GetRefCount() const { return mRep != nullptr ? mRep->mRefCount : 0; }
    SRepRttiBase* GetHolder() const { return mRep; }

    // An owner's member: a pointer to the holder. Loading counts each reference that
    // resolves, whatever count the save claims.
    bool Persist(GPersistState& state, const char* name) {
        if (state.IsSaving()) {
            SRepRttiBase* rep = mRep;
            return PersistPointer(state, name, rep);
        }
        SRepRttiBase* rep = nullptr;
        const bool ok = PersistPointer(state, name, rep);
        if (!ok && rep == nullptr && state.IsText())
            return false;
        if (rep != nullptr)
            ++rep->mRefCount;
        Release();
        mRep = rep;
        return ok;
    }

private:
    static SRepRttiBase* MakeHolder(T* object) {
        auto* rep = new SRepRttiBase;
        rep->mRefCount = 1;
        rep->mPointee = object;
        rep->mRuntimeClass = T::GetRuntimeClassStatic();
        return rep;
    }
    void Release() {
        T* object = Get();
        SRepRttiBase* rep = mRep;
        mRep = nullptr;
        if (rep == nullptr)
            return;
        if (--rep->mRefCount <= 0) {
            // Only an object of the holder's own type is ever deleted through it.
            delete object;
            delete rep;
        }
    }

    SRepRttiBase* mRep = nullptr;
};
