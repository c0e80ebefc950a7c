#pragma once
// The table of sub-pixel eye sprites lives while the game runs: made and read when the game
// starts, dropped at teardown.
class EyeSpriteTable;

// The table of the running game; none before it starts and after teardown.
EyeSpriteTable* GetEyeSpriteTable();
// Makes the table and reads "faces.txt" (phase 3).
void CreateEyeSpriteTable();
// Drops it (phase 4).
void DestroyEyeSpriteTable();
