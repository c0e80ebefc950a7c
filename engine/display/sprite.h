#pragma once
// The engine's 2D image resource: a named cached resource owning one surface, loaded from
// "<name>.bmp" on demand, created blank at a size, or wrapped around a screen surface.
// Sprites persist their flags, format, size, optionally their pixels, their resize state,
// transparency and colour key.
#include "engine/core/rect.h"
#include "engine/core/resource.h"
#include "engine/display/screen_sprite.h"

#include <cstdint>
#include <memory>
#include <typeinfo>

class GSurface;
struct GBlitFx;
struct GBlend;

class GSprite : public GResource, public GSurfaceHolder {
public:
    enum : std::uint32_t {
        kHitTestTransparent = 0x01,
        kWrapsScreen = 0x02,
        kFromFile = 0x04,
        kSavePixels = 0x08,
        kScratch = 0x10,
        kResized = 0x20,
    };

    explicit GSprite(const char* name, int format = 0);
    ~GSprite() override;

    void Load() override;
    int Unload() override;
    bool IsLocked() const override;
    bool Persist(GPersistState& state) override;
    const char* GetTypeName() const override { return "sprite"; }
    // Screen sprites belong to the display and are never purged.
    bool IsPurgeable() const override { return !(m_Flags & kWrapsScreen); }
    plat::Surface* GetPlatformSurface() const override;

    bool TryLoad();
    bool Create(int width, int height);
    void CreateFromSurface(std::shared_ptr<plat::Surface> surface);
    // Keeps the picture, stretched to the new size; false when the new surface failed.
    bool Resize(GSize size, bool force);
    bool Blit(GSprite& source, GPoint point, const GRect* sourceRect, const GBlitFx* fx);
    bool BlitSurface(GSurface& source, GPoint point, const GRect* sourceRect, const GBlitFx* fx);
    bool StretchBlit(GSprite& source, const GRect* destRect, const GRect* sourceRect);
    bool Fill(std::uint32_t color, const GRect* rect, const GBlend* blend);
    void SetTransparent(bool on);
    bool IsTransparent();
    void SetHitTestTransparent(bool on) { SetFlag(kHitTestTransparent, on); }
    void SetSavePixels(bool on) { SetFlag(kSavePixels, on); }
    void SetLockTracked(bool on) { SetFlag(kScratch, !on); }
    bool HitTest(GPoint point);
    std::uint32_t GetPixel(int x, int y);
    // Loads when needed; null only when no surface could be made.
    GSurface* GetSurface();
    // The surface as it is, without loading or stamping a use (other threads may ask).
    GSurface* GetLoadedSurface() const { return mSurface.get(); }
    GSize GetSize();
    std::uint16_t* LockPixels();
    void UnlockPixels();
    std::uint16_t* GetLockedPixels() const;
    bool ArePixelsLocked() const;

    std::uint32_t m_Flags = kHitTestTransparent | kFromFile;
    int m_Format = 0;

private:
    void SetFlag(std::uint32_t flag, bool on) {
        m_Flags = on ? (m_Flags | flag) : (m_Flags & ~flag);
    }
    void FreeSurface();
    bool PersistPixels(GPersistState& state);

    std::unique_ptr<GSurface> mSurface;
};

// The sprite a table entry is, or null. A sprite is found by handle for every control a
// screen draws, and the check of the exact type is a pointer comparison where the cast
// through a sprite's two bases walks the class tree and compares names.
inline GSprite* AsSprite(GResource* entry) {
    if (entry != nullptr && typeid(*entry) == typeid(GSprite))
        return static_cast<GSprite*>(entry);
    return dynamic_cast<GSprite*>(entry);
}

// Makes the engine able to create sprites and 8-bit bitmaps by name (when a save names them).
void InstallSpriteMakers();
