#pragma once
// Name tables through which game enumerations are saved by name. The vocabularies belong to
// the game layer; until it supplies them these are small stand-in tables with the same
// lookup rules.

class NounTable {
public:
    // Ids at or above kDynamicBase are "#" followed by id - kDynamicBase.
    static constexpr int kDynamicBase = 1363;
    static const char* GetName(int id);
    // "#n", "NONE" (0) or a known name (index + 1 in sorted order).
    static bool Lookup(const char* name, int& id);
};

class VerbTable {
public:
    static const char* GetName(int id);
    static bool Lookup(const char* name, int& id);
};

class CaseTable {
public:
    // "NONE" for 0.
    static const char* GetName(int id);
    // Ignores case.
    static bool Lookup(const char* name, int& id);
};

const char* GetLocationCode(int location);
bool FindLocationByCode(const char* code, int& location);
const char* GetTimeBlockCode(int timeBlock);
bool FindTimeBlockByCode(const char* code, int& timeBlock);
// Layer type n is the n-th of the 16 names; an unknown name gives -1 (and false).
const char* LayerTypeToString(int layerType);
bool LayerTypeFromString(const char* text, int& layerType);
// Approach type n is the name in row n ("NoApproach" is 0); an unknown name gives 0.
const char* ApproachTypeToString(int type);
bool ApproachTypeFromString(const char* text, int& type);
// Noun type n is the name in row n - 1 ("Normal" is 1); an unknown name gives 0.
const char* NounTypeToString(int type);
bool NounTypeFromString(const char* text, int& type);
// "true" for 1, else "false"; reading takes any text the engine reads as a boolean.
const char* IntBoolToString(int value);
bool IntBoolFromString(const char* text, int& value);
// Executable modes: 1 "Production", 2 "Debug", 3 "Release".
const char* BuildModeToString(int mode);
bool BuildModeFromString(const char* text, int& mode);
