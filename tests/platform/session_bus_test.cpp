// The session bus SDL connects to at start-up: one the session has is used; where it has none,
// none is launched for the program alone, and nothing of that outlives the start-up.
#include "platform/backend/sdl/sdl_session_bus.h"
#include "tests/support/scoped_variable.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

std::optional<std::string> Address() {
    const char* value = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// A runtime directory of the test's own, with a listening socket named "bus" when asked.
class RuntimeDirectory {
public:
    explicit RuntimeDirectory(bool withBus) {
        if (!withBus)
            return;
        mSocket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string bus = mDir / "bus";
        bus.copy(address.sun_path, sizeof address.sun_path - 1);
        EXPECT_EQ(::bind(mSocket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    ~RuntimeDirectory() {
        if (mSocket >= 0)
            ::close(mSocket);
    }
    const std::string& Path() const { return mDir.Path(); }

private:
    TempDir mDir;
    int mSocket = -1;
};

TEST(NoLaunchedSessionBus, ASessionWithoutABusReportsNoneWhileStartingAndForgetsItAfter) {
    const RuntimeDirectory runtime(false);
    const ScopedVariable dir("XDG_RUNTIME_DIR", runtime.Path().c_str());
    for (const char* unset : {static_cast<const char*>(nullptr), ""}) {
        const ScopedVariable address("DBUS_SESSION_BUS_ADDRESS", unset);
        {
            const plat::sdl::NoLaunchedSessionBus noBus;
            // No library knows this transport: a connection fails at once, launching nothing.
            EXPECT_EQ(Address(), "disabled:");
        }
        EXPECT_EQ(Address(), unset ? std::optional<std::string>(unset) : std::nullopt)
            << "the start-up's address must not reach programs the game starts";
    }
}

TEST(NoLaunchedSessionBus, ABusTheSessionHasIsLeftAsItIs) {
    const RuntimeDirectory withBus(true);
    const RuntimeDirectory withoutBus(false);
    struct Case {
        const char* what;
        const char* address;
        const std::string* runtime;
    };
    const Case cases[] = {
        {"an address named in the environment", "unix:path=/run/user/1/bus", &withoutBus.Path()},
        {"the bus in the user's runtime directory", nullptr, &withBus.Path()},
    };
    for (const Case& c : cases) {
        const ScopedVariable dir("XDG_RUNTIME_DIR", c.runtime->c_str());
        const ScopedVariable address("DBUS_SESSION_BUS_ADDRESS", c.address);
        const std::optional<std::string> before = Address();
        {
            const plat::sdl::NoLaunchedSessionBus noBus;
            EXPECT_EQ(Address(), before) << c.what;
        }
        EXPECT_EQ(Address(), before) << c.what;
    }
}

} // namespace
