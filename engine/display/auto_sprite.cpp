// Auto-managed sprites and 8-bit bitmaps.
#include "engine/display/auto_sprite.h"

#include "engine/core/runtime_class.h"
#include "engine/core/ventrix.h"
#include "engine/display/bitmap8.h"
#include "engine/display/sprite.h"
#include "engine/display/surface.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_state.h"

#include <algorithm>
#include <cstdio>

namespace {
// Keeps one private sprite or 8-bit bitmap for each holder, known by its handle in the engine's
// tables. SetSize returns early when the held image already has the size asked for. Otherwise it
// releases the old image and creates another under a name numbered by a counter that all holders
// of that kind share. Release gives the image back and zeroes the handle, so calling it again does
// nothing. The sprite counter is also saved and loaded through the class record below.
int gSpriteCounter = 0;
int gBitmapCounter = 0;

bool PersistAutoSpriteStatic(GPersistState& s, int) {
    return GAutoSprite::PersistCounter(s);
}

// Holders are saved as members of their owners; the class record carries only the counter,
// so every save holds it.
GRuntimeClass gAutoSpriteClass("GAutoSprite", 1, sizeof(GAutoSprite), 50, nullptr, nullptr,
                               &PersistAutoSpriteStatic, 0, nullptr);
} // namespace

int GAutoSprite::GetCounter() {
    return gSpriteCounter;
}

void GAutoSprite::SetCounter(int value) {
    gSpriteCounter = value;
}

bool GAutoSprite::PersistCounter(GPersistState& s) {
    int counter = gSpriteCounter;
    const bool ok = PersistInt(s, "counter", counter, 0);
    // With 12 running, a saved 7 leaves 12, while a saved 20 makes the next generated name start
    // with "#20#".
    if (!s.IsSaving())
        gSpriteCounter = std::max(gSpriteCounter, counter);
    return ok;
}

void GAutoSprite::SetSize(const char* name, int width, int height, int format) {
    Ventrix* engine = GetEngine();
    if (!engine)
        return;
    // Only the size is compared: asking for the same size with another name or format keeps the
    // present sprite.
    if (GSprite* sprite = engine->GetSprite(mHandle))
        if (GSurface* surface = sprite->GetSurface();
            surface && surface->GetSize() == GSize(width, height))
            return;
    // Released before the size check, so a zero or negative size leaves the holder empty.
    Release();
    if (width <= 0 || height <= 0)
        return;
    char generated[64];
    // Counter 5 and name "face" give "#5#face". A long name is cut at 63 characters, but the
    // number stands in front and survives the cut, so names stay distinct.
    std::snprintf(generated, sizeof generated, "#%d#%s", gSpriteCounter++, name ? name : "");
    mHandle = engine->CreateSprite(generated, width, height, format);
}

void GAutoSprite::Release() {
    if (mHandle == 0)
        return;
    if (Ventrix* engine = GetEngine())
        if (GSprite* sprite = engine->GetSprite(mHandle)) {
            // The holder acts as sole owner: it gives up its lock and then deletes without looking
            // at the count that is left.
            sprite->Unlock();
            engine->m_Sprites.Delete(sprite);
        }
    mHandle = 0;
}

void GAutoSprite::Attach(std::uint32_t handle) {
    // The old sprite goes first, so the handle passed in must not be the one already held.
    Release();
    mHandle = handle;
}

bool GAutoSprite::Blit(std::uint32_t source, GPoint point, const GRect* sourceRect) {
    Ventrix* engine = GetEngine();
    return engine && engine->BlitSprite(mHandle, source, point, sourceRect, nullptr);
}

GSize GAutoSprite::GetSize() {
    Ventrix* engine = GetEngine();
    GSprite* sprite = engine ? engine->GetSprite(mHandle) : nullptr;
    return sprite ? sprite->GetSize() : GSize();
}

bool GAutoSprite::Persist(GPersistState& s, const char* name) {
    return s.PersistSpriteHandle(name, mHandle);
}

void GAutoBitmap8::SetSize(int width, int height) {
    Ventrix* engine = GetEngine();
    if (!engine)
        return;
    // As with sprites, a matching size keeps the bitmap and its contents; callers that need blank
    // pixels must clear them.
    if (GBitmap8* bitmap = engine->GetBitmap8(mHandle);
        bitmap && bitmap->GetWidth() == width && bitmap->GetHeight() == height)
        return;
    Release();
    if (width <= 0 || height <= 0)
        return;
    char generated[64];
    std::snprintf(generated, sizeof generated, "TempBitmap8:%d", gBitmapCounter++);
    mHandle = engine->CreateBitmap8(generated, width, height);
}

void GAutoBitmap8::Release() {
    if (mHandle == 0)
        return;
    if (Ventrix* engine = GetEngine())
        if (GBitmap8* bitmap = engine->GetBitmap8(mHandle)) {
            bitmap->Unlock();
            engine->m_Bitmap8s.Delete(bitmap);
        }
    mHandle = 0;
}
