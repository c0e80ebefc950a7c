#include "platform/os/termination.h"

#include <atomic>
#include <signal.h>

namespace plat {
namespace {

// The first signal that came (0: none): the one the program's exit status names.
std::atomic<int> gTerminationSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

extern "C" void OnTerminationSignal(int signal) {
    int none = 0;
    gTerminationSignal.compare_exchange_strong(none, signal);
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
    return gTerminationSignal.load() != 0;
}

int TerminationSignal() {
    return gTerminationSignal.load();
}

} // namespace plat
