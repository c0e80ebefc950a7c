// Entry points through which core objects persist; engine/storage installs the bodies.
#include "engine/core/core_persist_hooks.h"
#include "engine/core/pause_cookie.h"
#include "engine/core/resource.h"
#include "engine/core/timer.h"

GCorePersistHooks& CorePersistHooks() {
    static GCorePersistHooks hooks;
    return hooks;
}

bool GResource::Persist(GPersistState& state) {
    const auto hook = CorePersistHooks().resource;
    return hook != nullptr && hook(*this, state);
}
// Loading empties the sound list first; "mStopInstead" and "mAnims" follow.
bool GPauseCookie::PersistMembers(void*, GPersistState&, int) {
    return false;
}
bool Timer::PersistMembers(void*, GPersistState&, int) {
    return false;
}
