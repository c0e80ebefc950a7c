#include "engine/display/busy_wait.h"

#include "platform/os/clock.h"

namespace {
constexpr std::uint32_t kBusyWaitMs = 1000;
constexpr int kBusyTries = 1000;
} // namespace

bool IsBusyResult(plat::HRESULT result) {
    return result == plat::DDERR_LOCKEDSURFACES || result == plat::DDERR_SURFACEBUSY ||
           result == plat::DDERR_WASSTILLDRAWING;
}

bool GBusyWait::Next() {
    // The clock is read at the first busy answer, not before every blit: almost every blit
    // succeeds at once, and a screen of controls makes hundreds of them.
    if (mTries == 0)
        mStart = plat::TimeGetTime();
    if (++mTries >= kBusyTries || plat::TimeGetTime() - mStart > kBusyWaitMs)
        return false;
    plat::Sleep(1);
    return true;
}
