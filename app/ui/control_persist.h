#pragma once
// Saved forms of the interface's controls. The three control classes the engine keeps
// (Control, SpriteControl, ParentControl) get their member callbacks and factories from the
// application (InstallControlPersistence), since engine/core does not link the save code.
//
// Who owns a loaded control: a control held by value inside a saved object comes back inside
// it; a control held through a pointer is made by its class's factory and must be claimed by
// its owner's member callback (PersistOwned), which deletes the control it held before. An
// object nobody can make again (no factory, not core) is left out of saves and keeps its place
// in the lists of the parents it is in when a save loads (HasSavedForm).
#include "engine/storage/persist_graph.h"
#include "engine/storage/persist_state.h"

#include <memory>

class CursorSpec;

void InstallControlPersistence();

// True when a save holds the object: it is core, or its class can be made by a load.
bool HasSavedForm(const void* object);

// A cursor description by name; loading asks the interface for the description.
bool PersistCursorSpec(GPersistState& s, const char* name, CursorSpec*& cursor);

// An owned object saved as a pointer. Loading takes the saved object only when this load made
// it and nobody claimed it yet; the object held before is deleted. A save without the object
// leaves the holder empty, unless the object held has no saved form (a save could not have
// held it).
template <class T>
bool PersistOwned(GPersistState& s, const char* name, std::unique_ptr<T>& owned) {
    T* pointer = owned.get();
    const bool ok = PersistPointer(s, name, pointer);
    if (s.IsSaving() || pointer == owned.get())
        return ok;
    GPersistLoader* loader = s.GetLoader();
    if (pointer != nullptr) {
        if (loader != nullptr && loader->Claim(pointer))
            owned.reset(pointer);
        return ok;
    }
    if (owned != nullptr && HasSavedForm(owned.get()))
        owned.reset();
    return ok;
}
