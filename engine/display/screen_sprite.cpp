/*
 * Turns a sprite handle into the pixels behind it, either as the platform surface of whatever
 * table entry holds one, or as the engine surface of a sprite, which counts as a use unless it
 * wraps the screen.
 */
#include "engine/display/screen_sprite.h"

#include "engine/core/ventrix.h"
#include "engine/display/sprite.h"
#include "engine/display/surface.h"

plat::Surface* FindSpriteSurface(Ventrix& engine, std::uint32_t handle) {
    if (handle == 0)
        return nullptr;
    // Only the low 16 bits pick the slot: 0x00020005 looks in slot 5.
    GResource* entry = engine.m_Sprites.GetAt(static_cast<int>(handle & 0xFFFF));
    if (!entry)
        return nullptr;
    const auto* holder = dynamic_cast<GSurfaceHolder*>(entry);
    return holder ? holder->GetPlatformSurface() : nullptr;
}

GSurface* FindSpriteGSurface(Ventrix& engine, std::uint32_t handle) {
    GResource* entry = engine.m_Sprites.Get(handle);
    GSprite* sprite = AsSprite(entry);
    if (!sprite)
        return nullptr;
    // Screen sprites are never purged, and the cursor thread finds the primary here.
    return (sprite->m_Flags & GSprite::kWrapsScreen) ? sprite->GetLoadedSurface()
                                                     : sprite->GetSurface();
}
