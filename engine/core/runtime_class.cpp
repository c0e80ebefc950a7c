#include "engine/core/runtime_class.h"

#include "engine/core/class_list_changes.h"
#include "engine/core/page_pool.h"
#include "engine/core/serial_index.h"
#include "engine/core/small_object_allocator.h"
#include "engine/core/string_utils.h"

#include <cstdio>
#include <iterator>

namespace {

// Filled during static initialisation, before any constructor could rely on it.
constinit GRuntimeClass* sClassHead = nullptr;
constinit GRuntimeClass* sClassTail = nullptr;
constinit int sClassCount = 0;
constinit unsigned sListChanges = 0;
constinit int sNextClassId = 1;

constinit int sPoolUsers = 0;
constinit GPagePool* sNodePages = nullptr;
constinit GSmallObjectAllocator* sNodeAllocator = nullptr;

} // namespace

namespace registry_pool {

void Acquire() {
    if (sPoolUsers++ == 0) {
        sNodePages = new GPagePool(2048, 32);
        sNodeAllocator = new GSmallObjectAllocator(16, sNodePages);
    }
}

void Release() {
    if (--sPoolUsers == 0) {
        delete sNodeAllocator;
        delete sNodePages;
        sNodeAllocator = nullptr;
        sNodePages = nullptr;
    }
}

void* AllocNode(std::size_t bytes) {
    if (sNodeAllocator != nullptr && bytes < sNodeAllocator->GetMaxSmall()) {
        return sNodeAllocator->Alloc(bytes);
    }
    return ::operator new(bytes);
}

void FreeNode(void* p, std::size_t bytes) {
    if (sNodeAllocator != nullptr && bytes < sNodeAllocator->GetMaxSmall()) {
        sNodeAllocator->Free(p);
    } else {
        ::operator delete(p);
    }
}

} // namespace registry_pool

const char* InstanceKindName(int kind) {
    static const char* const kNames[] = {"default", "dynamic", "placement", "core", "ghost"};
    return kind >= 0 && kind < 5 ? kNames[kind] : "";
}

struct GRuntimeClass::Instances {
    InstanceMap mByAddress;

    // Loading resolves every pointer by serial; a walk of the map would make it quadratic. The
    // index is made from the map when a lookup by serial first needs it and kept up from then
    // on; once the class has made or deleted twice as many objects as it holds (and some)
    // without such a lookup it is let go, so that a class nobody looks up by serial (most of
    // them, outside a load) pays nothing for it on every object it makes and deletes. Its
    // rebuild walks the map once, and is paid for by the changes that let it go.
    GSerialIndex mBySerial;
    bool mSerialsKept = false;
    std::size_t mChangesUnused = 0;

    void SerialAdded(int serial, const void* address) {
        if (!mSerialsKept)
            return;
        mBySerial.Insert(serial, address);
        Changed();
    }
    void SerialRemoved(int serial, const void* address) {
        if (!mSerialsKept)
            return;
        mBySerial.Erase(serial, address);
        Changed();
    }
    void Changed() {
        if (++mChangesUnused > 2 * mByAddress.size() + 64) {
            mBySerial.Clear();
            mSerialsKept = false;
        }
    }
    const void* FindSerial(int serial) {
        if (!mSerialsKept) {
            for (const auto& [address, record] : mByAddress)
                mBySerial.Insert(record.mSerial, address);
            mSerialsKept = true;
        }
        mChangesUnused = 0;
        return mBySerial.Find(serial);
    }

    // The instance added last: a loader checks each object it has just made (and the parts
    // the object's constructor registered), which would otherwise be a walk of the tree.
    const void* mLastAddress = nullptr;
    GInstanceRecord* mLastRecord = nullptr;
    // Its entry, while mLastAddress is set. Objects made one after another mostly stand next
    // to each other in memory, so the next one's place in the tree is usually right after it:
    // a hint there saves the walk from the root.
    InstanceMap::iterator mLastEntry = mByAddress.end();
    // The entry that followed the one removed last (the end when none did). A teardown
    // deletes a class's objects mostly in address order, so the next one to go is usually
    // this one. Only RemoveInstance erases, and it moves this on every time, so it never
    // points at a removed entry.
    InstanceMap::iterator mAfterRemoved = mByAddress.end();
};

GRuntimeClass::GRuntimeClass(const char* name, int version, int size, int order, FactoryFn factory,
                             PersistMembersFn persistMembers, PersistStaticFn persistStatic,
                             int baseCount, GRuntimeClass* const* bases, DestroyFn destroy)
    : m_Name(name), m_Version(version), m_Bases{nullptr, nullptr, nullptr}, m_HierarchySize(-1),
      m_Size(size), m_Order(order), m_Factory(factory), m_PersistMembers(persistMembers),
      m_PersistStatic(persistStatic), m_Destroy(destroy), m_ClassId(sNextClassId++),
      m_Next(nullptr), m_NextSerial(1) {
    for (int i = 0; i < baseCount && i < kMaxBases && bases != nullptr; ++i) {
        m_Bases[i] = bases[i];
    }
    registry_pool::Acquire();
    m_Instances = new Instances;
    if (sClassTail != nullptr) {
        sClassTail->m_Next = this;
    } else {
        sClassHead = this;
    }
    sClassTail = this;
    ++sClassCount;
    ++sListChanges;
}

GRuntimeClass::~GRuntimeClass() {
    delete m_Instances;
    m_Instances = nullptr;
    registry_pool::Release();
    GRuntimeClass* prev = nullptr;
    for (GRuntimeClass* c = sClassHead; c != nullptr; prev = c, c = c->m_Next) {
        if (c == this) {
            (prev != nullptr ? prev->m_Next : sClassHead) = m_Next;
            if (sClassTail == this) {
                sClassTail = prev;
            }
            --sClassCount;
            ++sListChanges;
            break;
        }
    }
}

GInstanceRecord* GRuntimeClass::AddInstance(const void* address) {
    if (m_Instances == nullptr) {
        return nullptr;
    }
    Instances& instances = *m_Instances;
    InstanceMap& map = instances.mByAddress;
    const auto hint =
        instances.mLastAddress != nullptr ? std::next(instances.mLastEntry) : map.end();
    const std::size_t before = map.size();
    const auto it = map.try_emplace(hint, address);
    if (map.size() != before) {
        it->second = GInstanceRecord{this, m_NextSerial++, kInstanceDefault};
        instances.SerialAdded(it->second.mSerial, address);
    }
    instances.mLastAddress = address;
    instances.mLastRecord = &it->second;
    instances.mLastEntry = it;
    return &it->second;
}

void GRuntimeClass::RemoveInstance(const void* address) {
    if (m_Instances == nullptr) {
        return;
    }
    Instances& instances = *m_Instances;
    InstanceMap& map = instances.mByAddress;
    auto it = instances.mAfterRemoved;
    if (it == map.end() || it->first != address) {
        it = map.find(address);
        if (it == map.end()) {
            return;
        }
    }
    instances.SerialRemoved(it->second.mSerial, address);
    if (instances.mLastAddress == address) {
        instances.mLastAddress = nullptr;
        instances.mLastRecord = nullptr;
    }
    instances.mAfterRemoved = map.erase(it);
}

GInstanceRecord* GRuntimeClass::FindInstance(const void* address) const {
    if (m_Instances == nullptr) {
        return nullptr;
    }
    if (address != nullptr && address == m_Instances->mLastAddress) {
        return m_Instances->mLastRecord;
    }
    auto it = m_Instances->mByAddress.find(address);
    return it == m_Instances->mByAddress.end() ? nullptr : &it->second;
}

void* GRuntimeClass::FindInstanceBySerial(int serial) const {
    if (m_Instances == nullptr) {
        return nullptr;
    }
    return const_cast<void*>(m_Instances->FindSerial(serial));
}

bool GRuntimeClass::IsKindOf(const GRuntimeClass* other) const {
    if (this == other) {
        return true;
    }
    for (const GRuntimeClass* base : m_Bases) {
        if (base != nullptr && base->IsKindOf(other)) {
            return true;
        }
    }
    return false;
}

int GRuntimeClass::GetHierarchySize() {
    if (m_HierarchySize == -1) {
        int size = 1;
        for (GRuntimeClass* base : m_Bases) {
            if (base != nullptr) {
                size += base->GetHierarchySize();
            }
        }
        m_HierarchySize = size;
    }
    return m_HierarchySize;
}

GRuntimeClass* GRuntimeClass::FindClassByName(const char* name) {
    if (name == nullptr) {
        return nullptr;
    }
    for (GRuntimeClass* c = sClassHead; c != nullptr; c = c->m_Next) {
        if (c->m_Instances != nullptr && StrEqualNoCase(c->m_Name, name)) {
            return c;
        }
    }
    return nullptr;
}

GRuntimeClass* GRuntimeClass::FindClassById(int id) {
    for (GRuntimeClass* c = sClassHead; c != nullptr; c = c->m_Next) {
        if (c->m_Instances != nullptr && c->m_ClassId == id) {
            return c;
        }
    }
    return nullptr;
}

GRuntimeClass* GRuntimeClass::GetFirstClass() {
    return sClassHead;
}

int GRuntimeClass::GetClassCount() {
    return sClassCount;
}

unsigned RuntimeClassListChanges() {
    return sListChanges;
}

std::string GRuntimeClass::GetInstanceRecordText(const GInstanceRecord* record) {
    if (record == nullptr || record->mClass == nullptr || record->mKind == kInstanceGhost) {
        return {};
    }
    char text[32];
    std::snprintf(text, sizeof text, "%d:%d", record->mClass->m_ClassId, record->mSerial);
    return text;
}

const GRuntimeClass::InstanceMap& GRuntimeClass::GetInstances() const {
    static const InstanceMap kEmpty;
    return m_Instances != nullptr ? m_Instances->mByAddress : kEmpty;
}

std::size_t GRuntimeClass::GetInstanceCount() const {
    return m_Instances != nullptr ? m_Instances->mByAddress.size() : 0;
}

void KeepOutOfSaves(const void* object) {
    if (object == nullptr)
        return;
    for (GRuntimeClass* cls = GRuntimeClass::GetFirstClass(); cls != nullptr; cls = cls->m_Next)
        if (GInstanceRecord* record = cls->FindInstance(object))
            record->mKind = kInstanceGhost;
}
