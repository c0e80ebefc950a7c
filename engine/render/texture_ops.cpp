/*
 * Carries out texture operations for callers that hold only a handle. Each by-handle call first
 * resolves it with GetTexture, and a null result ends in 0, false, an empty size or no action.
 * Lock counts tie the functions together: CreateTexture returns with a lock held, UnloadTexture
 * and UnloadUnlockedTextures pass over locked textures, and ReloadTextures puts the counts back
 * after unloading. Texel locks are counted apart from these, by the top surface.
 */
#include "engine/render/texture_ops.h"

#include "engine/core/string_utils.h"
#include "engine/core/ventrix.h"
#include "engine/display/sprite.h"
#include "engine/display/surface.h"
#include "engine/render/texture.h"
#include "engine/render/texture_table.h"

#include <memory>

namespace render {

GTextureHandle CreateTexture(Ventrix& engine, const char* name, int width, int height, int format) {
    if (name == nullptr || *name == '\0')
        return 0;
    // A name names one texture: look-ups by name (a loaded game's models, its saved lock
    // counts) reach only the first entry of a name, so a second one would be held for good.
    // A blank made again under a name the table holds takes that entry over.
    int slot = -1;
    if (GResource* found = engine.m_Textures.FindByName(name, &slot)) {
        auto* existing = dynamic_cast<GTexture*>(found);
        // The name belongs to a resource that is not a GTexture, which is left as it is.
        if (existing == nullptr)
            return 0;
        existing->m_Format = format;
        if (!existing->CreateBlank(width, height, true))
            return 0;
        // A take-over locks just as a new texture does, so each successful call is matched by one
        // UnlockTexture.
        existing->Lock();
        return engine.m_Textures.GetHandle(existing);
    }
    // The unique_ptr frees the texture when CreateBlank fails; release comes only once it is ready
    // to go into the table.
    auto texture = std::make_unique<GTexture>(name, format, 2);
    if (!texture->CreateBlank(width, height, true))
        return 0;
    texture->Lock();
    GTexture* added = texture.release();
    // A slot reported by FindByName without a resource is filled in place; -1 means that a new
    // entry is added.
    if (slot >= 0)
        engine.m_Textures.SetAt(slot, added);
    else
        engine.m_Textures.Add(added);
    return engine.m_Textures.GetHandle(added);
}

bool GetTextureName(Ventrix& engine, GTextureHandle h, char* buffer, int length) {
    // A negative length would become a huge size_t in the copy below.
    if (buffer == nullptr || length <= 0)
        return false;
    GTexture* t = GetTexture(engine, h);
    CopyTextBounded(buffer, t != nullptr ? t->GetName() : "", static_cast<size_t>(length));
    return t != nullptr;
}

int LockTexture(Ventrix& engine, GTextureHandle h) {
    GTexture* t = GetTexture(engine, h);
    return t != nullptr ? t->Lock() : 0;
}

int UnlockTexture(Ventrix& engine, GTextureHandle h) {
    GTexture* t = GetTexture(engine, h);
    return t != nullptr ? t->Unlock() : 0;
}

void UnloadTexture(Ventrix& engine, GTextureHandle h) {
    if (GTexture* t = GetTexture(engine, h); t != nullptr && t->GetLockCount() <= 0)
        t->Unload();
}

GSize GetTextureSize(Ventrix& engine, GTextureHandle h) {
    GTexture* t = GetTexture(engine, h);
    GSurface* top = t != nullptr ? t->GetSurface(0) : nullptr;
    return top != nullptr ? top->GetSize() : GSize(0, 0);
}

std::uint16_t* LockTextureBits(Ventrix& engine, GTextureHandle h, int* pitch) {
    GTexture* t = GetTexture(engine, h);
    GSurface* top = t != nullptr ? t->GetSurface(0) : nullptr;
    std::uint16_t* bits = top != nullptr ? top->Lock(kLockReadWrite) : nullptr;
    if (pitch != nullptr)
        *pitch = bits != nullptr ? top->GetPitch() : 0;
    return bits;
}

void UnlockTextureBits(Ventrix& engine, GTextureHandle h) {
    GTexture* t = GetTexture(engine, h);
    // Tested before GetSurface, which can load the texture: an unlock must not bring an unloaded
    // one back.
    if (t == nullptr || t->GetLevelCount() == 0)
        return;
    GSurface* top = t->GetSurface(0);
    // An unlock without a matching lock stops here and does not mark the texture changed.
    if (top == nullptr || top->GetLockCount() <= 0)
        return;
    top->Unlock();
    // The caller may have written the texels: lower levels are made again from them.
    t->MarkChanged();
}

bool BlitTexture(Ventrix& engine, GTextureHandle dest, GTextureHandle source, GPoint point,
                 const GRect* sourceRect, const GBlitFx* blend) {
    GTexture* to = GetTexture(engine, dest);
    GTexture* from = GetTexture(engine, source);
    return to != nullptr && from != nullptr && to->BlitFromTexture(*from, point, sourceRect, blend);
}

bool BlitSpriteToTexture(Ventrix& engine, GTextureHandle dest, std::uint32_t sprite, GPoint point,
                         const GRect* sourceRect, const GBlitFx* blend) {
    GTexture* to = GetTexture(engine, dest);
    // The cast answers null both for an empty entry and for a resource that is not a GSprite.
    auto* from = dynamic_cast<GSprite*>(engine.m_Sprites.Get(sprite));
    return to != nullptr && from != nullptr && to->BlitFromSprite(*from, point, sourceRect, blend);
}

void UnloadUnlockedTextures(Ventrix& engine) {
    for (int i = 0; i < engine.m_Textures.GetCount(); ++i)
        if (GResource* t = engine.m_Textures.GetAt(i); t != nullptr && t->GetLockCount() < 1)
            t->Unload();
}

void ReloadTextures(Ventrix& engine) {
    for (int i = 0; i < engine.m_Textures.GetCount(); ++i) {
        auto* t = dynamic_cast<GTexture*>(engine.m_Textures.GetAt(i));
        if (t == nullptr)
            continue;
        // The count must be read before UnlockAll drops the locks: a file texture with 3 locks is
        // unlocked, unloaded and locked 3 times, while one with 0 is just unloaded.
        const int locks = t->GetLockCount();
        if (locks > 0 && !(t->m_Flags & GTexture::kFromFile))
            continue;
        t->UnlockAll();
        t->Unload();
        for (int k = 0; k < locks; ++k)
            t->Lock();
    }
}

} // namespace render
