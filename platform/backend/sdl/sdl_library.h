/*
 * Keeps one list of SDL function names and builds from it a table of pointers that stands in for
 * linking against SDL. The list is a macro that applies another macro to each name: here it
 * declares the table's members, and in the loader it looks up each symbol by the same name, so the
 * two cannot drift apart. LoadSdlLibrary has to succeed first; after that, code anywhere in the
 * program reaches SDL through Sdl(). Calling a function by its bare SDL name would still compile,
 * since the headers declare it, but would bring back the link-time dependency.
 */
#pragma once
// SDL, opened when the SDL backend (or its sound output) starts rather than when the program
// starts: SDL and the libraries it needs (its X, Wayland and sound-server clients, some
// forty-five files) are most of the dynamic loader's work before `main`, and a headless run
// never calls them. The functions come from the file whose major version the headers were built
// against, so the structures the headers describe match.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <string>

namespace plat {

// Every SDL function the program calls.
#define TQ5_SDL_FUNCTIONS(X)                                                                       \
    X(SDL_CaptureMouse)                                                                            \
    X(SDL_CloseAudioDevice)                                                                        \
    X(SDL_CreateRGBSurfaceWithFormat)                                                              \
    X(SDL_CreateRGBSurfaceWithFormatFrom)                                                          \
    X(SDL_CreateRenderer)                                                                          \
    X(SDL_CreateTexture)                                                                           \
    X(SDL_CreateWindow)                                                                            \
    X(SDL_DestroyRenderer)                                                                         \
    X(SDL_DestroyTexture)                                                                          \
    X(SDL_DestroyWindow)                                                                           \
    X(SDL_FreeSurface)                                                                             \
    X(SDL_GetClipboardText)                                                                        \
    X(SDL_GetCurrentAudioDriver)                                                                   \
    X(SDL_GetCurrentVideoDriver)                                                                   \
    X(SDL_GetDesktopDisplayMode)                                                                   \
    X(SDL_GetDisplayBounds)                                                                        \
    X(SDL_GetDisplayMode)                                                                          \
    X(SDL_GetError)                                                                                \
    X(SDL_GetKeyFromScancode)                                                                      \
    X(SDL_GetModState)                                                                             \
    X(SDL_GetMouseState)                                                                           \
    X(SDL_GetNumDisplayModes)                                                                      \
    X(SDL_GetNumVideoDisplays)                                                                     \
    X(SDL_GetRenderer)                                                                             \
    X(SDL_GetRendererInfo)                                                                         \
    X(SDL_GetRendererOutputSize)                                                                   \
    X(SDL_GetScancodeFromKey)                                                                      \
    X(SDL_GetWindowBordersSize)                                                                    \
    X(SDL_GetWindowFlags)                                                                          \
    X(SDL_GetWindowID)                                                                             \
    X(SDL_GetWindowPosition)                                                                       \
    X(SDL_GetWindowSize)                                                                           \
    X(SDL_GetWindowSurface)                                                                        \
    X(SDL_GetWindowWMInfo)                                                                         \
    X(SDL_HasClipboardText)                                                                        \
    X(SDL_HideWindow)                                                                              \
    X(SDL_Init)                                                                                    \
    X(SDL_InitSubSystem)                                                                           \
    X(SDL_IntersectRect)                                                                           \
    X(SDL_MaximizeWindow)                                                                          \
    X(SDL_MinimizeWindow)                                                                          \
    X(SDL_OpenAudioDevice)                                                                         \
    X(SDL_PauseAudioDevice)                                                                        \
    X(SDL_PollEvent)                                                                               \
    X(SDL_PushEvent)                                                                               \
    X(SDL_Quit)                                                                                    \
    X(SDL_QuitSubSystem)                                                                           \
    X(SDL_RWFromFile)                                                                              \
    X(SDL_RaiseWindow)                                                                             \
    X(SDL_RegisterEvents)                                                                          \
    X(SDL_RenderClear)                                                                             \
    X(SDL_RenderCopy)                                                                              \
    X(SDL_RenderPresent)                                                                           \
    X(SDL_RenderReadPixels)                                                                        \
    X(SDL_RestoreWindow)                                                                           \
    X(SDL_SaveBMP_RW)                                                                              \
    X(SDL_SetClipboardText)                                                                        \
    X(SDL_SetHint)                                                                                 \
    X(SDL_SetRenderDrawColor)                                                                      \
    X(SDL_SetWindowPosition)                                                                       \
    X(SDL_SetWindowSize)                                                                           \
    X(SDL_SetWindowTitle)                                                                          \
    X(SDL_ShowCursor)                                                                              \
    X(SDL_ShowMessageBox)                                                                          \
    X(SDL_ShowWindow)                                                                              \
    X(SDL_TLSCleanup)                                                                              \
    X(SDL_UnionRect)                                                                               \
    X(SDL_UpdateTexture)                                                                           \
    X(SDL_UpdateWindowSurfaceRects)                                                                \
    X(SDL_UpperBlit)                                                                               \
    X(SDL_WaitEvent)                                                                               \
    X(SDL_WaitEventTimeout)                                                                        \
    X(SDL_WarpMouseInWindow)                                                                       \
    X(SDL_free)

// One pointer for each listed function, under the function's own name, so that a call reads almost
// like plain SDL: `Sdl().SDL_FreeSurface(shot)` fetches the member and calls through it. Pointers
// start null and are filled in list order. A load that fails halfway leaves the rest null, which
// is why LoadSdlLibrary hands out the table only when every name was found. Both accessors give
// const access: callers can call through a pointer but not replace it. The addresses stay valid
// for the whole run because the library is never closed.
struct SdlLibrary {
// For SDL_Quit this becomes `decltype(&::SDL_Quit) SDL_Quit = nullptr;`, a pointer with exactly
// the signature the SDL header declares, so a call with wrong arguments fails to compile. The `::`
// is needed because the member has the function's name: without it the name would mean the global
// function inside decltype and the member afterwards, which C++ does not allow within one class.
// The operand of decltype is never evaluated, so taking the address here leaves no reference for
// the linker to resolve, and the program still starts without SDL.
#define TQ5_SDL_POINTER(name) decltype(&::name) name = nullptr;
    // To use another SDL function, add its name to the list; the member and the lookup follow. The
    // name must be a real function that the library exports, not one of SDL's convenience macros.
    // SDL_SaveBMP, for example, expands to SDL_SaveBMP_RW around a bare SDL_RWFromFile call, which
    // would bypass the table; callers therefore spell out both calls through Sdl(). Each name is
    // also a requirement on the installed library: if it is too old to have one of them, the whole
    // load fails, not just the calls to that function.
    TQ5_SDL_FUNCTIONS(TQ5_SDL_POINTER)
#undef TQ5_SDL_POINTER
};

// Opens SDL on the first call (from any thread) and keeps it for the rest of the run; null when
// the file or one of its functions is missing, with the reason in `error`. Later calls give the
// first call's result.
const SdlLibrary* LoadSdlLibrary(std::string* error = nullptr);
// The library LoadSdlLibrary opened; only for code that runs after it succeeded.
const SdlLibrary& Sdl();

} // namespace plat
