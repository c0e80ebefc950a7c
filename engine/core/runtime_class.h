#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

class GPersistState;
class GRuntimeClass;

// Kinds of instance records; they decide how an object is treated in a save.
enum GInstanceKind : int {
    kInstanceDefault = 0,
    kInstanceDynamic = 1,
    kInstancePlacement = 2,
    kInstanceCore = 3,
    kInstanceGhost = 4,
};

const char* InstanceKindName(int kind);

struct GInstanceRecord {
    GRuntimeClass* mClass;
    int mSerial;
    int mKind;
};

// The map nodes of every class's instance list come from one shared pool.
namespace registry_pool {
void* AllocNode(std::size_t bytes);
void FreeNode(void* p, std::size_t bytes);
void Acquire();
void Release();

template <class T> struct Allocator {
    using value_type = T;
    Allocator() = default;
    template <class U> Allocator(const Allocator<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(AllocNode(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) { FreeNode(p, n * sizeof(T)); }
    template <class U> bool operator==(const Allocator<U>&) const { return true; }
};
} // namespace registry_pool

// One record per persistent class: its save-file name, version, factory, persistence
// callbacks, bases and the list of its live instances with their serial ids.
class GRuntimeClass {
public:
    using FactoryFn = void* (*)();
    using PersistMembersFn = bool (*)(void* object, GPersistState& state, int version);
    // Both callbacks receive the class version the data was saved with.
    using PersistStaticFn = bool (*)(GPersistState& state, int version);
    // Deletes an object the factory made; a load that fails frees what it made with it.
    using DestroyFn = void (*)(void* object);
    using InstanceMap =
        std::map<const void*, GInstanceRecord, std::less<const void*>,
                 registry_pool::Allocator<std::pair<const void* const, GInstanceRecord>>>;

    static constexpr int kDefaultOrder = 500;
    static constexpr int kMaxBases = 3;

    GRuntimeClass(const char* name, int version, int size, int order, FactoryFn factory,
                  PersistMembersFn persistMembers, PersistStaticFn persistStatic, int baseCount,
                  GRuntimeClass* const* bases, DestroyFn destroy = nullptr);
    ~GRuntimeClass();
    GRuntimeClass(const GRuntimeClass&) = delete;
    GRuntimeClass& operator=(const GRuntimeClass&) = delete;

    GInstanceRecord* AddInstance(const void* address);
    void RemoveInstance(const void* address);
    GInstanceRecord* FindInstance(const void* address) const;
    void* FindInstanceBySerial(int serial) const;

    bool IsKindOf(const GRuntimeClass* other) const;
    int GetHierarchySize();

    static GRuntimeClass* FindClassByName(const char* name);
    static GRuntimeClass* FindClassById(int id);
    static GRuntimeClass* GetFirstClass();
    static int GetClassCount();
    // "classId:serial", empty for a ghost (or no record).
    static std::string GetInstanceRecordText(const GInstanceRecord* record);

    const InstanceMap& GetInstances() const;
    std::size_t GetInstanceCount() const;

    const char* m_Name;
    int m_Version;
    GRuntimeClass* m_Bases[kMaxBases];
    int m_HierarchySize;
    int m_Size;
    int m_Order;
    FactoryFn m_Factory;
    PersistMembersFn m_PersistMembers;
    PersistStaticFn m_PersistStatic;
    DestroyFn m_Destroy;
    int m_ClassId;
    GRuntimeClass* m_Next;
    int m_NextSerial;

private:
    struct Instances;
    // Released by the destructor; instances that outlive their record at exit find it
    // null and leave quietly.
    Instances* m_Instances;
};

// The usual destroyer of a class whose factory makes its objects with `new T`.
template <class T> void DeleteInstance(void* object) {
    delete static_cast<T*>(object);
}

// An object that lives for the whole run (or the whole game): a save refers to it, and a load
// finds the same object again by its serial instead of making another. Null does nothing.
template <class T> void KeepAsCore(T* object) {
    if (object == nullptr)
        return;
    if (GInstanceRecord* record = T::sRuntimeClass.FindInstance(object))
        record->mKind = kInstanceCore;
}

// An object rebuilt at every start or load (a file's description, a helper's timer): a save
// that held it would leave an object nothing owns after the load, one more with every load.
// Every class's record of the object becomes a ghost. An unregistered object is left alone.
void KeepOutOfSaves(const void* object);

// Reference constants of pointer persistence.
struct GInstanceRef {
    int mClassId;
    int mSerial;
};
inline constexpr GInstanceRef kNullInstanceRef{0, 0};
inline constexpr GInstanceRef kUnknownInstanceRef{-1, -1};
inline constexpr GInstanceRecord kEmptyInstanceRecord{nullptr, 0, kInstanceDefault};

// Declares the class record of a persistent class inside its definition.
#define G_DECLARE_RUNTIME_CLASS()                                                                  \
public:                                                                                            \
    static GRuntimeClass sRuntimeClass;                                                            \
    static GRuntimeClass* GetRuntimeClassStatic() {                                                \
        return &sRuntimeClass;                                                                     \
    }

#define G_RUNTIME_CLASS(Class) (&Class::sRuntimeClass)
