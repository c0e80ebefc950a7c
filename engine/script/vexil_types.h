#pragma once
// Value types, build levels and the value cell shared by the Vexil loader, machine and exports.

#include <bit>
#include <cstdint>

enum XVexilType : int {
    XVexilType_Void = 0,
    XVexilType_Int = 1,
    XVexilType_Float = 2,
    XVexilType_String = 3,
    XVexilType_LineNumbers = 4, // only named; no value or parameter takes it
};

enum XVexilLevel : int {
    XVexilLevel_Production = 0,
    XVexilLevel_Development = 1,
    XVexilLevel_Debug = 2,
};

enum XVexilCompileMode : int {
    XVexilCompile_Debug = 0,
    XVexilCompile_Release = 1,
    XVexilCompile_Bare = 2,
};

/// "void", "int", "float", "string", "line numbers"; "?" outside the table.
const char* XVexilTypeName(int type);
/// "production", "development", "debug"; "?" outside the table.
const char* XVexilLevelName(int level);
/// "Debug", "Release", "Bare"; "?" outside the table.
const char* XVexilCompileModeName(int mode);

/// A script value. Ints and float bits sit zero-extended in the low 32 bits; a string is the
/// address of NUL-terminated text, so the cell is 64 bits wide and never truncates a pointer.
using XVexilCell = std::uint64_t;

/// What a void exported function leaves on the stack ("VOID").
inline constexpr std::uint32_t kXVexilVoidResult = 0x564F4944u;

inline XVexilCell XVexilFromInt(std::int32_t v) {
    return static_cast<std::uint32_t>(v);
}
inline XVexilCell XVexilFromFloat(float v) {
    return std::bit_cast<std::uint32_t>(v);
}
inline XVexilCell XVexilFromString(const char* s) {
    return reinterpret_cast<std::uintptr_t>(s);
}
inline std::int32_t XVexilToInt(XVexilCell c) {
    return static_cast<std::int32_t>(c);
}
inline float XVexilToFloat(XVexilCell c) {
    return std::bit_cast<float>(static_cast<std::uint32_t>(c));
}
inline const char* XVexilToString(XVexilCell c) {
    return reinterpret_cast<const char*>(static_cast<std::uintptr_t>(c));
}
