#pragma once
// The game's guard around the engine's create and run entries: a fault inside them appends a
// crash journal next to the program's logs, with the fault's report and what the last save
// and the last load recorded. One journal per run; an illegal instruction writes none.
#include "engine/savegame/save_game.h"
#include "platform/os/crash_support.h"

#include <string>

// Wraps the engine's create and run entries (once per process).
void InstallCrashGuards();
// The printed forms the journal carries; called after every save and load (a fault handler
// cannot format them).
void NoteSaveJournals(const SaveJournal& save, const SaveJournal& load);
// The filter: appends the journal for the fault (once per run, never for an illegal
// instruction). Answers 1 when the fault is handled here, 0 when it goes on to the outer
// handlers. Safe inside a fault handler.
int WriteCrashJournal(const plat::CrashPointers& pointers);
// Where the journal goes ("<program>.crash" in the log directory).
const char* GetCrashJournalPath();
// Puts the journal into `directory` instead, for a process that must not share the program's
// journal with other copies of itself (tests running side by side).
void SetCrashJournalDirectory(const std::string& directory);
// A new run as far as the journal is concerned (the once-per-run mark is cleared).
void ResetCrashJournal();
