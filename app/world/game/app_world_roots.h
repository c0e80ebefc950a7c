#pragma once
// The application's tables for the world code below it: its managers and its script engine.
// Installed while the application lives.
void InstallAppWorldRoots();
void UninstallAppWorldRoots();
