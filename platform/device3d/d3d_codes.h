#pragma once

// The numeric values of Direct3D 6 that the software device speaks: render states, texture-stage
// states, operations, arguments, blend factors, compare functions, caps bits and result codes.
// Callers that store or log these numbers (state caches, stage blocks, hardware description
// files) keep working unchanged, and a seam with the same numbers only has to forward them.
#include <cstdint>

namespace plat::device3d {

using HResult = int32_t;

namespace err {
constexpr HResult OK = 0;
// E_INVALIDARG, which DirectDraw also calls DDERR_INVALIDPARAMS.
constexpr HResult INVALIDPARAMS = static_cast<HResult>(0x80070057u);
constexpr HResult INVALIDPRIMITIVETYPE = static_cast<HResult>(0x887602E0u); // 736
constexpr HResult SCENE_IN_SCENE = static_cast<HResult>(0x887602F8u);       // 760
constexpr HResult SCENE_NOT_IN_SCENE = static_cast<HResult>(0x887602F9u);   // 761
constexpr HResult INVALIDVERTEXFORMAT = static_cast<HResult>(0x88760800u);  // 2048
constexpr HResult WRONGTEXTUREFORMAT = static_cast<HResult>(0x88760818u);   // 2072
constexpr HResult UNSUPPORTEDCOLOROPERATION = static_cast<HResult>(0x88760819u);
constexpr HResult UNSUPPORTEDCOLORARG = static_cast<HResult>(0x8876081Au);
constexpr HResult UNSUPPORTEDALPHAOPERATION = static_cast<HResult>(0x8876081Bu);
constexpr HResult UNSUPPORTEDALPHAARG = static_cast<HResult>(0x8876081Cu);
constexpr HResult TOOMANYOPERATIONS = static_cast<HResult>(0x8876081Du);
constexpr HResult CONFLICTINGTEXTUREFILTER = static_cast<HResult>(0x8876081Eu);
constexpr HResult UNSUPPORTEDTEXTUREFILTER = static_cast<HResult>(0x88760822u); // 2082
} // namespace err

// D3DRENDERSTATETYPE.
namespace rs {
constexpr uint32_t TEXTUREPERSPECTIVE = 4;
constexpr uint32_t ZENABLE = 7;
constexpr uint32_t FILLMODE = 8;
constexpr uint32_t SHADEMODE = 9;
constexpr uint32_t ZWRITEENABLE = 14;
constexpr uint32_t ALPHATESTENABLE = 15;
constexpr uint32_t LASTPIXEL = 16;
constexpr uint32_t SRCBLEND = 19;
constexpr uint32_t DESTBLEND = 20;
constexpr uint32_t TEXTUREMAPBLEND = 21;
constexpr uint32_t CULLMODE = 22;
constexpr uint32_t ZFUNC = 23;
constexpr uint32_t ALPHAREF = 24;
constexpr uint32_t ALPHAFUNC = 25;
constexpr uint32_t DITHERENABLE = 26;
constexpr uint32_t ALPHABLENDENABLE = 27;
constexpr uint32_t FOGENABLE = 28;
constexpr uint32_t SPECULARENABLE = 29;
constexpr uint32_t COLORKEYENABLE = 41;
constexpr uint32_t ZBIAS = 47;
constexpr uint32_t TEXTUREFACTOR = 60;
constexpr uint32_t WRAP0 = 128;
// One past the highest state number the device stores; higher numbers are refused.
constexpr uint32_t COUNT = 256;
} // namespace rs

// D3DTEXTURESTAGESTATETYPE (1..23).
namespace tss {
constexpr uint32_t COLOROP = 1;
constexpr uint32_t COLORARG1 = 2;
constexpr uint32_t COLORARG2 = 3;
constexpr uint32_t ALPHAOP = 4;
constexpr uint32_t ALPHAARG1 = 5;
constexpr uint32_t ALPHAARG2 = 6;
constexpr uint32_t TEXCOORDINDEX = 11;
constexpr uint32_t ADDRESS = 12;
constexpr uint32_t ADDRESSU = 13;
constexpr uint32_t ADDRESSV = 14;
constexpr uint32_t BORDERCOLOR = 15;
constexpr uint32_t MAGFILTER = 16;
constexpr uint32_t MINFILTER = 17;
constexpr uint32_t MIPFILTER = 18;
constexpr uint32_t MIPMAPLODBIAS = 19; // a float's bits
constexpr uint32_t MAXMIPLEVEL = 20;
constexpr uint32_t MAXANISOTROPY = 21;
constexpr uint32_t COUNT = 24;
} // namespace tss

// D3DTEXTUREOP.
namespace top {
constexpr uint32_t DISABLE = 1;
constexpr uint32_t SELECTARG1 = 2;
constexpr uint32_t SELECTARG2 = 3;
constexpr uint32_t MODULATE = 4;
constexpr uint32_t MODULATE2X = 5;
constexpr uint32_t MODULATE4X = 6;
constexpr uint32_t ADD = 7;
} // namespace top

// D3DTA_* texture arguments and their modifiers.
namespace ta {
constexpr uint32_t DIFFUSE = 0;
constexpr uint32_t CURRENT = 1;
constexpr uint32_t TEXTURE = 2;
constexpr uint32_t TFACTOR = 3;
constexpr uint32_t SELECTMASK = 0x0F;
constexpr uint32_t COMPLEMENT = 0x10;
constexpr uint32_t ALPHAREPLICATE = 0x20;
} // namespace ta

// D3DBLEND.
namespace blend {
constexpr uint32_t ZERO = 1;
constexpr uint32_t ONE = 2;
constexpr uint32_t SRCCOLOR = 3;
constexpr uint32_t INVSRCCOLOR = 4;
constexpr uint32_t SRCALPHA = 5;
constexpr uint32_t INVSRCALPHA = 6;
constexpr uint32_t DESTALPHA = 7;
constexpr uint32_t INVDESTALPHA = 8;
constexpr uint32_t DESTCOLOR = 9;
constexpr uint32_t INVDESTCOLOR = 10;
constexpr uint32_t SRCALPHASAT = 11;
constexpr uint32_t BOTHSRCALPHA = 12;
constexpr uint32_t BOTHINVSRCALPHA = 13;
} // namespace blend

// D3DCMPFUNC.
namespace cmp {
constexpr uint32_t NEVER = 1;
constexpr uint32_t LESS = 2;
constexpr uint32_t EQUAL = 3;
constexpr uint32_t LESSEQUAL = 4;
constexpr uint32_t GREATER = 5;
constexpr uint32_t NOTEQUAL = 6;
constexpr uint32_t GREATEREQUAL = 7;
constexpr uint32_t ALWAYS = 8;
} // namespace cmp

// D3DCULL, D3DSHADEMODE, D3DZBUFFERTYPE.
namespace cull {
constexpr uint32_t NONE = 1;
constexpr uint32_t CW = 2;
constexpr uint32_t CCW = 3;
} // namespace cull
namespace shade {
constexpr uint32_t FLAT = 1;
constexpr uint32_t GOURAUD = 2;
} // namespace shade

// D3DTEXTUREADDRESS and the three filter enumerations.
namespace tadd {
constexpr uint32_t WRAP = 1;
constexpr uint32_t MIRROR = 2;
constexpr uint32_t CLAMP = 3;
constexpr uint32_t BORDER = 4;
} // namespace tadd
namespace magf {
constexpr uint32_t POINT = 1;
constexpr uint32_t LINEAR = 2;
constexpr uint32_t ANISOTROPIC = 5;
} // namespace magf
namespace minf {
constexpr uint32_t POINT = 1;
constexpr uint32_t LINEAR = 2;
constexpr uint32_t ANISOTROPIC = 3;
} // namespace minf
namespace mipf {
constexpr uint32_t NONE = 1;
constexpr uint32_t POINT = 2;
constexpr uint32_t LINEAR = 3;
} // namespace mipf

// D3DPRIMITIVETYPE, D3DDP_* draw flags, D3DCLEAR_* and D3DCLIPSTATUS_* flags.
namespace pt {
constexpr uint32_t POINTLIST = 1;
constexpr uint32_t LINELIST = 2;
constexpr uint32_t LINESTRIP = 3;
constexpr uint32_t TRIANGLELIST = 4;
constexpr uint32_t TRIANGLESTRIP = 5;
constexpr uint32_t TRIANGLEFAN = 6;
} // namespace pt
namespace dp {
constexpr uint32_t WAIT = 0x1;
constexpr uint32_t DONOTCLIP = 0x4;
constexpr uint32_t DONOTUPDATEEXTENTS = 0x8;
} // namespace dp
namespace clearf {
constexpr uint32_t TARGET = 0x1;
constexpr uint32_t ZBUFFER = 0x2;
} // namespace clearf
namespace clipstatus {
constexpr uint32_t STATUS = 0x1;
constexpr uint32_t EXTENTS2 = 0x2;
} // namespace clipstatus

// The only vertex format the device draws: XYZRHW | DIFFUSE | TEX2.
constexpr uint32_t FVF_TLVERTEX2 = 0x244;

} // namespace plat::device3d
