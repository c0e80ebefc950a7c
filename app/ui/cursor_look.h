#pragma once
// What a named cursor looks like: the sequence that draws it, the pixel of it that lies on the
// pointer position and whether the pointer may fade out while it shows.
#include "app/anim/anim_sequence.h"
#include "engine/core/rect.h"

#include <memory>
#include <string>

class CursorLook {
public:
    CursorLook() = default;
    // A copy shows the same: hot spot, fading and a clone of the sequence; it has no name.
    CursorLook(const CursorLook& other);
    CursorLook& operator=(const CursorLook& other);
    ~CursorLook() = default;

    std::string mName;
    std::unique_ptr<AnimSequence> mSequence;
    GPoint mHotSpot;
    bool mAllowFading = false;
};
