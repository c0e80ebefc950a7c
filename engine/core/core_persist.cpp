// Member callbacks of the core classes. They are filled in together with the persistence
// streams; until then they transfer nothing and say so.
#include "engine/core/broadcast_target.h"
#include "engine/core/multilink.h"
#include "engine/core/observer.h"
#include "engine/core/resource.h"

bool Multilink::PersistMembers(void*, GPersistState&, int) {
    return false;
}
bool Observer::PersistMembers(void*, GPersistState&, int) {
    return false;
}
bool BroadcastTarget::PersistMembers(void*, GPersistState&, int) {
    return false;
}
// Loading goes through RestorePersistedState once "m_LockCount" and "m_LastUseFrame" are read.
bool GResource::Persist(GPersistState&) {
    return false;
}
