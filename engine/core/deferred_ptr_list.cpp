/*
 * Applies changes to the pointer array at once when no lock is held and stores them for Flush
 * otherwise. The Locked forms and Remove choose between the two by m_LockCount. The Unlock that
 * brings the count to zero runs Flush, which erases nulled slots first and then replays m_Pending
 * through the immediate forms. Those forms do not look at the lock, so calling one during a walk
 * would shift slots under the walk's index.
 */
#include "engine/core/deferred_ptr_list.h"

#include <algorithm>

void DeferredPtrList::Grow() {
    if (m_Elements.size() == m_Elements.capacity()) {
        // With a step of 8, a full array of capacity 8 asks for room for 16.
        m_Elements.reserve(m_Elements.capacity() + static_cast<std::size_t>(m_GrowBy));
    }
}

void DeferredPtrList::InsertAt(int index, void* element) {
    Grow();
    // begin() is taken after Grow, which may have moved the array.
    m_Elements.insert(m_Elements.begin() + index, element);
}

void DeferredPtrList::AddFront(void* element) {
    InsertAt(0, element);
}

int DeferredPtrList::AddBack(void* element) {
    Grow();
    m_Elements.push_back(element);
    return GetCount() - 1;
}

void DeferredPtrList::InsertAfter(void* reference, void* element) {
    const int index = IndexOf(reference);
    if (index >= 0) {
        InsertAt(index + 1, element);
    } else if (m_Elements.empty()) {
        AddBack(element);
    } else {
        AddFront(element);
    }
}

void DeferredPtrList::InsertBefore(void* reference, void* element) {
    const int index = IndexOf(reference);
    if (index < 0) {
        AddBack(element);
    } else if (index == 0) {
        AddFront(element);
    } else {
        InsertAt(index, element);
    }
}

void DeferredPtrList::RemoveNow(void* element) {
    auto it = std::find(m_Elements.begin(), m_Elements.end(), element);
    if (it == m_Elements.end()) {
        return;
    }
    m_Elements.erase(it);
    if (m_Elements.empty()) {
        // erase keeps the capacity; swapping with an empty vector gives the storage back too.
        std::vector<void*>().swap(m_Elements);
    }
}

void DeferredPtrList::RemoveLocked(void* element) {
    // Searching from the back finds the newest recorded addition, so an element added and then
    // removed in one walk leaves nothing to replay and counts no hole.
    for (auto it = m_Pending.rbegin(); it != m_Pending.rend(); ++it) {
        if (it->mElement == element) {
            // std::next(it).base() is the forward iterator to the same entry; it.base() would name
            // the one after it.
            m_Pending.erase(std::next(it).base());
            return;
        }
    }
    ++m_HoleCount;
    // The slot is nulled, not erased, so the indexes of a running walk keep naming the same
    // elements.
    auto slot = std::find(m_Elements.begin(), m_Elements.end(), element);
    if (slot != m_Elements.end()) {
        *slot = nullptr;
    }
}

void DeferredPtrList::LockedAddFront(void* element) {
    if (m_LockCount > 0) {
        m_Pending.push_back({kAddFront, element, nullptr});
    } else {
        AddFront(element);
    }
}

void DeferredPtrList::LockedAddBack(void* element) {
    if (m_LockCount > 0) {
        m_Pending.push_back({kAddBack, element, nullptr});
    } else {
        AddBack(element);
    }
}

void DeferredPtrList::LockedInsertAfter(void* reference, void* element) {
    if (m_LockCount > 0) {
        // The reference is kept as a pointer and looked up at replay, so one removed in the
        // meantime counts as absent.
        m_Pending.push_back({kInsertAfter, element, reference});
    } else {
        InsertAfter(reference, element);
    }
}

void DeferredPtrList::LockedInsertBefore(void* reference, void* element) {
    if (m_LockCount > 0) {
        m_Pending.push_back({kInsertBefore, element, reference});
    } else {
        InsertBefore(reference, element);
    }
}

void DeferredPtrList::Remove(void* element) {
    if (m_LockCount > 0) {
        RemoveLocked(element);
    } else {
        RemoveNow(element);
    }
}

int DeferredPtrList::IndexOf(const void* element) const {
    auto it = std::find(m_Elements.begin(), m_Elements.end(), element);
    return it == m_Elements.end() ? -1 : static_cast<int>(it - m_Elements.begin());
}

void DeferredPtrList::SetSize(int n) {
    if (n < 0) {
        n = 0;
    }
    // Beyond the capacity the array takes exactly n slots: the grow-by step counts from there.
    if (static_cast<std::size_t>(n) > m_Elements.capacity()) {
        m_Elements.reserve(static_cast<std::size_t>(n));
    }
    m_Elements.resize(static_cast<std::size_t>(n), nullptr);
}

void DeferredPtrList::Unlock() {
    // Two nested walks take the count through 2, 1, 0, and only the last step flushes; an Unlock
    // without a lock does nothing.
    if (m_LockCount > 0 && --m_LockCount == 0) {
        Flush();
    }
}

void DeferredPtrList::Flush() {
    // A removal of an absent element counted a hole too; removing a null that is not
    // there is harmless.
    for (; m_HoleCount > 0; --m_HoleCount) {
        RemoveNow(nullptr);
    }
    m_HoleCount = 0;
    std::vector<Pending> pending;
    pending.swap(m_Pending);
    for (const Pending& op : pending) {
        switch (op.mKind) {
        case kAddFront:
            AddFront(op.mElement);
            break;
        case kAddBack:
            AddBack(op.mElement);
            break;
        case kInsertAfter:
            InsertAfter(op.mReference, op.mElement);
            break;
        default:
            InsertBefore(op.mReference, op.mElement);
            break;
        }
    }
}
