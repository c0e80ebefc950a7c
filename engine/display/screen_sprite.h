#pragma once
// Finding the pixels behind a sprite handle. The screen surfaces are sprites of the engine's
// sprite table too (wrapping sprites, see GSprite::CreateFromSurface), so sprite code and scripts
// reach the screen by handle. Anything holding a platform surface answers GSurfaceHolder.
#include <cstdint>

namespace plat {
class Surface;
}
class GSurface;

class GSurfaceHolder {
public:
    virtual ~GSurfaceHolder() = default;
    virtual plat::Surface* GetPlatformSurface() const = 0;
};

class Ventrix;
// The surface behind a sprite handle, or null.
plat::Surface* FindSpriteSurface(Ventrix& engine, std::uint32_t handle);
// The engine surface of a sprite (a sprite is loaded when needed); null for
// a stale handle or a sprite without pixels.
GSurface* FindSpriteGSurface(Ventrix& engine, std::uint32_t handle);
