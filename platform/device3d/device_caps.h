#pragma once

// What the software device says it can do, in the fields and bits of Direct3D 6's device
// description, so a device record that reads those bits finds the blend factors, two stages,
// mip-mapping and trilinear filtering it tests for.
#include <cstdint>

namespace plat::device3d {

namespace capbits {
// D3DPBLENDCAPS_*.
constexpr uint32_t BLEND_ZERO = 0x1;
constexpr uint32_t BLEND_ONE = 0x2;
constexpr uint32_t BLEND_SRCCOLOR = 0x4;
constexpr uint32_t BLEND_INVSRCCOLOR = 0x8;
constexpr uint32_t BLEND_SRCALPHA = 0x10;
constexpr uint32_t BLEND_INVSRCALPHA = 0x20;
constexpr uint32_t BLEND_DESTALPHA = 0x40;
constexpr uint32_t BLEND_INVDESTALPHA = 0x80;
constexpr uint32_t BLEND_DESTCOLOR = 0x100;
constexpr uint32_t BLEND_INVDESTCOLOR = 0x200;
constexpr uint32_t BLEND_SRCALPHASAT = 0x400;
constexpr uint32_t BLEND_BOTHSRCALPHA = 0x800;
constexpr uint32_t BLEND_BOTHINVSRCALPHA = 0x1000;
// D3DPTFILTERCAPS_*.
constexpr uint32_t FILTER_NEAREST = 0x1;
constexpr uint32_t FILTER_LINEAR = 0x2;
constexpr uint32_t FILTER_MIPNEAREST = 0x4;
constexpr uint32_t FILTER_MIPLINEAR = 0x8;
constexpr uint32_t FILTER_LINEARMIPNEAREST = 0x10;
constexpr uint32_t FILTER_LINEARMIPLINEAR = 0x20;
constexpr uint32_t FILTER_MINFPOINT = 0x100;
constexpr uint32_t FILTER_MINFLINEAR = 0x200;
constexpr uint32_t FILTER_MIPFPOINT = 0x10000;
constexpr uint32_t FILTER_MIPFLINEAR = 0x20000;
constexpr uint32_t FILTER_MAGFPOINT = 0x1000000;
constexpr uint32_t FILTER_MAGFLINEAR = 0x2000000;
// D3DPTEXTURECAPS_*.
constexpr uint32_t TEXTURE_PERSPECTIVE = 0x1;
constexpr uint32_t TEXTURE_ALPHA = 0x4;
constexpr uint32_t TEXTURE_TRANSPARENCY = 0x8;
constexpr uint32_t TEXTURE_SQUAREONLY = 0x20;
// D3DPTADDRESSCAPS_*.
constexpr uint32_t ADDRESS_WRAP = 0x1;
constexpr uint32_t ADDRESS_MIRROR = 0x2;
constexpr uint32_t ADDRESS_CLAMP = 0x4;
constexpr uint32_t ADDRESS_INDEPENDENTUV = 0x10;
// D3DPRASTERCAPS_*.
constexpr uint32_t RASTER_ZTEST = 0x10;
constexpr uint32_t RASTER_SUBPIXEL = 0x20;
constexpr uint32_t RASTER_MIPMAPLODBIAS = 0x2000;
constexpr uint32_t RASTER_ZBIAS = 0x4000;
constexpr uint32_t RASTER_ANISOTROPY = 0x20000;
// D3DPCMPCAPS_*: all eight functions.
constexpr uint32_t CMP_ALL = 0xFF;
// D3DPSHADECAPS_*.
constexpr uint32_t SHADE_COLORFLATRGB = 0x2;
constexpr uint32_t SHADE_COLORGOURAUDRGB = 0x8;
constexpr uint32_t SHADE_ALPHAFLATBLEND = 0x1000;
constexpr uint32_t SHADE_ALPHAGOURAUDBLEND = 0x4000;
// D3DDEVCAPS_*.
constexpr uint32_t DEV_FLOATTLVERTEX = 0x1;
constexpr uint32_t DEV_TLVERTEXSYSTEMMEMORY = 0x40;
constexpr uint32_t DEV_TEXTURESYSTEMMEMORY = 0x100;
constexpr uint32_t DEV_DRAWPRIMTLVERTEX = 0x400;
// D3DTEXOPCAPS_*.
constexpr uint32_t TEXOP_DISABLE = 0x1;
constexpr uint32_t TEXOP_SELECTARG1 = 0x2;
constexpr uint32_t TEXOP_SELECTARG2 = 0x4;
constexpr uint32_t TEXOP_MODULATE = 0x8;
constexpr uint32_t TEXOP_MODULATE2X = 0x10;
constexpr uint32_t TEXOP_MODULATE4X = 0x20;
constexpr uint32_t TEXOP_ADD = 0x40;
// D3DFVFCAPS_*.
constexpr uint32_t FVF_DONOTSTRIPELEMENTS = 0x80000;
// D3DDD_* validity flags of a description.
constexpr uint32_t DD_ALL = 0x7FF;
} // namespace capbits

// The triangle (and line) primitive capabilities of Direct3D 6, D3DPRIMCAPS.
struct PrimitiveCaps {
    uint32_t miscCaps = 0;
    uint32_t rasterCaps = 0;
    uint32_t zCmpCaps = 0;
    uint32_t srcBlendCaps = 0;
    uint32_t destBlendCaps = 0;
    uint32_t alphaCmpCaps = 0;
    uint32_t shadeCaps = 0;
    uint32_t textureCaps = 0;
    uint32_t textureFilterCaps = 0;
    uint32_t textureBlendCaps = 0;
    uint32_t textureAddressCaps = 0;
};

// The fields of D3DDEVICEDESC that a device record reads.
struct DeviceCaps {
    uint32_t flags = 0;
    uint32_t devCaps = 0;
    PrimitiveCaps lineCaps;
    PrimitiveCaps triCaps;
    uint32_t renderBitDepth = 0; // DDBD_16
    uint32_t zBufferBitDepth = 0;
    uint32_t minTextureWidth = 0, minTextureHeight = 0;
    uint32_t maxTextureWidth = 0, maxTextureHeight = 0;
    uint32_t maxTextureRepeat = 0;
    uint32_t maxTextureAspectRatio = 0;
    uint32_t maxAnisotropy = 0;
    float extentsAdjust = 0.0f;
    uint32_t textureOpCaps = 0;
    uint16_t maxTextureBlendStages = 0;
    uint16_t maxSimultaneousTextures = 0;
    uint32_t fvfCaps = 0;
    uint32_t maxVertexCount = 0;
};

// The description the software device reports (the same for the "hardware" and the
// "emulation" descriptions).
DeviceCaps GetSoftDeviceCaps();

} // namespace plat::device3d
