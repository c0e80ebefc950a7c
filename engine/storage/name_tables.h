#pragma once
// Name tables through which game enumerations are saved by name. Nouns, verbs, cases,
// locations and time blocks are the game's vocabularies: the game installs them; without
// them small default tables with the same lookup rules answer.

#include <string>

// One vocabulary: an id's name, and a name's id (false and 0 when it names nothing).
struct GameNameTable {
    std::string (*toName)(int) = nullptr;
    bool (*fromName)(const char*, int&) = nullptr;
};
struct GameNameTables {
    GameNameTable nouns;
    GameNameTable verbs;
    GameNameTable cases;
    GameNameTable locations;
    GameNameTable timeBlocks;
};
// The tables stay the caller's; null puts the default tables back.
void InstallGameNameTables(const GameNameTables* tables);

// The game's own numbering of layer, approach and noun (model) types, which saves then use
// in place of the default tables below. A missing function keeps that default.
struct GameEnumName {
    const char* (*toName)(int) = nullptr;
    bool (*fromName)(const char*, int&) = nullptr;
};
struct GameEnumTables {
    GameEnumName layerTypes;
    GameEnumName approachTypes;
    GameEnumName nounTypes;
};
// The tables stay the caller's; null puts the default tables back.
void InstallGameEnumTables(const GameEnumTables* tables);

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
