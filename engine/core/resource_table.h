#pragma once

#include "engine/core/resource.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

class GResource;

// A table of resources of one kind. Users hold 32-bit handles: the low 16 bits are the
// slot index, the high 16 bits the resource's serial. Empty slots are null; a slot
// emptied by Delete is reused by the next creation through FindByName, which finds names
// through a hash index rather than a scan.
class GResourceTable {
public:
    explicit GResourceTable(int growBy = 20);
    virtual ~GResourceTable();
    GResourceTable(const GResourceTable&) = delete;
    GResourceTable& operator=(const GResourceTable&) = delete;

    virtual void ReleaseEntry(GResource* entry) = 0;

    int Add(GResource* entry);
    void AppendRange(GResource* const* entries, int n);
    void AppendTable(const GResourceTable& other);
    void Reserve(int n);
    void Grow(int n);
    // Answers the previous count.
    int SetAt(int index, GResource* entry);
    // Null for an index out of range.
    GResource* GetAt(int index) const;
    // The slot itself. It drops the name index, which the next look-up rebuilds: store
    // through the slot before looking a name up again.
    GResource** ElementAt(int index);
    int IndexOf(const GResource* entry) const;
    void Remove(const GResource* entry);
    void RemoveAt(int index);
    // The resource of that name (ignoring case, first 30 characters). When there is none,
    // *outIndex names the first empty slot, or is -1 when there is none.
    GResource* FindByName(const char* name, int* outIndex = nullptr) const;
    // Releases the entry's resource and empties its slot.
    void Delete(GResource* entry);
    void Clear();
    void FreeArray();

    // The resource a handle names, only while the slot still holds the resource whose
    // serial the handle carries: a stale handle gives null, never another resource.
    GResource* Get(std::uint32_t handle) const;
    // The handle of the resource in a slot, 0 for an empty or absent slot.
    std::uint32_t GetHandle(int index) const;
    std::uint32_t GetHandle(const GResource* entry) const { return GetHandle(IndexOf(entry)); }

    int GetCount() const { return m_Count; }
    int GetCapacity() const { return m_Capacity; }

    // A table that another thread looks resources up in (by index or handle) while this one
    // changes it: slot changes and look-ups take the lock, resources are released outside it.
    void SetGuarded(bool on) { m_Guarded = on; }

    bool m_AutoDelete = false;

private:
    std::unique_lock<std::recursive_mutex> Guard() const {
        return m_Guarded ? std::unique_lock<std::recursive_mutex>(m_Guard)
                         : std::unique_lock<std::recursive_mutex>();
    }

    // Names are zero-padded to 32 bytes, so the hash mixes four whole words with no loop
    // over characters.
    struct NameHash {
        std::size_t operator()(const GResourceName& name) const {
            std::uint64_t words[4];
            std::memcpy(words, name.Get(), sizeof words);
            std::uint64_t h = 0x9E3779B97F4A7C15ull;
            for (std::uint64_t w : words) {
                h = (h ^ w) * 0xBF58476D1CE4E5B9ull;
                h ^= h >> 31;
            }
            return static_cast<std::size_t>(h);
        }
    };
    // The first slot holding a name, and how many slots hold it.
    struct NameSlot {
        int first;
        int count;
    };

    void Indexed(int index, const GResource* entry);
    void Unindexed(int index, const GResource* entry);
    void SlotEmptied(int index);
    void ForgetIndex();
    void BuildIndex() const;

    std::unique_ptr<GResource*[]> m_Entries;
    int m_Count = 0;
    int m_Capacity = 0;
    int m_GrowBy;
    // Built on the first look-up and kept up to date by every change made through the table;
    // a change it cannot follow cheaply (a removal that shifts slots) drops it until the next
    // look-up.
    mutable std::unordered_map<GResourceName, NameSlot, NameHash> m_Names;
    mutable bool m_NamesValid = false;
    // Every slot below it holds a resource.
    mutable int m_EmptyFrom = 0;
    bool m_Guarded = false;
    mutable std::recursive_mutex m_Guard;
};

// The kind the engine's tables use: releasing an entry deletes the resource, and a table
// with m_AutoDelete set releases its entries when it goes.
class GOwningResourceTable : public GResourceTable {
public:
    using GResourceTable::GResourceTable;
    ~GOwningResourceTable() override;
    void ReleaseEntry(GResource* entry) override;
};
