#pragma once
// What the program installs before the engine starts: the 3D device and display services, the
// tables that make textures, models (every one a GameModel), animations and scenes by name,
// camera persistence, the software renderer's scene kind and rasterizer, and the game's own
// services. The program, and every headless run of the whole game, start the same way.
void InstallProgramServices();
