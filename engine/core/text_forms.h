#pragma once
// Text forms of the values that text saves, the settings store and the configuration readers
// exchange: value to text, and text to value with a success flag. Every form reads back to
// the value it was written from.

#include "engine/core/handle.h"

#include <cstdint>
#include <string>

struct GVector3;
struct GFloatPoint;
struct GRect;
struct GFloatRect;
struct GPoint;
struct GSize;

// A GUID in its in-memory layout.
struct GGuid {
    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    uint8_t data4[8] = {};
    bool operator==(const GGuid&) const = default;
};

std::string BoolToString(bool value);
bool StringToBool(const char* text, bool& out);
std::string CharToString(char value);
bool StringToChar(const char* text, char& out);
std::string ByteToString(uint8_t value);
bool StringToByte(const char* text, uint8_t& out);
std::string ShortToString(int16_t value);
bool StringToShort(const char* text, int16_t& out);
std::string UShortToString(uint16_t value);
bool StringToUShort(const char* text, uint16_t& out);
std::string IntToString(int32_t value);
// Base 16 after "0x", else base 10; saturates to 32 bits; never fails.
bool StringToInt(const char* text, int32_t& out);
std::string UIntToString(uint32_t value);
std::string ULongToString(uint32_t value);
bool StringToUInt(const char* text, uint32_t& out);
bool StringToUnsigned(const char* text, uint32_t& out);
// "%f" when that reads back exactly, else the shortest form that does.
std::string FloatToString(float value);
bool StringToFloat(const char* text, float& out);
std::string DoubleToString(double value);
bool StringToDouble(const char* text, double& out);

std::string Vector3ToString(const GVector3& v);
bool StringToVector3(const char* text, GVector3& out);
std::string FloatPointToString(const GFloatPoint& p);
bool StringToFloatPoint(const char* text, GFloatPoint& out);
std::string RectToString(const GRect& r);
bool StringToRect(const char* text, GRect& out);
std::string FloatRectToString(const GFloatRect& r);
bool StringToFloatRect(const char* text, GFloatRect& out);
std::string PointToString(const GPoint& p);
bool StringToPoint(const char* text, GPoint& out);
std::string SizeToString(const GSize& s);
bool StringToSize(const char* text, GSize& out);

// "" for 0, else "index:serial"; both parts must be in 0..65535.
std::string HandleToString(GHandle handle);
bool StringToHandle(const char* text, GHandle& out);

// UTF-16 and the engine's Windows-1252 byte strings.
std::string WideToString(const char16_t* text, int length = -1);
// At most capacity - 1 characters and a NUL; false when the text had to be cut.
bool StringToWide(const char* text, char16_t* buffer, int capacity);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
std::string GuidToString(const GGuid& guid);
bool StringToGuid(const char* text, GGuid& out);

// Resources are written by name (models and animations add "/" and their creator number).
std::string NameWithCreatorToString(const char* name, int creator);
// Splits at the first "/"; false without one.
bool StringToNameWithCreator(const char* text, std::string& name, int& creator);

// The strict readers text saves use: surrounding blanks allowed, anything else besides the
// value fails (the readers above take what they can and never fail). Integers take "0x" for
// base 16; an int takes any 32-bit pattern, so hexadecimal values above INT_MAX keep their
// bits.
bool ParseLongText(const char* text, long long& out);
bool ParseBoolText(const char* text, bool& out);
bool ParseUIntText(const char* text, uint32_t& out);
bool ParseIntText(const char* text, int& out);
// Finite numbers only: a save never puts a NaN or an infinity into the game's state.
bool ParseFloatText(const char* text, float& out);
// Comma-separated integers or floats, exactly `count` of them.
bool ParseIntList(const char* text, int32_t* out, int count);
bool ParseFloatList(const char* text, float* out, int count);
