#pragma once
// The save directory an installer gives the game on a player's machine before its first run.
// The program names the user's state directory; headless runs of the game in tests name
// none and keep the settings they bring.
#include <string>

class Registry;

// The directory the first run writes as "Save Game Path" (empty: none).
void SetInstalledSaveDirectory(std::string directory);
// Once the settings are open: when they name no save directory ("Save Game Path", nor the
// build mode's own key), makes the installed one and writes it there, so that later runs,
// and a player reading the settings, find it. A directory that cannot be made is not
// written: the saves then go to the first writable directory.
void ApplyInstalledSaveDirectory(Registry& settings);
