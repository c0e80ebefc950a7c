#pragma once
// The engine's texture operations by handle. A handle names a texture only while its slot
// still holds that texture with its serial: with a stale or empty handle getters answer 0,
// false or nothing and the other operations do nothing.
#include "engine/core/rect.h"
#include "engine/render/render_hooks.h"

#include <cstdint>

class Ventrix;
struct GBlitFx;

namespace render {

// A new blank texture of that size (mip-mapped, quality 2), locked once and added to the
// table; 0 when no surface of that size could be made.
GTextureHandle CreateTexture(Ventrix& engine, const char* name, int width, int height, int format);
// Copies at most length - 1 characters and a NUL; false (empty text) for no texture.
bool GetTextureName(Ventrix& engine, GTextureHandle h, char* buffer, int length);
int LockTexture(Ventrix& engine, GTextureHandle h);
int UnlockTexture(Ventrix& engine, GTextureHandle h);
// Unloads the texture unless it is locked.
void UnloadTexture(Ventrix& engine, GTextureHandle h);
// The top level's size (loading the texture); (0, 0) for none.
GSize GetTextureSize(Ventrix& engine, GTextureHandle h);
// Locks the top level and answers its texels (pitch in bytes when asked); null for none.
// Pair every call that answered texels with UnlockTextureBits.
std::uint16_t* LockTextureBits(Ventrix& engine, GTextureHandle h, int* pitch);
// Unlocks the top level; what was written reaches the lower levels when they are next used.
void UnlockTextureBits(Ventrix& engine, GTextureHandle h);
bool BlitTexture(Ventrix& engine, GTextureHandle dest, GTextureHandle source, GPoint point,
                 const GRect* sourceRect, const GBlitFx* blend);
// The source is a sprite of the engine's sprite table.
bool BlitSpriteToTexture(Ventrix& engine, GTextureHandle dest, std::uint32_t sprite, GPoint point,
                         const GRect* sourceRect, const GBlitFx* blend);
// Unloads every texture without locks (location changes).
void UnloadUnlockedTextures(Ventrix& engine);
// Unloads every texture that is unlocked or read from a file and locks each again as often as
// it was locked, which reloads the locked ones (display and surface-quality changes). Blank
// textures that someone holds keep what was drawn into them.
void ReloadTextures(Ventrix& engine);

} // namespace render
