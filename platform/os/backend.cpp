#include "platform/os/backend.h"

#include "platform/backend/headless/headless_backend.h"
#include "platform/display/display_host.h"

#include <mutex>

namespace plat {
namespace {
std::mutex gBackendLock;
std::unique_ptr<Backend> gBackend;
} // namespace

DisplayHost& Backend::Display() {
    if (!mDisplay)
        mDisplay = MakeDisplayHost();
    return *mDisplay;
}

std::unique_ptr<DisplayHost> Backend::MakeDisplayHost() {
    return std::make_unique<MemoryDisplayHost>();
}

Backend& GetBackend() {
    std::lock_guard<std::mutex> lock(gBackendLock);
    if (!gBackend)
        gBackend = std::make_unique<headless::HeadlessBackend>();
    return *gBackend;
}

void SetBackend(std::unique_ptr<Backend> backend) {
    std::lock_guard<std::mutex> lock(gBackendLock);
    gBackend = std::move(backend);
}

bool HasBackend() {
    std::lock_guard<std::mutex> lock(gBackendLock);
    return gBackend != nullptr;
}

} // namespace plat
