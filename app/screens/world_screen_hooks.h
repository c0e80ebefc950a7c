#pragma once
// The screens' answers to what the world asks of them: the captions, the game's layers and
// item screens, and the screens around a save, a load or a long copy. InstallScreens installs
// them into the world's tables.

void FillCaptionHooks();
void FillGameScreenHooks();
void FillSaveScreenHooks();
