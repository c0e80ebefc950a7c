/*
 * Stores each value's text and parsed numbers under its table and key, so finding one parses
 * nothing.
 */
#include "engine/storage/config_index.h"

#include "engine/core/string_utils.h"
#include "engine/storage/decimal_text.h"

#include <cstdint>
#include <cstring>
#include <functional>

// Refs that RefEqual accepts must hash alike, so the key is hashed without regard to case; the
// table address spreads equal keys of different sections.
std::size_t ConfigIndex::RefHash::operator()(const Ref& ref) const {
    return NoCaseHash{}(ref.key) ^ std::hash<const void*>{}(ref.table) * 0x9E3779B97F4A7C15ull;
}

bool ConfigIndex::RefEqual::operator()(const Ref& a, const Ref& b) const {
    return a.table == b.table && NoCaseEqual{}(a.key, b.key);
}

void ConfigIndex::Enter(const void* table, const std::string& key, const std::string& value) {
    // Entering a key again reuses its entry and refreshes both numbers.
    Value& entry = mValues[Ref{table, key}];
    entry.text = &value;
    entry.integer = value.empty() ? 0 : ParseDecimalInt(value.c_str());
    entry.number = value.empty() ? 0.0f : ParseDecimalNumber(value);
}

const ConfigIndex::Value* ConfigIndex::Find(const void* table, std::string_view key) const {
    const auto found = mValues.find(Ref{table, key});
    return found == mValues.end() ? nullptr : &found->second;
}
