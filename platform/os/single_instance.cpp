// The guard is an abstract-namespace Unix socket: binding it is atomic, it vanishes with the
// process however that ends, and it is also the channel for raise requests.
#include "platform/os/single_instance.h"

#include "platform/os/message_queue.h"
#include "platform/os/process_paths.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace plat {
namespace {

// Scoped by user and display, as a window-system session would be.
sockaddr_un AddressFor(const char* name, socklen_t* length) {
    std::string scope = GetEnv("DISPLAY");
    if (scope.empty())
        scope = GetEnv("WAYLAND_DISPLAY");
    if (scope.empty())
        scope = "nodisplay";
    const std::string full =
        std::string(name ? name : "") + "." + std::to_string(geteuid()) + "." + scope;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t room = sizeof address.sun_path - 1; // byte 0 stays NUL: abstract name
    const std::size_t n = full.size() < room ? full.size() : room;
    std::memcpy(address.sun_path + 1, full.data(), n);
    *length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
    return address;
}

class SocketGuard : public SingleInstanceGuard {
public:
    SocketGuard(int listener, int stopRead, int stopWrite)
        : mListener(listener), mStopRead(stopRead), mStopWrite(stopWrite),
          mThread([this] { Serve(); }) {}

    ~SocketGuard() override {
        const char stop = 1;
        [[maybe_unused]] const ssize_t n = write(mStopWrite, &stop, 1);
        mThread.join();
        close(mListener);
        close(mStopRead);
        close(mStopWrite);
    }

private:
    void Serve() {
        for (;;) {
            pollfd fds[2] = {{mListener, POLLIN, 0}, {mStopRead, POLLIN, 0}};
            if (poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            if (fds[1].revents)
                return;
            if (!(fds[0].revents & POLLIN))
                continue;
            const int client = accept4(mListener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            Answer(client);
            close(client);
        }
    }

    // One request line, "raise <class>", read with a deadline so a silent client cannot
    // hold the guard's thread.
    static void Answer(int client) {
        char buffer[256];
        std::size_t used = 0;
        while (used < sizeof buffer - 1) {
            pollfd fd{client, POLLIN, 0};
            if (poll(&fd, 1, 1000) <= 0)
                return;
            const ssize_t n = read(client, buffer + used, sizeof buffer - 1 - used);
            if (n <= 0)
                break;
            used += static_cast<std::size_t>(n);
            if (std::memchr(buffer, '\n', used))
                break;
        }
        buffer[used] = '\0';
        const std::string request(buffer, strcspn(buffer, "\n"));
        const std::string verb = "raise ";
        if (request.compare(0, verb.size(), verb) != 0)
            return;
        PostRaiseRequest(request.substr(verb.size()).c_str());
        static const char kOk[] = "ok\n";
        [[maybe_unused]] const ssize_t n = write(client, kOk, sizeof kOk - 1);
    }

    int mListener;
    int mStopRead;
    int mStopWrite;
    std::thread mThread;
};

} // namespace

std::unique_ptr<SingleInstanceGuard> AcquireSingleInstance(const char* name, bool* alreadyExists) {
    if (alreadyExists)
        *alreadyExists = false;
    socklen_t length = 0;
    const sockaddr_un address = AddressFor(name, &length);
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0)
        return nullptr;
    if (bind(listener, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        const bool taken = errno == EADDRINUSE;
        close(listener);
        if (alreadyExists)
            *alreadyExists = taken;
        return nullptr;
    }
    if (listen(listener, 8) != 0) {
        close(listener);
        return nullptr;
    }
    int stop[2];
    if (pipe2(stop, O_CLOEXEC) != 0) {
        close(listener);
        return nullptr;
    }
    return std::make_unique<SocketGuard>(listener, stop[0], stop[1]);
}

bool BringOtherInstanceToFront(const char* name, const char* className) {
    socklen_t length = 0;
    const sockaddr_un address = AddressFor(name, &length);
    const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return false;
    bool answered = false;
    if (connect(s, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
        const std::string request = std::string("raise ") + (className ? className : "") + "\n";
        if (write(s, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
            pollfd fd{s, POLLIN, 0};
            char reply[8];
            answered = poll(&fd, 1, 2000) > 0 && read(s, reply, sizeof reply) > 0;
        }
    }
    close(s);
    return answered;
}

} // namespace plat
