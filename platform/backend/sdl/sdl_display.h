#pragma once
// The SDL backend's display: one primary driver with the software 3D device and the desktop's
// sizes as 16-bit modes; the primary surface is shown through a streaming texture scaled to the
// window with its aspect kept, gamma applied through a lookup table.
#include "platform/display/display_host.h"

#include <memory>

namespace plat::sdl {

std::unique_ptr<DisplayHost> CreateSdlDisplayHost();

} // namespace plat::sdl
