#pragma once
// The buffers the software rasterizer draws into: the 16-bit colour buffer, the 16-bit depth
// buffer the scene spans and the triangles share (0xFFFF = far), the view rectangle every
// drawing is clipped to, and the screen's pixel format. Whoever holds the screen lock binds
// them (the frame, the scene drawing); tests bind their own memory.
#include "engine/core/rect.h"
#include "engine/display/pixel_format.h"
#include "engine/display/screen_lock.h"

#include <cstdint>

namespace render::soft {

inline constexpr std::uint16_t kDepthFar = 0xFFFF;

struct GSoftTarget {
    std::uint16_t* color = nullptr;
    int colorPitch = 0; // bytes
    std::uint16_t* depth = nullptr;
    int depthPitch = 0; // bytes
    int width = 0, height = 0;
    // Drawing stays inside this rectangle and inside the buffers.
    GRect view;
    GFormatInfo format;
    // Widened by every colour row drawn (or read) while the screen lock is held; null for
    // memory of one's own.
    GScreenRows* drawnRows = nullptr;

    bool IsValid() const { return color != nullptr && depth != nullptr && width > 0 && height > 0; }
    std::uint16_t* ColorRow(int y) const {
        if (drawnRows != nullptr)
            drawnRows->Add(y);
        return reinterpret_cast<std::uint16_t*>(reinterpret_cast<std::uint8_t*>(color) +
                                                static_cast<std::ptrdiff_t>(y) * colorPitch);
    }
    std::uint16_t* DepthRow(int y) const {
        return reinterpret_cast<std::uint16_t*>(reinterpret_cast<std::uint8_t*>(depth) +
                                                static_cast<std::ptrdiff_t>(y) * depthPitch);
    }
    // The view cut to the buffers.
    GRect Clip() const;
};

// The process's software target (one screen per process).
GSoftTarget& SoftTarget();

// Binds the engine's screen and depth surfaces while the screen lock is held; false (target
// unchanged) when nothing is locked.
bool BindLockedScreen(const GRect& view);

} // namespace render::soft
