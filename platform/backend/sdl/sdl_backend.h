#pragma once
// The real backend over SDL2: windows, input, the pointer and message boxes.
#include "platform/os/backend.h"

#include <memory>
#include <string>

namespace plat::sdl {

// Starts SDL's video; null (and the reason in *error) when no display can be opened. Windows
// made through it carry windowClass as their window-system class.
std::unique_ptr<Backend> CreateSdlBackend(const char* windowClass, std::string* error);

} // namespace plat::sdl
