// Sprites.
#include "engine/display/sprite.h"

#include "engine/core/frame_counter.h"
#include "engine/core/main_window.h"
#include "engine/core/render_services.h"
#include "engine/core/ventrix.h"
#include "engine/display/bitmap8.h"
#include "engine/display/blit_fx.h"
#include "engine/display/surface.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_state.h"
#include "platform/display/surface.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Red and blue are 0xF8, whose low three bits are clear, so the key survives a trip through
// five-bit channels: 0xF8 >> 3 is 31, and 31 << 3 is 0xF8 again.
constexpr std::uint32_t kMagenta = 0xF800F8;
// Saved sizes beyond this are refused rather than allocated.
constexpr int kMaxSavedDimension = 4096;

} // namespace

void InstallSpriteMakers() {
    GResourceKindMakers& makers = ResourceKindMakers();
    makers.sprite = [](const char* name) -> GResource* { return new GSprite(name); };
    makers.bitmap8 = [](const char* name) -> GResource* { return new GBitmap8(name); };
}

GSprite::GSprite(const char* name, int format) : GResource(name), m_Format(format) {}

GSprite::~GSprite() = default;

plat::Surface* GSprite::GetPlatformSurface() const {
    return mSurface ? mSurface->GetPlatformSurface() : nullptr;
}

void GSprite::FreeSurface() {
    mSurface.reset();
}

// Has no way to report a file that cannot be loaded; TryLoad does the same work but returns false.
void GSprite::Load() {
    if (m_Loaded)
        return;
    GResource::Load();
    mSurface = std::make_unique<GSurface>();
    mSurface->LoadBitmapFile(GetName(), m_Format, 0, 2);
    mSurface->SetColorKey(kMagenta);
}

bool GSprite::TryLoad() {
    if (m_Loaded)
        return true;
    GResource::Load();
    mSurface = std::make_unique<GSurface>();
    if (!mSurface->TryLoadBitmapFile(GetName(), m_Format, 0, 2)) {
        // Undoes both halves of the attempt, the surface and the base class's loaded state, so the
        // sprite does not pass for loaded.
        FreeSurface();
        GResource::Unload();
        return false;
    }
    mSurface->SetColorKey(kMagenta);
    return true;
}

// A locked sprite keeps its pixels, and the count returned tells the caller why: with two locks
// held the answer is 2.
int GSprite::Unload() {
    if (m_LockCount > 0)
        return m_LockCount;
    FreeSurface();
    return GResource::Unload();
}

// Screen and scratch sprites report unlocked even while their count is above zero. Unload tests
// the count itself, so their locks still protect the pixels.
bool GSprite::IsLocked() const {
    return GResource::IsLocked() && !(m_Flags & (kWrapsScreen | kScratch));
}

// Replaces any old pixels and skips the base class's Load, so the loaded flag and the last-use
// frame are set by hand. Clearing kFromFile makes Persist store the size, as no file can supply
// it. The sprite counts as loaded even when this returns false.
bool GSprite::Create(int width, int height) {
    FreeSurface();
    m_Loaded = true;
    m_LastUseFrame = gFrame;
    mSurface = std::make_unique<GSurface>();
    const bool ok = mSurface->Create(width, height, m_Format, 0, 2);
    mSurface->SetColorKey(kMagenta);
    m_Flags &= ~kFromFile;
    return ok;
}

// Old locks are dropped before the old contents go. The new lock then makes Unload refuse, so the
// wrapped surface stays attached.
void GSprite::CreateFromSurface(std::shared_ptr<plat::Surface> surface) {
    UnlockAll();
    FreeSurface();
    GResource::Unload();
    m_Loaded = true;
    Lock();
    mSurface = std::make_unique<GSurface>();
    mSurface->Attach(std::move(surface));
    m_Flags = (m_Flags & ~kFromFile) | kWrapsScreen;
}

// The sprite keeps ownership, and the pointer goes stale as soon as Resize, Create or Unload
// replaces or frees the surface.
GSurface* GSprite::GetSurface() {
    Touch();
    return mSurface.get();
}

GSize GSprite::GetSize() {
    GSurface* surface = GetSurface();
    return surface ? surface->GetSize() : GSize();
}

// Builds and fills the new surface before giving up the old one, so a failure leaves the old
// pixels in place. kResized is set even when the size already fits, and from then on Persist
// stores the current size.
bool GSprite::Resize(GSize size, bool force) {
    m_Flags |= kResized;
    GSurface* old = GetSurface();
    if (!force && old && old->GetSize() == size)
        return true;
    auto fresh = std::make_unique<GSurface>();
    if (!fresh->Create(size.cx, size.cy, m_Format, 0, 2))
        return false;
    if (old && old->IsCreated() && !fresh->StretchBlit(*old, nullptr, nullptr))
        return false;
    mSurface = std::move(fresh);
    mSurface->SetColorKey(kMagenta);
    return true;
}

bool GSprite::Blit(GSprite& source, GPoint point, const GRect* sourceRect, const GBlitFx* fx) {
    GSurface* from = source.GetSurface();
    return from && BlitSurface(*from, point, sourceRect, fx);
}

bool GSprite::BlitSurface(GSurface& source, GPoint point, const GRect* sourceRect,
                          const GBlitFx* fx) {
    GSurface* to = GetSurface();
    return to && to->Blit(source, point.x, point.y, sourceRect, fx);
}

bool GSprite::StretchBlit(GSprite& source, const GRect* destRect, const GRect* sourceRect) {
    GSurface* to = GetSurface();
    GSurface* from = source.GetSurface();
    return to && from && to->StretchBlit(*from, destRect, sourceRect);
}

bool GSprite::Fill(std::uint32_t color, const GRect* rect, const GBlend* blend) {
    GSurface* to = GetSurface();
    return to && to->Fill(color, rect, blend);
}

void GSprite::SetTransparent(bool on) {
    if (GSurface* surface = GetSurface())
        surface->SetTransparent(on);
}

bool GSprite::IsTransparent() {
    GSurface* surface = GetSurface();
    return surface && surface->IsTransparent();
}

// The bounds test comes first, so no pixel outside the surface is looked up: a width of 32 accepts
// x from 0 to 31. Without kHitTestTransparent, a transparent pixel counts as a hit as well.
bool GSprite::HitTest(GPoint point) {
    GSurface* surface = GetSurface();
    if (!surface || point.x < 0 || point.y < 0 || point.x >= surface->GetWidth() ||
        point.y >= surface->GetHeight())
        return false;
    return !(m_Flags & kHitTestTransparent) || !surface->IsTransparentAt(point.x, point.y);
}

std::uint32_t GSprite::GetPixel(int x, int y) {
    GSurface* surface = GetSurface();
    return surface ? surface->GetPixel(x, y) : 0;
}

// Takes two locks: the sprite's, which stops Unload from freeing the surface, and the surface's,
// which yields the pixels. On null both are already undone, so call UnlockPixels only after a
// success.
std::uint16_t* GSprite::LockPixels() {
    Lock();
    std::uint16_t* pixels = mSurface ? mSurface->Lock(kLockReadWrite) : nullptr;
    if (!pixels)
        Unlock();
    return pixels;
}

void GSprite::UnlockPixels() {
    if (mSurface && mSurface->GetLockCount() > 0)
        mSurface->Unlock();
    Unlock();
}

std::uint16_t* GSprite::GetLockedPixels() const {
    return mSurface ? mSurface->GetLockedPixels() : nullptr;
}

bool GSprite::ArePixelsLocked() const {
    return m_Loaded && GetLockedPixels() != nullptr;
}

// The pixels as packed rows of the surface's width in its pixel format kind, so a save is
// independent of the pitch; a save of another kind is converted through colours.
bool GSprite::PersistPixels(GPersistState& s) {
    GSurface* surface = mSurface.get();
    int kind = surface ? surface->GetKind() : m_Format;
    const bool kindOk = PersistInt(s, "m_SurfaceKind", kind, kind);
    if (!surface)
        return false;
    const int width = surface->GetWidth(), height = surface->GetHeight();
    std::vector<std::uint16_t> rows(static_cast<std::size_t>(width) * height, 0);
    const int bytes = static_cast<int>(rows.size() * 2);
    std::uint16_t* pixels = surface->Lock(s.IsSaving() ? kLockRead : kLockWrite);
    // The block still passes through the save, as zeros when saving, so the fields after it stay
    // in step; the trailing false reports the failure.
    if (!pixels)
        return s.PersistBytes("m_Surface", rows.data(), bytes) && false;
    // The pitch is in bytes and the stride in 16-bit pixels. At width 100 and pitch 256 the stride
    // is 128, so row 3 starts at pixel 384 on the surface but at 300 in the packed rows.
    const int stride = std::max(1, surface->GetPitch() / 2);
    if (s.IsSaving())
        for (int y = 0; y < height; ++y)
            std::memcpy(&rows[static_cast<std::size_t>(y) * width],
                        pixels + static_cast<std::ptrdiff_t>(y) * stride,
                        static_cast<std::size_t>(width) * 2);
    const bool ok = s.PersistBytes("m_Surface", rows.data(), bytes);
    // Pixels are written only after the whole block was read, so a failed read does not copy the
    // zeroed buffer over the picture.
    if (!s.IsSaving() && ok) {
        const bool convert = kindOk && kind != surface->GetKind();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                std::uint16_t p = rows[static_cast<std::size_t>(y) * width + x];
                if (convert)
                    p = ColorToKindPixel(KindPixelToColor(p, kind), surface->GetKind());
                pixels[static_cast<std::ptrdiff_t>(y) * stride + x] = p;
            }
    }
    surface->Unlock();
    return ok;
}

bool GSprite::Persist(GPersistState& s) {
    if (!s.IsSaving() && (m_Flags & kScratch) && m_LockCount > 0) {
        // A held scratch picture is its holder's, made by it and never saved; a save that
        // still holds one of that name (written before it was scratch) is read past, so the
        // load does not remake the holder's picture blank.
        GSprite ignored(GetName(), m_Format);
        return ignored.Persist(s);
    }
    int flags = static_cast<int>(m_Flags);
    bool ok = PersistInt(s, "m_Flags", flags, static_cast<int>(m_Flags));
    m_Flags = static_cast<std::uint32_t>(flags) & ~kWrapsScreen;
    // The call stands before "&& ok" here and below, so a field that fails does not keep the later
    // ones from being read or written.
    ok = PersistInt(s, "m_Format", m_Format, m_Format) && ok;
    // A sprite from a file gets its pixels back by name; others must store their size, and their
    // pixels if kSavePixels is set.
    if (!(m_Flags & kFromFile)) {
        GSize created = s.IsSaving() ? GetSize() : GSize();
        ok = PersistSize(s, "createdSize", created, GSize()) && ok;
        if (!s.IsSaving()) {
            // A saved width of 5000 becomes 4096 and a negative one 0. Create gets at least 1,
            // while created keeps the 0 that the pixel step tests for.
            created.cx = std::clamp(created.cx, 0, kMaxSavedDimension);
            created.cy = std::clamp(created.cy, 0, kMaxSavedDimension);
            const std::uint32_t keep = m_Flags;
            Create(std::max(1, created.cx), std::max(1, created.cy));
            m_Flags = keep;
        }
        if (m_Flags & kSavePixels) {
            if (!s.IsSaving() && (created.cx <= 0 || created.cy <= 0)) {
                // A picture saved without area wrote no pixels; the one made here has a pixel,
                // which must not be read from the save.
                int kind = m_Format;
                std::uint16_t none = 0;
                ok = PersistInt(s, "m_SurfaceKind", kind, kind) && ok;
                ok = s.PersistBytes("m_Surface", &none, 0) && ok;
            } else {
                ok = PersistPixels(s) && ok;
            }
        }
    }
    ok = GResource::Persist(s) && ok;
    if (m_Flags & kResized) {
        GSize res(gScreenWidth, gScreenHeight);
        GSize current = s.IsSaving() ? GetSize() : GSize();
        ok = PersistSize(s, "currentRes", res, GSize()) && ok;
        ok = PersistSize(s, "currentSize", current, GSize()) && ok;
        // The saved size is applied only at the resolution it was saved at: a save from 640 x 480
        // loaded at 800 x 600 leaves the size alone. A missing field reads as 0 and fails the test
        // too.
        if (!s.IsSaving() && res == GSize(gScreenWidth, gScreenHeight) && current.cx > 0 &&
            current.cy > 0 && current.cx <= kMaxSavedDimension && current.cy <= kMaxSavedDimension)
            Resize(current, false);
    }
    // Comes after the resize, which makes a new surface with the magenta key; applied earlier, the
    // saved key and transparency would be lost with the old surface.
    bool transparent = mSurface && mSurface->IsTransparent();
    int key = mSurface ? static_cast<int>(mSurface->GetColorKey()) : static_cast<int>(kMagenta);
    ok = PersistBool(s, "transparent", transparent, false) && ok;
    ok = PersistInt(s, "colorKey", key, static_cast<int>(kMagenta)) && ok;
    if (!s.IsSaving() && mSurface) {
        mSurface->SetTransparent(transparent);
        mSurface->SetColorKey(static_cast<std::uint32_t>(key));
    }
    return ok;
}
