#pragma once

#include <memory>

// A growable array of pointers. A grow-by of 0 picks the step from the size: an eighth of
// it, at least 4 and at most 1024.
class PtrArray {
public:
    explicit PtrArray(int growBy = 0) : m_GrowBy(growBy) {}
    PtrArray(const PtrArray&) = delete;
    PtrArray& operator=(const PtrArray&) = delete;

    int GetSize() const { return m_Size; }
    int GetCapacity() const { return m_Capacity; }
    void* GetAt(int i) const { return m_Data[i]; }
    void SetAt(int i, void* value) { m_Data[i] = value; }
    void** GetData() const { return m_Data.get(); }

    // growBy -1 keeps the current step. New slots are null.
    void SetSize(int n, int growBy = -1);
    void SetAtGrow(int i, void* value);
    int Add(void* value);
    // Inserts count copies of value at i; beyond the end the array grows first.
    void InsertAt(int i, void* value, int count = 1);
    void InsertAt(int i, const PtrArray& other);
    void RemoveAt(int i, int count = 1);
    void RemoveAll() { SetSize(0); }
    int Append(const PtrArray& other);
    void Copy(const PtrArray& other);
    void FreeExtra();
    bool IsValid() const;

private:
    std::unique_ptr<void*[]> m_Data;
    int m_Size = 0;
    int m_Capacity = 0;
    int m_GrowBy;
};
