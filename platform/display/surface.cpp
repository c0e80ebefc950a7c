/*
 * Keeps a 16-bit pixel surface in ordinary memory and carries out fills, copies, page flips and
 * text on it. Pixel changes are noted for two independent readers, one taking a single span of
 * rows and one a flag per row, so both can skip what stayed the same. A blit or flip on the
 * primary ends in Present, which has the host show it at once or at the showing thread's next
 * pump. Present takes the pixel mutex itself, so it must be called with that mutex free. Lock just
 * counts its holders and does not take the mutex.
 */
#include "platform/display/surface.h"

#include "platform/display/bitmap_font.h"
#include "platform/display/display_host.h"
#include "platform/display/pixel_rows.h"

#include <algorithm>
#include <cstring>

namespace plat {

namespace {

// Counts the zero bits below the channel: 0x07E0 gives 5. An empty mask gives 0 instead of looping
// for ever.
int ChannelShift(std::uint32_t mask) {
    int shift = 0;
    while (mask && !(mask & 1u)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// Each round clears the lowest set bit, so the loop runs once per set bit: 0x07E0 takes six
// rounds.
int ChannelBits(std::uint32_t mask) {
    int bits = 0;
    for (; mask; mask &= mask - 1)
        ++bits;
    return bits;
}

// Drops the low bits the channel has no room for, then moves the rest into place: 0x80 in mask
// 0xF800 becomes 128 >> 3 = 16, then 16 << 11 = 0x8000.
std::uint32_t PackChannel(std::uint32_t value8, std::uint32_t mask) {
    if (!mask)
        return 0;
    const int bits = ChannelBits(mask);
    return ((value8 >> (8 - std::min(bits, 8))) << ChannelShift(mask)) & mask;
}

// One run of pixels of the same value: a byte fill when both bytes agree; else a short head
// from a repeated pattern, then the library's copy doubling what is already filled (its wide
// stores are what make memset fast).
void FillRun16(std::uint8_t* out, std::size_t pixels, std::uint16_t value) {
    const std::size_t bytes = pixels * 2;
    if ((value & 0xFF) == (value >> 8)) {
        std::memset(out, value & 0xFF, bytes);
        return;
    }
    // The multiplication repeats the value in four 16-bit lanes without carries: 0x1234 becomes
    // 0x1234123412341234.
    const std::uint64_t one = 0x0001000100010001ull * value;
    const std::uint64_t pattern[4] = {one, one, one, one};
    std::size_t at = 0;
    for (; at + sizeof pattern <= bytes && at < 256; at += sizeof pattern)
        std::memcpy(out + at, pattern, sizeof pattern);
    // Still below 256 means the run itself ended: fewer than 32 bytes are left, and they are
    // finished pixel by pixel.
    if (at < 256) {
        for (; at < bytes; at += 2)
            std::memcpy(out + at, &value, 2);
        return;
    }
    while (at < bytes) {
        // A piece is never longer than what is already filled, so the two ranges cannot overlap,
        // as memcpy requires. A run of 1000 bytes grows from 256 to 512 to 1000.
        const std::size_t piece = std::min(at, bytes - at);
        std::memcpy(out + at, out, piece);
        at += piece;
    }
}

// Does no clipping of its own: the rectangle must already lie inside the surface. The caller holds
// the pixel lock.
void Fill16(std::uint8_t* base, int pitch, const Rect& r, std::uint16_t value) {
    if (r.bottom <= r.top || r.right <= r.left)
        return;
    const std::size_t width = static_cast<std::size_t>(r.right - r.left);
    std::uint8_t* first = base + static_cast<std::ptrdiff_t>(r.top) * pitch + r.left * 2;
    // Rows without a gap between them are one run.
    if (static_cast<std::size_t>(pitch) == width * 2) {
        FillRun16(first, width * static_cast<std::size_t>(r.bottom - r.top), value);
        return;
    }
    for (int y = r.top; y < r.bottom; ++y)
        FillRun16(first + static_cast<std::ptrdiff_t>(y - r.top) * pitch, width, value);
}

} // namespace

GammaRamp GammaRamp::Identity() {
    GammaRamp ramp;
    for (int i = 0; i < 256; ++i) {
        // Multiplying by 257 spreads 8 bits over 16 so both ends are met: 0 stays 0, 128 becomes
        // 0x8080 and 255 becomes 0xFFFF.
        const auto v = static_cast<std::uint16_t>(i * 257);
        ramp.red[i] = ramp.green[i] = ramp.blue[i] = v;
    }
    return ramp;
}

bool GammaRamp::IsIdentity() const {
    const GammaRamp identity = Identity();
    return red == identity.red && green == identity.green && blue == identity.blue;
}

Surface::Surface(const SurfaceDesc& desc, DisplayHost* host, std::shared_ptr<DisplayFaults> faults)
    : mDesc(desc), mHost(host), mFaults(std::move(faults)) {
    // Rows need at least two bytes per pixel, so a width of 640 with no pitch given gets 1280. A
    // larger pitch is kept, leaving padding at the row ends.
    if (mDesc.pitch < mDesc.width * 2)
        mDesc.pitch = mDesc.width * 2;
    mPixels.resize(static_cast<std::size_t>(mDesc.pitch) * static_cast<std::size_t>(mDesc.height));
}

Surface::~Surface() {
    // The members are still alive in the destructor's body, so the host can copy the last shown
    // pixels before they are freed.
    if (mHost)
        mHost->ForgetShow(*this);
}

// Takes the result off its queue, so one injected result fails one call. Without a fault object
// the answer is DD_OK.
HRESULT Surface::TakeFault(int which) const {
    return mFaults ? mFaults->Take(static_cast<DisplayFaults::Kind>(which)) : DD_OK;
}

bool Surface::FaultsQueued() const {
    return mFaults && mFaults->AnyQueued();
}

// Right and bottom are exclusive, so they may equal the width and height. Empty rectangles pass;
// inverted ones do not.
bool Surface::ValidRect(const Rect& r) const {
    return r.left >= 0 && r.top >= 0 && r.right <= mDesc.width && r.bottom <= mDesc.height &&
           r.left <= r.right && r.top <= r.bottom;
}

// Locks may nest, since they are merely counted. The output is cleared first, so a failed call
// leaves no pointer from an earlier lock in it.
HRESULT Surface::Lock(const Rect* rect, LockedRect& out, std::uint32_t flags) {
    out = {};
    if (const HRESULT fault = TakeFault(DisplayFaults::kLock))
        return fault;
    if (mLost)
        return DDERR_SURFACELOST;
    Rect r{0, 0, mDesc.width, mDesc.height};
    if (rect) {
        if (!ValidRect(*rect))
            return DDERR_INVALIDRECT;
        r = *rect;
    }
    ++mLockCount;
    // What a holder writes through the pointer cannot be seen here, so the whole surface counts as
    // written unless the caller promises to report its rows.
    if (!(flags & kLockFlagNotesRows))
        NoteAllWritten();
    // Points at the rectangle's first pixel: with a pitch of 1280, left 10 and top 2 give 2 * 1280
    // + 20 = 2580 bytes.
    out.bits = mPixels.data() + static_cast<std::ptrdiff_t>(r.top) * mDesc.pitch + r.left * 2;
    out.pitch = mDesc.pitch;
    return DD_OK;
}

HRESULT Surface::Unlock(std::uint32_t flags) {
    if (mLockCount == 0)
        return DDERR_NOTLOCKED;
    // What was written through the lock is counted once it ends as well (a writer that tells
    // its rows has told them by now).
    if (!(flags & kLockFlagNotesRows))
        NoteAllWritten();
    --mLockCount;
    return DD_OK;
}

namespace {
// One or two pixel locks held for a blit, taken in the order given and let go in reverse.
class PixelLocks {
public:
    PixelLocks(std::mutex* first, std::mutex* second) : mFirst(first), mSecond(second) {
        mFirst->lock();
        if (mSecond)
            mSecond->lock();
    }
    ~PixelLocks() {
        if (mSecond)
            mSecond->unlock();
        mFirst->unlock();
    }
    PixelLocks(const PixelLocks&) = delete;
    PixelLocks& operator=(const PixelLocks&) = delete;

private:
    std::mutex* mFirst;
    std::mutex* mSecond;
};
} // namespace

// Fills, copies, keyed copies and stretches all come through here. The injected fault is taken
// before the arguments are checked, so even a call that would be refused uses one up.
HRESULT Surface::Blt(const Rect* dstIn, Surface* src, const Rect* srcIn, std::uint32_t flags,
                     const BltFx* fx) {
    if (const HRESULT fault = TakeFault(DisplayFaults::kBlt))
        return fault;
    if (mLost || (src && src->mLost))
        return DDERR_SURFACELOST;
    Rect dst = dstIn ? *dstIn : Rect{0, 0, mDesc.width, mDesc.height};
    Rect from{};
    if (src)
        from = srcIn ? *srcIn : Rect{0, 0, src->mDesc.width, src->mDesc.height};
    // Trimming is limited to copies of equal size, where each pixel cut from the target has one
    // counterpart in the source. A target of -10 to 90 with a source of 0 to 100 becomes 0 to 90
    // and 10 to 100.
    if (IsPrimary() && mClipperWindow && src && dst.Width() == from.Width() &&
        dst.Height() == from.Height()) {
        // A window's clipper trims what lies outside the visible primary.
        const int dl = std::max(0, -dst.left), dt = std::max(0, -dst.top);
        const int dr = std::max(0, dst.right - mDesc.width);
        const int db = std::max(0, dst.bottom - mDesc.height);
        dst = {dst.left + dl, dst.top + dt, dst.right - dr, dst.bottom - db};
        from = {from.left + dl, from.top + dt, from.right - dr, from.bottom - db};
    }
    if (!ValidRect(dst))
        return DDERR_INVALIDRECT;
    // A fill never looks at the source's pixels. If both fill flags are set the colour wins, and
    // the low 16 bits of the value are what is stored.
    if (flags & (DDBLT_COLORFILL | DDBLT_DEPTHFILL)) {
        if (!fx)
            return DDERR_INVALIDPARAMS;
        const std::uint32_t value = (flags & DDBLT_COLORFILL) ? fx->fillColor : fx->fillDepth;
        {
            std::lock_guard<std::mutex> guard(mPixelLock);
            Fill16(mPixels.data(), mDesc.pitch, dst, static_cast<std::uint16_t>(value));
            NoteWritten(dst.top, dst.bottom);
        }
        // The guard's scope has ended by now: Present locks the same non-recursive mutex and would
        // deadlock inside it.
        if (IsPrimary())
            Present();
        return DD_OK;
    }
    if (!src)
        return DDERR_INVALIDPARAMS;
    if (!src->ValidRect(from))
        return DDERR_INVALIDRECT;
    const bool keyed = (flags & DDBLT_KEYSRC) != 0;
    if (keyed && !src->mHasKey)
        return DDERR_NOCOLORKEY;
    // Matching uses the low end of the key range alone, compared for equality with the raw 16-bit
    // pixel.
    const auto key = static_cast<std::uint16_t>(src->mKey.low);
    // Leaving here also keeps zero widths and heights away from the divisions below.
    if (dst.IsEmpty() || from.IsEmpty())
        return DD_OK;
    // The wait comes before the pixel locks are taken, so other threads can use both surfaces
    // meanwhile.
    if (IsPrimary() && (flags & DDBLT_WAIT) && mHost)
        mHost->WaitForRefresh();
    {
        // The pixels of both surfaces, taken in a fixed order; a copy within one surface takes
        // its lock once and works from a copy of the source rows.
        std::mutex* a = &mPixelLock;
        std::mutex* b = src == this ? nullptr : &src->mPixelLock;
        // Ordering by address keeps two threads that blit between the same pair in opposite
        // directions from each holding one lock while waiting for the other.
        if (b != nullptr && b < a)
            std::swap(a, b);
        PixelLocks held(a, b);
        const int sw = from.Width(), sh = from.Height();
        // Within one surface the source rows are read out first, so overlaps copy correctly.
        std::vector<std::uint16_t> copy;
        const std::uint8_t* srcBase = src->mPixels.data() +
                                      static_cast<std::ptrdiff_t>(from.top) * src->mDesc.pitch +
                                      from.left * 2;
        std::ptrdiff_t srcPitch = src->mDesc.pitch;
        if (src == this) {
            copy.resize(static_cast<std::size_t>(sw) * sh);
            for (int y = 0; y < sh; ++y)
                std::memcpy(&copy[static_cast<std::size_t>(y) * sw], srcBase + y * srcPitch,
                            static_cast<std::size_t>(sw) * 2);
            // From here the source is the packed copy, whose rows lie sw * 2 bytes apart whatever
            // the surface's pitch.
            srcBase = reinterpret_cast<const std::uint8_t*>(copy.data());
            srcPitch = static_cast<std::ptrdiff_t>(sw) * 2;
        }
        const int dw = dst.Width(), dh = dst.Height();
        if (dw == sw && dh == sh && !keyed) {
            // The common copy, rows as they stand: a screen of controls is hundreds of these.
            const auto rowBytes = static_cast<std::size_t>(dw) * 2;
            const std::uint8_t* in = srcBase;
            std::uint8_t* out =
                mPixels.data() + static_cast<std::ptrdiff_t>(dst.top) * mDesc.pitch + dst.left * 2;
            if (IsPrimary()) {
                // A frame copied onto the primary is mostly the one before it: the rows that
                // stay the same are not written, so the display need not look at them again.
                // Rows the caller knows the primary holds already are not even compared.
                const std::uint8_t* changed = fx != nullptr && fx->changedRows != nullptr
                                                  ? fx->changedRows + from.top
                                                  : nullptr;
                for (int y = 0; y < dh; ++y, in += srcPitch, out += mDesc.pitch) {
                    // The flags are numbered by source row and from.top is already added, so entry
                    // y belongs to the y-th copied row, even after clipping. A wrong zero would
                    // leave old pixels on the primary.
                    if (changed != nullptr && changed[y] == 0)
                        continue;
                    if (std::memcmp(out, in, rowBytes) == 0)
                        continue;
                    std::memcpy(out, in, rowBytes);
                    NoteWritten(dst.top + y, dst.top + y + 1);
                }
            } else {
                NoteWritten(dst.top, dst.bottom);
                for (int y = 0; y < dh; ++y, in += srcPitch, out += mDesc.pitch)
                    std::memcpy(out, in, rowBytes);
            }
        } else {
            NoteWritten(dst.top, dst.bottom);
            // A stretched row steps through the source by sw / dw pixels, whole part and
            // remainder apart, which lands on x * sw / dw exactly without a division per pixel.
            const int stepWhole = sw / dw, stepPart = sw % dw;
            for (int y = 0; y < dh; ++y) {
                // The 64-bit product cannot overflow for int sizes, and rounding down keeps the
                // row inside the source: 100 rows stretched to 300 end at 299 * 100 / 300 = 99.
                const int sy =
                    dh == sh ? y : static_cast<int>(static_cast<std::int64_t>(y) * sh / dh);
                const auto* in = reinterpret_cast<const std::uint16_t*>(srcBase + sy * srcPitch);
                auto* out =
                    reinterpret_cast<std::uint16_t*>(
                        mPixels.data() + static_cast<std::ptrdiff_t>(dst.top + y) * mDesc.pitch) +
                    dst.left;
                if (dw == sw && !keyed) {
                    std::memcpy(out, in, static_cast<std::size_t>(dw) * 2);
                } else if (dw == sw) {
                    // This needs rows that do not overlap, which holds because a blit within one
                    // surface reads from the copy made above.
                    CopyKeyedRow(out, in, dw, key);
                } else {
                    // With 5 source pixels on 3 target ones the steps are 1 whole and 2 parts: sx
                    // goes 0, 1, then the parts reach 4, one is carried, and it lands on 3.
                    int sx = 0, part = 0;
                    for (int x = 0; x < dw; ++x) {
                        const std::uint16_t p = in[sx];
                        if (!keyed || p != key)
                            out[x] = p;
                        sx += stepWhole;
                        part += stepPart;
                        if (part >= dw) {
                            part -= dw;
                            ++sx;
                        }
                    }
                }
            }
        }
    }
    if (IsPrimary())
        Present();
    return DD_OK;
}

// The target takes the source's size, so nothing is stretched here. The source is checked before
// Blt does so because its size is read first.
HRESULT Surface::BltFast(int x, int y, Surface* src, const Rect* srcRect, std::uint32_t flags) {
    if (!src)
        return DDERR_INVALIDPARAMS;
    const Rect from = srcRect ? *srcRect : Rect{0, 0, src->mDesc.width, src->mDesc.height};
    const Rect dst{x, y, x + from.Width(), y + from.Height()};
    std::uint32_t bltFlags = (flags & DDBLTFAST_WAIT) ? std::uint32_t{DDBLT_WAIT} : 0u;
    if (flags & DDBLTFAST_SRCCOLORKEY)
        bltFlags |= DDBLT_KEYSRC;
    return Blt(&dst, src, &from, bltFlags, nullptr);
}

// Trades pixel storage with the back buffer instead of copying. A bits pointer got earlier from
// either surface therefore belongs to the other one afterwards. The target argument is ignored.
HRESULT Surface::Flip(Surface*, std::uint32_t flags) {
    if (const HRESULT fault = TakeFault(DisplayFaults::kFlip))
        return fault;
    if (!IsPrimary() || !mBackBuffer)
        return DDERR_NOTFLIPPABLE;
    if (mLost || mBackBuffer->mLost)
        return DDERR_SURFACELOST;
    if (!(flags & DDFLIP_NOVSYNC) && mHost)
        mHost->WaitForRefresh();
    {
        std::mutex* a = &mPixelLock;
        std::mutex* b = &mBackBuffer->mPixelLock;
        // Same address order as in Blt, so a flip and a blit on the same pair cannot block each
        // other.
        if (b < a)
            std::swap(a, b);
        std::scoped_lock guard(*a, *b);
        mPixels.swap(mBackBuffer->mPixels);
    }
    // Both surfaces hold different pixels now, so row notes made before the swap no longer
    // describe either of them.
    NoteAllWritten();
    mBackBuffer->NoteAllWritten();
    Present();
    return DD_OK;
}

void Surface::Present() {
    if (!mHost)
        return;
    mHost->NoteShown(*this);
    // Window systems draw on one thread: another thread's change (the cursor's) is shown by
    // that thread's next pump.
    if (!mHost->OnShowingThread()) {
        // The host keeps one pending pointer, so several changes before the next pump lead to a
        // single show with the newest pixels.
        mHost->RequestShow(*this);
        return;
    }
    // Show expects the pixel lock to be held, which keeps other threads' blits from changing the
    // picture halfway through.
    std::lock_guard<std::mutex> guard(mPixelLock);
    mHost->Show(*this);
}

// A null key removes the current one, after which keyed blits from this surface answer
// DDERR_NOCOLORKEY. The flags are ignored.
HRESULT Surface::SetColorKey(std::uint32_t, const ColorKey* key) {
    if (!key) {
        mHasKey = false;
        return DD_OK;
    }
    mHasKey = true;
    mKey = *key;
    return DD_OK;
}

HRESULT Surface::GetColorKey(std::uint32_t, ColorKey& out) const {
    if (!mHasKey)
        return DDERR_NOCOLORKEY;
    out = mKey;
    return DD_OK;
}

HRESULT Surface::IsLost() const {
    return mLost ? DDERR_SURFACELOST : DD_OK;
}

// Brings back this surface alone; a back buffer or mip level has its own lost flag and needs its
// own call.
HRESULT Surface::Restore() {
    if (!mLost)
        return DD_OK;
    std::lock_guard<std::mutex> guard(mPixelLock);
    // A restored surface has its memory back, not its contents; a primary shows through the
    // display's own ramp again until the program sets its ramp anew.
    std::fill(mPixels.begin(), mPixels.end(), 0);
    NoteAllWritten();
    mGammaSet = false;
    mLost = false;
    return DD_OK;
}

// Recursion carries the mark down the whole mip chain, while the back buffer just has its flag
// set.
void Surface::MarkLost() {
    mLost = true;
    if (mBackBuffer)
        mBackBuffer->mLost = true;
    if (mNextMip)
        mNextMip->MarkLost();
}

// If several caps are given, the back buffer is tried first, then the mip level, then the
// z-buffer. The caller shares ownership of what it gets, and gets an empty pointer on failure.
HRESULT Surface::GetAttachedSurface(std::uint32_t caps, std::shared_ptr<Surface>& out) {
    out.reset();
    if (caps & DDSCAPS_BACKBUFFER)
        out = mBackBuffer;
    else if (caps & DDSCAPS_MIPMAP)
        out = mNextMip;
    else if (caps & DDSCAPS_ZBUFFER)
        out = mZBuffer;
    return out ? DD_OK : DDERR_NOTFOUND;
}

// Accepts just a z-buffer, one at a time, and it must cover the surface in both directions: 800 x
// 600 fits a 640 x 480 surface, 640 x 400 does not.
HRESULT Surface::AddAttachedSurface(const std::shared_ptr<Surface>& surface) {
    if (!surface || !(surface->mDesc.caps & DDSCAPS_ZBUFFER))
        return DDERR_INVALIDPARAMS;
    if (mZBuffer)
        return DDERR_SURFACEALREADYATTACHED;
    if (surface->mDesc.width < mDesc.width || surface->mDesc.height < mDesc.height)
        return DDERR_INVALIDPARAMS;
    mZBuffer = surface;
    return DD_OK;
}

// Null detaches whatever z-buffer is there; any other pointer must name the attached one. Other
// owners keep the surface alive.
HRESULT Surface::DeleteAttachedSurface(Surface* surface) {
    if (!mZBuffer || (surface && surface != mZBuffer.get()))
        return DDERR_SURFACENOTATTACHED;
    mZBuffer.reset();
    return DD_OK;
}

HRESULT Surface::SetGammaRamp(const GammaRamp& ramp) {
    if (!IsPrimary())
        return DDERR_UNSUPPORTED;
    // The host reads the ramp while showing, with this lock held, so it cannot see a half-copied
    // one. Nothing is presented here, so the new ramp waits for the next show.
    std::lock_guard<std::mutex> guard(mPixelLock);
    mGamma = ramp;
    mGammaSet = !ramp.IsIdentity();
    return DD_OK;
}

HRESULT Surface::GetGammaRamp(GammaRamp& out) const {
    if (!IsPrimary())
        return DDERR_UNSUPPORTED;
    out = mGammaSet ? mGamma : GammaRamp::Identity();
    return DD_OK;
}

// The colour has red in its low byte and blue in its third. In 565, 0x0080FF gives red 0xF800 and
// green 0x0400, together 0xFC00. Alpha bits, where the format has them, are all set.
std::uint32_t Surface::PixelFromColorRef(std::uint32_t color) const {
    return PackChannel(color & 0xFF, mDesc.format.redMask) |
           PackChannel((color >> 8) & 0xFF, mDesc.format.greenMask) |
           PackChannel((color >> 16) & 0xFF, mDesc.format.blueMask) | mDesc.format.alphaMask;
}

// One cell per byte on a single line; line breaks get no special treatment.
TextSize Surface::MeasureText(std::string_view text) {
    return {static_cast<int>(text.size()) * kFontCellWidth, kFontCellHeight};
}

// Draws clipped to the surface but does not present, so text on the primary appears with its next
// show. The covered size is the unclipped one and is filled in even when the surface is lost.
HRESULT Surface::DrawText(int x, int y, std::string_view text, std::uint32_t textColor,
                          std::uint32_t backColor, bool opaque, TextSize* covered) {
    const TextSize size = MeasureText(text);
    if (covered)
        *covered = size;
    if (mLost)
        return DDERR_SURFACELOST;
    const auto ink = static_cast<std::uint16_t>(PixelFromColorRef(textColor));
    const auto paper = static_cast<std::uint16_t>(PixelFromColorRef(backColor));
    std::lock_guard<std::mutex> guard(mPixelLock);
    // Clamped because the notes index rows directly. Text wholly above or below gives an empty
    // span, which is ignored.
    NoteWritten(std::max(y, 0), std::min(y + kFontCellHeight, mDesc.height));
    for (int row = 0; row < kFontCellHeight; ++row) {
        const int py = y + row;
        if (py < 0 || py >= mDesc.height)
            continue;
        auto* line = reinterpret_cast<std::uint16_t*>(
            mPixels.data() + static_cast<std::ptrdiff_t>(py) * mDesc.pitch);
        for (std::size_t i = 0; i < text.size(); ++i) {
            // The cast keeps bytes above 0x7F from turning into negative indexes where char is
            // signed.
            const std::uint8_t bits = FontGlyphRow(static_cast<unsigned char>(text[i]), row);
            for (int col = 0; col < kFontCellWidth; ++col) {
                const int px = x + static_cast<int>(i) * kFontCellWidth + col;
                if (px < 0 || px >= mDesc.width)
                    continue;
                // Bit 0x10 is the leftmost of five glyph columns, so 0x11 sets columns 0 and 4.
                // Cell columns from 5 on are spacing, painted only when opaque.
                const bool set = col < 5 && (bits & (0x10 >> col));
                if (set)
                    line[px] = ink;
                else if (opaque)
                    line[px] = paper;
            }
        }
    }
    return DD_OK;
}

SurfaceMemory Surface::Memory() {
    // Whoever holds the pixels may write any of them.
    NoteAllWritten();
    return ReadMemory();
}

// Marks nothing as written and takes no lock. Whoever writes through this view must report the
// rows, or readers will skip them.
SurfaceMemory Surface::ReadMemory() {
    SurfaceMemory view;
    view.bits = mPixels.data();
    view.pitch = mDesc.pitch;
    view.width = mDesc.width;
    view.height = mDesc.height;
    view.format = mDesc.format;
    view.hasColorKey = mHasKey;
    view.colorKey = mKey.low;
    return view;
}

// Needs the pixel lock held and rows already inside the surface, since the memset below is not
// checked.
void Surface::NoteWritten(int top, int bottom) {
    if (top >= bottom)
        return;
    // Stays empty until the first TakeRowsWrittenSinceCopy, so a surface nobody copies that way
    // pays nothing for the flags.
    if (!mCopyRows.empty())
        std::memset(mCopyRows.data() + top, 1, static_cast<std::size_t>(bottom - top));
    if (mWritten.top >= mWritten.bottom) {
        mWritten = {top, bottom};
        return;
    }
    // One span covers everything, including untouched rows between: rows 3 and 90 together become
    // 3 to 91.
    mWritten.top = std::min(mWritten.top, top);
    mWritten.bottom = std::max(mWritten.bottom, bottom);
}

// Sets atomics, so it can be called with or without the pixel lock. There are two flags because
// each reader clears its own.
void Surface::NoteAllWritten() {
    mAllWritten.store(true);
    mCopyAllWritten.store(true);
}

// For callers without the pixel lock; one that already holds it must use the Locked form or it
// would deadlock.
void Surface::NoteRowsWritten(int top, int bottom) {
    std::lock_guard<std::mutex> guard(mPixelLock);
    NoteRowsWrittenLocked(top, bottom);
}

void Surface::NoteRowsWrittenLocked(int top, int bottom) {
    NoteWritten(std::max(top, 0), std::min(bottom, mDesc.height));
}

// Fills one flag per row and starts counting afresh. The first take gives all ones; if rows 5 and
// 6 are then written, the next take flags those two, and the one after that none.
void Surface::TakeRowsWrittenSinceCopy(std::vector<std::uint8_t>& rows) {
    const auto height = static_cast<std::size_t>(mDesc.height);
    std::lock_guard<std::mutex> guard(mPixelLock);
    // Rows are counted from the first take on; what came before is every row.
    bool all = mCopyRows.size() != height;
    if (all)
        mCopyRows.assign(height, 0);
    // A lock still held may be written through at any moment, so every take reports all rows until
    // it is released.
    if (mCopyAllWritten.exchange(false) || mLockCount.load() > 0)
        all = true;
    if (all) {
        rows.assign(height, 1);
        std::fill(mCopyRows.begin(), mCopyRows.end(), 0);
        return;
    }
    rows.resize(height);
    std::copy(mCopyRows.begin(), mCopyRows.end(), rows.begin());
    std::fill(mCopyRows.begin(), mCopyRows.end(), 0);
}

// Takes no lock itself, so the caller must hold the pixel lock, as is the case during Show. Rows
// written before this call are not reported again unless a lock is still held.
Surface::RowSpan Surface::TakeWrittenRows() {
    RowSpan span = mWritten;
    mWritten = {};
    // A lock still held may be written through after this.
    if (mAllWritten.exchange(false) || mLockCount.load() > 0)
        span = {0, mDesc.height};
    return span;
}

} // namespace plat
