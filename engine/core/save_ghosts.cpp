/*
 * Marks instance records as ghosts in bulk by walking the linked list of classes and changing the
 * kind in each record found; no record is added or removed.
 */
#include "engine/core/save_ghosts.h"

#include "engine/core/runtime_class.h"

void KeepOutOfSaves(const std::vector<const void*>& objects) {
    for (GRuntimeClass* cls = GRuntimeClass::GetFirstClass(); cls != nullptr; cls = cls->m_Next) {
        if (cls->GetInstanceCount() == 0)
            continue;
        for (const void* object : objects)
            if (GInstanceRecord* record = cls->FindInstance(object))
                record->mKind = kInstanceGhost;
    }
}

void KeepBlockOutOfSaves(const void* begin, std::size_t size) {
    const auto* first = static_cast<const char*>(begin);
    for (GRuntimeClass* cls = GRuntimeClass::GetFirstClass(); cls != nullptr; cls = cls->m_Next) {
        const GRuntimeClass::InstanceMap& instances = cls->GetInstances();
        // The map is ordered by address, so the walk starts at the first record inside the block
        // and stops at its end; a size of zero marks nothing.
        for (auto it = instances.lower_bound(first);
             it != instances.end() && static_cast<const char*>(it->first) < first + size; ++it)
            if (GInstanceRecord* record = cls->FindInstance(it->first))
                record->mKind = kInstanceGhost;
    }
}
