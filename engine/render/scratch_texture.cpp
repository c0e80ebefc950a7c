/*
 * Maps an image size to one of four texture names by its 16-bit byte count, then resolves that
 * name to the texture object through the texture table.
 */
#include "engine/render/scratch_texture.h"

#include "engine/render/texture_table.h"

#include <cstdint>

namespace render {

const char* GetScratchTextureName(int width, int height) {
    // Widening before the multiplication keeps large sizes from overflowing int; 256 x 256 x 2 is
    // 131072, just enough for the largest class.
    const std::int64_t bytes = static_cast<std::int64_t>(width) * height * 2;
    if (bytes >= 131072)
        return "TexMgr128K";
    if (bytes >= 65536)
        return "TexMgr64K";
    if (bytes >= 32768)
        return "TexMgr32K";
    return "TexMgrOther";
}

GTexture* GetScratchTexture(Ventrix& engine, int width, int height) {
    return GetTexture(engine, LoadTexture(engine, GetScratchTextureName(width, height), false));
}

} // namespace render
