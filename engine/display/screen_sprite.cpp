#include "engine/display/screen_sprite.h"

#include "engine/core/ventrix.h"
#include "engine/display/sprite.h"
#include "engine/display/surface.h"
#include "platform/display/surface.h"

GScreenSprite::GScreenSprite(const char* name, std::shared_ptr<plat::Surface> surface)
    : GResource(name), mSurface(std::move(surface)), mView(std::make_unique<GSurface>(true)) {
    m_Loaded = true;
    mView->Attach(mSurface);
}

GScreenSprite::~GScreenSprite() = default;

plat::Surface* FindSpriteSurface(Ventrix& engine, std::uint32_t handle) {
    if (handle == 0)
        return nullptr;
    GResource* entry = engine.m_Sprites.GetAt(static_cast<int>(handle & 0xFFFF));
    if (!entry)
        return nullptr;
    const auto* holder = dynamic_cast<GSurfaceHolder*>(entry);
    return holder ? holder->GetPlatformSurface() : nullptr;
}

GSurface* FindSpriteGSurface(Ventrix& engine, std::uint32_t handle) {
    GResource* entry = engine.m_Sprites.Get(handle);
    if (auto* sprite = dynamic_cast<GSprite*>(entry))
        return sprite->GetSurface();
    if (auto* screen = dynamic_cast<GScreenSprite*>(entry))
        return screen->GetSurface();
    return nullptr;
}
