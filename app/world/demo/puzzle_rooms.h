#pragma once
// The puzzle rooms' scene classes, made for their scene types: the laser room and the
// floor-click room. Registering again changes nothing.
void InstallPuzzleRooms();
