// Clipped pixel copies between surfaces.
#include "engine/display/surface_copy.h"

#include "engine/core/ventrix.h"
#include "engine/display/screen_sprite.h"
#include "platform/display/surface.h"

#include <algorithm>

// Copies a block of pixels between two platform surfaces, first trimming it so that neither
// surface is addressed outside its bounds. CopySpriteRect looks up the surfaces behind two sprite
// handles and leaves the null checks and the trimming to CopyClipped.
bool CopyClipped(plat::Surface* dest, GPoint at, plat::Surface* source, GRect from) {
    if (!dest || !source)
        return false;
    const int dx = at.x - from.left, dy = at.y - from.top;
    // Both limits are cut in source coordinates: with from.left 0 and at.x -3, dx is -3, so left
    // becomes 3 and lands on destination column 0.
    from.left = std::max({from.left, 0, -dx});
    from.top = std::max({from.top, 0, -dy});
    from.right = std::min({from.right, source->Width(), dest->Width() - dx});
    from.bottom = std::min({from.bottom, source->Height(), dest->Height() - dy});
    if (from.left >= from.right || from.top >= from.bottom)
        return false;
    const plat::Rect src{from.left, from.top, from.right, from.bottom};
    const plat::Rect dst{from.left + dx, from.top + dy, from.right + dx, from.bottom + dy};
    return dest->Blt(&dst, source, &src, 0, nullptr) >= 0;
}

bool CopySpriteRect(std::uint32_t dest, GPoint at, std::uint32_t source, const GRect& from) {
    Ventrix* engine = GetEngine();
    if (!engine)
        return false;
    return CopyClipped(FindSpriteSurface(*engine, dest), at, FindSpriteSurface(*engine, source),
                       from);
}
