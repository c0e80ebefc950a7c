/*
 * Collects a texture's mip levels into one GSoftTexture for the lock's lifetime, from an engine
 * texture or, failing that, from a chain of platform surfaces. Levels are gathered from 0 upwards
 * and the first unusable one ends the list, so levelCount describes a run without gaps. The texel
 * format is settled once and applies to all levels.
 */
#include "engine/render/soft/soft_texture.h"

#include "engine/display/surface.h"
#include "engine/render/soft/color_tables.h"
#include "engine/render/texture.h"
#include "platform/display/surface.h"

#include <algorithm>

namespace render::soft {

namespace {

// Only the colour masks count, so formats that differ in alpha alone match.
bool SameChannels(const GFormatInfo& a, const GFormatInfo& b) {
    return a.red.mask == b.red.mask && a.green.mask == b.green.mask && a.blue.mask == b.blue.mask;
}

// 5-6-5 is tested first, so a screen that is itself 5-6-5 gives k565 and not kScreen.
GTexelLayout LayoutOf(const GFormatInfo& texels) {
    if (SameChannels(texels, GetFormatInfo(plat::PixelFormat::Rgb565())))
        return GTexelLayout::k565;
    if (SameChannels(texels, ColorTables().format))
        return GTexelLayout::kScreen;
    return GTexelLayout::kOther;
}

} // namespace

GSoftTextureLock::GSoftTextureLock(const GRenderTexture& texture) {
    GSoftTexture& t = mTexture;
    t.keyed = texture.transparent;
    if (texture.texture != nullptr) {
        GTexture& owner = *texture.texture;
        // Level 0 is tried even when the texture reports no levels.
        const int count = std::clamp(owner.GetSoftwareLevelCount(), 1, GSoftTexture::kMaxLevels);
        mOwner = &owner;
        for (int l = 0; l < count; ++l) {
            const GSize size = owner.GetLevelSize(l);
            const std::uint16_t* bits = owner.GetLevelBits(l);
            const int pitch = owner.GetLevelPitch(l) / 2;
            if (bits == nullptr || size.cx <= 0 || size.cy <= 0 || pitch < size.cx) {
                // The destructor releases only levels below levelCount, so the rejected one is
                // released here. If level 2 fails, levelCount is 2 and the destructor handles 0
                // and 1.
                owner.ReleaseLevelBits(l);
                break;
            }
            t.levels[l] = {bits, size.cx, size.cy, pitch};
            t.levelCount = l + 1;
        }
        // A texture loaded while a 3D device was in use keeps the device's format (a keyed one
        // has an alpha bit) until it is reloaded: its texels are read in that format.
        const GSurface* top = owner.GetSurface(0);
        // Without a top surface, a nonzero m_Format means 5-6-5 and zero means the format of the
        // colour tables.
        t.format = top != nullptr        ? GetKindFormatInfo(top->GetKind())
                   : owner.m_Format != 0 ? GetFormatInfo(plat::PixelFormat::Rgb565())
                                         : ColorTables().format;
        t.layout = LayoutOf(t.format);
        return;
    }
    if (!texture.surface)
        return;
    std::shared_ptr<plat::Surface> keep = texture.surface;
    plat::Surface* surface = keep.get();
    const plat::SurfaceMemory top = surface->Memory();
    t.format = GetFormatInfo(top.format);
    t.layout = LayoutOf(t.format);
    // Either the caller's flag or the top surface's own colour key makes the texture keyed;
    // smaller levels are not asked.
    t.keyed = t.keyed || top.hasColorKey;
    for (int l = 0; l < GSoftTexture::kMaxLevels && surface != nullptr; ++l) {
        const plat::SurfaceMemory m = surface->Memory();
        // A row must hold the full width: a pitch of 200 bytes is 100 texels, too few for a width
        // of 128.
        if (m.bits == nullptr || m.width <= 0 || m.height <= 0 || m.pitch / 2 < m.width ||
            m.format.bitCount != 16)
            break;
        t.levels[l] = {reinterpret_cast<const std::uint16_t*>(m.bits), m.width, m.height,
                       m.pitch / 2};
        t.levelCount = l + 1;
        // This reference keeps the level's memory alive once keep moves on to the next surface.
        mSurfaces[l] = keep;
        std::shared_ptr<plat::Surface> next;
        if (surface->GetAttachedSurface(plat::DDSCAPS_TEXTURE | plat::DDSCAPS_MIPMAP, next) !=
            plat::DD_OK)
            break;
        keep = next;
        surface = keep.get();
    }
}

// mOwner is null for platform surfaces, whose references in mSurfaces are dropped with the object.
GSoftTextureLock::~GSoftTextureLock() {
    if (mOwner != nullptr)
        for (int l = 0; l < mTexture.levelCount; ++l)
            mOwner->ReleaseLevelBits(l);
}

} // namespace render::soft
