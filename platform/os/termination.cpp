#include "platform/os/termination.h"

#include <atomic>
#include <signal.h>

namespace plat {
namespace {

std::atomic<bool> gTerminationRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

extern "C" void OnTerminationSignal(int) {
    gTerminationRequested.store(true);
}

} // namespace

void InstallTerminationHandler() {
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    // A wait the signal interrupts goes on by itself; the polls look at the flag.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigset_t both;
    sigemptyset(&both);
    sigaddset(&both, SIGINT);
    sigaddset(&both, SIGTERM);
    pthread_sigmask(SIG_UNBLOCK, &both, nullptr);
}

bool TerminationRequested() {
    return gTerminationRequested.load();
}

} // namespace plat
