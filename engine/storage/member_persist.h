#pragma once
// Typed member helpers: one call per member, for saving and loading, binary and text.
// Each returns true when the value was transferred; reading a missing value or a text
// that does not convert assigns the default and returns false.

#include "engine/storage/persist_state.h"

#include <cstdint>
#include <string>

struct GPoint;
struct GSize;
struct GRect;
struct GFloatPoint;
struct GFloatRect;
struct GVector3;

bool PersistBool(GPersistState& s, const char* name, bool& value, bool def);

// A scalar of a binary save in memory is appended or taken right here, at the caller: a save
// or load walks hundreds of thousands of them, and a call each was most of the writer's time.
// Everything else (text, a stream on a file, a short read) goes the long way.
namespace member_persist_detail {
template <class T> bool AppendOrTake(GPersistState& s, T& value) {
    return s.AppendBytes(&value, sizeof(T)) || s.TakeBytes(&value, sizeof(T));
}
bool TransferUInt(GPersistState& s, const char* name, uint32_t& value, uint32_t def);
bool TransferInt(GPersistState& s, const char* name, int& value, int def);
bool TransferShort(GPersistState& s, const char* name, int16_t& value, int16_t def);
bool TransferUShort(GPersistState& s, const char* name, uint16_t& value, uint16_t def);
bool TransferFloat(GPersistState& s, const char* name, float& value, float def);
bool TransferHexInt(GPersistState& s, const char* name, uint32_t& value, uint32_t def);
} // namespace member_persist_detail

inline bool PersistUInt(GPersistState& s, const char* name, uint32_t& value, uint32_t def) {
    return member_persist_detail::AppendOrTake(s, value) ||
           member_persist_detail::TransferUInt(s, name, value, def);
}
inline bool PersistULong(GPersistState& s, const char* name, uint32_t& value, uint32_t def) {
    return PersistUInt(s, name, value, def);
}
inline bool PersistInt(GPersistState& s, const char* name, int& value, int def) {
    return member_persist_detail::AppendOrTake(s, value) ||
           member_persist_detail::TransferInt(s, name, value, def);
}
inline bool PersistShort(GPersistState& s, const char* name, int16_t& value, int16_t def) {
    return member_persist_detail::AppendOrTake(s, value) ||
           member_persist_detail::TransferShort(s, name, value, def);
}
inline bool PersistUShort(GPersistState& s, const char* name, uint16_t& value, uint16_t def) {
    return member_persist_detail::AppendOrTake(s, value) ||
           member_persist_detail::TransferUShort(s, name, value, def);
}
inline bool PersistFloat(GPersistState& s, const char* name, float& value, float def) {
    return member_persist_detail::AppendOrTake(s, value) ||
           member_persist_detail::TransferFloat(s, name, value, def);
}
inline bool PersistHexInt(GPersistState& s, const char* name, uint32_t& value, uint32_t def) {
    return member_persist_detail::AppendOrTake(s, value) ||
           member_persist_detail::TransferHexInt(s, name, value, def);
}
// A text of another shape than 'abcd' leaves the value unchanged and returns false.
bool PersistFourCC(GPersistState& s, const char* name, uint32_t& value, uint32_t def);
bool PersistPoint(GPersistState& s, const char* name, GPoint& value, const GPoint& def);
bool PersistSize(GPersistState& s, const char* name, GSize& value, const GSize& def);
bool PersistRect(GPersistState& s, const char* name, GRect& value, const GRect& def);
bool PersistFloatPoint(GPersistState& s, const char* name, GFloatPoint& value,
                       const GFloatPoint& def);
bool PersistFloatRect(GPersistState& s, const char* name, GFloatRect& value, const GFloatRect& def);
bool PersistVector(GPersistState& s, const char* name, GVector3& value, const GVector3& def);
bool PersistString(GPersistState& s, const char* name, std::string& value, const char* def,
                   bool multiLine = false);
// A 32-character name buffer; reading keeps 31 characters.
bool PersistName32(GPersistState& s, const char* name, char (&value)[32], const char* def);

bool PersistBoolOrFalse(GPersistState& s, const char* name, bool& value);
inline bool PersistIntOrZero(GPersistState& s, const char* name, int& value) {
    return PersistInt(s, name, value, 0);
}
inline bool PersistULongOrZero(GPersistState& s, const char* name, uint32_t& value) {
    return PersistULong(s, name, value, 0);
}
inline bool PersistFloatOrZero(GPersistState& s, const char* name, float& value) {
    return PersistFloat(s, name, value, 0.0f);
}
bool PersistPointOrZero(GPersistState& s, const char* name, GPoint& value);
bool PersistRectOrZero(GPersistState& s, const char* name, GRect& value);
bool PersistStringOrEmpty(GPersistState& s, const char* name, std::string& value);
inline bool PersistHexIntOrZero(GPersistState& s, const char* name, uint32_t& value) {
    return PersistHexInt(s, name, value, 0);
}
// A small enumeration (values 0 to count - 1) as the name of its value, in both forms; on
// reading the name matches without regard to case, and a missing or unknown one gives
// `missing` and false.
bool PersistValueName(GPersistState& s, const char* name, int& value, const char* (*nameOf)(int),
                      int count, int missing);
