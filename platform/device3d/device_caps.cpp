/*
 * Fills in a fixed description of the software device's abilities and returns it by value. Nothing
 * is probed and no state is kept, so each call gives the same answer. The bits have to agree with
 * what the rasteriser and pixel pipeline really do, since a caller picks its render path from
 * them.
 */
#include "platform/device3d/device_caps.h"

namespace plat::device3d {

DeviceCaps GetSoftDeviceCaps() {
    using namespace capbits;
    PrimitiveCaps tri;
    // RASTER_ANISOTROPY stays out, in step with the zero maxAnisotropy below.
    tri.rasterCaps = RASTER_ZTEST | RASTER_SUBPIXEL | RASTER_MIPMAPLODBIAS | RASTER_ZBIAS;
    tri.zCmpCaps = CMP_ALL;
    tri.alphaCmpCaps = CMP_ALL;
    tri.srcBlendCaps = BLEND_ZERO | BLEND_ONE | BLEND_SRCCOLOR | BLEND_INVSRCCOLOR |
                       BLEND_SRCALPHA | BLEND_INVSRCALPHA | BLEND_DESTALPHA | BLEND_INVDESTALPHA |
                       BLEND_DESTCOLOR | BLEND_INVDESTCOLOR | BLEND_SRCALPHASAT |
                       BLEND_BOTHSRCALPHA | BLEND_BOTHINVSRCALPHA;
    // Saturated alpha and the two BOTH factors are offered for the source only: 0x1FFF less 0x1C00
    // leaves 0x3FF.
    tri.destBlendCaps =
        tri.srcBlendCaps & ~(BLEND_SRCALPHASAT | BLEND_BOTHSRCALPHA | BLEND_BOTHINVSRCALPHA);
    tri.shadeCaps =
        SHADE_COLORFLATRGB | SHADE_COLORGOURAUDRGB | SHADE_ALPHAFLATBLEND | SHADE_ALPHAGOURAUDBLEND;
    // Without TEXTURE_SQUAREONLY, callers may create oblong textures.
    tri.textureCaps = TEXTURE_PERSPECTIVE | TEXTURE_ALPHA | TEXTURE_TRANSPARENCY;
    tri.textureFilterCaps = FILTER_NEAREST | FILTER_LINEAR | FILTER_MIPNEAREST | FILTER_MIPLINEAR |
                            FILTER_LINEARMIPNEAREST | FILTER_LINEARMIPLINEAR | FILTER_MINFPOINT |
                            FILTER_MINFLINEAR | FILTER_MIPFPOINT | FILTER_MIPFLINEAR |
                            FILTER_MAGFPOINT | FILTER_MAGFLINEAR;
    tri.textureBlendCaps = 0;
    tri.textureAddressCaps = ADDRESS_WRAP | ADDRESS_MIRROR | ADDRESS_CLAMP | ADDRESS_INDEPENDENTUV;

    DeviceCaps caps;
    caps.flags = DD_ALL;
    caps.devCaps = DEV_FLOATTLVERTEX | DEV_TLVERTEXSYSTEMMEMORY | DEV_TEXTURESYSTEMMEMORY |
                   DEV_DRAWPRIMTLVERTEX;
    caps.triCaps = tri;
    // Lines can share the triangle bits because their pixels go through the same run shading.
    caps.lineCaps = tri;
    caps.renderBitDepth = 0x400;  // DDBD_16
    caps.zBufferBitDepth = 0x400; // DDBD_16
    caps.minTextureWidth = caps.minTextureHeight = 1;
    caps.maxTextureWidth = caps.maxTextureHeight = 2048;
    caps.maxTextureRepeat = 32768;
    // The extreme shape the size limits allow: 2048 by 1.
    caps.maxTextureAspectRatio = 2048;
    caps.maxAnisotropy = 0; // anisotropic filters are accepted and filter bilinearly
    caps.extentsAdjust = 0.0f;
    caps.textureOpCaps = TEXOP_DISABLE | TEXOP_SELECTARG1 | TEXOP_SELECTARG2 | TEXOP_MODULATE |
                         TEXOP_MODULATE2X | TEXOP_MODULATE4X | TEXOP_ADD;
    caps.maxTextureBlendStages = 2;
    caps.maxSimultaneousTextures = 2;
    // The low bits count texture coordinate sets, matching the two pairs in TLVertex.
    caps.fvfCaps = 2 | FVF_DONOTSTRIPELEMENTS;
    caps.maxVertexCount = 65535;
    return caps;
}

} // namespace plat::device3d
