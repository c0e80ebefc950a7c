#include "platform/os/backend.h"

#include "platform/backend/headless/headless_backend.h"

#include <mutex>

namespace plat {
namespace {
std::mutex gBackendLock;
std::unique_ptr<Backend> gBackend;
} // namespace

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
