#pragma once

#include <cstdint>

// How a load reads a picture a save names when the engine's table does not hold it yet (a game
// restored as the program starts has read none of its pictures). The display fills it: the
// archive tools read saves' storage without a display, and leave it empty.
using PersistSpriteLoader = std::uint32_t (*)(const char* name);
void SetPersistSpriteLoader(PersistSpriteLoader loader);
