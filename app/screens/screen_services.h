#pragma once
// The screens' start-up. The folders below the screens ask for screens, captions and the game's
// view through tables; InstallScreens fills them. A program or a test that makes an App by hand
// calls it first; InstallGameServices does it for the whole game.

// Fills the tables the lower folders reach the screens through.
void InstallScreens();

// The screens' tables and the game engine's entries for the engine (the hook installer, the
// engine factory and the window title).
void InstallGameServices();
