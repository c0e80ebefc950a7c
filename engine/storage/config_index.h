#pragma once
// Hash look-up of a configuration's sections and keys, ignoring case as its ordered tables do.
// Entries point into the tables' nodes, which never move; a value's number is parsed once, when
// the value is entered, so a typed look-up is a hash probe and a copy.
#include "engine/core/no_case_hash.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

class ConfigIndex {
public:
    struct Value {
        const std::string* text = nullptr;
        int integer = 0;
        float number = 0.0f;
    };

    void Clear() { mValues.clear(); }
    // Enters (or re-reads) the value of `key` in the table `table`; both must outlive the entry.
    void Enter(const void* table, const std::string& key, const std::string& value);
    const Value* Find(const void* table, std::string_view key) const;

private:
    struct Ref {
        const void* table;
        std::string_view key;
    };
    struct RefHash {
        std::size_t operator()(const Ref& ref) const;
    };
    struct RefEqual {
        bool operator()(const Ref& a, const Ref& b) const;
    };

    std::unordered_map<Ref, Value, RefHash, RefEqual> mValues;
};
