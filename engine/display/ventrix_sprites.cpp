// The engine's sprite methods, the surface budget and the surface listing.
#include "engine/core/frame_counter.h"
#include "engine/core/ventrix.h"
#include "engine/display/blit_fx.h"
#include "engine/display/screen_sprite.h"
#include "engine/display/sprite.h"
#include "engine/display/surface.h"
#include "engine/display/texture_services.h"
#include "platform/display/surface.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The makers are in place whenever the sprite methods are linked in.
const bool kMakersInstalled = (InstallSpriteMakers(), true);

// Returns the length of what is in the buffer, not of the whole name: "sprite" into 4 bytes gives
// "spr" and 3. The buffer ends up as an empty string for a null resource, but is left untouched if
// its length isn't positive.
int CopyName(const GResource* resource, char* buffer, int length) {
    if (!buffer || length <= 0)
        return 0;
    buffer[0] = '\0';
    if (!resource)
        return 0;
    std::snprintf(buffer, static_cast<std::size_t>(length), "%s", resource->GetName());
    return static_cast<int>(std::strlen(buffer));
}

} // namespace

// The result can be null, and the methods below test it, so calling them with a handle that yields
// no sprite does nothing or returns an empty value.
GSprite* Ventrix::GetSprite(std::uint32_t sprite) const {
    (void)kMakersInstalled;
    return AsSprite(m_Sprites.Get(sprite));
}

// The format reaches a sprite only through the maker, so one already in the table keeps the format
// it has. Returns 0 when no sprite can be found or made.
std::uint32_t Ventrix::LoadSprite(const char* name, bool loadNow, int format) {
    GResource* found = FindOrMake(
        m_Sprites, name, [format](const char* n) -> GResource* { return new GSprite(n, format); });
    if (!found)
        return 0;
    if (loadNow && !found->IsLoaded())
        found->Load();
    return m_Sprites.GetHandle(found);
}

std::uint32_t Ventrix::TryLoadSprite(const char* name, int format) {
    int slot = -1;
    // A sprite the table knows already is loaded as any other: a missing file falls back on
    // "default.bmp". Only a new name is tried and left out when its file is missing.
    if (GResource* found = m_Sprites.FindByName(name, &slot)) {
        if (!found->IsLoaded())
            found->Load();
        return m_Sprites.GetHandle(found);
    }
    // Loaded before it enters the table, so a failure can simply delete it without leaving an
    // entry behind.
    auto* sprite = new GSprite(name, format);
    if (!sprite->TryLoad()) {
        delete sprite;
        return 0;
    }
    // The failed name search also reports a free slot if it met one; only without one does the
    // table grow.
    if (slot >= 0)
        m_Sprites.SetAt(slot, sprite);
    else
        m_Sprites.Add(sprite);
    return m_Sprites.GetHandle(sprite);
}

std::uint32_t Ventrix::CreateSprite(const char* name, int width, int height, int format) {
    auto* sprite = new GSprite(name, format);
    sprite->Create(width, height);
    // The lock keeps the unload methods below from dropping pixels that were drawn rather than
    // read from a file.
    sprite->Lock();
    // Into the first emptied slot, so that sprites made and deleted again and again (as each
    // load of a game does) do not grow the table.
    int slot = -1;
    // If the name is taken, the slot is discarded so that the new sprite is added at the end and
    // the existing entry isn't overwritten.
    if (m_Sprites.FindByName(name, &slot) != nullptr)
        slot = -1;
    if (slot >= 0) {
        m_Sprites.SetAt(slot, sprite);
        return m_Sprites.GetHandle(slot);
    }
    return m_Sprites.GetHandle(m_Sprites.Add(sprite));
}

namespace {

// Onto a sprite or a screen sprite.
bool BlitOntoSprite(Ventrix& engine, std::uint32_t dest, GSurface& source, GPoint point,
                    const GRect* sourceRect, const GBlitFx* fx) {
    if (GSprite* to = engine.GetSprite(dest))
        return to->BlitSurface(source, point, sourceRect, fx);
    // Screen sprites made elsewhere: the platform surface behind the handle.
    if (plat::Surface* screen = FindSpriteSurface(engine, dest)) {
        // The surface alone isn't enough; the handle must still have an entry in the sprite table.
        if (engine.m_Sprites.Get(dest) == nullptr)
            return false;
        // A temporary wrapper that shares ownership of the platform surface, which stays alive at
        // least until the blit is done.
        GSurface target(true);
        target.Attach(screen->shared_from_this());
        return target.Blit(source, point.x, point.y, sourceRect, fx);
    }
    return false;
}

} // namespace

// Two ordinary sprites blit directly. When the target is a screen sprite of another kind, the
// source's bare surface is used, and the blit fails if it has none.
bool Ventrix::BlitSprite(std::uint32_t dest, std::uint32_t source, GPoint point,
                         const GRect* sourceRect, const GBlitFx* fx) {
    GSprite* from = GetSprite(source);
    if (!from)
        return false;
    if (GSprite* to = GetSprite(dest))
        return to->Blit(*from, point, sourceRect, fx);
    GSurface* surface = from->GetSurface();
    return surface && BlitOntoSprite(*this, dest, *surface, point, sourceRect, fx);
}

bool Ventrix::BlitTextureToSprite(std::uint32_t dest, std::uint32_t texture, GPoint point,
                                  const GRect* sourceRect, const GBlitFx* fx) {
    const GTextureServices& services = TextureServices();
    // The texture service may not be installed, in which case the blit reports failure.
    GSurface* surface = services.getSurface ? services.getSurface(texture, 0) : nullptr;
    return surface && BlitOntoSprite(*this, dest, *surface, point, sourceRect, fx);
}

void Ventrix::LockSprite(std::uint32_t sprite) {
    if (GSprite* s = GetSprite(sprite))
        s->Lock();
}

void Ventrix::UnlockSprite(std::uint32_t sprite) {
    if (GSprite* s = GetSprite(sprite))
        s->Unlock();
}

// Releases all locks on the resource at once, however many were taken, unlike UnlockSprite.
void Ventrix::UnlockSpriteByName(const char* name) {
    if (GResource* found = m_Sprites.FindByName(name))
        found->UnlockAll();
}

GSize Ventrix::GetSpriteSize(std::uint32_t sprite) {
    GSprite* s = GetSprite(sprite);
    return s ? s->GetSize() : GSize();
}

void Ventrix::SetSpriteTransparent(std::uint32_t sprite, bool on) {
    if (GSprite* s = GetSprite(sprite))
        s->SetTransparent(on);
}

void Ventrix::SetSpriteHitTestTransparent(std::uint32_t sprite, bool on) {
    if (GSprite* s = GetSprite(sprite))
        s->SetHitTestTransparent(on);
}

// A locked sprite is left as it is, with no sign to the caller that nothing was unloaded.
void Ventrix::UnloadSprite(std::uint32_t sprite) {
    if (GSprite* s = GetSprite(sprite); s && s->GetLockCount() <= 0)
        s->Unload();
}

bool Ventrix::HitTestSprite(std::uint32_t sprite, GPoint point) {
    GSprite* s = GetSprite(sprite);
    return s && s->HitTest(point);
}

// The pitch is read after the lock and set to 0 when there are no pixels, so it isn't left unset
// on failure. A successful call is paired with UnlockSpritePixels.
std::uint16_t* Ventrix::LockSpritePixels(std::uint32_t sprite, int* pitch) {
    GSprite* s = GetSprite(sprite);
    std::uint16_t* pixels = s ? s->LockPixels() : nullptr;
    if (pitch)
        *pitch = pixels ? s->GetSurface()->GetPitch() : 0;
    return pixels;
}

void Ventrix::UnlockSpritePixels(std::uint32_t sprite) {
    if (GSprite* s = GetSprite(sprite))
        s->UnlockPixels();
}

bool Ventrix::SaveSpriteImage(std::uint32_t sprite, const char* fileName) {
    GSprite* s = GetSprite(sprite);
    GSurface* surface = s ? s->GetSurface() : nullptr;
    return surface && surface->SaveImage(fileName, 2, 1);
}

void Ventrix::ResizeSprite(std::uint32_t sprite, GSize size, bool force) {
    if (GSprite* s = GetSprite(sprite))
        s->Resize(size, force);
}

// Looks in the table directly instead of through GetSprite, so entries that aren't a GSprite can
// still give their name.
int Ventrix::GetSpriteName(std::uint32_t sprite, char* buffer, int length) const {
    return CopyName(m_Sprites.Get(sprite), buffer, length);
}

// An unknown sprite gives 0, which can't be told apart from a pixel of that value.
std::uint32_t Ventrix::GetSpritePixel(std::uint32_t sprite, int x, int y) {
    GSprite* s = GetSprite(sprite);
    return s ? s->GetPixel(x, y) : 0;
}

void Ventrix::UnloadUnlockedSprites() {
    // Empty slots and entries of other types fail the cast and are skipped.
    for (int i = 0; i < m_Sprites.GetCount(); ++i)
        if (auto* s = dynamic_cast<GSprite*>(m_Sprites.GetAt(i)); s && s->GetLockCount() < 1)
            s->Unload();
}

void Ventrix::ReloadSprites() {
    for (int i = 0; i < m_Sprites.GetCount(); ++i) {
        auto* s = dynamic_cast<GSprite*>(m_Sprites.GetAt(i));
        // Sprites that wrap the screen have no content of their own to reload. Locked ones that
        // didn't come from a file are skipped too, because their pixels couldn't be read back.
        if (!s || (s->m_Flags & GSprite::kWrapsScreen))
            continue;
        if (s->GetLockCount() > 0 && !(s->m_Flags & GSprite::kFromFile))
            continue;
        // The count is noted before the locks are cleared for the unload, then the same number is
        // taken again, so a holder of two locks still has two to release.
        const int locks = s->GetLockCount();
        s->UnlockAll();
        s->Unload();
        for (int k = 0; k < locks; ++k)
            s->Lock();
    }
}

bool Ventrix::FillSprite(std::uint32_t sprite, std::uint32_t color, const GRect* rect,
                         float opacity) {
    // Only an opacity of exactly 1 fills without blending; 0.5, for example, goes through
    // kFillOld.
    const GBlend blend{opacity != 1.0f ? kFillOld : kFillNone, opacity};
    return FillSpriteBlend(sprite, color, rect, &blend);
}

bool Ventrix::FillSpriteBlend(std::uint32_t sprite, std::uint32_t color, const GRect* rect,
                              const GBlend* blend) {
    GSprite* s = GetSprite(sprite);
    return s && s->Fill(color, rect, blend);
}

void Ventrix::SetSurfaceBudget(std::uint32_t bytes) {
    // Zero means no limit. Anything from 1 to 999,999 is raised to 1,000,000, so 500,000 becomes
    // 1,000,000. The new limit is applied at once.
    m_SurfaceBudget = (bytes >= 1 && bytes < 1000000) ? 1000000 : bytes;
    EnforceSurfaceBudget();
}

// Use that just equals the budget is allowed. False can mean that there was nothing to do, not
// only that the purge freed nothing.
bool Ventrix::EnforceSurfaceBudget() {
    if (m_SurfaceBudget == 0 || GetSurfaceBytesInUse() <= m_SurfaceBudget)
        return false;
    return PurgeSurfaces(m_SurfaceBudget);
}

std::string Ventrix::DumpSurfaceUsage() {
    std::string text;
    char line[160];
    const char* rule = "----------------------------------------------------------\n";
    text += rule;
    text += "Name                                X    Y   Bytes    Type Lock      Age\n";
    long long total = 0;
    for (int i = 0; i < m_Sprites.GetCount(); ++i) {
        auto* s = dynamic_cast<GSprite*>(m_Sprites.GetAt(i));
        if (!s || !s->IsLoaded() || (s->m_Flags & GSprite::kWrapsScreen))
            continue;
        const GSize size = s->GetSurface() ? s->GetSurface()->GetSize() : GSize();
        // Counted at 2 bytes a pixel, so a 640x480 sprite is listed with 614,400 bytes.
        const int bytes = size.cx * size.cy * 2;
        std::snprintf(line, sizeof line, "%-32s %4d %4d %7d sprite %4d %8d\n", s->GetName(),
                      size.cx, size.cy, bytes, s->GetLockCount() > 0 ? 1 : 0, s->GetAge());
        // Has to follow the line that prints the age. Being listed makes a sprite count as used in
        // this frame; the textures below aren't stamped.
        s->m_LastUseFrame = gFrame;
        text += line;
        total += bytes;
    }
    for (int i = 0; i < m_Textures.GetCount(); ++i) {
        const GResource* t = m_Textures.GetAt(i);
        // Textures are reached through the surface holder interface, and those without it are left
        // out. A loaded one without a platform surface is still listed, with size 0.
        auto* holder = dynamic_cast<const GSurfaceHolder*>(t);
        if (!t || !t->IsLoaded() || !holder)
            continue;
        const plat::Surface* surface = holder->GetPlatformSurface();
        const int w = surface ? surface->Width() : 0, h = surface ? surface->Height() : 0;
        std::snprintf(line, sizeof line, "%-32s %4d %4d %7d texture %4d %8d\n", t->GetName(), w, h,
                      w * h * 2, t->GetLockCount() > 0 ? 1 : 0, t->GetAge());
        text += line;
        // Widened before multiplying so that the sum is done in 64 bits.
        total += static_cast<long long>(w) * h * 2;
    }
    text += "                                             Total\n";
    std::snprintf(line, sizeof line, "                                          %8lld\n", total);
    text += line;
    text += rule;
    return text;
}

void Ventrix::LogSurfaceUsage() {
    const std::string listing = DumpSurfaceUsage();
    // Logs one row per call. The listing ends in a line break, which leaves the start at the very
    // end, so no empty last row is logged.
    for (std::size_t start = 0; start < listing.size();) {
        std::size_t end = listing.find('\n', start);
        if (end == std::string::npos)
            end = listing.size();
        // The row is passed as an argument and not as the format, because a sprite name may
        // contain a percent sign.
        Log("%s", listing.substr(start, end - start).c_str());
        start = end + 1;
    }
}
