/*
 * Wraps a Direct3D device, caching its render states and staging its texture stage states so that
 * unchanged values are not sent again. Stage values move from mDefault or a shader block into
 * mPending, and FlushStageStates sends the differences from mCurrent to the device. Create reads
 * the capabilities and resets the tables, so ApplyHardwareConfig has to follow it, and
 * ValidateShaders comes last to test the resulting shader blocks on the device. One global
 * instance is owned here and reached through GetRenderDevice.
 */
#include "engine/display/render_device.h"

#include "engine/core/debug_category.h"
#include "engine/core/ventrix.h"
#include "engine/display/display_state.h"
#include "engine/display/dx_errors.h"
#include "engine/display/filter_settings.h"
#include "engine/display/hardware_config.h"
#include "platform/display/display_device.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

using namespace plat;

namespace {

std::unique_ptr<GRenderDevice> gRenderDevice;

// Indexed by the D3DTSS value itself, so the order must match that enumeration. Those values start
// at 1, which leaves slot 0 empty.
const char* const kStageStateNames[kStageStates] = {"",
                                                    "COLOROP",
                                                    "COLORARG1",
                                                    "COLORARG2",
                                                    "ALPHAOP",
                                                    "ALPHAARG1",
                                                    "ALPHAARG2",
                                                    "BUMPENVMAT00",
                                                    "BUMPENVMAT01",
                                                    "BUMPENVMAT10",
                                                    "BUMPENVMAT11",
                                                    "TEXCOORINDEX",
                                                    "ADDRESS",
                                                    "ADDRESSU",
                                                    "ADDRESSV",
                                                    "BORDERCOLOR",
                                                    "MAGFILTER",
                                                    "MINFILTER",
                                                    "MIPFILTER",
                                                    "MIPMAPLODBIAS",
                                                    "MAXMIPLEVEL",
                                                    "MAXANISOTROPY",
                                                    "BUMPENVLSCALE",
                                                    "BUMPENVLOFFSET"};

const char* const kShaderNames[kShaderCount] = {"ShaderDiffuse",       "ShaderTex",
                                                "ShaderTexModDiffuse", "ShaderTexMod2xDiffuse",
                                                "ShaderTexModTex",     "ShaderTexMod2xTex"};

// The format attribute has the compiler check the arguments against the format string. With no
// engine the line is dropped.
void LogLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogLine(const char* format, ...) {
    Ventrix* engine = GetEngine();
    if (!engine)
        return;
    va_list args;
    va_start(args, format);
    engine->LogErrorV(format, args);
    va_end(args);
}

const char* TrueFalse(bool value) {
    return value ? "TRUE" : "FALSE";
}

} // namespace

// Returns a borrowed pointer, null until a device has been set. It dangles once SetRenderDevice
// replaces the device.
GRenderDevice* GetRenderDevice() {
    return gRenderDevice.get();
}

void SetRenderDevice(std::unique_ptr<GRenderDevice> device) {
    gRenderDevice = std::move(device);
}

// Fills the tables at once, so defaults and shader blocks hold defined values even before Create
// or Attach supplies a device.
GRenderDevice::GRenderDevice() {
    InitStageStates();
}

GRenderDevice::~GRenderDevice() = default;

const char* GRenderDevice::GetShaderName(int shader) {
    return shader >= 0 && shader < kShaderCount ? kShaderNames[shader] : "";
}

const char* GRenderDevice::GetStageStateName(int state) {
    return state >= 1 && state < kStageStates ? kStageStateNames[state] : "";
}

// Rebuilds the defaults, the shader blocks and the cached stage values, discarding whatever
// SetStageDefault had changed. It sends nothing to the device.
void GRenderDevice::InitStageStates() {
    for (int stage = 0; stage < 2; ++stage) {
        int* d = mDefault[stage];
        std::fill(d, d + kStageStates, 0);
        d[D3DTSS_COLOROP] = D3DTOP_DISABLE;
        d[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        d[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        d[D3DTSS_ALPHAOP] = D3DTOP_DISABLE;
        d[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        d[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        d[D3DTSS_ADDRESS] = D3DTADDRESS_WRAP;
        d[D3DTSS_ADDRESSU] = D3DTADDRESS_WRAP;
        d[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
        d[D3DTSS_MAGFILTER] = D3DTFG_POINT;
        d[D3DTSS_MINFILTER] = D3DTFN_POINT;
        d[D3DTSS_MIPFILTER] = D3DTFP_NONE;
        d[D3DTSS_MAXANISOTROPY] = 1;
        // No state set up here has the value -1, so the first flush after this finds each staged
        // value different and sends it.
        std::fill(mCurrent[stage], mCurrent[stage] + kStageStates, -1);
        // Pending values start at zero, not at the defaults, so ResetStageStates has to run before
        // a flush for the defaults to reach the device.
        std::fill(mPending[stage], mPending[stage] + kStageStates, 0);
    }
    // Only stage 0 is switched on by default; stage 1 keeps D3DTOP_DISABLE until a shader turns it
    // on.
    mDefault[0][D3DTSS_COLOROP] = D3DTOP_MODULATE;
    mDefault[0][D3DTSS_ALPHAOP] = D3DTOP_SELECTARG1;
    // Each shader is the defaults with its own states on top.
    for (int s = 0; s < kShaderCount; ++s) {
        mShaders[s].valid = false;
        // Copies both stages as one run of ints, stage 0 followed by stage 1, which relies on the
        // two tables having the same layout.
        std::copy(&mDefault[0][0], &mDefault[0][0] + 2 * kStageStates, &mShaders[s].states[0][0]);
    }
    auto& diffuse = mShaders[kShaderDiffuse].states[0];
    // Selecting argument 2, the diffuse colour, for both colour and alpha leaves the texture out
    // of the result.
    diffuse[D3DTSS_COLOROP] = D3DTOP_SELECTARG2;
    diffuse[D3DTSS_COLORARG2] = D3DTA_DIFFUSE;
    diffuse[D3DTSS_ALPHAOP] = D3DTOP_SELECTARG2;
    diffuse[D3DTSS_ALPHAARG2] = D3DTA_DIFFUSE;
    // Relies on the textured shaders following kShaderDiffuse in the numbering.
    for (int s = kShaderTex; s < kShaderCount; ++s) {
        auto& st = mShaders[s].states[0];
        st[D3DTSS_MAGFILTER] = D3DTFG_LINEAR;
        st[D3DTSS_MINFILTER] = D3DTFN_LINEAR;
    }
    mShaders[kShaderTex].states[0][D3DTSS_COLOROP] = D3DTOP_SELECTARG1;
    mShaders[kShaderTexModDiffuse].states[0][D3DTSS_COLORARG2] = D3DTA_DIFFUSE;
    mShaders[kShaderTexMod2xDiffuse].states[0][D3DTSS_COLORARG2] = D3DTA_DIFFUSE;
    mShaders[kShaderTexMod2xDiffuse].states[0][D3DTSS_COLOROP] = D3DTOP_MODULATE2X;
    // Stage 0 passes its texture through and stage 1 multiplies that by its own texture. Two
    // texels of 0.5 give 0.25 with MODULATE and 0.5 with MODULATE2X. Selecting alpha argument 2 in
    // stage 1 carries the alpha of stage 0 through unchanged.
    for (int s : {kShaderTexModTex, kShaderTexMod2xTex}) {
        mShaders[s].states[0][D3DTSS_COLOROP] = D3DTOP_SELECTARG1;
        mShaders[s].states[1][D3DTSS_COLOROP] =
            s == kShaderTexModTex ? D3DTOP_MODULATE : D3DTOP_MODULATE2X;
        mShaders[s].states[1][D3DTSS_ALPHAOP] = D3DTOP_SELECTARG2;
    }
}

void GRenderDevice::Attach(std::unique_ptr<Device3D> device) {
    mDevice = std::move(device);
    // The cached values describe the previous device; kept, they would suppress calls the new one
    // needs.
    mRenderStateCache.clear();
}

// Replaces the device and brings capabilities, options and states to a known start. If no device
// results, ReadCaps returns early and the initial SetRenderState calls answer DDERR_INVALIDOBJECT.
void GRenderDevice::Create(const DisplayGuid& deviceGuid, DisplayDevice& display,
                           const std::shared_ptr<Surface>& drawingSurface) {
    mRenderStateCache.clear();
    std::unique_ptr<Device3D> device;
    CheckDirectXResult(display.CreateDevice3D(deviceGuid, drawingSurface, device), nullptr, 0,
                       false);
    mDevice = std::move(device);
    ReadCaps();
    Ventrix* engine = GetEngine();
    GDisplayState& state = GetDisplayState();
    // These assignments overwrite earlier adjustments, one more reason for the hardware files to
    // be applied after Create.
    mCanStretchBlit = state.mCanStretchBlit;
    mAllowSysToVidBlit = state.mAllowSysToVidBlit;
    mFrameBufferMBs = state.mVideoMemoryClass;
    mAllowModelShadows = state.mAllowModelShadows;
    mAllowZAccess = true;
    mAllowTripleBuffering = true;
    mDefaultIncRendering = true;
    mMipLodBias = 0.0f;
    mDefaultGamma = 1.0f;
    (void)engine;
    // Source ONE with destination ZERO draws opaquely. The alpha test starts disabled, but its
    // reference and comparison are ready: once enabled, an alpha of 129 passes and 128 does not.
    static const std::uint32_t kInitial[][2] = {
        {D3DRENDERSTATE_ZENABLE, 1},
        {D3DRENDERSTATE_ZWRITEENABLE, 1},
        {D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL},
        {D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_MODULATE},
        {D3DRENDERSTATE_TEXTUREPERSPECTIVE, 1},
        {D3DRENDERSTATE_CULLMODE, D3DCULL_NONE},
        {D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE},
        {D3DRENDERSTATE_DESTBLEND, D3DBLEND_ZERO},
        {D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD},
        {D3DRENDERSTATE_SPECULARENABLE, 0},
        {D3DRENDERSTATE_COLORKEYENABLE, 0},
        {D3DRENDERSTATE_DITHERENABLE, 1},
        {D3DRENDERSTATE_WRAP0, 0},
        {D3DRENDERSTATE_WRAP1, 0},
        {D3DRENDERSTATE_WRAP2, 0},
        {D3DRENDERSTATE_ALPHATESTENABLE, 0},
        {D3DRENDERSTATE_ALPHAREF, 128},
        {D3DRENDERSTATE_ALPHAFUNC, D3DCMP_GREATER},
    };
    for (const auto& s : kInitial)
        CheckDirectXResult(SetRenderState(s[0], s[1]), nullptr, 0, false);
    // Marks the stage values as unsent, so the next flush does not skip any on the strength of
    // what the old device held.
    InitStageStates();
}

// Turns the device's capability bits into the members the other methods test, then logs them.
// Without a device, or when the query fails, the members keep their earlier values.
void GRenderDevice::ReadCaps() {
    Device3DCaps hw, hel;
    if (!mDevice || CheckDirectXResult(mDevice->GetCaps(&hw, &hel), nullptr, 0, false) != 0)
        return;
    // The hardware description wins when it has flags set; otherwise the software emulation's
    // figures are used.
    const Device3DCaps& caps = hw.flags ? hw : hel;
    mSquareTexturesOnly = (caps.textureCaps & D3DPTEXTURECAPS_SQUAREONLY) != 0;
    mSrcBlendDest = (caps.srcBlendCaps & D3DPBLENDCAPS_DESTCOLOR) != 0;
    mDestBlendSrc = (caps.destBlendCaps & D3DPBLENDCAPS_SRCCOLOR) != 0;
    // Multiplying by what is already in the frame buffer can be done from either side of the
    // blend, so one of the two capabilities is enough.
    mCanBlendColor = mSrcBlendDest || mDestBlendSrc;
    mCanBlendAlpha = (caps.srcBlendCaps & D3DPBLENDCAPS_SRCALPHA) &&
                     (caps.destBlendCaps & D3DPBLENDCAPS_INVSRCALPHA);
    // True only when alpha blending is the sole way left to apply a light map.
    mMustBlendAlpha = mCanBlendAlpha && !mCanBlendColor;
    // Clamped before the cast, since a negative count would turn into a huge unsigned one and make
    // ValidateShaders test the two-stage shaders.
    mBlendStages = static_cast<std::uint32_t>(std::max(caps.maxTextureBlendStages, 0));
    mSeparateStageMemory = (caps.devCaps & D3DDEVCAPS_SEPARATETEXTUREMEMORIES) != 0;
    mCanMipmap = (caps.textureFilterCaps & D3DPTFILTERCAPS_MIPNEAREST) != 0;
    // The low 16 bits hold the coordinate count and the flags sit above them: 0x00080008 gives 8.
    mCoordCount = caps.fvfCaps & 0xFFFF;
    mMaxSizeX = caps.maxTextureWidth;
    mMaxSizeY = caps.maxTextureHeight;
    mMinSizeX = caps.minTextureWidth;
    mMinSizeY = caps.minTextureHeight;
    mExtentsAdjust = caps.extentsAdjust;
    mTrilinearFilter = (caps.textureFilterCaps & D3DPTFILTERCAPS_LINEARMIPLINEAR) != 0;
    // Zero stands for no anisotropic filtering; ApplyHardwareConfig and the log below both test
    // for it.
    mMaxAnisotropy = (caps.rasterCaps & D3DPRASTERCAPS_ANISOTROPY) ? caps.maxAnisotropy : 0;

    char src[160], dst[160];
    LogLine("%-35s: %d", "Max vertex count", static_cast<int>(caps.maxVertexCount));
    LogLine("%-35s: {%d,%d}", "Min texture size", caps.minTextureWidth, caps.minTextureHeight);
    LogLine("%-35s: {%d,%d}", "Max texture size", caps.maxTextureWidth, caps.maxTextureHeight);
    LogLine("%-35s: %d", "Max texture repeat", caps.maxTextureRepeat);
    LogLine("%-35s: %d", "Max texture aspect", caps.maxTextureAspectRatio);
    LogLine("%-35s: %f", "Extents adjust", static_cast<double>(caps.extentsAdjust));
    LogLine("%-35s: %s", "Do not strip elements",
            TrueFalse(caps.fvfCaps & D3DFVFCAPS_DONOTSTRIPELEMENTS));
    LogLine("%-35s: %d", "Texture coordinate count", static_cast<int>(mCoordCount));
    LogLine("%-35s: %s", "Square textures required", TrueFalse(mSquareTexturesOnly));
    LogLine("%-35s: %s", "Device can texture from AGP mem",
            TrueFalse(caps.devCaps & D3DDEVCAPS_TEXTURENONLOCALVIDMEM));
    LogLine("%-35s: %d", "Max texture blend stages", caps.maxTextureBlendStages);
    LogLine("%-35s: %d", "Max simultaneous textures", caps.maxSimultaneousTextures);
    LogLine("%-35s: %s", "Separate stage memory required", TrueFalse(mSeparateStageMemory));
    LogLine("%-35s: %s", "Source blending caps",
            DescribeBlendCaps(caps.srcBlendCaps, src, sizeof src));
    LogLine("%-35s: %s", "Dest blending caps",
            DescribeBlendCaps(caps.destBlendCaps, dst, sizeof dst));
    LogLine("%-35s: %s", "Alpha blending supported", TrueFalse(mCanBlendAlpha));
    LogLine("%-35s: %s", "Color blending supported", TrueFalse(mCanBlendColor));
    LogLine("%-35s: %s", "Must blend alpha", TrueFalse(mMustBlendAlpha));
    LogLine("%-35s: %s", "Light map blending mode",
            mCanBlendColor ? "color" : (mCanBlendAlpha ? "alpha" : ""));
    LogLine("%-35s: %s", "Device support mip mapping", TrueFalse(mCanMipmap));
    LogLine("%-35s: %s", "Trilinear filtering supported", TrueFalse(mTrilinearFilter));
    if (mMaxAnisotropy < 1)
        LogLine("%-35s: %s", "Anisotropic filtering supported", "FALSE");
    else
        LogLine("%-35s: %d", "Anisotropic filtering level", mMaxAnisotropy);
}

// Shared by ApplyHardwareConfig, which calls the setters, and SetStageFiltering, which calls the
// getters. It is built on first use, and its callbacks may be unset, so callers test each one
// before calling it.
GFilterSettings& FilterSettings() {
    static GFilterSettings settings;
    return settings;
}

// Needs the capabilities from ReadCaps. The filter options are passed on only after both files
// have been applied, because each file is handed this device.
void GRenderDevice::ApplyHardwareConfig(const GDeviceIdentity& identity) {
    ApplyHardwareConfigFile(identity, *this, "HARDWARE.CFG", 1);
    ApplyHardwareConfigFile(identity, *this, "LOCALHW.CFG", 1);
    const GFilterSettings& filters = FilterSettings();
    if (mTrilinearFilter && filters.setTrilinear)
        filters.setTrilinear(true);
    if (mMaxAnisotropy > 0 && filters.setAnisotropy)
        filters.setAnisotropy(mMaxAnisotropy);
    // A zero bias needs no call, as the default of 0 already has the bit pattern of 0.0f.
    if (mMipLodBias != 0.0f) {
        float bias = mMipLodBias;
        int bits = 0;
        static_assert(sizeof bits == sizeof bias);
        // The stage state takes the float's bit pattern, not its rounded value: -0.5f is passed as
        // 0xBF000000, where a plain cast would give 0.
        std::memcpy(&bits, &bias, sizeof bits);
        SetStageDefault(0, D3DTSS_MIPMAPLODBIAS, bits);
    }
}

// Loads each shader into the device and asks whether the combination works, storing the answer in
// its valid flag. Run it after the defaults are final, since it tests the blocks as they stand.
// The device is left with the states of the last shader tested.
void GRenderDevice::ValidateShaders(DisplayDevice& display, const PixelFormat& textureFormat) {
    // Shaders the device cannot be asked about (two stages on a one-stage device) keep what the
    // hardware description files said.
    const int validated = mBlendStages > 1 ? kShaderCount : kShaderTexModTex;
    for (int s = 0; s < validated; ++s)
        mShaders[s].valid = false;
    if (!mDevice)
        return;
    SurfaceDesc desc;
    desc.caps = DDSCAPS_TEXTURE | DDSCAPS_VIDEOMEMORY;
    desc.width = 16;
    desc.height = 16;
    desc.hasPixelFormat = true;
    desc.format = textureFormat;
    std::shared_ptr<Surface> first, second;
    CheckDirectXResult(display.CreateSurface(desc, first), nullptr, 0, false);
    // With separate texture memories a surface belongs to one stage, so stage 1 gets its own;
    // otherwise both stages share a single surface.
    if (mSeparateStageMemory) {
        desc.textureStage = 1;
        CheckDirectXResult(display.CreateSurface(desc, second), nullptr, 0, false);
    } else {
        second = first;
    }
    // ValidateDevice judges the textures bound at the time together with the states, so both
    // stages need one before the loop starts.
    mDevice->SetTexture(0, first);
    mDevice->SetTexture(1, second);
    for (int s = 0; s < validated; ++s) {
        // Starting from the defaults keeps states of the shader tested before from leaking into
        // this one.
        ResetStageStates();
        for (int stage = 0; stage < 2; ++stage)
            for (int state = 1; state < kStageStates; ++state)
                if (mShaders[s].states[stage][state] != mDefault[stage][state])
                    SetStageState(stage, state, mShaders[s].states[stage][state]);
        FlushStageStates();
        // Stores what mCurrent holds after the flush, so the block matches the combination that
        // ValidateDevice is about to judge.
        std::copy(&mCurrent[0][0], &mCurrent[0][0] + 2 * kStageStates, &mShaders[s].states[0][0]);
        std::uint32_t passes = 0;
        const HRESULT result = mDevice->ValidateDevice(&passes);
        // A negative HRESULT means failure; success codes other than zero count as valid too.
        mShaders[s].valid = result >= 0;
        LogLine("%-35s: %s", kShaderNames[s], GetDirectXResultName(result));
    }
    // The test surfaces are local to this function, so they are unbound before it returns.
    mDevice->SetTexture(0, nullptr);
    mDevice->SetTexture(1, nullptr);
}

// Sends a render state only when it differs from the cached value. The cache grows on demand:
// state 27 on an empty cache makes it 28 entries long.
std::int32_t GRenderDevice::SetRenderState(std::uint32_t state, std::uint32_t value) {
    if (state >= mRenderStateCache.size()) {
        // Bounds the growth, so a wild state number is refused instead of allocating a huge cache.
        if (state > 4096)
            return DDERR_INVALIDPARAMS;
        mRenderStateCache.resize(state + 1, -1);
    }
    if (mRenderStateCache[state] == static_cast<int>(value))
        return 0;
    if (!mDevice)
        return DDERR_INVALIDOBJECT;
    const HRESULT result = mDevice->SetRenderState(state, value);
    // Cached only on success, so a refused value is tried again the next time it is asked for.
    if (result >= 0)
        mRenderStateCache[state] = static_cast<int>(value);
    return result;
}

// Only stages the value; the device sees it at the next FlushStageStates. Stages or states out of
// range are ignored, and the result is 0 in either case.
std::int32_t GRenderDevice::SetStageState(int stage, int state, int value) {
    if (stage >= 0 && stage < 2 && state >= 1 && state < kStageStates)
        mPending[stage][state] = value;
    return 0;
}

// Restages the defaults for both stages, dropping pending changes not yet flushed. The usual order
// is this call, then the shader's own states, then a flush.
void GRenderDevice::ResetStageStates() {
    std::copy(&mDefault[0][0], &mDefault[0][0] + 2 * kStageStates, &mPending[0][0]);
}

void GRenderDevice::FlushStageStates() {
    for (int stage = 0; stage < 2; ++stage) {
        for (int state = 1; state < kStageStates; ++state) {
            // Skipping equal values is what makes it cheap to restage a whole shader for a few
            // changes.
            if (mPending[stage][state] == mCurrent[stage][state])
                continue;
            if (mDevice)
                CheckDirectXResult(mDevice->SetTextureStageState(
                                       static_cast<std::uint32_t>(stage),
                                       static_cast<std::uint32_t>(state),
                                       static_cast<std::uint32_t>(mPending[stage][state])),
                                   nullptr, 0, false);
            // Recorded whatever the device answered, so a refused value is not sent again at each
            // flush.
            mCurrent[stage][state] = mPending[stage][state];
        }
        // Direct3D ignores the stages after a disabled one. Values staged for stage 1 stay in
        // mPending and go out once stage 0 is enabled again.
        if (mCurrent[stage][D3DTSS_COLOROP] == static_cast<int>(D3DTOP_DISABLE))
            break;
    }
}

// Changes the default and the same state in each shader block, overriding a shader's own choice: a
// MAGFILTER default of POINT also replaces the LINEAR of kShaderTex. It takes effect once the
// defaults or a block are staged and flushed.
void GRenderDevice::SetStageDefault(int stage, int state, int value) {
    if (stage < 0 || stage >= 2 || state < 1 || state >= kStageStates)
        return;
    mDefault[stage][state] = value;
    for (GShaderBlock& shader : mShaders)
        shader.states[stage][state] = value;
}

// Stages the filters for one stage, so it belongs between ResetStageStates and the flush; a later
// reset would undo it. Switching off forces point sampling but leaves the mip filter as staged.
void GRenderDevice::SetStageFiltering(int stage, bool on) {
    if (stage < 0 || stage >= 2)
        return;
    if (!on) {
        mPending[stage][D3DTSS_MAGFILTER] = D3DTFG_POINT;
        mPending[stage][D3DTSS_MINFILTER] = D3DTFN_POINT;
        return;
    }
    const Ventrix* engine = GetEngine();
    if (engine && (engine->m_DebugCategories & DebugCategoryBit(kDebugNoMipMap)))
        return;
    const GFilterSettings& filters = FilterSettings();
    const bool trilinear = filters.getTrilinear && filters.getTrilinear();
    const int anisotropy = filters.getAnisotropy ? filters.getAnisotropy() : 0;
    mPending[stage][D3DTSS_MIPFILTER] = trilinear ? D3DTFP_LINEAR : D3DTFP_POINT;
    // Without anisotropy the magnification and minification filters keep what was staged before,
    // such as a shader's LINEAR.
    if (anisotropy > 0) {
        mPending[stage][D3DTSS_MAGFILTER] = D3DTFG_ANISOTROPIC;
        mPending[stage][D3DTSS_MINFILTER] = D3DTFN_ANISOTROPIC;
        mPending[stage][D3DTSS_MAXANISOTROPY] = anisotropy;
    }
}

// Logs the values last flushed, not the pending ones. Unless all is set, only departures from the
// defaults appear; a state not flushed since InitStageStates shows as -1.
void GRenderDevice::LogStageStates(bool all) {
    for (int stage = 0; stage < 2; ++stage) {
        if (stage == 1 && mCurrent[0][D3DTSS_COLOROP] == static_cast<int>(D3DTOP_DISABLE))
            break;
        LogLine("Texture Stage %d", stage);
        for (int state = 1; state < kStageStates; ++state)
            if (all || mCurrent[stage][state] != mDefault[stage][state])
                LogLine("%20s: %d", kStageStateNames[state], mCurrent[stage][state]);
    }
}
