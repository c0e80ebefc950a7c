#pragma once

#include <type_traits>

// GCC 12 follows inlined releases of holders that share one record down the path where an
// earlier one deleted it, which the count rules out.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuse-after-free"
#endif

// A shared, counted pointer to an object with a virtual destructor. Copies share one
// record; the last Release deletes the object. Main thread only: the count is plain.
template <class T> class RefHolder {
    static_assert(std::has_virtual_destructor_v<T>, "RefHolder deletes through the base");

public:
    RefHolder() = default;
    explicit RefHolder(T* object) : m_Record(object != nullptr ? new Record{1, object} : nullptr) {}
    RefHolder(const RefHolder& other) : m_Record(other.m_Record) {
        if (m_Record != nullptr) {
            ++m_Record->mCount;
        }
    }
    RefHolder(RefHolder&& other) noexcept : m_Record(other.m_Record) { other.m_Record = nullptr; }
    RefHolder& operator=(RefHolder other) noexcept {
        Record* old = m_Record;
        m_Record = other.m_Record;
        other.m_Record = old;
        return *this;
    }
    ~RefHolder() { Release(); }

    void Release() {
        Record* record = m_Record;
        m_Record = nullptr;
        if (record != nullptr && --record->mCount == 0) {
            delete record->mObject;
            delete record;
        }
    }

    T* Get() const { return m_Record != nullptr ? m_Record->mObject : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return m_Record != nullptr; }
    int GetRefCount() const { return m_Record != nullptr ? m_Record->mCount : 0; }

private:
    struct Record {
        int mCount;
        T* mObject;
    };
    Record* m_Record = nullptr;
};

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
