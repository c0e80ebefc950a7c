/*
 * Writes a shown window's id to the file an environment variable names, and tells the caller
 * whether to ask again after the next frame.
 */
#include "platform/backend/sdl/sdl_window_ready.h"

#include "platform/backend/sdl/sdl_library.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace plat::sdl {

bool AnnounceShownWindow(SDL_Window* window) {
    const char* path = std::getenv("TQ5_WINDOW_ID_FILE");
    if (path == nullptr || *path == '\0')
        return true;
    const Uint32 flags = Sdl().SDL_GetWindowFlags(window);
    if (!(flags & SDL_WINDOW_SHOWN) || (flags & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)))
        return false;
    unsigned long id = Sdl().SDL_GetWindowID(window);
    SDL_SysWMinfo info;
    // SDL reads this version to learn which layout of the structure the caller has, so it is set
    // before the query.
    SDL_VERSION(&info.version);
    if (Sdl().SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11)
        id = static_cast<unsigned long>(info.info.x11.window);
    // Written aside and renamed into place: a reader polling for the file never sees it half
    // written.
    const std::string part = std::string(path) + ".part";
    bool written = false;
    if (FILE* f = std::fopen(part.c_str(), "w")) {
        written = std::fprintf(f, "%lu\n", id) > 0;
        // Closing comes first in the test, so the file is closed even after a failed print.
        written = std::fclose(f) == 0 && written;
    }
    if (!written || std::rename(part.c_str(), path) != 0) {
        std::remove(part.c_str());
        std::fprintf(stderr, "tq5: %s: the window's id cannot be written\n", path);
    }
    // A failed write also ends the attempts, so its message appears once.
    return true;
}

} // namespace plat::sdl
