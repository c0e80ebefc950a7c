#pragma once
// Persistence of the engine-core classes: their member callbacks need the typed helpers of
// this library, so they are defined here and put into the core class records when a saver
// or loader is made.

class GPersistState;
class GPersistLoader;

// Installs the core member callbacks (idempotent).
void InstallCorePersistence();
// After a load, even one that failed part way: links between objects that only one side
// holds are dropped, so no object keeps a pointer its partner will not clear.
void FinishCoreLoad();
