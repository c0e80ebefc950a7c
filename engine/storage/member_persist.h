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
bool PersistUInt(GPersistState& s, const char* name, uint32_t& value, uint32_t def);
bool PersistULong(GPersistState& s, const char* name, uint32_t& value, uint32_t def);
bool PersistInt(GPersistState& s, const char* name, int& value, int def);
bool PersistShort(GPersistState& s, const char* name, int16_t& value, int16_t def);
bool PersistUShort(GPersistState& s, const char* name, uint16_t& value, uint16_t def);
bool PersistFloat(GPersistState& s, const char* name, float& value, float def);
bool PersistHexInt(GPersistState& s, const char* name, uint32_t& value, uint32_t def);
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
bool PersistIntOrZero(GPersistState& s, const char* name, int& value);
bool PersistULongOrZero(GPersistState& s, const char* name, uint32_t& value);
bool PersistFloatOrZero(GPersistState& s, const char* name, float& value);
bool PersistPointOrZero(GPersistState& s, const char* name, GPoint& value);
bool PersistRectOrZero(GPersistState& s, const char* name, GRect& value);
bool PersistStringOrEmpty(GPersistState& s, const char* name, std::string& value);
bool PersistHexIntOrZero(GPersistState& s, const char* name, uint32_t& value);
// A small enumeration (values 0 to count - 1) as the name of its value, in both forms; on
// reading the name matches without regard to case, and a missing or unknown one gives
// `missing`.
bool PersistValueName(GPersistState& s, const char* name, int& value, const char* (*nameOf)(int),
                      int count, int missing);
