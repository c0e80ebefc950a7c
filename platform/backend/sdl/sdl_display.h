#pragma once
// The SDL backend's display: one primary driver with the software 3D device and the desktop's
// sizes as 16-bit modes; the primary surface is shown through a streaming texture scaled to the
// window with its aspect kept, gamma applied through a lookup table.
#include "platform/display/display_host.h"

#include <memory>

struct SDL_Renderer;
struct SDL_Window;

namespace plat::sdl {

class SdlReplay;

// With a replay, its beat takes the place of the screen's refresh and it sees each frame shown.
std::unique_ptr<DisplayHost> CreateSdlDisplayHost(SdlReplay* replay = nullptr);
// The window's renderer, made on first use: SDL's software renderer unless TQ5_RENDERER names
// another (an accelerated renderer on a machine without a graphics processor loads a whole GL
// stack for what is a single texture copy a frame).
SDL_Renderer* GetWindowRenderer(SDL_Window* window);
// The window was exposed and blanked: the next frame is sent to it whole, changed or not.
void ForgetShownFrame(DisplayHost* host);
// Before a window goes: its renderer and the display's texture on it go first.
void ForgetWindow(DisplayHost* host, SDL_Window* window);

} // namespace plat::sdl
