// Entry points through which core objects persist; engine/storage installs the bodies.
#include "engine/core/core_persist_hooks.h"
#include "engine/core/resource.h"

GCorePersistHooks& CorePersistHooks() {
    static GCorePersistHooks hooks;
    return hooks;
}

bool GResource::Persist(GPersistState& state) {
    const auto hook = CorePersistHooks().resource;
    return hook != nullptr && hook(*this, state);
}
