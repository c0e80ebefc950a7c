#include "platform/backend/sdl/sdl_session_bus.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace plat::sdl {
namespace {

constexpr const char* kAddress = "DBUS_SESSION_BUS_ADDRESS";

// The user's bus, where a session manager started one, listens in the runtime directory;
// the bus library looks there before it launches anything.
bool RuntimeDirectoryHasBus() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0')
        return false;
    struct stat info {};
    return ::stat((std::string(runtime) + "/bus").c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

} // namespace

NoLaunchedSessionBus::NoLaunchedSessionBus()
    : mAddress(kAddress,
               [] { return RuntimeDirectoryHasBus() ? std::string() : std::string("disabled:"); }) {
}

} // namespace plat::sdl
