/*
 * Holds the render and texture stage states of a software 3D device, checks each draw call and
 * walks its vertices into triangles, lines and points for the rasterizer. States are stored as
 * given; at each draw BuildSetup condenses them, with the target, z-buffer and textures, into one
 * RasterSetup that the raster functions read. Draws are refused outside a scene, while clears and
 * state changes work at any time. Colour rows written by draws and clears gather in one range
 * until TakeWrittenRows empties it. The surface and texture memory belongs to the caller and must
 * be valid whenever a draw or clear uses it.
 */
#include "platform/device3d/soft_device3d.h"

#include "platform/device3d/primitive_raster.h"
#include "platform/device3d/raster_setup.h"
#include "platform/device3d/span_shader.h"
#include "platform/device3d/texture_sampler.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace plat::device3d {

namespace {

// Largest coordinate kept in the clip extents: a vertex at x = 100000 is recorded as 32768.
constexpr float kExtentLimit = 32768.0f;

// Copies the bytes, so the caller's buffer needs no particular alignment. There is no bounds check
// here; the callers keep the index inside the stream.
TLVertex ReadVertex(const uint8_t* bytes, uint32_t index) {
    TLVertex v;
    std::memcpy(&v, bytes + static_cast<size_t>(index) * sizeof(TLVertex), sizeof(TLVertex));
    return v;
}

bool IsSupportedOp(uint32_t op) {
    return op >= top::SELECTARG1 && op <= top::ADD;
}

// Bits beyond the selector and the two modifiers are refused, and the selector itself may not go
// past TFACTOR.
bool IsSupportedArg(uint32_t arg) {
    return (arg & ~(ta::SELECTMASK | ta::COMPLEMENT | ta::ALPHAREPLICATE)) == 0 &&
           (arg & ta::SELECTMASK) <= ta::TFACTOR;
}

// Whether an operation reads its first and second arguments.
bool ReadsArg1(uint32_t op) {
    // Only the two select operations skip an argument; every other number, DISABLE included,
    // counts as reading both, so callers test for DISABLE themselves.
    return op != top::SELECTARG2;
}
bool ReadsArg2(uint32_t op) {
    return op != top::SELECTARG1;
}
bool IsTexture(uint32_t arg) {
    return (arg & ta::SELECTMASK) == ta::TEXTURE;
}

} // namespace

std::unique_ptr<SoftDevice3D> SoftDevice3D::Create(const SurfaceView& target,
                                                   const SurfaceView* depth, HResult* result) {
    std::unique_ptr<SoftDevice3D> device(new SoftDevice3D());
    const HResult hr = device->SetRenderTarget(target, depth);
    if (result != nullptr)
        *result = hr;
    if (hr != err::OK)
        return nullptr;
    // This comes after SetRenderTarget because the default of ZENABLE depends on whether there is
    // a z-buffer.
    device->ResetStates();
    return device;
}

SoftDevice3D::~SoftDevice3D() = default;

// All checks come before the first store, so a refused call leaves the device as it was.
HResult SoftDevice3D::SetRenderTarget(const SurfaceView& target, const SurfaceView* depth) {
    if (!target.IsUsable() || target.format != PixelFormat::Rgb565)
        return err::INVALIDPARAMS;
    // The clip rectangle and Clear are bounded by the target's size alone, so a smaller z-buffer
    // would be written past its end.
    if (depth != nullptr && (!depth->IsUsable() || depth->format != PixelFormat::Depth16 ||
                             depth->width < target.width || depth->height < target.height))
        return err::INVALIDPARAMS;
    mTarget = target;
    mHasDepth = depth != nullptr;
    mDepth = mHasDepth ? *depth : SurfaceView{};
    // A new target resets the viewport; a caller that wants to keep its own must set it again
    // afterwards.
    mViewport = Viewport{0, 0, target.width, target.height};
    return err::OK;
}

void SoftDevice3D::ResetStates() {
    // States not named below start at zero, which for the enable flags such as blending, alpha
    // test and colour key means off.
    mRenderStates.fill(0);
    mRenderStates[rs::TEXTUREPERSPECTIVE] = 1;
    mRenderStates[rs::ZENABLE] = mHasDepth ? 1 : 0;
    mRenderStates[rs::FILLMODE] = 3; // solid
    mRenderStates[rs::SHADEMODE] = shade::GOURAUD;
    mRenderStates[rs::ZWRITEENABLE] = 1;
    mRenderStates[rs::LASTPIXEL] = 1;
    mRenderStates[rs::SRCBLEND] = blend::ONE;
    mRenderStates[rs::DESTBLEND] = blend::ZERO;
    mRenderStates[rs::CULLMODE] = cull::CCW;
    mRenderStates[rs::ZFUNC] = cmp::LESSEQUAL;
    mRenderStates[rs::ALPHAFUNC] = cmp::ALWAYS;
    mRenderStates[rs::TEXTUREFACTOR] = 0xFFFFFFFFu;
    for (uint32_t stage = 0; stage < kStageCount; ++stage) {
        auto& st = mStageStates[stage];
        st.fill(0);
        st[tss::COLOROP] = stage == 0 ? top::MODULATE : top::DISABLE;
        st[tss::COLORARG1] = ta::TEXTURE;
        st[tss::COLORARG2] = ta::CURRENT;
        st[tss::ALPHAOP] = stage == 0 ? top::SELECTARG1 : top::DISABLE;
        st[tss::ALPHAARG1] = ta::TEXTURE;
        st[tss::ALPHAARG2] = ta::CURRENT;
        st[tss::TEXCOORDINDEX] = stage;
        st[tss::ADDRESS] = st[tss::ADDRESSU] = st[tss::ADDRESSV] = tadd::WRAP;
        st[tss::MAGFILTER] = magf::POINT;
        st[tss::MINFILTER] = minf::POINT;
        st[tss::MIPFILTER] = mipf::NONE;
        st[tss::MAXANISOTROPY] = 1;
    }
    mHasTexture.fill(false);
    mClipStatus = ClipStatus{};
}

HResult SoftDevice3D::BeginScene() {
    if (mInScene)
        return err::SCENE_IN_SCENE;
    mInScene = true;
    return err::OK;
}

HResult SoftDevice3D::EndScene() {
    if (!mInScene)
        return err::SCENE_NOT_IN_SCENE;
    mInScene = false;
    return err::OK;
}

HResult SoftDevice3D::SetRenderState(uint32_t state, uint32_t value) {
    // The number indexes the array, and 0 is no state. The value is not judged here; BuildSetup
    // limits the ones that need a range.
    if (state == 0 || state >= rs::COUNT)
        return err::INVALIDPARAMS;
    mRenderStates[state] = value;
    return err::OK;
}

HResult SoftDevice3D::GetRenderState(uint32_t state, uint32_t* value) const {
    if (state == 0 || state >= rs::COUNT || value == nullptr)
        return err::INVALIDPARAMS;
    *value = mRenderStates[state];
    return err::OK;
}

HResult SoftDevice3D::SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value) {
    if (stage >= kStageCount || state == 0 || state >= tss::COUNT)
        return err::INVALIDPARAMS;
    mStageStates[stage][state] = value;
    // ADDRESSU or ADDRESSV set later overrides one direction without changing ADDRESS, which
    // BuildSetup does not read.
    if (state == tss::ADDRESS) // the old state sets both directions
        mStageStates[stage][tss::ADDRESSU] = mStageStates[stage][tss::ADDRESSV] = value;
    return err::OK;
}

HResult SoftDevice3D::GetTextureStageState(uint32_t stage, uint32_t state, uint32_t* value) const {
    if (stage >= kStageCount || state == 0 || state >= tss::COUNT || value == nullptr)
        return err::INVALIDPARAMS;
    *value = mStageStates[stage][state];
    return err::OK;
}

HResult SoftDevice3D::SetTexture(uint32_t stage, const TextureView* texture) {
    if (stage >= kStageCount)
        return err::INVALIDPARAMS;
    if (texture == nullptr) {
        mHasTexture[stage] = false;
        return err::OK;
    }
    if (!texture->IsUsable())
        return err::WRONGTEXTUREFORMAT;
    // The view is copied, so the caller's record may go away, but not the texel memory it
    // describes.
    mTextures[stage] = *texture;
    mHasTexture[stage] = true;
    return err::OK;
}

// The pointer leads into the device's own slot, which the next SetTexture for that stage
// overwrites.
const TextureView* SoftDevice3D::GetTexture(uint32_t stage) const {
    return stage < kStageCount && mHasTexture[stage] ? &mTextures[stage] : nullptr;
}

// Checks the stages in the order BuildSetup uses them and stops at the first one that is off, so
// what later stages hold is not judged. passes is written only on success.
HResult SoftDevice3D::ValidateDevice(uint32_t* passes) const {
    for (uint32_t stage = 0; stage < kStageCount; ++stage) {
        const auto& st = mStageStates[stage];
        if (st[tss::COLOROP] == top::DISABLE)
            break;
        if (!IsSupportedOp(st[tss::COLOROP]))
            return err::UNSUPPORTEDCOLOROPERATION;
        if (!IsSupportedArg(st[tss::COLORARG1]) || !IsSupportedArg(st[tss::COLORARG2]))
            return err::UNSUPPORTEDCOLORARG;
        if (st[tss::ALPHAOP] != top::DISABLE && !IsSupportedOp(st[tss::ALPHAOP]))
            return err::UNSUPPORTEDALPHAOPERATION;
        if (!IsSupportedArg(st[tss::ALPHAARG1]) || !IsSupportedArg(st[tss::ALPHAARG2]))
            return err::UNSUPPORTEDALPHAARG;
        const uint32_t mag = st[tss::MAGFILTER], min = st[tss::MINFILTER];
        const uint32_t mip = st[tss::MIPFILTER];
        if ((mag != magf::POINT && mag != magf::LINEAR && mag != magf::ANISOTROPIC) ||
            (min != minf::POINT && min != minf::LINEAR && min != minf::ANISOTROPIC) ||
            (mip != mipf::NONE && mip != mipf::POINT && mip != mipf::LINEAR))
            return err::UNSUPPORTEDTEXTUREFILTER;
        for (uint32_t address : {st[tss::ADDRESSU], st[tss::ADDRESSV]}) {
            if (address < tadd::WRAP || address > tadd::BORDER)
                return err::INVALIDPARAMS;
        }
        if (st[tss::TEXCOORDINDEX] > 1)
            return err::INVALIDPARAMS;
    }
    if (passes != nullptr)
        *passes = 1;
    return err::OK;
}

HResult SoftDevice3D::SetViewport(const Viewport& viewport) {
    if (viewport.width < 0 || viewport.height < 0)
        return err::INVALIDPARAMS;
    mViewport = viewport;
    return err::OK;
}

// With a count of zero the whole viewport is cleared. Rectangles are cut to the viewport and the
// target, and no open scene is needed.
HResult SoftDevice3D::Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t color,
                            float z) {
    if (count > 0 && rects == nullptr)
        return err::INVALIDPARAMS;
    const Rect whole{mViewport.x, mViewport.y, mViewport.x + mViewport.width,
                     mViewport.y + mViewport.height};
    // Packs to 565 by dropping alpha and the low bits of each channel: 0xFF8040 gives 0xF800,
    // 0x0400 and 0x0008, together 0xFC08.
    const uint16_t pixel = static_cast<uint16_t>(((color >> 8) & 0xF800) | ((color >> 5) & 0x07E0) |
                                                 ((color >> 3) & 0x001F));
    // std::clamp would let a NaN through, and converting that to an integer is undefined, so NaN
    // becomes the far value 1.
    const float zc = std::isnan(z) ? 1.0f : std::clamp(z, 0.0f, 1.0f);
    // Truncated, not rounded: 0.5 gives 32767.
    const uint16_t depth = static_cast<uint16_t>(zc * 65535.0f);
    for (uint32_t i = 0; i < std::max<uint32_t>(count, 1); ++i) {
        const Rect r = count > 0 ? rects[i] : whole;
        const int32_t x1 = std::max({r.x1, whole.x1, 0});
        const int32_t y1 = std::max({r.y1, whole.y1, 0});
        const int32_t x2 = std::min({r.x2, whole.x2, mTarget.width});
        const int32_t y2 = std::min({r.y2, whole.y2, mTarget.height});
        if ((flags & clearf::TARGET) && x1 < x2 && y1 < y2) {
            mWritten.Add(y1);
            mWritten.Add(y2 - 1);
        }
        // Testing x1 < x2 keeps std::fill from getting a reversed range when the rectangle misses
        // the viewport sideways.
        for (int32_t y = y1; y < y2 && x1 < x2; ++y) {
            if (flags & clearf::TARGET) {
                auto* row = reinterpret_cast<uint16_t*>(mTarget.bits +
                                                        static_cast<ptrdiff_t>(y) * mTarget.pitch);
                std::fill(row + x1, row + x2, pixel);
            }
            if ((flags & clearf::ZBUFFER) && mHasDepth) {
                auto* row = reinterpret_cast<uint16_t*>(mDepth.bits +
                                                        static_cast<ptrdiff_t>(y) * mDepth.pitch);
                std::fill(row + x1, row + x2, depth);
            }
        }
    }
    return err::OK;
}

WrittenRows SoftDevice3D::TakeWrittenRows() {
    const WrittenRows rows = mWritten;
    mWritten = WrittenRows();
    return rows;
}

HResult SoftDevice3D::SetClipStatus(const ClipStatus& status) {
    if (status.flags & clipstatus::STATUS)
        mClipStatus.status = status.status;
    if (status.flags & clipstatus::EXTENTS2) {
        mClipStatus.minx = status.minx;
        mClipStatus.maxx = status.maxx;
        mClipStatus.miny = status.miny;
        mClipStatus.maxy = status.maxy;
    }
    return err::OK;
}

HResult SoftDevice3D::GetClipStatus(ClipStatus* status) const {
    if (status == nullptr)
        return err::INVALIDPARAMS;
    *status = mClipStatus;
    // SetClipStatus does not store the flags, so they are set on the copy to say that both parts
    // are filled.
    status->flags = clipstatus::STATUS | clipstatus::EXTENTS2;
    return err::OK;
}

void SoftDevice3D::UpdateExtents(const TLVertex& v) {
    // Non-finite positions are left out and the rest kept to a range callers can convert to
    // integers safely.
    if (!std::isfinite(v.x) || !std::isfinite(v.y))
        return;
    const float x = std::clamp(v.x, -kExtentLimit, kExtentLimit);
    const float y = std::clamp(v.y, -kExtentLimit, kExtentLimit);
    mClipStatus.minx = std::min(mClipStatus.minx, x);
    mClipStatus.maxx = std::max(mClipStatus.maxx, x);
    mClipStatus.miny = std::min(mClipStatus.miny, y);
    mClipStatus.maxy = std::max(mClipStatus.maxy, y);
}

// The result is a snapshot for one draw. It points at mWritten and at the device's textures, so it
// must not outlive the call.
void SoftDevice3D::BuildSetup(RasterSetup& s) const {
    const auto& r = mRenderStates;
    s.target = mTarget;
    s.written = &mWritten;
    s.depth = mDepth;
    s.hasDepth = mHasDepth;
    s.clipX0 = std::max(0, mViewport.x);
    s.clipY0 = std::max(0, mViewport.y);
    // The sum is taken in 64 bits so a large position plus width cannot wrap. A viewport at x =
    // -10 with width 50 gives columns 0 to 39.
    s.clipX1 = static_cast<int32_t>(
        std::min<int64_t>(mTarget.width, static_cast<int64_t>(mViewport.x) + mViewport.width));
    s.clipY1 = static_cast<int32_t>(
        std::min<int64_t>(mTarget.height, static_cast<int64_t>(mViewport.y) + mViewport.height));
    // Without a z-buffer ZENABLE has no effect, and depth is written only while ZENABLE is on.
    const bool zEnabled = mHasDepth && r[rs::ZENABLE] != 0;
    s.zTest = zEnabled;
    s.zWrite = zEnabled && r[rs::ZWRITEENABLE] != 0;
    s.zFunc = r[rs::ZFUNC];
    // Limited while still unsigned, so a huge value becomes 16 rather than a negative number.
    s.zBias = static_cast<int32_t>(std::min<uint32_t>(r[rs::ZBIAS], 16));
    s.alphaTest = r[rs::ALPHATESTENABLE] != 0;
    s.alphaFunc = r[rs::ALPHAFUNC];
    s.alphaRef = static_cast<int32_t>(std::min<uint32_t>(r[rs::ALPHAREF], 255));
    s.blend = r[rs::ALPHABLENDENABLE] != 0;
    s.srcBlend = r[rs::SRCBLEND];
    s.dstBlend = r[rs::DESTBLEND];
    s.cullMode = r[rs::CULLMODE];
    s.flat = r[rs::SHADEMODE] == shade::FLAT;
    s.perspective = r[rs::TEXTUREPERSPECTIVE] != 0;
    s.lastPixel = r[rs::LASTPIXEL] != 0;
    s.textureFactor = UnpackArgb(r[rs::TEXTUREFACTOR]);
    s.stageCount = 0;
    s.needLod = false;
    for (uint32_t i = 0; i < kStageCount; ++i) {
        const auto& st = mStageStates[i];
        if (st[tss::COLOROP] == top::DISABLE)
            break;
        StageSetup& out = s.stages[s.stageCount++];
        out.colorOp = st[tss::COLOROP];
        out.colorArg1 = st[tss::COLORARG1];
        out.colorArg2 = st[tss::COLORARG2];
        out.alphaOp = st[tss::ALPHAOP];
        out.alphaArg1 = st[tss::ALPHAARG1];
        out.alphaArg2 = st[tss::ALPHAARG2];
        // An argument that names the texture counts only if its operation reads it, so a stage
        // that merely has TEXTURE as an ignored argument is not marked as using one.
        out.usesTexture =
            (ReadsArg1(out.colorOp) && IsTexture(out.colorArg1)) ||
            (ReadsArg2(out.colorOp) && IsTexture(out.colorArg2)) ||
            (out.alphaOp != top::DISABLE && ((ReadsArg1(out.alphaOp) && IsTexture(out.alphaArg1)) ||
                                             (ReadsArg2(out.alphaOp) && IsTexture(out.alphaArg2))));
        out.coordSet = st[tss::TEXCOORDINDEX] <= 1 ? static_cast<int>(st[tss::TEXCOORDINDEX]) : -1;
        SamplerSetup& sm = out.sampler;
        sm.texture = mHasTexture[i] ? &mTextures[i] : nullptr;
        sm.addressU = st[tss::ADDRESSU];
        sm.addressV = st[tss::ADDRESSV];
        // Magnification is linear for any filter but POINT, while minification lists its two
        // linear cases; anisotropic is handled as linear in both.
        sm.magLinear = st[tss::MAGFILTER] != magf::POINT;
        sm.minLinear =
            st[tss::MINFILTER] == minf::LINEAR || st[tss::MINFILTER] == minf::ANISOTROPIC;
        sm.mipFilter = st[tss::MIPFILTER];
        // The state holds the bits of a float: 0x3F800000 means a bias of 1.0. NaN and infinity
        // count as no bias.
        float bias;
        std::memcpy(&bias, &st[tss::MIPMAPLODBIAS], 4);
        sm.lodBias = std::isfinite(bias) ? std::clamp(bias, -16.0f, 16.0f) : 0.0f;
        sm.baseLevel = static_cast<int>(std::min<uint32_t>(st[tss::MAXMIPLEVEL], 15));
        sm.colorKey = r[rs::COLORKEYENABLE] != 0;
        const bool mipmapped =
            sm.texture != nullptr && sm.texture->levelCount > 1 && sm.mipFilter != mipf::NONE;
        // A level of detail is asked for only if it can change the result: a single-level texture
        // with the same filter both ways does not need it.
        sm.needLod = out.usesTexture && (mipmapped || sm.magLinear != sm.minLinear);
        s.needLod = s.needLod || sm.needLod;
        out.hasFast = sm.texture != nullptr && MakeFastSampler(sm, out.fast);
    }
    ChoosePlainPath(s);
}

// Null vertices are refused even for a count of zero. The one accepted vertex format is the layout
// ReadVertex copies.
HResult SoftDevice3D::CheckDraw(uint32_t type, uint32_t fvf, const void* vertices) const {
    if (!mInScene)
        return err::SCENE_NOT_IN_SCENE;
    if (fvf != FVF_TLVERTEX2)
        return err::INVALIDVERTEXFORMAT;
    if (type < pt::POINTLIST || type > pt::TRIANGLEFAN)
        return err::INVALIDPRIMITIVETYPE;
    if (vertices == nullptr)
        return err::INVALIDPARAMS;
    return err::OK;
}

namespace {

// Walks the primitives of a draw; fetch(i, vertex) gives the i-th vertex of the stream and
// false when its index is unusable.
template <class Fetch>
void DrawStream(const RasterSetup& s, uint32_t type, uint32_t n, Fetch fetch) {
    TLVertex v[3];
    switch (type) {
    case pt::TRIANGLELIST:
        // Left-over vertices that make no full triangle are ignored: 7 vertices draw 2 triangles.
        for (uint32_t i = 0; i + 2 < n; i += 3) {
            // A bad index drops its own triangle only.
            if (fetch(i, v[0]) && fetch(i + 1, v[1]) && fetch(i + 2, v[2]))
                RasterTriangle(s, v[0], v[1], v[2], v[0].diffuse);
        }
        break;
    case pt::TRIANGLESTRIP:
        for (uint32_t i = 0; i + 2 < n; ++i) {
            // Odd triangles swap their first two corners to keep the strip's winding.
            const uint32_t a = (i & 1) ? i + 1 : i, b = (i & 1) ? i : i + 1;
            // The flat colour follows the swap: for i = 1 the corners are 2, 1, 3 and v[1] is
            // vertex 1, so each triangle takes vertex i.
            if (fetch(a, v[0]) && fetch(b, v[1]) && fetch(i + 2, v[2]))
                RasterTriangle(s, v[0], v[1], v[2], (i & 1) ? v[1].diffuse : v[0].diffuse);
        }
        break;
    case pt::TRIANGLEFAN:
        // The first vertex is shared by every triangle and stays in v[0]; if it is unusable, the
        // fan draws nothing.
        if (n < 3 || !fetch(0, v[0]))
            break;
        // The flat colour is that of vertex i, not of the shared one, which would paint the whole
        // fan alike.
        for (uint32_t i = 1; i + 1 < n; ++i) {
            if (fetch(i, v[1]) && fetch(i + 1, v[2]))
                RasterTriangle(s, v[0], v[1], v[2], v[1].diffuse);
        }
        break;
    case pt::LINELIST:
        for (uint32_t i = 0; i + 1 < n; i += 2) {
            if (fetch(i, v[0]) && fetch(i + 1, v[1]))
                RasterLine(s, v[0], v[1], s.lastPixel, v[0].diffuse);
        }
        break;
    case pt::LINESTRIP:
        for (uint32_t i = 0; i + 1 < n; ++i) {
            // Inner joints belong to the next segment, so no pixel of a strip is drawn twice.
            if (fetch(i, v[0]) && fetch(i + 1, v[1]))
                RasterLine(s, v[0], v[1], i + 2 == n && s.lastPixel, v[0].diffuse);
        }
        break;
    default:
        for (uint32_t i = 0; i < n; ++i) {
            if (fetch(i, v[0]))
                RasterPoint(s, v[0]);
        }
        break;
    }
}

} // namespace

HResult SoftDevice3D::DrawPrimitive(uint32_t type, uint32_t fvf, const void* vertices,
                                    uint32_t count, uint32_t flags) {
    if (const HResult hr = CheckDraw(type, fvf, vertices); hr != err::OK)
        return hr;
    const auto* bytes = static_cast<const uint8_t*>(vertices);
    // Extents take in every finite vertex passed, even those that no complete primitive uses and
    // those outside the viewport.
    if (!(flags & dp::DONOTUPDATEEXTENTS)) {
        for (uint32_t i = 0; i < count; ++i)
            UpdateExtents(ReadVertex(bytes, i));
    }
    RasterSetup setup;
    BuildSetup(setup);
    DrawStream(setup, type, count, [&](uint32_t i, TLVertex& v) {
        v = ReadVertex(bytes, i);
        return true;
    });
    return err::OK;
}

HResult SoftDevice3D::DrawIndexedPrimitive(uint32_t type, uint32_t fvf, const void* vertices,
                                           uint32_t vertexCount, const uint16_t* indices,
                                           uint32_t indexCount, uint32_t flags) {
    if (const HResult hr = CheckDraw(type, fvf, vertices); hr != err::OK)
        return hr;
    // Null indices are accepted for an empty draw, since nothing is then read.
    if (indexCount > 0 && indices == nullptr)
        return err::INVALIDPARAMS;
    const auto* bytes = static_cast<const uint8_t*>(vertices);
    if (!(flags & dp::DONOTUPDATEEXTENTS)) {
        for (uint32_t i = 0; i < indexCount; ++i) {
            if (indices[i] < vertexCount)
                UpdateExtents(ReadVertex(bytes, indices[i]));
        }
    }
    RasterSetup setup;
    BuildSetup(setup);
    DrawStream(setup, type, indexCount, [&](uint32_t i, TLVertex& v) {
        // Returning false makes DrawStream skip the primitive before memory past the vertices is
        // read.
        if (indices[i] >= vertexCount)
            return false;
        v = ReadVertex(bytes, indices[i]);
        return true;
    });
    return err::OK;
}

} // namespace plat::device3d
