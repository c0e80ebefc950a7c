#pragma once
// Scratch textures that renderers borrow by size class: every caller of a class shares one
// texture and makes it the size it needs before drawing into it.
class Ventrix;

namespace render {

class GTexture;

// "TexMgr128K", "TexMgr64K", "TexMgr32K" or "TexMgrOther", by the bytes of a 16-bit image of
// that size.
const char* GetScratchTextureName(int width, int height);
// The texture of the size class, made (not loaded) when new; null when none could be made.
GTexture* GetScratchTexture(Ventrix& engine, int width, int height);

} // namespace render
