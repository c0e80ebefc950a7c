#pragma once
// Writes ".bsp" images from the engine's in-memory form: planes are negated and the two
// children of every node swapped on the way out, so ReadBsp gives back what was written.
#include "engine/render/bsp_file.h"

#include <string>

namespace tools {

// Surface meshes are written for versions from 1.01 (24-byte headers for 1.01, 36 after),
// one per surface; missing ones are written empty.
std::string WriteBsp(const render::BspData& data);

} // namespace tools
