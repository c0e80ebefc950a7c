/*
 * Stores pointers in one block whose size and capacity are tracked apart, with SetSize doing the
 * allocation for the methods that add. Removing items lowers the size and keeps the block;
 * FreeExtra or a size of 0 gives memory back. The pointed-to objects are not owned.
 */
#include "engine/core/ptr_array.h"

#include <algorithm>
#include <new>

void PtrArray::SetSize(int n, int growBy) {
    if (growBy != -1) {
        m_GrowBy = growBy;
    }
    if (n <= 0) {
        m_Data.reset();
        m_Size = m_Capacity = 0;
        return;
    }
    if (!m_Data) {
        m_Data = std::make_unique<void*[]>(static_cast<std::size_t>(n));
        m_Size = m_Capacity = n;
        return;
    }
    // Slots past m_Size may still hold old pointers after a shrink or RemoveAt, so they are nulled
    // before coming back into use.
    if (n <= m_Capacity) {
        if (n > m_Size) {
            std::fill(m_Data.get() + m_Size, m_Data.get() + n, nullptr);
        }
        m_Size = n;
        return;
    }
    int step = m_GrowBy;
    if (step <= 0) {
        step = std::clamp(m_Size / 8, 4, 1024);
    }
    // With size and capacity 100 and no fixed step, asking for 101 gives a step of 12 and a
    // capacity of 112.
    const int capacity = std::max(m_Capacity + step, n);
    auto data = std::make_unique<void*[]>(static_cast<std::size_t>(capacity));
    std::copy(m_Data.get(), m_Data.get() + m_Size, data.get());
    m_Data = std::move(data);
    m_Size = n;
    m_Capacity = capacity;
}

void PtrArray::SetAtGrow(int i, void* value) {
    if (i < 0) {
        return;
    }
    if (i >= m_Size) {
        SetSize(i + 1);
    }
    m_Data[i] = value;
}

int PtrArray::Add(void* value) {
    SetAtGrow(m_Size, value);
    return m_Size - 1;
}

void PtrArray::InsertAt(int i, void* value, int count) {
    if (i < 0 || count <= 0) {
        return;
    }
    // Inserting one item at 5 into an array of 2 makes the size 6 and leaves slots 2 to 4 null.
    if (i >= m_Size) {
        SetSize(i + count);
    } else {
        const int old = m_Size;
        SetSize(m_Size + count);
        // The ranges can overlap, so the tail is moved from its end.
        std::move_backward(m_Data.get() + i, m_Data.get() + old, m_Data.get() + old + count);
    }
    std::fill(m_Data.get() + i, m_Data.get() + i + count, value);
}

void PtrArray::InsertAt(int i, const PtrArray& other) {
    if (other.m_Size == 0 || i < 0) {
        return;
    }
    // Copied first: other may be this array.
    std::unique_ptr<void*[]> items = std::make_unique<void*[]>(other.m_Size);
    std::copy(other.m_Data.get(), other.m_Data.get() + other.m_Size, items.get());
    // Read before InsertAt, which changes other.m_Size when other is this array.
    const int n = other.m_Size;
    InsertAt(i, nullptr, n);
    std::copy(items.get(), items.get() + n, m_Data.get() + i);
}

void PtrArray::RemoveAt(int i, int count) {
    if (i < 0 || count <= 0 || i >= m_Size) {
        return;
    }
    count = std::min(count, m_Size - i);
    std::copy(m_Data.get() + i + count, m_Data.get() + m_Size, m_Data.get() + i);
    m_Size -= count;
}

// Returns the index of the first appended item.
int PtrArray::Append(const PtrArray& other) {
    const int old = m_Size;
    InsertAt(m_Size, other);
    return old;
}

void PtrArray::Copy(const PtrArray& other) {
    if (&other == this) {
        return;
    }
    SetSize(other.m_Size);
    if (other.m_Size > 0) {
        std::copy(other.m_Data.get(), other.m_Data.get() + other.m_Size, m_Data.get());
    }
}

void PtrArray::FreeExtra() {
    if (m_Size == m_Capacity) {
        return;
    }
    if (m_Size == 0) {
        SetSize(0);
        return;
    }
    auto data = std::make_unique<void*[]>(static_cast<std::size_t>(m_Size));
    std::copy(m_Data.get(), m_Data.get() + m_Size, data.get());
    m_Data = std::move(data);
    m_Capacity = m_Size;
}

bool PtrArray::IsValid() const {
    if (m_Size < 0 || m_Capacity < m_Size) {
        return false;
    }
    // Storage must exist exactly when the capacity is above zero.
    return m_Data ? m_Capacity > 0 : m_Capacity == 0 && m_Size == 0;
}
