#pragma once
// The screen surfaces as named sprites of the engine's sprite table, so that sprite code and
// scripts reach the screen by handle. Anything holding a platform surface answers
// GSurfaceHolder, which is how text and blits find the pixels behind a sprite handle.
#include "engine/core/resource.h"

#include <memory>

namespace plat {
class Surface;
}
class GSurface;

class GSurfaceHolder {
public:
    virtual ~GSurfaceHolder() = default;
    virtual plat::Surface* GetPlatformSurface() const = 0;
};

class GScreenSprite : public GResource, public GSurfaceHolder {
public:
    GScreenSprite(const char* name, std::shared_ptr<plat::Surface> surface);
    ~GScreenSprite() override;
    const char* GetTypeName() const override { return "sprite"; }
    bool IsPurgeable() const override { return false; }
    plat::Surface* GetPlatformSurface() const override { return mSurface.get(); }
    // The engine surface over the screen surface: its lock is the screen surface's critical
    // section, which drawing contexts and the cursor thread share.
    GSurface* GetSurface() const { return mView.get(); }

private:
    std::shared_ptr<plat::Surface> mSurface;
    std::unique_ptr<GSurface> mView;
};

class Ventrix;
// The surface behind a sprite handle, or null.
plat::Surface* FindSpriteSurface(Ventrix& engine, std::uint32_t handle);
// The engine surface of a sprite or screen sprite (a sprite is loaded when needed); null for
// a stale handle or a sprite without pixels.
GSurface* FindSpriteGSurface(Ventrix& engine, std::uint32_t handle);
