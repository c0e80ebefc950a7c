#pragma once
// Persistence of notify targets and of the global table behind their handles.

// Puts the member callbacks into the class records (idempotent).
void InstallNotifyPersistence();
// After a load, even one that failed part way: the handle table is rebuilt from the slots
// the save listed and the targets alive now. Every live target ends up reachable through
// exactly its own handle, and no slot holds anything else.
void FinishNotifyLoad();
