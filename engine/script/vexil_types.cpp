/*
 * Turns type, level and compile-mode numbers into names through tables that must keep the order of
 * the enum values; the range check has to precede the indexing.
 */
#include "engine/script/vexil_types.h"

const char* XVexilTypeName(int type) {
    static const char* const kNames[] = {"void", "int", "float", "string", "line numbers"};
    return type >= 0 && type < 5 ? kNames[type] : "?";
}

const char* XVexilLevelName(int level) {
    static const char* const kNames[] = {"production", "development", "debug"};
    return level >= 0 && level < 3 ? kNames[level] : "?";
}

const char* XVexilCompileModeName(int mode) {
    static const char* const kNames[] = {"Debug", "Release", "Bare"};
    return mode >= 0 && mode < 3 ? kNames[mode] : "?";
}
