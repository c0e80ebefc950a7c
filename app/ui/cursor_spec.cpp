#include "app/ui/cursor_spec.h"

CursorSpec::CursorSpec(const CursorSpec& other)
    : mSequence(other.mSequence ? other.mSequence->Clone() : nullptr), mHotSpot(other.mHotSpot),
      mAllowFading(other.mAllowFading) {}

CursorSpec& CursorSpec::operator=(const CursorSpec& other) {
    if (this == &other)
        return *this;
    mSequence = other.mSequence ? other.mSequence->Clone() : nullptr;
    mHotSpot = other.mHotSpot;
    mAllowFading = other.mAllowFading;
    return *this;
}
