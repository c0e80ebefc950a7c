/*
 * Keeps resource pointers in a growable array of slots and finds them by index, handle or name.
 * Slot changes go through helpers that maintain two lazy aids: a hash index of names, rebuilt by
 * the next name look-up after it is dropped, and a lower bound for the first empty slot. Where
 * both locks are needed, the allocation lock comes before the table's own guard. Resources are
 * released through the virtual ReleaseEntry, after the slot is emptied and the guard let go.
 */
#include "engine/core/resource_table.h"

#include "engine/core/memory.h"
#include "engine/core/resource.h"

#include <algorithm>
#include <mutex>

// At least 1, because Add relies on Grow making room before it writes the slot.
GResourceTable::GResourceTable(int growBy) : m_GrowBy(growBy < 1 ? 1 : growBy) {}

// Releases no resources: ReleaseEntry belongs to the derived class, which is already gone here.
GResourceTable::~GResourceTable() = default;

// Only one thread changes a table: sizes are read unguarded by it, and the guard is taken
// after the allocation lock (the purge's order), never around a call that takes that lock.
void GResourceTable::Grow(int n) {
    if (n <= 0) {
        return;
    }
    const int capacity = m_Capacity + n;
    // Allocated before either lock is taken, while the old array is still in place; make_unique
    // also sets the new slots to null.
    auto entries = std::make_unique<GResource*[]>(static_cast<std::size_t>(capacity));
    std::copy(m_Entries.get(), m_Entries.get() + m_Count, entries.get());
    // The purge walks the tables under the allocation lock.
    std::lock_guard<std::recursive_mutex> lock(AllocationLock());
    const auto guard = Guard();
    m_Entries = std::move(entries);
    m_Capacity = capacity;
}

void GResourceTable::Reserve(int n) {
    if (m_Capacity < n) {
        Grow(n - m_Capacity);
    }
}

// Appends even when earlier slots are empty, and answers the index of the new slot.
int GResourceTable::Add(GResource* entry) {
    if (m_Count == m_Capacity) {
        Grow(m_GrowBy);
    }
    const auto guard = Guard();
    m_Entries[m_Count] = entry;
    Indexed(m_Count, entry);
    return m_Count++;
}

void GResourceTable::AppendRange(GResource* const* entries, int n) {
    if (entries == nullptr || n <= 0) {
        return;
    }
    Grow(n);
    const auto guard = Guard();
    std::copy(entries, entries + n, m_Entries.get() + m_Count);
    for (int i = 0; i < n; ++i) {
        Indexed(m_Count + i, entries[i]);
    }
    m_Count += n;
}

void GResourceTable::AppendTable(const GResourceTable& other) {
    // Growing would free the very array the entries are being read from.
    if (&other == this) {
        return;
    }
    AppendRange(other.m_Entries.get(), other.m_Count);
}

int GResourceTable::SetAt(int index, GResource* entry) {
    const int previous = m_Count;
    if (index < 0 || index > 0xFFFF) {
        return previous; // beyond what a handle can name
    }
    if (index >= m_Capacity) {
        // Leaves a capacity of index + m_GrowBy: with capacity 20 and m_GrowBy 20, index 25 grows
        // the array by 25 to 45.
        Grow(index + m_GrowBy - m_Capacity);
    }
    const auto guard = Guard();
    if (index > m_Count) {
        SlotEmptied(m_Count); // the slots skipped stay empty
    }
    if (index < m_Count && m_Entries[index] != nullptr) {
        // The resource replaced may already be gone, so its name cannot be read.
        ForgetIndex();
    }
    m_Entries[index] = entry;
    if (index >= m_Count) {
        m_Count = index + 1;
    }
    Indexed(index, entry);
    return previous;
}

GResource* GResourceTable::GetAt(int index) const {
    const auto guard = Guard();
    // Count and array are read under one guard, so a concurrent Grow or FreeArray cannot come
    // between them.
    return index >= 0 && index < m_Count ? m_Entries[index] : nullptr;
}

GResource** GResourceTable::ElementAt(int index) {
    const auto guard = Guard();
    if (index < 0 || index >= m_Count) {
        return nullptr;
    }
    ForgetIndex();
    // The caller may store null through the pointer, so the slot counts as possibly empty. The
    // pointer holds only until the array is replaced or freed.
    SlotEmptied(index);
    return &m_Entries[index];
}

// Compares addresses without reading the resource. A null entry finds the first empty slot.
int GResourceTable::IndexOf(const GResource* entry) const {
    const auto guard = Guard();
    for (int i = 0; i < m_Count; ++i) {
        if (m_Entries[i] == entry) {
            return i;
        }
    }
    return -1;
}

// Takes the slot out without releasing its resource; resources in later slots move down one, so
// their handles change.
void GResourceTable::RemoveAt(int index) {
    const auto guard = Guard();
    if (index < 0 || index >= m_Count) {
        return;
    }
    std::copy(m_Entries.get() + index + 1, m_Entries.get() + m_Count, m_Entries.get() + index);
    // The vacated last slot is cleared: a later SetAt beyond the count would otherwise bring
    // back the resource that moved down, and it would be held (and released) twice.
    m_Entries[--m_Count] = nullptr;
    ForgetIndex(); // every later slot moved
    // An empty slot above moves down too: with slot 3 the first empty one, removing slot 1 makes
    // it slot 2, below the old bound.
    SlotEmptied(index);
}

void GResourceTable::Remove(const GResource* entry) {
    RemoveAt(IndexOf(entry));
}

// Takes no guard and may rebuild the index, so it belongs to the thread that changes the table.
GResource* GResourceTable::FindByName(const char* name, int* outIndex) const {
    if (outIndex != nullptr) {
        *outIndex = -1;
    }
    if (name == nullptr) {
        return nullptr;
    }
    if (!m_NamesValid) {
        BuildIndex();
    }
    // The temporary name is cut and upper-cased like the stored ones, so equal names hash alike.
    if (auto found = m_Names.find(GResourceName(name)); found != m_Names.end()) {
        if (outIndex != nullptr) {
            *outIndex = found->second.first;
        }
        return m_Entries[found->second.first];
    }
    if (outIndex != nullptr) {
        // The bound moves only past filled slots and is kept, so repeated misses do not scan from
        // the start again.
        while (m_EmptyFrom < m_Count && m_Entries[m_EmptyFrom] != nullptr) {
            ++m_EmptyFrom;
        }
        *outIndex = m_EmptyFrom < m_Count ? m_EmptyFrom : -1;
    }
    return nullptr;
}

void GResourceTable::BuildIndex() const {
    m_Names.clear();
    m_Names.reserve(static_cast<std::size_t>(m_Count));
    for (int i = 0; i < m_Count; ++i) {
        if (const GResource* entry = m_Entries[i]; entry != nullptr) {
            // Slots are visited in rising order, so the first insertion holds the lowest one: a
            // name in slots 2 and 5 gives first 2, count 2.
            auto [slot, added] = m_Names.try_emplace(entry->m_Name, NameSlot{i, 1});
            slot->second.count += added ? 0 : 1;
        }
    }
    m_NamesValid = true;
}

void GResourceTable::Indexed(int index, const GResource* entry) {
    if (entry == nullptr) {
        SlotEmptied(index);
        return;
    }
    // Nothing to update; the next build will read this slot itself.
    if (!m_NamesValid) {
        return;
    }
    auto [slot, added] = m_Names.try_emplace(entry->m_Name, NameSlot{index, 1});
    if (!added) {
        slot->second.first = std::min(slot->second.first, index);
        ++slot->second.count;
    }
}

// Must run while the entry is alive, as it reads the name. For a name in slots 2 and 5, emptying 5
// lowers the count, while emptying 2 drops the whole index.
void GResourceTable::Unindexed(int index, const GResource* entry) {
    if (!m_NamesValid) {
        return;
    }
    auto slot = m_Names.find(entry->m_Name);
    if (slot == m_Names.end()) {
        return;
    }
    if (slot->second.count <= 1) {
        m_Names.erase(slot);
    } else if (slot->second.first == index) {
        ForgetIndex(); // the next slot of that name is found by the next look-up
    } else {
        --slot->second.count;
    }
}

void GResourceTable::SlotEmptied(int index) {
    m_EmptyFrom = std::min(m_EmptyFrom, index);
}

void GResourceTable::ForgetIndex() {
    m_Names.clear();
    m_NamesValid = false;
}

void GResourceTable::Delete(GResource* entry) {
    {
        const auto guard = Guard();
        // Null is ruled out first, since IndexOf would match it to an empty slot. An entry not in
        // the table is not released.
        const int index = entry != nullptr ? IndexOf(entry) : -1;
        if (index < 0) {
            return;
        }
        Unindexed(index, entry);
        m_Entries[index] = nullptr;
        SlotEmptied(index);
    }
    ReleaseEntry(entry);
}

void GResourceTable::Clear() {
    for (int i = 0; i < m_Count; ++i) {
        GResource* entry = nullptr;
        {
            const auto guard = Guard();
            entry = m_Entries[i];
            // Emptied before the release, so a look-up meanwhile gets null rather than a resource
            // being destroyed.
            m_Entries[i] = nullptr;
        }
        // Empty slots pass null here, so every ReleaseEntry must accept it.
        ReleaseEntry(entry);
    }
    FreeArray();
}

// Drops the array without releasing the resources in it; the table can be filled again afterwards.
void GResourceTable::FreeArray() {
    std::lock_guard<std::recursive_mutex> lock(AllocationLock());
    const auto guard = Guard();
    m_Entries.reset();
    m_Count = m_Capacity = 0;
    ForgetIndex();
    m_EmptyFrom = 0;
}

GResource* GResourceTable::Get(std::uint32_t handle) const {
    const auto guard = Guard();
    // Handle 0x00070003 means slot 3 with serial 7.
    const int index = static_cast<int>(handle & 0xFFFFu);
    if (handle == 0 || index >= m_Count) {
        return nullptr;
    }
    GResource* entry = m_Entries[index];
    return entry != nullptr && entry->m_Serial == (handle >> 16) ? entry : nullptr;
}

std::uint32_t GResourceTable::GetHandle(int index) const {
    const auto guard = Guard();
    // GetAt takes the guard again, which its recursive mutex allows, and turns the -1 of a failed
    // IndexOf into null, hence handle 0.
    const GResource* entry = index <= 0xFFFF ? GetAt(index) : nullptr;
    return entry != nullptr ? static_cast<std::uint32_t>(index) |
                                  (static_cast<std::uint32_t>(entry->m_Serial) << 16)
                            : 0;
}

GOwningResourceTable::~GOwningResourceTable() {
    if (m_AutoDelete) {
        // Done here because ReleaseEntry still resolves to this class. Without the flag the
        // resources outlive the table.
        Clear();
    }
}

void GOwningResourceTable::ReleaseEntry(GResource* entry) {
    delete entry;
}
