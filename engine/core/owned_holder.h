#pragma once

#include <type_traits>

// The single owner of an object with a virtual destructor.
template <class T> class OwnedHolder {
    static_assert(std::has_virtual_destructor_v<T>, "OwnedHolder deletes through the base");

public:
    OwnedHolder() = default;
    explicit OwnedHolder(T* object) : m_Object(object) {}
    OwnedHolder(const OwnedHolder&) = delete;
    OwnedHolder& operator=(const OwnedHolder&) = delete;
    ~OwnedHolder() { delete m_Object; }

    // Keeps p and deletes the current object, unless p is the current object.
    void Reset(T* p = nullptr) {
        if (p != m_Object) {
            T* old = m_Object;
            m_Object = p;
            delete old;
        }
    }
    // Gives the object up without deleting it.
    T* Detach() {
        T* p = m_Object;
        m_Object = nullptr;
        return p;
    }
    T* Get() const { return m_Object; }
    T* operator->() const { return m_Object; }

private:
    T* m_Object = nullptr;
};
