/*
 * Gives the display layer's Direct3D constants short names, grouped in one namespace for each kind
 * of parameter. The grouping lets names such as POINT, LINEAR and NONE recur with different
 * values. Apart from the result codes all of them are plain uint32_t, so the compiler does not
 * notice a constant taken from the wrong group. The values are those the engine passes in, and
 * changing one here would break the match between the two sides.
 */
#pragma once

// The software device's short names for the 3D device's numbers: render states, texture-stage
// states, operations, arguments, blend factors, compare functions and result codes. Every value
// comes from the display layer's one table of them, so a number is written down only once and
// the engine, the device and a seam that forwards them cannot disagree.
#include "platform/display/d3d_codes.h"
#include "platform/display/dd_codes.h"

#include <cstdint>

namespace plat::device3d {

using HResult = int32_t;

namespace err {
// By the HRESULT convention a failure has its top bit set, so in the signed HResult it is
// negative, while this success code is zero.
constexpr HResult OK = DD_OK;
constexpr HResult INVALIDPARAMS = DDERR_INVALIDPARAMS;
constexpr HResult INVALIDPRIMITIVETYPE = D3DERR_INVALIDPRIMITIVETYPE;
// The two scene errors are opposites: this one is for beginning a scene inside another, the next
// for work that needs an open scene and finds none.
constexpr HResult SCENE_IN_SCENE = D3DERR_SCENE_IN_SCENE;
constexpr HResult SCENE_NOT_IN_SCENE = D3DERR_SCENE_NOT_IN_SCENE;
constexpr HResult INVALIDVERTEXFORMAT = D3DERR_INVALIDVERTEXFORMAT;
constexpr HResult WRONGTEXTUREFORMAT = D3DERR_WRONGTEXTUREFORMAT;
constexpr HResult UNSUPPORTEDCOLOROPERATION = D3DERR_UNSUPPORTEDCOLOROPERATION;
constexpr HResult UNSUPPORTEDCOLORARG = D3DERR_UNSUPPORTEDCOLORARG;
constexpr HResult UNSUPPORTEDALPHAOPERATION = D3DERR_UNSUPPORTEDALPHAOPERATION;
constexpr HResult UNSUPPORTEDALPHAARG = D3DERR_UNSUPPORTEDALPHAARG;
constexpr HResult TOOMANYOPERATIONS = D3DERR_TOOMANYOPERATIONS;
constexpr HResult CONFLICTINGTEXTUREFILTER = D3DERR_CONFLICTINGTEXTUREFILTER;
constexpr HResult UNSUPPORTEDTEXTUREFILTER = D3DERR_UNSUPPORTEDTEXTUREFILTER;
} // namespace err

namespace rs {
constexpr uint32_t TEXTUREPERSPECTIVE = D3DRENDERSTATE_TEXTUREPERSPECTIVE;
constexpr uint32_t ZENABLE = D3DRENDERSTATE_ZENABLE;
constexpr uint32_t FILLMODE = D3DRENDERSTATE_FILLMODE;
constexpr uint32_t SHADEMODE = D3DRENDERSTATE_SHADEMODE;
// Has an effect only while ZENABLE is on; turning it off keeps the depth test but leaves the
// stored depths alone.
constexpr uint32_t ZWRITEENABLE = D3DRENDERSTATE_ZWRITEENABLE;
constexpr uint32_t ALPHATESTENABLE = D3DRENDERSTATE_ALPHATESTENABLE;
constexpr uint32_t LASTPIXEL = D3DRENDERSTATE_LASTPIXEL;
constexpr uint32_t SRCBLEND = D3DRENDERSTATE_SRCBLEND;
constexpr uint32_t DESTBLEND = D3DRENDERSTATE_DESTBLEND;
constexpr uint32_t TEXTUREMAPBLEND = D3DRENDERSTATE_TEXTUREMAPBLEND;
constexpr uint32_t CULLMODE = D3DRENDERSTATE_CULLMODE;
constexpr uint32_t ZFUNC = D3DRENDERSTATE_ZFUNC;
// The alpha test puts the pixel's alpha on the left and this on the right: with a reference of 128
// and GREATEREQUAL, alpha 128 is drawn and 127 is dropped.
constexpr uint32_t ALPHAREF = D3DRENDERSTATE_ALPHAREF;
constexpr uint32_t ALPHAFUNC = D3DRENDERSTATE_ALPHAFUNC;
constexpr uint32_t DITHERENABLE = D3DRENDERSTATE_DITHERENABLE;
constexpr uint32_t ALPHABLENDENABLE = D3DRENDERSTATE_ALPHABLENDENABLE;
constexpr uint32_t FOGENABLE = D3DRENDERSTATE_FOGENABLE;
constexpr uint32_t SPECULARENABLE = D3DRENDERSTATE_SPECULARENABLE;
constexpr uint32_t COLORKEYENABLE = D3DRENDERSTATE_COLORKEYENABLE;
constexpr uint32_t ZBIAS = D3DRENDERSTATE_ZBIAS;
// The constant colour that a texture stage reads through ta::TFACTOR.
constexpr uint32_t TEXTUREFACTOR = D3DRENDERSTATE_TEXTUREFACTOR;
// The first of a run of states, one for each set of texture coordinates: set n is WRAP0 + n.
constexpr uint32_t WRAP0 = D3DRENDERSTATE_WRAP0;
// One past the highest state number the device stores; higher numbers are refused.
constexpr uint32_t COUNT = 256;
} // namespace rs

namespace tss {
// These numbers overlap the render states: tss::ALPHAOP and rs::TEXTUREPERSPECTIVE are both 4, so
// a state passed to the wrong setter picks another one without an error.
constexpr uint32_t COLOROP = D3DTSS_COLOROP;
constexpr uint32_t COLORARG1 = D3DTSS_COLORARG1;
constexpr uint32_t COLORARG2 = D3DTSS_COLORARG2;
constexpr uint32_t ALPHAOP = D3DTSS_ALPHAOP;
constexpr uint32_t ALPHAARG1 = D3DTSS_ALPHAARG1;
constexpr uint32_t ALPHAARG2 = D3DTSS_ALPHAARG2;
constexpr uint32_t TEXCOORDINDEX = D3DTSS_TEXCOORDINDEX;
// Sets both directions at once, where ADDRESSU and ADDRESSV set one each.
constexpr uint32_t ADDRESS = D3DTSS_ADDRESS;
constexpr uint32_t ADDRESSU = D3DTSS_ADDRESSU;
constexpr uint32_t ADDRESSV = D3DTSS_ADDRESSV;
constexpr uint32_t BORDERCOLOR = D3DTSS_BORDERCOLOR;
constexpr uint32_t MAGFILTER = D3DTSS_MAGFILTER;
constexpr uint32_t MINFILTER = D3DTSS_MINFILTER;
constexpr uint32_t MIPFILTER = D3DTSS_MIPFILTER;
// The bits must be copied, not converted: a bias of -0.5 is stored as 0xBF000000.
constexpr uint32_t MIPMAPLODBIAS = D3DTSS_MIPMAPLODBIAS; // a float's bits
constexpr uint32_t MAXMIPLEVEL = D3DTSS_MAXMIPLEVEL;
constexpr uint32_t MAXANISOTROPY = D3DTSS_MAXANISOTROPY;
// One past the highest texture-stage state.
constexpr uint32_t COUNT = kTextureStageStateCount + 1;
} // namespace tss

namespace top {
// As a stage's colour operation this ends the chain: later stages do not run either.
constexpr uint32_t DISABLE = D3DTOP_DISABLE;
constexpr uint32_t SELECTARG1 = D3DTOP_SELECTARG1;
constexpr uint32_t SELECTARG2 = D3DTOP_SELECTARG2;
constexpr uint32_t MODULATE = D3DTOP_MODULATE;
// The product is doubled and then limited to full intensity: 0.5 times 0.75 gives 0.75, not 0.375.
constexpr uint32_t MODULATE2X = D3DTOP_MODULATE2X;
constexpr uint32_t MODULATE4X = D3DTOP_MODULATE4X;
constexpr uint32_t ADD = D3DTOP_ADD;
} // namespace top

namespace ta {
constexpr uint32_t DIFFUSE = D3DTA_DIFFUSE;
// The result of the stage before; in the first stage, which has none, the diffuse colour.
constexpr uint32_t CURRENT = D3DTA_CURRENT;
constexpr uint32_t TEXTURE = D3DTA_TEXTURE;
constexpr uint32_t TFACTOR = D3DTA_TFACTOR;
// Separates the source from the two modifier flags below. TEXTURE with COMPLEMENT is 0x12, and
// masking it gives back 2, TEXTURE.
constexpr uint32_t SELECTMASK = D3DTA_SELECTMASK;
constexpr uint32_t COMPLEMENT = D3DTA_COMPLEMENT;
constexpr uint32_t ALPHAREPLICATE = D3DTA_ALPHAREPLICATE;
} // namespace ta

namespace blend {
// A factor multiplies the source or the destination colour before the two are added; SRCALPHA with
// INVSRCALPHA at alpha 0.25 keeps three quarters of what was there.
constexpr uint32_t ZERO = D3DBLEND_ZERO;
constexpr uint32_t ONE = D3DBLEND_ONE;
constexpr uint32_t SRCCOLOR = D3DBLEND_SRCCOLOR;
constexpr uint32_t INVSRCCOLOR = D3DBLEND_INVSRCCOLOR;
constexpr uint32_t SRCALPHA = D3DBLEND_SRCALPHA;
constexpr uint32_t INVSRCALPHA = D3DBLEND_INVSRCALPHA;
constexpr uint32_t DESTALPHA = D3DBLEND_DESTALPHA;
constexpr uint32_t INVDESTALPHA = D3DBLEND_INVDESTALPHA;
constexpr uint32_t DESTCOLOR = D3DBLEND_DESTCOLOR;
constexpr uint32_t INVDESTCOLOR = D3DBLEND_INVDESTCOLOR;
constexpr uint32_t SRCALPHASAT = D3DBLEND_SRCALPHASAT;
constexpr uint32_t BOTHSRCALPHA = D3DBLEND_BOTHSRCALPHA;
constexpr uint32_t BOTHINVSRCALPHA = D3DBLEND_BOTHINVSRCALPHA;
} // namespace blend

namespace cmp {
// The new value stands on the left of the comparison: under LESS a depth of 0.3 replaces a stored
// 0.5.
constexpr uint32_t NEVER = D3DCMP_NEVER;
constexpr uint32_t LESS = D3DCMP_LESS;
constexpr uint32_t EQUAL = D3DCMP_EQUAL;
constexpr uint32_t LESSEQUAL = D3DCMP_LESSEQUAL;
constexpr uint32_t GREATER = D3DCMP_GREATER;
constexpr uint32_t NOTEQUAL = D3DCMP_NOTEQUAL;
constexpr uint32_t GREATEREQUAL = D3DCMP_GREATEREQUAL;
constexpr uint32_t ALWAYS = D3DCMP_ALWAYS;
} // namespace cmp

namespace cull {
// Names the winding that is thrown away, not the one that is kept.
constexpr uint32_t NONE = D3DCULL_NONE;
constexpr uint32_t CW = D3DCULL_CW;
constexpr uint32_t CCW = D3DCULL_CCW;
} // namespace cull

namespace shade {
constexpr uint32_t FLAT = D3DSHADE_FLAT;
constexpr uint32_t GOURAUD = D3DSHADE_GOURAUD;
} // namespace shade

namespace tadd {
// For a coordinate of 1.25, WRAP samples at 0.25, MIRROR at 0.75 and CLAMP at the edge, while
// BORDER gives the border colour.
constexpr uint32_t WRAP = D3DTADDRESS_WRAP;
constexpr uint32_t MIRROR = D3DTADDRESS_MIRROR;
constexpr uint32_t CLAMP = D3DTADDRESS_CLAMP;
constexpr uint32_t BORDER = D3DTADDRESS_BORDER;
} // namespace tadd

namespace magf {
constexpr uint32_t POINT = D3DTFG_POINT;
constexpr uint32_t LINEAR = D3DTFG_LINEAR;
constexpr uint32_t ANISOTROPIC = D3DTFG_ANISOTROPIC;
} // namespace magf

namespace minf {
// Not interchangeable with magf: ANISOTROPIC is 3 here and 5 there.
constexpr uint32_t POINT = D3DTFN_POINT;
constexpr uint32_t LINEAR = D3DTFN_LINEAR;
constexpr uint32_t ANISOTROPIC = D3DTFN_ANISOTROPIC;
} // namespace minf

namespace mipf {
// Mip filters count from NONE, so mipf::POINT equals magf::LINEAR.
constexpr uint32_t NONE = D3DTFP_NONE;
constexpr uint32_t POINT = D3DTFP_POINT;
constexpr uint32_t LINEAR = D3DTFP_LINEAR;
} // namespace mipf

namespace pt {
constexpr uint32_t POINTLIST = D3DPT_POINTLIST;
constexpr uint32_t LINELIST = D3DPT_LINELIST;
constexpr uint32_t LINESTRIP = D3DPT_LINESTRIP;
// Six vertices make two triangles as a list, but four as a strip or a fan.
constexpr uint32_t TRIANGLELIST = D3DPT_TRIANGLELIST;
constexpr uint32_t TRIANGLESTRIP = D3DPT_TRIANGLESTRIP;
constexpr uint32_t TRIANGLEFAN = D3DPT_TRIANGLEFAN;
} // namespace pt

namespace dp {
constexpr uint32_t WAIT = D3DDP_WAIT;
constexpr uint32_t DONOTCLIP = D3DDP_DONOTCLIP;
constexpr uint32_t DONOTUPDATEEXTENTS = D3DDP_DONOTUPDATEEXTENTS;
} // namespace dp

namespace clearf {
// Flags, combined with | to clear colour and depth in one call.
constexpr uint32_t TARGET = D3DCLEAR_TARGET;
constexpr uint32_t ZBUFFER = D3DCLEAR_ZBUFFER;
} // namespace clearf

namespace clipstatus {
constexpr uint32_t STATUS = D3DCLIPSTATUS_STATUS;
constexpr uint32_t EXTENTS2 = D3DCLIPSTATUS_EXTENTS2;
} // namespace clipstatus

// The only vertex format the device draws: XYZRHW | DIFFUSE | TEX2.
constexpr uint32_t FVF_TLVERTEX2 = kEngineVertexFormat;

} // namespace plat::device3d
