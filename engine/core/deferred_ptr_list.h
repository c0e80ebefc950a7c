#pragma once

#include <vector>

// A pointer list that may be changed while it is being walked. While a walker holds the
// list, removals only null their slot and additions are recorded; the end of the
// outermost walk squeezes out the holes and replays the additions in the order they
// were made.
class DeferredPtrList {
public:
    explicit DeferredPtrList(int growBy = 8) : m_GrowBy(growBy < 1 ? 1 : growBy) {}
    virtual ~DeferredPtrList() = default;
    DeferredPtrList(const DeferredPtrList&) = delete;
    DeferredPtrList& operator=(const DeferredPtrList&) = delete;

    // Immediate forms.
    void AddFront(void* element);
    int AddBack(void* element);
    // A reference that is absent inserts at the front.
    void InsertAfter(void* reference, void* element);
    // A reference that is absent (for example removed during a walk) appends at the back.
    void InsertBefore(void* reference, void* element);
    void RemoveNow(void* element);
    void RemoveLocked(void* element);

    // The forms every caller uses: recorded while a walk holds the list.
    void LockedAddFront(void* element);
    void LockedAddBack(void* element);
    void LockedInsertAfter(void* reference, void* element);
    void LockedInsertBefore(void* reference, void* element);
    void Remove(void* element);

    int IndexOf(const void* element) const;
    // New slots are null.
    void SetSize(int n);
    int GetCount() const { return static_cast<int>(m_Elements.size()); }
    int GetCapacity() const { return static_cast<int>(m_Elements.capacity()); }
    void* GetAt(int index) const { return m_Elements[static_cast<std::size_t>(index)]; }
    void SetAt(int index, void* element) { m_Elements[static_cast<std::size_t>(index)] = element; }
    bool IsLocked() const { return m_LockCount > 0; }
    int GetPendingCount() const { return static_cast<int>(m_Pending.size()); }

    void Lock() { ++m_LockCount; }
    void Unlock();
    void Flush();

    // Holds the list for the length of a walk; slots that were removed are null.
    class Walker {
    public:
        explicit Walker(DeferredPtrList& list) : m_List(list) { m_List.Lock(); }
        ~Walker() { m_List.Unlock(); }
        Walker(const Walker&) = delete;
        Walker& operator=(const Walker&) = delete;

    private:
        DeferredPtrList& m_List;
    };

    // Calls fn(element) for every element present when the walk starts and not removed
    // before it is reached.
    template <class Fn> void ForEach(Fn&& fn) {
        Walker walk(*this);
        const int count = GetCount();
        for (int i = 0; i < count; ++i) {
            if (void* element = GetAt(i)) {
                fn(element);
            }
        }
    }

private:
    enum PendingKind { kAddFront = 0, kAddBack = 1, kInsertAfter = 2, kInsertBefore = 3 };
    struct Pending {
        int mKind;
        void* mElement;
        void* mReference;
    };

    void Grow();
    void InsertAt(int index, void* element);

    std::vector<void*> m_Elements;
    int m_LockCount = 0;
    int m_HoleCount = 0;
    int m_GrowBy;
    std::vector<Pending> m_Pending;
};

// The typed view the lists of parent controls use.
template <class T> class TDeferredPtrList : public DeferredPtrList {
public:
    using DeferredPtrList::DeferredPtrList;
    T* GetAt(int index) const { return static_cast<T*>(DeferredPtrList::GetAt(index)); }
    template <class Fn> void ForEach(Fn&& fn) {
        DeferredPtrList::ForEach([&](void* p) { fn(static_cast<T*>(p)); });
    }
};
