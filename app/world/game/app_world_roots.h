#pragma once
// The application's tables for the code below it: its managers (the world's, the actions' and
// the dialogue's) and its script engine, installed while the application lives.
void InstallAppWorldRoots();
void UninstallAppWorldRoots();
