#include "engine/core/runtime_class.h"

#include "engine/core/class_list_changes.h"
#include "engine/core/page_pool.h"
#include "engine/core/small_object_allocator.h"
#include "engine/core/string_utils.h"

#include <cstdio>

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
    // Loading resolves every pointer by serial; a walk of the map would make it quadratic. Its
    // nodes come from the registry's pool, as the address map's do: every object made adds one
    // in each class of its hierarchy and every object deleted takes it out again, and from the
    // general heap each of those was an allocation of its own.
    std::unordered_map<int, const void*, std::hash<int>, std::equal_to<int>,
                       registry_pool::Allocator<std::pair<const int, const void*>>>
        mBySerial;
    // The instance added last: a loader checks each object it has just made (and the parts
    // the object's constructor registered), which would otherwise be a walk of the tree.
    const void* mLastAddress = nullptr;
    GInstanceRecord* mLastRecord = nullptr;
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
    auto [it, added] = m_Instances->mByAddress.try_emplace(address);
    if (added) {
        it->second = GInstanceRecord{this, m_NextSerial++, kInstanceDefault};
        m_Instances->mBySerial[it->second.mSerial] = address;
    }
    m_Instances->mLastAddress = address;
    m_Instances->mLastRecord = &it->second;
    return &it->second;
}

void GRuntimeClass::RemoveInstance(const void* address) {
    if (m_Instances == nullptr) {
        return;
    }
    auto it = m_Instances->mByAddress.find(address);
    if (it == m_Instances->mByAddress.end()) {
        return;
    }
    auto serial = m_Instances->mBySerial.find(it->second.mSerial);
    if (serial != m_Instances->mBySerial.end() && serial->second == address) {
        m_Instances->mBySerial.erase(serial);
    }
    if (m_Instances->mLastAddress == address) {
        m_Instances->mLastAddress = nullptr;
        m_Instances->mLastRecord = nullptr;
    }
    m_Instances->mByAddress.erase(it);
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
    auto it = m_Instances->mBySerial.find(serial);
    return it == m_Instances->mBySerial.end() ? nullptr : const_cast<void*>(it->second);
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
