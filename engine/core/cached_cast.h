#pragma once
// dynamic_cast for the hot look-ups of a resource table (a model, scene or texture by handle,
// many times a frame). The runtime's cast walks the class chain and compares type names with
// strcmp at every step; its answer, though, depends only on the object's dynamic type and on
// which base subobject the pointer addresses. Both are read in two loads from the object's
// virtual table (typeid and the offset to the whole object), so the last answer is kept with
// them as a key, per thread, and a different key asks the runtime again.
#include <cstddef>
#include <type_traits>
#include <typeinfo>

template <typename To, typename From> To* CachedDynamicCast(From* from) {
    if (from == nullptr)
        return nullptr;
    struct Entry {
        const std::type_info* type = nullptr;
        std::ptrdiff_t fromOffset = 0; // the pointer from the start of the whole object
        std::ptrdiff_t toOffset = 0;   // the answer from the start of the whole object
        bool found = false;
    };
    thread_local Entry last;
    const std::type_info* type = &typeid(*from);
    auto* whole = static_cast<char*>(const_cast<void*>(dynamic_cast<const void*>(from)));
    const std::ptrdiff_t fromOffset =
        reinterpret_cast<char*>(const_cast<std::remove_cv_t<From>*>(from)) - whole;
    if (type == last.type && fromOffset == last.fromOffset)
        return last.found ? reinterpret_cast<To*>(whole + last.toOffset) : nullptr;
    To* to = dynamic_cast<To*>(from);
    last.type = type;
    last.fromOffset = fromOffset;
    last.found = to != nullptr;
    last.toOffset =
        to != nullptr ? reinterpret_cast<char*>(const_cast<std::remove_cv_t<To>*>(to)) - whole : 0;
    return to;
}
