#include "engine/display/screen_sprite.h"

#include "engine/core/ventrix.h"
#include "platform/display/surface.h"

GScreenSprite::GScreenSprite(const char* name, std::shared_ptr<plat::Surface> surface)
    : GResource(name), mSurface(std::move(surface)) {
    m_Loaded = true;
}

plat::Surface* FindSpriteSurface(Ventrix& engine, std::uint32_t handle) {
    if (handle == 0)
        return nullptr;
    GResource* entry = engine.m_Sprites.GetAt(static_cast<int>(handle & 0xFFFF));
    if (!entry)
        return nullptr;
    const auto* holder = dynamic_cast<GSurfaceHolder*>(entry);
    return holder ? holder->GetPlatformSurface() : nullptr;
}
