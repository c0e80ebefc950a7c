#pragma once
// The screen surfaces as named sprites of the engine's sprite table, so that sprite code and
// scripts reach the screen by handle. Anything holding a platform surface answers
// GSurfaceHolder, which is how text and blits find the pixels behind a sprite handle.
#include "engine/core/resource.h"

#include <memory>

namespace plat {
class Surface;
}

class GSurfaceHolder {
public:
    virtual ~GSurfaceHolder() = default;
    virtual plat::Surface* GetPlatformSurface() const = 0;
};

class GScreenSprite : public GResource, public GSurfaceHolder {
public:
    GScreenSprite(const char* name, std::shared_ptr<plat::Surface> surface);
    const char* GetTypeName() const override { return "sprite"; }
    bool IsPurgeable() const override { return false; }
    plat::Surface* GetPlatformSurface() const override { return mSurface.get(); }

private:
    std::shared_ptr<plat::Surface> mSurface;
};

class Ventrix;
// The surface behind a sprite handle, or null.
plat::Surface* FindSpriteSurface(Ventrix& engine, std::uint32_t handle);
