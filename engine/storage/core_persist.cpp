#include "engine/storage/core_persist.h"

#include "engine/core/broadcast_target.h"
#include "engine/core/core_persist_hooks.h"
#include "engine/core/multilink.h"
#include "engine/core/notify.h"
#include "engine/core/observer.h"
#include "engine/core/resource.h"
#include "engine/storage/container_persist.h"

#include <vector>

namespace {

bool PersistResourceBase(GResource& resource, GPersistState& s) {
    int lockCount = resource.GetLockCount();
    int lastUse = resource.m_LastUseFrame;
    bool ok = PersistInt(s, "m_LockCount", lockCount, 0);
    ok = PersistInt(s, "m_LastUseFrame", lastUse, 0) && ok;
    if (!s.IsSaving())
        resource.RestorePersistedState(lockCount, lastUse);
    return ok;
}

} // namespace

bool Multilink::PersistMembers(void* object, GPersistState& s, int) {
    auto* self = static_cast<Multilink*>(object);
    std::vector<Multilink*> links = self->mLinks;
    const bool ok = PersistSequence(s, "mLinks", links);
    if (!s.IsSaving()) {
        // Loaded pointers are of the declared class or null; nulls are not links.
        self->mLinks.clear();
        for (Multilink* link : links)
            if (link != nullptr)
                self->mLinks.push_back(link);
    }
    return ok;
}

bool Observer::PersistMembers(void* object, GPersistState& s, int) {
    auto* self = static_cast<Observer*>(object);
    return PersistSequence(s, "mIgnoreChanges", self->mIgnoreChanges);
}

bool BroadcastTarget::PersistMembers(void* object, GPersistState& s, int) {
    return PersistBool(s, "mIsActive", static_cast<BroadcastTarget*>(object)->mIsActive, false);
}

void InstallCorePersistence() {
    Multilink::sRuntimeClass.m_PersistMembers = &Multilink::PersistMembers;
    Observer::sRuntimeClass.m_PersistMembers = &Observer::PersistMembers;
    BroadcastTarget::sRuntimeClass.m_PersistMembers = &BroadcastTarget::PersistMembers;
    CorePersistHooks().resource = &PersistResourceBase;
}

void FinishCoreLoad() {
    std::vector<Multilink*> all;
    for (const auto& [address, record] : Multilink::sRuntimeClass.GetInstances())
        all.push_back(static_cast<Multilink*>(const_cast<void*>(address)));
    for (Multilink* link : all)
        link->DropOneSidedLinks();
}

bool PersistNotification(GPersistState& s, const char* name, GNotification& n) {
    GPersistScope scope(s, name, GPersistScope::kMember);
    uint32_t target = n.m_Target;
    bool ok = PersistUInt(s, "m_Target", target, 0);
    ok = PersistInt(s, "m_Code", n.m_Code, 0) && ok;
    n.m_Target = target;
    return ok;
}
