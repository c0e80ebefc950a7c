// The guard is a lock file in the user's own runtime directory, locked with flock: only this
// user can create or lock it there, the lock goes with the process however that ends, and a
// second copy sees it taken. Its holder listens on a socket beside it for raise requests;
// the directory keeps other users from connecting, and each caller's credentials are checked.
#include "platform/os/single_instance.h"

#include "platform/os/message_queue.h"
#include "platform/os/process_paths.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace plat {
namespace {

// File names keep to letters, digits, '.', '-' and '_'.
std::string Safe(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '.' || c == '-'))
            c = '_';
    return out;
}

// The guard's files, scoped by display as a window-system session would be: "<dir>/<name>.
// <display>" + ".lock" or ".sock". Empty when the user has no private directory.
std::string GuardStem(const char* name) {
    const std::string directory = RuntimeDirectory();
    if (directory.empty())
        return {};
    std::string scope = GetEnv("DISPLAY");
    if (scope.empty())
        scope = GetEnv("WAYLAND_DISPLAY");
    if (scope.empty())
        scope = "nodisplay";
    return directory + "/" + Safe(name ? name : "") + "." + Safe(scope);
}

bool SocketAddress(const std::string& path, sockaddr_un& address, socklen_t& length) {
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    return true;
}

class SocketGuard : public SingleInstanceGuard {
public:
    // Without a listener (-1) the guard only holds the lock.
    SocketGuard(int lock, int listener, std::string socketPath, int stopRead, int stopWrite)
        : mLock(lock), mListener(listener), mSocketPath(std::move(socketPath)), mStopRead(stopRead),
          mStopWrite(stopWrite) {
        if (mListener >= 0)
            mThread = std::thread([this] { Serve(); });
    }

    ~SocketGuard() override {
        if (mThread.joinable()) {
            const char stop = 1;
            [[maybe_unused]] const ssize_t n = write(mStopWrite, &stop, 1);
            mThread.join();
        }
        if (mListener >= 0) {
            unlink(mSocketPath.c_str());
            close(mListener);
        }
        close(mStopRead);
        close(mStopWrite);
        // Last: a second copy may take over once the lock is gone.
        close(mLock);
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
            ucred peer{};
            socklen_t size = sizeof peer;
            if (getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
                peer.uid == geteuid())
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

    int mLock;
    int mListener;
    std::string mSocketPath;
    int mStopRead;
    int mStopWrite;
    std::thread mThread;
};

} // namespace

std::unique_ptr<SingleInstanceGuard> AcquireSingleInstance(const char* name, bool* alreadyExists) {
    if (alreadyExists)
        *alreadyExists = false;
    const std::string stem = GuardStem(name);
    if (stem.empty())
        return nullptr;
    const std::string lockPath = stem + ".lock";
    const int lock = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock < 0)
        return nullptr;
    struct stat st;
    if (fstat(lock, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
        close(lock);
        return nullptr;
    }
    if (flock(lock, LOCK_EX | LOCK_NB) != 0) {
        const bool taken = errno == EWOULDBLOCK;
        close(lock);
        if (alreadyExists)
            *alreadyExists = taken;
        return nullptr;
    }
    int stop[2];
    if (pipe2(stop, O_CLOEXEC) != 0) {
        close(lock);
        return nullptr;
    }
    // The lock is ours, so a socket file left by a copy that died is stale.
    const std::string socketPath = stem + ".sock";
    unlink(socketPath.c_str());
    sockaddr_un address;
    socklen_t length = 0;
    int listener = -1;
    if (SocketAddress(socketPath, address, length)) {
        listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listener >= 0 &&
            (bind(listener, reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
             chmod(socketPath.c_str(), 0600) != 0 || listen(listener, 8) != 0)) {
            close(listener);
            listener = -1;
        }
    }
    return std::make_unique<SocketGuard>(lock, listener, socketPath, stop[0], stop[1]);
}

bool BringOtherInstanceToFront(const char* name, const char* className) {
    const std::string stem = GuardStem(name);
    sockaddr_un address;
    socklen_t length = 0;
    if (stem.empty() || !SocketAddress(stem + ".sock", address, length))
        return false;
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
