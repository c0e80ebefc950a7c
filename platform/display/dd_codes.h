/*
 * Defines the numbers through which callers and the display layer talk: signed 32-bit results,
 * whose sign alone tells failure from success, and flag bits grouped by the field or call they
 * belong to. Two helpers build the display and sound results from small codes, while the generic
 * ones are spelled out in full. The flags are plain unscoped integers and several groups reuse the
 * same bits, so the compiler will not notice a flag handed to the wrong field.
 */
#pragma once
// Result codes, capability bits and flags of the display layer. They keep the numeric values
// the engine's display code was written against, so its error-name table, retry paths and
// capability tests work unchanged.
#include <cstdint>

namespace plat {

using HRESULT = std::int32_t;

// The code must fit in the low 16 bits, or the OR would alter the prefix. The top bit of the
// prefix makes the result negative: 450 becomes 0x887601C2, which Failed() reports as an error.
constexpr HRESULT MakeDisplayResult(std::uint32_t code) {
    return static_cast<HRESULT>(0x88760000u | code);
}
// A different prefix keeps equal codes apart: 150 is 0x88760096 as a display result but 0x88780096
// as a sound result.
constexpr HRESULT MakeSoundResult(std::uint32_t code) {
    return static_cast<HRESULT>(0x88780000u | code);
}
// Positive values count as success too, so this is wider than a comparison with S_OK.
constexpr bool Succeeded(HRESULT r) {
    return r >= 0;
}
constexpr bool Failed(HRESULT r) {
    return r < 0;
}

// ---- generic results ----
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);

// ---- display results used by the layer itself ----
constexpr HRESULT DD_OK = 0;
// This and the next three are aliases of generic results, not values of their own; a switch that
// lists both names of a pair will not compile.
constexpr HRESULT DDERR_GENERIC = E_FAIL;
constexpr HRESULT DDERR_INVALIDPARAMS = E_INVALIDARG;
constexpr HRESULT DDERR_OUTOFMEMORY = E_OUTOFMEMORY;
constexpr HRESULT DDERR_UNSUPPORTED = E_NOTIMPL;
constexpr HRESULT DDERR_NOTFOUND = MakeDisplayResult(255);
constexpr HRESULT DDERR_INVALIDMODE = MakeDisplayResult(120);
constexpr HRESULT DDERR_INVALIDOBJECT = MakeDisplayResult(130);
constexpr HRESULT DDERR_INVALIDPIXELFORMAT = MakeDisplayResult(145);
constexpr HRESULT DDERR_INVALIDRECT = MakeDisplayResult(150);
constexpr HRESULT DDERR_LOCKEDSURFACES = MakeDisplayResult(160);
constexpr HRESULT DDERR_NOCOLORKEY = MakeDisplayResult(215);
constexpr HRESULT DDERR_NOEXCLUSIVEMODE = MakeDisplayResult(225);
constexpr HRESULT DDERR_OUTOFVIDEOMEMORY = MakeDisplayResult(380);
constexpr HRESULT DDERR_SURFACEALREADYATTACHED = MakeDisplayResult(410);
constexpr HRESULT DDERR_SURFACEBUSY = MakeDisplayResult(430);
constexpr HRESULT DDERR_SURFACELOST = MakeDisplayResult(450);
constexpr HRESULT DDERR_SURFACENOTATTACHED = MakeDisplayResult(460);
constexpr HRESULT DDERR_TOOBIGSIZE = MakeDisplayResult(480);
// Negative like the other errors, so Failed() is true for it as well; code that wants to retry has
// to compare with this value before treating the result as a plain failure.
constexpr HRESULT DDERR_WASSTILLDRAWING = MakeDisplayResult(540);
constexpr HRESULT DDERR_INVALIDDIRECTDRAWGUID = MakeDisplayResult(561);
constexpr HRESULT DDERR_NOTFLIPPABLE = MakeDisplayResult(582);
constexpr HRESULT DDERR_NOTLOCKED = MakeDisplayResult(584);
constexpr HRESULT DDERR_UNSUPPORTEDMODE = MakeDisplayResult(590);
// The 3D results share the prefix of the DDERR ones, so a new code must be unused in both sets.
constexpr HRESULT D3DERR_SCENE_IN_SCENE = MakeDisplayResult(760);
constexpr HRESULT D3DERR_SCENE_NOT_IN_SCENE = MakeDisplayResult(761);
constexpr HRESULT D3DERR_INVALIDVERTEXFORMAT = MakeDisplayResult(2048);
constexpr HRESULT D3DERR_INVALIDPRIMITIVETYPE = MakeDisplayResult(736);
constexpr HRESULT D3DERR_WRONGTEXTUREFORMAT = MakeDisplayResult(2072);
constexpr HRESULT D3DERR_UNSUPPORTEDCOLOROPERATION = MakeDisplayResult(2073);
constexpr HRESULT D3DERR_UNSUPPORTEDCOLORARG = MakeDisplayResult(2074);
constexpr HRESULT D3DERR_UNSUPPORTEDALPHAOPERATION = MakeDisplayResult(2075);
constexpr HRESULT D3DERR_UNSUPPORTEDALPHAARG = MakeDisplayResult(2076);
constexpr HRESULT D3DERR_TOOMANYOPERATIONS = MakeDisplayResult(2077);
constexpr HRESULT D3DERR_CONFLICTINGTEXTUREFILTER = MakeDisplayResult(2078);
constexpr HRESULT D3DERR_UNSUPPORTEDTEXTUREFILTER = MakeDisplayResult(2082);
constexpr HRESULT DSERR_BUFFERLOST = MakeSoundResult(150);

// ---- driver capabilities (dwCaps, dwCaps2, dwFXCaps) ----
enum : std::uint32_t {
    DDCAPS_3D = 0x00000001,
    DDCAPS_BLTSTRETCH = 0x00000200,
    DDCAPS_GDI = 0x00000400,
    DDCAPS_NOHARDWARE = 0x02000000,
    // The prefix names the capability word a bit belongs to: DDCAPS, DDCAPS2 and DDFXCAPS bits
    // must each be tested against their own word.
    DDCAPS2_PRIMARYGAMMA = 0x00020000,
    DDCAPS2_CANRENDERWINDOWED = 0x00080000,
    DDCAPS2_CANCALIBRATEGAMMA = 0x00100000,
    DDFXCAPS_BLTARITHSTRETCHY = 0x00000020,
};

// ---- surface capabilities ----
enum : std::uint32_t {
    DDSCAPS_BACKBUFFER = 0x00000004,
    DDSCAPS_COMPLEX = 0x00000008,
    DDSCAPS_FLIP = 0x00000010,
    DDSCAPS_FRONTBUFFER = 0x00000020,
    DDSCAPS_OFFSCREENPLAIN = 0x00000040,
    DDSCAPS_PRIMARYSURFACE = 0x00000200,
    DDSCAPS_SYSTEMMEMORY = 0x00000800,
    DDSCAPS_TEXTURE = 0x00001000,
    DDSCAPS_3DDEVICE = 0x00002000,
    DDSCAPS_VIDEOMEMORY = 0x00004000,
    // ClearRect in device3d.cpp looks at this bit to choose between a depth fill and a colour
    // fill.
    DDSCAPS_ZBUFFER = 0x00020000,
    DDSCAPS_MIPMAP = 0x00400000,
    DDSCAPS_LOCALVIDMEM = 0x10000000,
    // These belong to a second capability word and overlap the first: 0x4 here is also
    // DDSCAPS_BACKBUFFER, 0x8 DDSCAPS_COMPLEX and 0x10 DDSCAPS_FLIP.
    DDSCAPS2_HINTDYNAMIC = 0x00000004,
    DDSCAPS2_HINTSTATIC = 0x00000008,
    DDSCAPS2_TEXTUREMANAGE = 0x00000010,
};

// ---- pixel format flags ----
enum : std::uint32_t {
    DDPF_ALPHAPIXELS = 0x00000001,
    DDPF_ALPHA = 0x00000002,
    DDPF_RGB = 0x00000040,
    DDPF_ZBUFFER = 0x00000400,
    DDPF_LUMINANCE = 0x00020000,
    DDPF_BUMPDUDV = 0x00080000,
};

// ---- blits, locks, flips, colour keys, cooperative levels, enumeration ----
enum : std::uint32_t {
    // Each prefix is a separate set for its own call. The wait bit shows why they cannot be
    // swapped: 0x01000000 for DDBLT, 0x10 for DDBLTFAST, 0x1 for DDFLIP and DDLOCK.
    DDBLT_ASYNC = 0x00000200,
    DDBLT_COLORFILL = 0x00000400,
    DDBLT_KEYSRC = 0x00008000,
    DDBLT_WAIT = 0x01000000,
    DDBLT_DEPTHFILL = 0x02000000,
    // Zero is the absence of DDBLTFAST_SRCCOLORKEY, so it cannot be tested with a bitwise AND.
    DDBLTFAST_NOCOLORKEY = 0x00000000,
    DDBLTFAST_SRCCOLORKEY = 0x00000001,
    DDBLTFAST_WAIT = 0x00000010,
    DDFLIP_WAIT = 0x00000001,
    DDFLIP_NOVSYNC = 0x00000008,
    DDLOCK_WAIT = 0x00000001,
    DDLOCK_READONLY = 0x00000010,
    DDLOCK_WRITEONLY = 0x00000020,
    DDLOCK_NOSYSLOCK = 0x00000800,
    DDCKEY_SRCBLT = 0x00000008,
    DDSCL_FULLSCREEN = 0x00000001,
    DDSCL_ALLOWREBOOT = 0x00000002,
    DDSCL_NOWINDOWCHANGES = 0x00000004,
    DDSCL_NORMAL = 0x00000008,
    DDSCL_EXCLUSIVE = 0x00000010,
    DDSCL_FPUSETUP = 0x00000200,
    DDSCL_MULTITHREADED = 0x00000400,
    DDENUM_ATTACHEDSECONDARYDEVICES = 0x00000001,
    DDENUM_DETACHEDSECONDARYDEVICES = 0x00000002,
    DDENUM_NONDISPLAYDEVICES = 0x00000004,
};

} // namespace plat
