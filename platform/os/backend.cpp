/*
 * Owns the single installed backend and falls back to a headless one on demand. One lock guards
 * both the pointer and the count of wakes in flight. Wake itself runs outside the lock, so
 * SetBackend swaps the pointer first and then waits for that count to reach zero before destroying
 * the old backend.
 */
#include "platform/os/backend.h"

#include "platform/backend/headless/headless_backend.h"
#include "platform/display/display_host.h"
#include "platform/os/key_of_char.h"

#include <condition_variable>
#include <mutex>

namespace plat {
namespace {
std::mutex gBackendLock;
std::condition_variable gWakesDone;
std::unique_ptr<Backend> gBackend;
int gWakesInFlight = 0;
} // namespace

DisplayHost& Backend::Display() {
    if (!mDisplay)
        mDisplay = MakeDisplayHost();
    return *mDisplay;
}

short Backend::KeyOfCharacter(char character) {
    return UsLayoutKeyOfCharacter(character);
}

int Backend::CharacterOfKey(int virtualKey) {
    return UsLayoutCharacterOfKey(virtualKey);
}

std::unique_ptr<DisplayHost> Backend::MakeDisplayHost() {
    return std::make_unique<MemoryDisplayHost>();
}

Backend& GetBackend() {
    std::lock_guard<std::mutex> lock(gBackendLock);
    if (!gBackend)
        gBackend = std::make_unique<headless::HeadlessBackend>();
    // The reference outlives the lock, so it holds only until the next SetBackend.
    return *gBackend;
}

void SetBackend(std::unique_ptr<Backend> backend) {
    std::unique_ptr<Backend> old;
    {
        std::unique_lock<std::mutex> lock(gBackendLock);
        old = std::move(gBackend);
        gBackend = std::move(backend);
        // Wakes that began on the old backend end before it goes; new ones reach the new one.
        gWakesDone.wait(lock, [] { return gWakesInFlight == 0; });
    }
    // Destroyed after the lock is released, so a destructor that calls back into these functions
    // does not deadlock.
    old.reset();
}

void WakeBackend() {
    Backend* backend = nullptr;
    {
        std::lock_guard<std::mutex> lock(gBackendLock);
        backend = gBackend.get();
        if (backend == nullptr)
            return;
        // Counted under the same lock that read the pointer, so SetBackend cannot miss this wake.
        ++gWakesInFlight;
    }
    backend->Wake();
    {
        std::lock_guard<std::mutex> lock(gBackendLock);
        --gWakesInFlight;
    }
    gWakesDone.notify_all();
}

bool HasBackend() {
    std::lock_guard<std::mutex> lock(gBackendLock);
    return gBackend != nullptr;
}

} // namespace plat
