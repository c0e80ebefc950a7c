#pragma once
// Containers persist inside their own scope: "-count", then the elements under their
// indices ("0", "1", ...); maps write "i-key" and "i-value"; sequences of pairs a member
// scope per element holding "first" and "second"; owning containers also "-autoDelete".
// Loading grows a container element by element, so a count that lies ends at the first
// short read instead of reserving memory for it.

#include "engine/storage/member_persist.h"

#include <string>
#include <type_traits>
#include <utility>

// How one element type is transferred; specialise for records.
template <class T, class Enable = void> struct GPersistElement;

template <> struct GPersistElement<int> {
    static bool Persist(GPersistState& s, const char* n, int& v) { return PersistInt(s, n, v, 0); }
};
template <> struct GPersistElement<uint32_t> {
    static bool Persist(GPersistState& s, const char* n, uint32_t& v) {
        return PersistUInt(s, n, v, 0);
    }
};
template <> struct GPersistElement<float> {
    static bool Persist(GPersistState& s, const char* n, float& v) {
        return PersistFloat(s, n, v, 0.0f);
    }
};
template <> struct GPersistElement<bool> {
    static bool Persist(GPersistState& s, const char* n, bool& v) {
        return PersistBool(s, n, v, false);
    }
};
template <> struct GPersistElement<std::string> {
    static bool Persist(GPersistState& s, const char* n, std::string& v) {
        return PersistString(s, n, v, "");
    }
};
// Object pointers of registered classes.
template <class T> struct GPersistElement<T*, std::void_t<decltype(T::GetRuntimeClassStatic())>> {
    static bool Persist(GPersistState& s, const char* n, T*& v) { return PersistPointer(s, n, v); }
};
// A pointer to an object owned elsewhere, as an element: reading it takes no hold on the object
// (see PersistWeakPointer), and it is written as any pointer is.
template <class T> struct GWeakPointer {
    T* pointer = nullptr;
    bool Persist(GPersistState& s, const char* name) {
        return PersistWeakPointer(s, name, pointer);
    }
};
// Records with their own operation: bool Persist(GPersistState&, const char* name).
template <class T>
struct GPersistElement<T, std::void_t<decltype(std::declval<T&>().Persist(
                              std::declval<GPersistState&>(), std::declval<const char*>()))>> {
    static bool Persist(GPersistState& s, const char* n, T& v) { return v.Persist(s, n); }
};

namespace persist_detail {
inline bool PersistCount(GPersistState& s, const std::string& name, uint32_t& count,
                         uint32_t missing) {
    const bool ok = PersistUInt(s, name.c_str(), count, missing);
    s.CheckCount(count);
    return ok;
}
} // namespace persist_detail

// Deques, vectors and other sequences with size/resize/emplace_back/operator[].
template <class C>
bool PersistSequence(GPersistState& s, const char* name, C& c, int kind = GPersistScope::kGroup) {
    using T = typename C::value_type;
    GPersistScope scope(s, name, kind);
    uint32_t count = static_cast<uint32_t>(c.size());
    bool ok = persist_detail::PersistCount(s, scope.Name("-count"), count,
                                           static_cast<uint32_t>(c.size()));
    if (!s.IsSaving() && count < c.size())
        c.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        if (i >= c.size())
            c.emplace_back();
        ok = GPersistElement<T>::Persist(s, scope.Name(i).c_str(), c[i]) && ok;
    }
    return ok;
}

// The same with the "as member" flag of the callers that pick the scope that way.
template <class C> bool PersistSequenceAs(GPersistState& s, const char* name, C& c, bool asMember) {
    return PersistSequence(s, name, c, asMember ? GPersistScope::kMember : GPersistScope::kGroup);
}

// Sequences of owned pointers; "-autoDelete" comes before the count. Surplus elements
// removed while loading are deleted when the container owns them.
template <class C>
bool PersistOwningSequence(GPersistState& s, const char* name, C& c, bool& autoDelete,
                           int kind = GPersistScope::kGroup) {
    GPersistScope scope(s, name, kind);
    int flag = autoDelete ? 1 : 0;
    bool ok = PersistInt(s, scope.Name("-autoDelete").c_str(), flag, flag);
    autoDelete = flag != 0;
    uint32_t count = static_cast<uint32_t>(c.size());
    ok = persist_detail::PersistCount(s, scope.Name("-count"), count,
                                      static_cast<uint32_t>(c.size())) &&
         ok;
    if (!s.IsSaving()) {
        while (c.size() > count) {
            if (autoDelete)
                delete c.back();
            c.pop_back();
        }
    }
    using T = typename C::value_type;
    for (uint32_t i = 0; i < count; ++i) {
        if (i >= c.size())
            c.push_back(nullptr);
        ok = GPersistElement<T>::Persist(s, scope.Name(i).c_str(), c[i]) && ok;
    }
    return ok;
}

// Ordered or unordered maps. A missing count reads as 0 (the map ends up empty); a key
// that occurs twice keeps the later value.
template <class M>
bool PersistMap(GPersistState& s, const char* name, M& m, int kind = GPersistScope::kGroup) {
    using K = typename M::key_type;
    using V = typename M::mapped_type;
    GPersistScope scope(s, name, kind);
    uint32_t count = static_cast<uint32_t>(m.size());
    bool ok = persist_detail::PersistCount(s, scope.Name("-count"), count, 0);
    if (s.IsSaving()) {
        uint32_t i = 0;
        for (auto& [key, value] : m) {
            K k = key;
            const std::string base = scope.Name(i++);
            ok = GPersistElement<K>::Persist(s, (base + "-key").c_str(), k) && ok;
            ok = GPersistElement<V>::Persist(s, (base + "-value").c_str(), value) && ok;
        }
        return ok;
    }
    m.clear();
    for (uint32_t i = 0; i < count; ++i) {
        K key{};
        V value{};
        const std::string base = scope.Name(i);
        ok = GPersistElement<K>::Persist(s, (base + "-key").c_str(), key) && ok;
        ok = GPersistElement<V>::Persist(s, (base + "-value").c_str(), value) && ok;
        m.insert_or_assign(std::move(key), std::move(value));
    }
    return ok;
}

// Sequences of pairs: a member scope per element holding "first" and "second".
template <class C>
bool PersistPairSequence(GPersistState& s, const char* name, C& c,
                         int kind = GPersistScope::kGroup) {
    using P = typename C::value_type;
    using A = std::remove_const_t<typename P::first_type>;
    using B = typename P::second_type;
    GPersistScope scope(s, name, kind);
    uint32_t count = static_cast<uint32_t>(c.size());
    bool ok = persist_detail::PersistCount(s, scope.Name("-count"), count,
                                           static_cast<uint32_t>(c.size()));
    if (!s.IsSaving() && count < c.size())
        c.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        if (i >= c.size())
            c.emplace_back();
        GPersistScope element(s, scope.Name(i).c_str(), GPersistScope::kMember);
        ok = GPersistElement<A>::Persist(s, "first", c[i].first) && ok;
        ok = GPersistElement<B>::Persist(s, "second", c[i].second) && ok;
    }
    return ok;
}

// Element i of an array of object pointers as a pointer named by i.
template <class T, class C> bool PersistPointerArray(GPersistState& s, C& array) {
    bool ok = true;
    for (std::size_t i = 0; i < array.size(); ++i) {
        T* p = array[i];
        ok = PersistPointer(s, std::to_string(i).c_str(), p) && ok;
        array[i] = p;
    }
    return ok;
}

// Deletes every element through its virtual destructor and empties the container.
template <class C> void ReleaseOwnedPointers(C& c) {
    for (auto* p : c)
        delete p;
    c.clear();
}

// The same for controls a parent holds as children: each leaves its parent before it goes, so
// the parent's lists never name a freed control.
template <class P, class C> void ReleaseOwnedPointers(P& parent, C& c) {
    for (auto* p : c) {
        if (p == nullptr)
            continue;
        parent.RemoveChild(p);
        delete p;
    }
    c.clear();
}

// An owned single pointer: its object is deleted and the pointer cleared.
template <class T> void ReleaseOwnedPointer(T*& p) {
    delete p;
    p = nullptr;
}
