#pragma once
// The wait for a busy surface (a blit or a drawing context meeting a surface that is locked or
// still drawing): about a second at most, a millisecond at a time. Callers hold no surface
// lock while it sleeps, so the thread that has the surface can let it go.
#include "platform/display/dd_codes.h"

#include <cstdint>

bool IsBusyResult(plat::HRESULT result);

class GBusyWait {
public:
    // Sleeps before the next try; false (without sleeping) when the wait is over.
    bool Next();

private:
    std::uint32_t mStart = 0;
    int mTries = 0;
};
