// Textures: loading, blank creation, the software chain and the device's mip chain.
#include "engine/render/texture.h"

#include "engine/core/file_origin.h"
#include "engine/core/render_services.h"
#include "engine/core/ventrix.h"
#include "engine/display/image_reader.h"
#include "engine/display/pixel_utils.h"
#include "engine/display/render_device.h"
#include "engine/display/sprite.h"
#include "engine/display/surface.h"
#include "engine/render/render_error.h"
#include "engine/render/texture_mul.h"
#include "engine/storage/file_mgr.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_state.h"
#include "platform/display/dd_codes.h"
#include "platform/display/surface.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>

namespace render {

namespace {

// Surface creation flags the texture hands to the surface loader.
constexpr int kBitmapFlags = kCreateTexture | kCreateMipMapped | kCreateStatic; // 7
constexpr int kMulImageFlags = kCreateTexture | kCreateStatic;                  // 5
constexpr int kBlankMipFlags = kCreateTexture | kCreateMipMapped;               // 3
constexpr int kBlankFlags = kCreateTexture;                                     // 1
// In two's complement -2 is ...11110: bit i stands for level i, and bit 0 stays clear because
// level 0 is the source the others are made from.
constexpr int kDirtyAll = -2; // every level but the top

// Shared by all textures: BuildSoftwareChain adds a chain's bytes and FreeSoftwareChain takes them
// off again. Surfaces are not counted.
std::atomic<std::size_t> gTextureMemory{0};

bool UsesDevice3D() {
    return GetRenderDevice() != nullptr;
}

// A file opened through the current file manager and mapped whole; closed on destruction.
class MappedFile {
public:
    // Without a file manager, or when the open leaves no handle, the object simply stays closed. A
    // file that opens but does not map still reports IsOpen, with null data and size 0.
    explicit MappedFile(const std::string& path) {
        if (gFileMgr == nullptr)
            return;
        gFileMgr->Open(mFile, path.c_str(), GFileMgr::kModeRead);
        if (mFile == 0)
            return;
        gFileMgr->MapRegion(mRegion, mFile, 0, -1);
        std::int32_t length = 0;
        if (mRegion != 0)
            mData = static_cast<const std::uint8_t*>(gFileMgr->GetRegionData(mRegion, &length));
        // A negative length would turn into a huge size_t in the cast, so it becomes 0.
        mSize = length > 0 ? static_cast<std::size_t>(length) : 0;
    }
    // The region goes before the file it maps. gFileMgr is used without a null check because
    // nonzero handles exist only if the constructor had a manager; it must still be there now.
    ~MappedFile() {
        if (mRegion != 0)
            gFileMgr->CloseRegion(mRegion);
        if (mFile != 0)
            gFileMgr->Close(mFile);
    }
    // A copy would hold the same handles and close them a second time.
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    bool IsOpen() const { return mFile != 0; }
    const std::uint8_t* Data() const { return mData; }
    std::size_t Size() const { return mData ? mSize : 0; }

private:
    std::uint32_t mFile = 0;
    std::uint32_t mRegion = 0;
    const std::uint8_t* mData = nullptr;
    std::size_t mSize = 0;
};

} // namespace

// Puts a maker in the engine's table. The maker returns a plain new object, so whoever calls it
// takes ownership.
void InstallTextureMaker() {
    ResourceKindMakers().texture = [](const char* name) -> GResource* {
        return new GTexture(name);
    };
}

GTexture::GTexture(const char* name) : GTexture(name, 1, 2) {}

// Reads no image; Load does that later. The software bit is only a first value, since Load and
// Persist set it again for the device in use by then.
GTexture::GTexture(const char* name, int format, int quality)
    : GResource(name), m_Flags(kFromFile | (UsesDevice3D() ? 0u : kSoftwareMips)), m_Format(format),
      m_Quality(quality) {}

// The members would free their own memory, but only FreeLevels takes the chain's bytes off
// gTextureMemory.
GTexture::~GTexture() {
    FreeLevels();
}

std::size_t GTexture::GetTextureMemory() {
    return gTextureMemory.load();
}

void GTexture::UpdateSoftwareFlag() {
    m_Flags = UsesDevice3D() ? (m_Flags & ~kSoftwareMips) : (m_Flags | kSoftwareMips);
}

// Drops the extra levels and returns to the state of a texture with only its top level. Harmless
// when there is no chain, as it then subtracts 0.
void GTexture::FreeSoftwareChain() {
    // Must come before the clear, which sets the size to 0.
    gTextureMemory -= mChain.size() * sizeof(std::uint16_t);
    mChain.clear();
    // clear alone keeps the capacity, so the memory would stay allocated while the counter says it
    // is gone.
    mChain.shrink_to_fit();
    // These pointers lead into mChain and would dangle once its block is released.
    std::fill(std::begin(mLevelBits), std::end(mLevelBits), nullptr);
    mSoftwareLevels = 1;
}

void GTexture::FreeLevels() {
    FreeSoftwareChain();
    mSurfaces.clear();
}

void GTexture::Load() {
    if (m_Loaded)
        return;
    GResource::Load();
    // The device may have come or gone since construction, and LoadBitmap reads this bit to decide
    // whether to build a chain.
    UpdateSoftwareFlag();
    m_Flags |= kFromFile;
    FreeLevels();
    try {
        LoadFromFiles();
    } catch (const GImageError&) {
        // The reader has reported the bad image; the texture stays without levels.
        FreeLevels();
    }
    // Set after loading because BuildSoftwareChain only reserves zeroed texels; the dirty bits
    // make RebuildLevels fill them on first request.
    mDirty = kDirtyAll;
}

// Tries the .bmp, then the .mul, then the default image. The first file that opens decides the
// outcome: if its image cannot be used, the later names are not tried.
void GTexture::LoadFromFiles() {
    const std::string name = GetName();
    std::string path = name + ".bmp";
    {
        // The mapping has to outlive LoadBitmap, which reads straight from it; the inner block
        // closes it before another file is tried.
        MappedFile bmp(path);
        if (bmp.IsOpen())
            return LoadBitmap(bmp.Data(), bmp.Size(), path.c_str());
    }
    {
        const std::string mulPath = name + ".mul";
        MappedFile mul(mulPath);
        if (mul.IsOpen())
            return LoadMulti(mul.Data(), mul.Size(), mulPath.c_str());
    }
    if (Ventrix* engine = GetEngine())
        engine->NoteMissingResource(GetTypeName(), path.c_str());
    // Keeps the first name for the error message, since path is about to be overwritten.
    const std::string wanted = path;
    path = "default.bmp";
    MappedFile fallback(path);
    if (!fallback.IsOpen())
        RaiseFileError("Error opening %s%s in place of %s", path.c_str(),
                       FileOriginNote(path.c_str()).c_str(), wanted.c_str());
    LoadBitmap(fallback.Data(), fallback.Size(), path.c_str());
}

void GTexture::LoadBitmap(const void* data, std::size_t size, const char* path) {
    GImageFileReader reader(data, size, path);
    auto surface = std::make_unique<GSurface>();
    if (!surface->LoadImage(reader, path, m_Format, kBitmapFlags, m_Quality))
        return;
    // Stored only after a successful load, so a surface in mSurfaces always has an image and a
    // failure leaves the list empty.
    mSurfaces.push_back(std::move(surface));
    if (m_Flags & kSoftwareMips)
        BuildSoftwareChain();
}

// Each image becomes a surface of its own, so the flags ask for no mip chain. No software chain is
// built either: mSoftwareLevels stays 1 and GetLevelBits answers every level with the top surface.
void GTexture::LoadMulti(const void* data, std::size_t size, const char* path) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    const std::vector<GMulImage> images = ParseMultiImage(bytes, size, path);
    for (const GMulImage& image : images) {
        std::unique_ptr<GImageReader> reader = MakeMulImageReader(bytes, image, path);
        auto surface = std::make_unique<GSurface>();
        if (!surface->LoadImage(*reader, path, m_Format, kMulImageFlags, 2))
            return; // the levels read so far stay
        mSurfaces.push_back(std::move(surface));
    }
}

int GTexture::Unload() {
    const int count = GResource::Unload();
    // Checked after the base call, which may leave the resource loaded; the levels must then stay.
    if (!m_Loaded)
        FreeLevels();
    return count;
}

// The old levels go first, so a failed creation leaves no levels rather than the former image.
bool GTexture::CreateBlank(int width, int height, bool canMip) {
    GResource::Unload();
    FreeLevels();
    // Marks the blank as loaded, so a later use does not fetch a file by the texture's name over
    // it.
    m_Loaded = true;
    auto surface = std::make_unique<GSurface>();
    const bool made =
        surface->Create(width, height, m_Format, canMip ? kBlankMipFlags : kBlankFlags, 2);
    if (made)
        mSurfaces.push_back(std::move(surface));
    m_Flags = canMip ? (m_Flags | kCanMip) : (m_Flags & ~kCanMip);
    if (made && (m_Flags & kSoftwareMips))
        BuildSoftwareChain();
    mDirty = kDirtyAll;
    // With this bit clear, Persist stores the size and mip choice instead of relying on a file.
    m_Flags &= ~kFromFile;
    return made;
}

// Reserves one block for all lower levels and points mLevelBits into it. Its callers set mDirty to
// kDirtyAll afterwards, because the texels are still zero here.
void GTexture::BuildSoftwareChain() {
    FreeSoftwareChain();
    if (mSurfaces.empty())
        return;
    const int width = mSurfaces[0]->GetWidth(), height = mSurfaces[0]->GetHeight();
    int levels = 1;
    std::size_t texels = 0;
    // Halves until four levels are counted or a side reaches 1. A 64x16 top gives 32x8, 16x4 and
    // 8x2: 256 + 64 + 16 = 336 texels and mSoftwareLevels 4. A 16x2 top stops after 8x1, with 2
    // levels.
    for (int w = width, h = height; levels < kMaxSoftwareLevels && w > 1 && h > 1; ++levels) {
        w >>= 1;
        h >>= 1;
        texels += static_cast<std::size_t>(w) * h;
    }
    mSoftwareLevels = levels;
    mChain.assign(texels, 0);
    gTextureMemory += texels * sizeof(std::uint16_t);
    std::size_t offset = 0;
    // Uses the same halved sizes as the count above, so the levels exactly fill the block; for
    // 64x16 they start at texels 0, 256 and 320. Resizing mChain without redoing this would break
    // the pointers.
    for (int l = 1; l < levels; ++l) {
        mLevelBits[l] = mChain.data() + offset;
        offset += static_cast<std::size_t>(width >> l) * (height >> l);
    }
}

GSurface* GTexture::GetSurface(int level) {
    // Comes before the range check because loading changes the number of surfaces.
    Touch();
    if (level < 0 || level >= GetLevelCount())
        return nullptr;
    return mSurfaces[level].get();
}

// mSoftwareLevels is at least 1, so the range is never empty. Unlike GetSurface, a level out of
// range is moved to the nearest one instead of being refused.
int GTexture::ClampSoftwareLevel(int level) const {
    return std::clamp(level, 0, mSoftwareLevels - 1);
}

// Does not trigger a load, so a texture without surfaces gives an empty size. For a 64x16 top with
// 4 levels, level 2 is 16x4 and level 9 gives the last, 8x2.
GSize GTexture::GetLevelSize(int level) const {
    if (mSurfaces.empty())
        return GSize();
    const int l = ClampSoftwareLevel(level);
    return GSize(mSurfaces[0]->GetWidth() >> l, mSurfaces[0]->GetHeight() >> l);
}

int GTexture::GetLevelPitch(int level) const {
    if (mSurfaces.empty())
        return 0;
    if (level <= 0)
        return mSurfaces[0]->GetPitch();
    // Chain rows are counted in bytes at 2 per texel: with a top width of 64, level 2 has 16
    // texels, or 32 bytes, which is 64 >> 1.
    return mSurfaces[0]->GetWidth() >> (level - 1);
}

// Level 0 comes back locked, while deeper levels are plain pointers into the chain. Writing to
// level 0 sets no dirty bit, so the lower levels follow only after MarkChanged.
std::uint16_t* GTexture::GetLevelBits(int level) {
    GSurface* top = GetSurface(0);
    if (top == nullptr)
        return nullptr;
    const int l = ClampSoftwareLevel(level);
    if (l == 0)
        return top->Lock(kLockReadWrite);
    RebuildLevels(l);
    return mLevelBits[l];
}

void GTexture::ReleaseLevelBits(int level) {
    // A level past the chain was answered with the top level, which must be unlocked too.
    if (!mSurfaces.empty() && ClampSoftwareLevel(level) == 0)
        mSurfaces[0]->Unlock();
}

// Brings levels 1 to the given one up to date and leaves deeper ones dirty until they are asked
// for.
void GTexture::RebuildLevels(int level) {
    if (mSurfaces.empty() || mChain.empty())
        return;
    GSurface& top = *mSurfaces[0];
    const int n = std::min(level, mSoftwareLevels - 1);
    bool needed = false;
    // Looks at the bits first, so that clean levels cost no lock on the top surface.
    for (int i = 1; i <= n; ++i)
        needed = needed || (mDirty & (1 << i)) != 0;
    if (!needed)
        return;
    std::uint16_t* const topBits = top.Lock(kLockRead);
    if (topBits == nullptr)
        return;
    // Lets the loop take level i - 1 as its source for level 1 too. The pointer is valid only
    // under the lock, so it is cleared before the unlock.
    mLevelBits[0] = topBits;
    // Keyed texels must not blend with their neighbours, or the key colour would be lost.
    const bool keyed = top.IsTransparent();
    const int kind = m_Format != 0 ? kKind565 : kKindScreen;
    const int width = top.GetWidth(), height = top.GetHeight();
    // Must go upwards, as each level is made from the one before. A clean level is skipped but
    // still serves as source for the next.
    for (int i = 1; i <= n; ++i) {
        if (!(mDirty & (1 << i)))
            continue;
        const std::uint16_t* source = mLevelBits[i - 1];
        const int sourcePitch = i == 1 ? top.GetPitch() : GetLevelPitch(i - 1);
        const GSize size(width >> i, height >> i);
        std::uint16_t* dest = mLevelBits[i];
        const int destPitch = GetLevelPitch(i);
        if (keyed) {
            for (int y = 0; y < size.cy; ++y) {
                // Pitches are in bytes, hence the byte pointer arithmetic. Only even source rows
                // and columns are taken: texel (3, 1) copies source texel (6, 2).
                const auto* row = reinterpret_cast<const std::uint16_t*>(
                    reinterpret_cast<const std::uint8_t*>(source) +
                    static_cast<std::ptrdiff_t>(2 * y) * sourcePitch);
                auto* out =
                    reinterpret_cast<std::uint16_t*>(reinterpret_cast<std::uint8_t*>(dest) +
                                                     static_cast<std::ptrdiff_t>(y) * destPitch);
                for (int x = 0; x < size.cx; ++x)
                    out[x] = row[2 * x];
            }
        } else {
            DownSample2x2(dest, size, destPitch, source, sourcePitch, kind);
        }
    }
    mLevelBits[0] = nullptr;
    top.Unlock();
    // Clears bits 0 to n only. With n = 2 the mask is 7, so -2 becomes -8 and level 3 stays dirty.
    mDirty &= ~((1 << (n + 1)) - 1);
}

// The returned pointer carries no ownership. A negative level is answered with the top surface.
plat::Surface* GTexture::GetD3DTexture(int level) {
    GSurface* top = GetSurface(0);
    if (top == nullptr || top->GetPlatformSurface() == nullptr)
        return nullptr;
    // Only a single image has an attached chain to fill; several surfaces hold their own images
    // already.
    if (GetLevelCount() == 1 && mDirty != 0)
        FillDeviceMipChain();
    if (level < GetLevelCount())
        return mSurfaces[std::max(level, 0)]->GetPlatformSurface();
    // Deeper levels of a single image are the surfaces attached to the top one.
    std::shared_ptr<plat::Surface> current;
    plat::Surface* surface = top->GetPlatformSurface();
    // Takes one step down the attachments per level, so level 2 needs two; a chain that ends
    // earlier gives null.
    for (int l = 0; l < level; ++l) {
        if (surface->GetAttachedSurface(plat::DDSCAPS_TEXTURE | plat::DDSCAPS_MIPMAP, current) !=
            plat::DD_OK)
            return nullptr;
        surface = current.get();
    }
    return surface;
}

// The caller must have checked that a top surface with a platform surface exists, as neither is
// tested here. Each attached level is down-sampled from the one above it.
void GTexture::FillDeviceMipChain() {
    GSurface& top = *mSurfaces[0];
    std::lock_guard<std::recursive_mutex> guard(top.GetMutex());
    const int kind = m_Format != 0 ? kKind565 : kKindScreen;
    std::shared_ptr<plat::Surface> previous;
    plat::Surface* source = top.GetPlatformSurface();
    std::shared_ptr<plat::Surface> next;
    while (source->GetAttachedSurface(plat::DDSCAPS_TEXTURE | plat::DDSCAPS_MIPMAP, next) ==
           plat::DD_OK) {
        const plat::SurfaceMemory from = source->Memory();
        const plat::SurfaceMemory to = next->Memory();
        if (from.bits == nullptr || to.bits == nullptr)
            break;
        // Taking the smaller of the target and half the source keeps both reads and writes in
        // bounds; 64x16 into 32x8 fills the target fully.
        const GSize size(std::min(to.width, from.width / 2), std::min(to.height, from.height / 2));
        DownSample2x2(reinterpret_cast<std::uint16_t*>(to.bits), size, to.pitch,
                      reinterpret_cast<const std::uint16_t*>(from.bits), from.pitch, kind);
        // Holds a reference to the level that is read next, because the following
        // GetAttachedSurface call overwrites next.
        previous = next;
        source = previous.get();
    }
    mDirty = 0;
}

bool GTexture::BlitFromTexture(GTexture& source, GPoint dest, const GRect* sourceRect,
                               const GBlitFx* fx) {
    GSurface* from = source.GetSurface(0);
    GSurface* to = GetSurface(0);
    if (from == nullptr || to == nullptr)
        return false;
    const bool ok = to->Blit(*from, dest.x, dest.y, sourceRect, fx);
    // Runs after a failed blit too, which costs no more than a needless rebuild of the lower
    // levels.
    MarkChanged();
    return ok;
}

bool GTexture::BlitFromSprite(GSprite& source, GPoint dest, const GRect* sourceRect,
                              const GBlitFx* fx) {
    GSurface* from = source.GetSurface();
    GSurface* to = GetSurface(0);
    if (from == nullptr || to == nullptr)
        return false;
    const bool ok = to->Blit(*from, dest.x, dest.y, sourceRect, fx);
    MarkChanged();
    return ok;
}

// An unloaded texture has no levels to go stale, and Load sets all the dirty bits itself.
void GTexture::MarkChanged() {
    if (!m_Loaded)
        return;
    mDirty = kDirtyAll;
    Touch();
}

bool GTexture::IsTransparentAt(float u, float v) {
    GSurface* top = GetSurface(0);
    // Converting a NaN or infinite value to int is undefined, so such coordinates count as opaque.
    if (top == nullptr || !top->IsTransparent() || !std::isfinite(u) || !std::isfinite(v))
        return false;
    // Taking off the floor wraps negative values as well: u = -0.25 gives 0.75, which is column 48
    // of 64.
    const float fu = u - std::floor(u), fv = v - std::floor(v);
    // A tiny negative u can round to exactly 1.0 after wrapping, which would give column 64 of 64;
    // the minimum keeps it at 63.
    const int x = std::min(static_cast<int>(fu * top->GetWidth()), top->GetWidth() - 1);
    const int y = std::min(static_cast<int>(fv * top->GetHeight()), top->GetHeight() - 1);
    return top->IsTransparentAt(x, y);
}

// Saves and restores through the same calls. Each result is written before "&& ok", so a failed
// field does not stop the later ones from being processed.
bool GTexture::Persist(GPersistState& s) {
    std::uint32_t flags = m_Flags;
    bool ok = PersistHexInt(s, "m_Flags", flags, m_Flags);
    ok = PersistInt(s, "m_Format", m_Format, m_Format) && ok;
    ok = PersistInt(s, "m_Quality", m_Quality, 2) && ok;
    if (!s.IsSaving()) {
        m_Flags = flags;
        // The save may come from a run with the other kind of renderer, so the stored software bit
        // is replaced by the current one.
        UpdateSoftwareFlag();
        if (m_Flags & kFormatFollowsRenderer)
            m_Format = UsesDevice3D() ? 1 : 0;
    }
    // On loading this tests the flags just restored, so they have to be read before this point.
    if (!(m_Flags & kFromFile)) {
        GSize size = s.IsSaving() && !mSurfaces.empty() ? mSurfaces[0]->GetSize() : GSize();
        bool canMip = (m_Flags & kCanMip) != 0;
        ok = PersistSize(s, "size", size, GSize()) && ok;
        ok = PersistBool(s, "canMip", canMip, false) && ok;
        if (!s.IsSaving()) {
            UnlockAll();
            // Saved sizes are forced into range before any allocation: 0x9000 becomes 1x4096.
            CreateBlank(std::clamp(size.cx, 1, kMaxBlankDimension),
                        std::clamp(size.cy, 1, kMaxBlankDimension), canMip);
        }
    }
    ok = GResource::Persist(s) && ok;
    bool transparent = !mSurfaces.empty() && mSurfaces[0]->IsTransparent();
    ok = PersistBool(s, "transparent", transparent, false) && ok;
    // Applied last, because CreateBlank above replaces the surface and a setting made earlier
    // would go with the old one.
    if (!s.IsSaving() && !mSurfaces.empty())
        mSurfaces[0]->SetTransparent(transparent);
    return ok;
}

} // namespace render
