#pragma once
// What a named cursor looks like: the sequence that draws it, the pixel of it that lies on the
// pointer position and whether the pointer may fade out while it shows.
#include "app/ui/anim_sequence.h"
#include "engine/core/rect.h"
#include "engine/core/runtime_class.h"

#include <memory>
#include <string>

// Saved as class "CursorSpec". Only the cursor manager's descriptions (and those a load makes)
// are registered: a control saves the one it shows, and a load gives it the manager's
// description of that name again (see ResolveLoadedLook).
class CursorSpec {
    G_DECLARE_RUNTIME_CLASS()
    CursorSpec() = default;
    // A copy shows the same: hot spot, fading and a clone of the sequence; it has no name.
    CursorSpec(const CursorSpec& other);
    CursorSpec& operator=(const CursorSpec& other);
    ~CursorSpec();

    // Registers a description the manager keeps, so a save can refer to it.
    static void Register(CursorSpec* look);
    // The manager's description of a look this load made (the same name), or the look itself
    // when the load did not make it. The copies a load makes are deleted once it has read
    // everything.
    static CursorSpec* ResolveLoadedLook(GPersistState& state, CursorSpec* look);
    static bool PersistMembers(void* object, GPersistState& state, int version);
    // Asks the load for the step that, once everything is read, lets the cursor managers take
    // over the looks they read and then drops the looks the load made.
    static void DropLoadedLooksAfterRead(GPersistState& state);

    std::string mName;
    std::unique_ptr<AnimSequence> mSequence;
    GPoint mHotSpot;
    bool mAllowFading = false;
};
