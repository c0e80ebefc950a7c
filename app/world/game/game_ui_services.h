#pragma once
// The game's answers to the toolkit's questions (UIGameHooks), given for as long as an
// application exists.
void InstallGameUIServices();
void UninstallGameUIServices();
