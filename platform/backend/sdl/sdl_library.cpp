/*
 * Opens the SDL shared library once and fills a table with the addresses of its functions. The
 * outcome, table or error text, stays in one static that LoadSdlLibrary and Sdl() share. Sdl()
 * does not check it, so a successful LoadSdlLibrary must come first.
 */
#include "platform/backend/sdl/sdl_library.h"

#include "platform/os/crash_support.h"

#include <mutex>

namespace plat {
namespace {

constexpr const char* kSdlFile = "libSDL2-2.0.so.0";

struct SdlLoad {
    SdlLibrary library;
    bool loaded = false;
    std::string error;
};

SdlLoad& Shared() {
    static SdlLoad shared;
    return shared;
}

void Load(SdlLoad& load) {
    DynamicLibraryError(); // a stale reason must not be taken for this one
    // SDL stays loaded to the end of the run: its threads and atexit handlers need its code.
    void* handle = LoadDynamicLibrary(kSdlFile, true);
    if (handle == nullptr) {
        const std::string reason = DynamicLibraryError();
        load.error = std::string("the SDL library ") + kSdlFile + " cannot be loaded" +
                     (reason.empty() ? std::string() : " (" + reason + ")");
        return;
    }
// The `return` leaves Load itself: the first missing function ends the search with `loaded` still
// false, though earlier pointers are already set.
#define TQ5_SDL_FIND(name)                                                                         \
    load.library.name =                                                                            \
        reinterpret_cast<decltype(load.library.name)>(FindDynamicSymbol(handle, #name));           \
    if (load.library.name == nullptr) {                                                            \
        load.error = std::string("the SDL library ") + kSdlFile + " has no function " #name;       \
        return;                                                                                    \
    }
    TQ5_SDL_FUNCTIONS(TQ5_SDL_FIND)
#undef TQ5_SDL_FIND
    load.loaded = true;
}

} // namespace

const SdlLibrary* LoadSdlLibrary(std::string* error) {
    static std::once_flag once;
    SdlLoad& load = Shared();
    // Threads that arrive during the load wait here, so the result can be read below without a
    // lock.
    std::call_once(once, [&load] { Load(load); });
    if (!load.loaded && error != nullptr)
        *error = load.error;
    return load.loaded ? &load.library : nullptr;
}

const SdlLibrary& Sdl() {
    return Shared().library;
}

} // namespace plat
