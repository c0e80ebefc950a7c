#pragma once
// A one-pixel control whose visibility is one unit of the mouse's show count: a fader
// hiding it hides the pointer. It is the cursor's own and used under the cursor's lock, on the
// painter thread too, so it reaches no interface state (no captures, no hover, no redraws) and
// is not an object of saves: the cursor saves whether it shows.
#include "engine/core/control.h"

class FakeControl : public Control {
public:
    // Shown at once when the pointer shows now: it takes over that unit of the count.
    FakeControl();

    // Raises or lowers the show count by one, only when the visibility changes.
    void Show(bool show) override;
    void Invalidate() override {}
    // Sets the visibility without touching the count (a loaded count already holds it).
    void SetVisible(bool visible) { mVisible = visible; }
};
