#include "engine/core/resource_table.h"

#include "engine/core/memory.h"
#include "engine/core/resource.h"

#include <algorithm>
#include <mutex>

GResourceTable::GResourceTable(int growBy) : m_GrowBy(growBy < 1 ? 1 : growBy) {}

GResourceTable::~GResourceTable() = default;

void GResourceTable::Grow(int n) {
    if (n <= 0) {
        return;
    }
    const int capacity = m_Capacity + n;
    auto entries = std::make_unique<GResource*[]>(static_cast<std::size_t>(capacity));
    std::copy(m_Entries.get(), m_Entries.get() + m_Count, entries.get());
    // The purge walks the tables under the allocation lock.
    std::lock_guard<std::recursive_mutex> lock(AllocationLock());
    m_Entries = std::move(entries);
    m_Capacity = capacity;
}

void GResourceTable::Reserve(int n) {
    if (m_Capacity < n) {
        Grow(n - m_Capacity);
    }
}

int GResourceTable::Add(GResource* entry) {
    if (m_Count == m_Capacity) {
        Grow(m_GrowBy);
    }
    m_Entries[m_Count] = entry;
    return m_Count++;
}

void GResourceTable::AppendRange(GResource* const* entries, int n) {
    if (entries == nullptr || n <= 0) {
        return;
    }
    Grow(n);
    std::copy(entries, entries + n, m_Entries.get() + m_Count);
    m_Count += n;
}

void GResourceTable::AppendTable(const GResourceTable& other) {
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
        Grow(index + m_GrowBy - m_Capacity);
    }
    m_Entries[index] = entry;
    if (index >= m_Count) {
        m_Count = index + 1;
    }
    return previous;
}

GResource* GResourceTable::GetAt(int index) const {
    return index >= 0 && index < m_Count ? m_Entries[index] : nullptr;
}

GResource** GResourceTable::ElementAt(int index) {
    return index >= 0 && index < m_Count ? &m_Entries[index] : nullptr;
}

int GResourceTable::IndexOf(const GResource* entry) const {
    for (int i = 0; i < m_Count; ++i) {
        if (m_Entries[i] == entry) {
            return i;
        }
    }
    return -1;
}

void GResourceTable::RemoveAt(int index) {
    if (index < 0 || index >= m_Count) {
        return;
    }
    std::copy(m_Entries.get() + index + 1, m_Entries.get() + m_Count, m_Entries.get() + index);
    --m_Count;
}

void GResourceTable::Remove(const GResource* entry) {
    RemoveAt(IndexOf(entry));
}

GResource* GResourceTable::FindByName(const char* name, int* outIndex) const {
    if (outIndex != nullptr) {
        *outIndex = -1;
    }
    if (name == nullptr) {
        return nullptr;
    }
    const GResourceName key(name);
    bool emptySeen = false;
    for (int i = 0; i < m_Count; ++i) {
        GResource* entry = m_Entries[i];
        if (entry == nullptr) {
            if (!emptySeen && outIndex != nullptr) {
                *outIndex = i;
            }
            emptySeen = true;
        } else if (entry->m_Name == key) {
            if (outIndex != nullptr) {
                *outIndex = i;
            }
            return entry;
        }
    }
    return nullptr;
}

void GResourceTable::Delete(GResource* entry) {
    const int index = entry != nullptr ? IndexOf(entry) : -1;
    if (index < 0) {
        return;
    }
    m_Entries[index] = nullptr;
    ReleaseEntry(entry);
}

void GResourceTable::Clear() {
    for (int i = 0; i < m_Count; ++i) {
        GResource* entry = m_Entries[i];
        m_Entries[i] = nullptr;
        ReleaseEntry(entry);
    }
    FreeArray();
}

void GResourceTable::FreeArray() {
    std::lock_guard<std::recursive_mutex> lock(AllocationLock());
    m_Entries.reset();
    m_Count = m_Capacity = 0;
}

GResource* GResourceTable::Get(std::uint32_t handle) const {
    const int index = static_cast<int>(handle & 0xFFFFu);
    if (handle == 0 || index >= m_Count) {
        return nullptr;
    }
    GResource* entry = m_Entries[index];
    return entry != nullptr && entry->m_Serial == (handle >> 16) ? entry : nullptr;
}

std::uint32_t GResourceTable::GetHandle(int index) const {
    const GResource* entry = index <= 0xFFFF ? GetAt(index) : nullptr;
    return entry != nullptr ? static_cast<std::uint32_t>(index) |
                                  (static_cast<std::uint32_t>(entry->m_Serial) << 16)
                            : 0;
}

GOwningResourceTable::~GOwningResourceTable() {
    if (m_AutoDelete) {
        Clear();
    }
}

void GOwningResourceTable::ReleaseEntry(GResource* entry) {
    delete entry;
}
