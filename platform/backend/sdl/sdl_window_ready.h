#pragma once
// Scripts that drive the program from outside (the checks under a private X server) learn
// from the program itself when its window is up: with TQ5_WINDOW_ID_FILE set, the window's
// X11 id is written there, in decimal, once a first frame has been presented on the shown
// window. A script that searched the server's windows instead could not tell a program still
// starting from one that had died, and took the window before anything was drawn on it.
struct SDL_Window;

namespace plat::sdl {

// Called after each presented frame until it returns true: false while the window is not
// shown yet; true once the id is written, or when no file is asked for or it cannot be
// written (said on stderr).
bool AnnounceShownWindow(SDL_Window* window);

} // namespace plat::sdl
