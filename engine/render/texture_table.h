#pragma once
// Textures by handle in the engine's texture table, and the texture seam of the models. A
// handle names a texture only while its slot still holds that texture with its serial; a stale
// handle names none.
#include "engine/render/render_hooks.h"

class Ventrix;

namespace render {

class GTexture;

GTexture* GetTexture(Ventrix& engine, GTextureHandle texture);
// The texture of that name, made with the format and quality when new, and loaded when asked;
// 0 when nothing could be made.
GTextureHandle LoadTexture(Ventrix& engine, const char* name, bool load, int format = 1,
                           int quality = 2);
// Fills the models' texture seam with the engine's texture table, makes the engine able to
// create textures by name, and has surface-quality changes reload the textures.
void InstallTextureSeam();
// Gives the display code its texture services (blank textures by size, surfaces by handle).
void InstallDisplayTextureServices();

} // namespace render
