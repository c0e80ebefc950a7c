/*
 * Copies a look by cloning its sequence, so neither shares frames with the other; mName is
 * skipped, so assignment keeps the target's own name.
 */
#include "app/ui/cursor_look.h"

CursorLook::CursorLook(const CursorLook& other)
    : mSequence(other.mSequence ? other.mSequence->Clone() : nullptr), mHotSpot(other.mHotSpot),
      mAllowFading(other.mAllowFading) {}

CursorLook& CursorLook::operator=(const CursorLook& other) {
    if (this == &other)
        return *this;
    mSequence = other.mSequence ? other.mSequence->Clone() : nullptr;
    mHotSpot = other.mHotSpot;
    mAllowFading = other.mAllowFading;
    return *this;
}
