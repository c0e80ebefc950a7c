// The platform surfaces: locks with padded pitches, blits, flips, colour keys, loss and faults,
// and pixels that start black.
#include "engine/core/memory.h"
#include "platform/display/display_device.h"
#include "platform/display/display_host.h"
#include "platform/display/pixel_memory.h"
#include "platform/os/backend.h"
#include "tests/support/headless_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

using namespace plat;

namespace {

class Surfaces : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(DisplayDevice::Create(nullptr, device), DD_OK); }
    // The checks are EXPECTs because gtest allows ASSERT only in functions that return void. No
    // pixel format is given, and the tests read the result as 16-bit pixels. For a primary the
    // size is passed as 0 by 0 and the caller asks the surface for its height.
    std::shared_ptr<Surface> Make(int w, int h, std::uint32_t caps = DDSCAPS_OFFSCREENPLAIN) {
        SurfaceDesc desc;
        desc.caps = caps;
        desc.width = w;
        desc.height = h;
        std::shared_ptr<Surface> s;
        EXPECT_EQ(device->CreateSurface(desc, s), DD_OK);
        return s;
    }
    // A primary with one back buffer.
    void MakeFlipChain(std::shared_ptr<Surface>& primary, std::shared_ptr<Surface>& back) {
        SurfaceDesc desc;
        desc.caps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
        desc.backBufferCount = 1;
        EXPECT_EQ(device->CreateSurface(desc, primary), DD_OK);
        // A failed creation can leave no surface to ask for its back buffer; callers assert both
        // pointers before use.
        if (primary) {
            EXPECT_EQ(primary->GetAttachedSurface(DDSCAPS_BACKBUFFER, back), DD_OK);
        }
    }
    // Rows are stepped by the pitch in bytes, and only then is x counted in 16-bit pixels, so
    // padded rows read correctly. With a pitch of 32, pixel (2, 3) is at byte 3 * 32 + 2 * 2 =
    // 100.
    static std::uint16_t At(Surface& s, int x, int y) {
        const SurfaceMemory m = s.Memory();
        return reinterpret_cast<const std::uint16_t*>(m.bits + y * m.pitch)[x];
    }
    // Writes straight into the surface memory, past the blitter, so a test can place source pixels
    // without relying on the blits it checks.
    static void Put(Surface& s, int x, int y, std::uint16_t p) {
        const SurfaceMemory m = s.Memory();
        reinterpret_cast<std::uint16_t*>(m.bits + y * m.pitch)[x] = p;
    }

    // The session is declared before the device, so it is built first and destroyed last: the
    // device always has a live backend under it.
    HeadlessSession session;
    std::unique_ptr<DisplayDevice> device;
};

TEST_F(Surfaces, LockGivesThePaddedPitchAndALostSurfaceCountsNoLock) {
    // The padding is set before the device is made again, so that the new device, not the one from
    // SetUp, makes the surface.
    GetBackend().Display().System().drivers[0].pitchPadding = 12;
    ASSERT_EQ(DisplayDevice::Create(nullptr, device), DD_OK);
    auto s = Make(10, 4);
    LockedRect locked;
    ASSERT_EQ(s->Lock(nullptr, locked, DDLOCK_WAIT), DD_OK);
    // Ten 16-bit pixels take 20 bytes, and the 12 bytes of padding make 32.
    EXPECT_EQ(locked.pitch, 32);
    EXPECT_EQ(s->LockCount(), 1);
    EXPECT_EQ(s->Unlock(), DD_OK);
    EXPECT_EQ(s->Unlock(), DDERR_NOTLOCKED);
    s->MarkLost();
    // A lock refused because of loss hands out no memory and leaves the count at 0, so no Unlock
    // is owed for it. After Restore the same call succeeds again.
    EXPECT_EQ(s->Lock(nullptr, locked, DDLOCK_WAIT), DDERR_SURFACELOST);
    EXPECT_EQ(locked.bits, nullptr);
    EXPECT_EQ(s->LockCount(), 0);
    EXPECT_EQ(s->Restore(), DD_OK);
    EXPECT_EQ(s->Lock(nullptr, locked, DDLOCK_WAIT), DD_OK);
    s->Unlock();
}

TEST_F(Surfaces, BlitsCopyStretchKeyAndFill) {
    auto src = Make(4, 4);
    auto dst = Make(8, 8);
    // Pixels are numbered from 1 in reading order, so none is the black of a new surface. The
    // rectangle from (1, 1) up to but not including (3, 3) holds 6 and 7 above 10 and 11.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            Put(*src, x, y, static_cast<std::uint16_t>(y * 4 + x + 1));
    const Rect from{1, 1, 3, 3};
    const Rect to{0, 0, 2, 2};
    ASSERT_EQ(dst->Blt(&to, src.get(), &from, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(At(*dst, 0, 0), 6);
    EXPECT_EQ(At(*dst, 1, 1), 11);
    // Stretch 2x2 -> 4x4 by nearest pixel.
    const Rect big{4, 4, 8, 8};
    ASSERT_EQ(dst->Blt(&big, src.get(), &from, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(At(*dst, 4, 4), 6);
    // One pixel into the 4-wide target gives 1 * 2 / 4 = 0, still the first source pixel, 6. Three
    // pixels in gives 3 * 2 / 4 = 1, the second column and row, 11.
    EXPECT_EQ(At(*dst, 5, 5), 6);
    EXPECT_EQ(At(*dst, 7, 7), 11);
    // A source colour key leaves key pixels out.
    EXPECT_EQ(dst->Blt(&to, src.get(), &from, DDBLT_KEYSRC, nullptr), DDERR_NOCOLORKEY);
    // Both ends of the key are 6, so of the four pixels copied only the first is left out.
    ColorKey key{6, 6};
    src->SetColorKey(DDCKEY_SRCBLT, &key);
    BltFx fx;
    fx.fillColor = 0x1234;
    // The earlier blit left a 6 at (0, 0), which would hide a key pixel copied by mistake. The
    // fill puts down a value the source does not have.
    ASSERT_EQ(dst->Blt(&to, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
    ASSERT_EQ(dst->Blt(&to, src.get(), &from, DDBLT_KEYSRC, nullptr), DD_OK);
    EXPECT_EQ(At(*dst, 0, 0), 0x1234);
    EXPECT_EQ(At(*dst, 1, 0), 7);
    // BltFast with the key, and rectangles outside the surface are refused.
    ASSERT_EQ(dst->BltFast(6, 0, src.get(), &from, DDBLTFAST_SRCCOLORKEY), DD_OK);
    // The 2x2 source starts at column 6, so its second pixel, 7, lands on column 7; the key pixel
    // is skipped.
    EXPECT_EQ(At(*dst, 7, 0), 7);
    const Rect outside{6, 6, 9, 9};
    EXPECT_EQ(dst->Blt(&outside, nullptr, nullptr, DDBLT_COLORFILL, &fx), DDERR_INVALIDRECT);
    // Two pixels from 7 would end at 9, one past the 8x8 surface. The blit is refused, not
    // clipped.
    EXPECT_EQ(dst->BltFast(7, 7, src.get(), &from, 0), DDERR_INVALIDRECT);
}

// A colour fill sets exactly the rectangle's pixels, whatever the run length (short runs, runs
// long enough to be copied in doubling pieces, contiguous rows, padded rows) and whether or not
// the colour's two bytes agree; every pixel around it keeps its value.
TEST_F(Surfaces, ColourFillsSetExactlyTheirRectangle) {
    struct Case {
        int padding, w, h;
        Rect rect;
        std::uint16_t colour;
    };
    // The first case fills the full width without padding, so its rows form one run in memory; the
    // 6 bytes in the third case part them. 0x7777 has two equal bytes and 0x1234 has not. The
    // rectangles run from 442 pixels wide (129 to 571) down to a single pixel (2 to 3).
    const Case cases[] = {
        {0, 300, 4, {0, 0, 300, 4}, 0x1234},   {0, 300, 4, {0, 0, 300, 4}, 0x7777},
        {6, 300, 4, {0, 0, 300, 4}, 0xABCD},   {0, 300, 5, {3, 1, 297, 4}, 0x0F0E},
        {0, 50, 6, {1, 1, 50, 5}, 0x8001},     {0, 17, 3, {0, 0, 17, 3}, 0x00FF},
        {4, 700, 2, {129, 0, 571, 2}, 0x1357}, {0, 5, 5, {2, 2, 3, 3}, 0x2468},
    };
    for (const Case& c : cases) {
        // Each case needs its own device, as the padding belongs to the driver record and differs
        // from case to case.
        GetBackend().Display().System().drivers[0].pitchPadding = c.padding;
        ASSERT_EQ(DisplayDevice::Create(nullptr, device), DD_OK);
        auto s = Make(c.w, c.h);
        // No case fills with 0x5A5A, so a missed pixel inside and a stray one outside both show
        // up.
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                Put(*s, x, y, 0x5A5A);
        BltFx fx;
        fx.fillColor = c.colour;
        ASSERT_EQ(s->Blt(&c.rect, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
        // Mismatches are counted and checked once, so a bad fill gives one message per case and
        // not one per pixel.
        int wrong = 0;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                // Right and bottom are exclusive: the rectangle {2, 2, 3, 3} holds just pixel (2,
                // 2).
                const bool inside =
                    x >= c.rect.left && x < c.rect.right && y >= c.rect.top && y < c.rect.bottom;
                wrong += At(*s, x, y) != (inside ? c.colour : 0x5A5A);
            }
        EXPECT_EQ(wrong, 0) << c.w << "x" << c.h << " padding " << c.padding << " colour "
                            << c.colour;
    }
}

// Stretched and keyed rows of any proportion land on source column x * sw / dw and row
// y * sh / dh, keyed pixels leaving the target as it was.
TEST_F(Surfaces, StretchedBlitsPickTheNearestPixelAtEveryProportion) {
    struct Size {
        int sw, sh, dw, dh;
    };
    // The sizes shrink both ways, grow both ways, change one axis alone, shrink one while growing
    // the other, and copy one to one.
    const Size sizes[] = {{7, 5, 3, 2},    {7, 5, 13, 11}, {5, 3, 5, 7},
                          {64, 3, 129, 3}, {3, 64, 2, 97}, {31, 1, 640, 1},
                          {640, 2, 17, 1}, {19, 4, 19, 4}, {64, 2, 64, 5}};
    for (const Size& z : sizes) {
        for (const bool keyed : {false, true}) {
            SCOPED_TRACE(std::to_string(z.sw) + "x" + std::to_string(z.sh) + " -> " +
                         std::to_string(z.dw) + "x" + std::to_string(z.dh) +
                         (keyed ? " keyed" : ""));
            auto src = Make(z.sw, z.sh);
            auto dst = Make(z.dw, z.dh);
            // Key pixels fall on a slant: columns 0, 5, 10 in row 0, but 1, 6, 11 in row 1. The
            // other pixels hold y * 1000 + x, so a wrong row or column gives a different value.
            for (int y = 0; y < z.sh; ++y)
                for (int x = 0; x < z.sw; ++x)
                    Put(*src, x, y,
                        static_cast<std::uint16_t>((x * 7 + y * 3) % 5 == 0 ? 0xF81F
                                                                            : y * 1000 + x));
            for (int y = 0; y < z.dh; ++y)
                for (int x = 0; x < z.dw; ++x)
                    Put(*dst, x, y, 0x0123);
            ColorKey key{0xF81F, 0xF81F};
            // The key is set in the plain pass too. Without DDBLT_KEYSRC the blit has to copy
            // key-coloured pixels like any others.
            src->SetColorKey(DDCKEY_SRCBLT, &key);
            const Rect from{0, 0, z.sw, z.sh}, to{0, 0, z.dw, z.dh};
            ASSERT_EQ(dst->Blt(&to, src.get(), &from, keyed ? DDBLT_KEYSRC : 0u, nullptr), DD_OK);
            int wrong = 0;
            for (int y = 0; y < z.dh; ++y) {
                for (int x = 0; x < z.dw; ++x) {
                    // Integer division rounds down: from 7 columns to 3, target columns 0, 1 and 2
                    // read source columns 0, 7 / 3 = 2 and 14 / 3 = 4.
                    const int sx = static_cast<int>(static_cast<long long>(x) * z.sw / z.dw);
                    const int sy = static_cast<int>(static_cast<long long>(y) * z.sh / z.dh);
                    std::uint16_t want = At(*src, sx, sy);
                    if (keyed && want == 0xF81F)
                        want = 0x0123;
                    wrong += At(*dst, x, y) != want;
                }
            }
            EXPECT_EQ(wrong, 0);
        }
    }
}

TEST_F(Surfaces, OverlappingBlitWithinOneSurfaceReadsTheSourceFirst) {
    auto s = Make(6, 1);
    for (int x = 0; x < 6; ++x)
        Put(*s, x, 0, static_cast<std::uint16_t>(x));
    // Columns 0 to 3 move to 2 to 5, so columns 2 and 3 are both source and target. A plain
    // left-to-right copy would overwrite them before reading them and leave 0, 1, 0, 1 where 0, 1,
    // 2, 3 is wanted.
    const Rect from{0, 0, 4, 1};
    const Rect to{2, 0, 6, 1};
    ASSERT_EQ(s->Blt(&to, s.get(), &from, 0, nullptr), DD_OK);
    for (int x = 2; x < 6; ++x)
        EXPECT_EQ(At(*s, x, 0), x - 2);
}

TEST_F(Surfaces, FlipExchangesThePrimaryAndItsBackBufferAndWaitsUnlessNoVsync) {
    std::shared_ptr<Surface> primary, back;
    MakeFlipChain(primary, back);
    ASSERT_TRUE(primary && back);
    Put(*back, 0, 0, 0xABCD);
    auto& host = static_cast<MemoryDisplayHost&>(GetBackend().Display());
    // The two surface objects stay what they were and their pixels change places, so what was
    // drawn on the back buffer is now read through the primary.
    ASSERT_EQ(primary->Flip(nullptr, 0), DD_OK);
    EXPECT_EQ(At(*primary, 0, 0), 0xABCD);
    EXPECT_EQ(host.RefreshWaits(), 1);
    EXPECT_EQ(host.ShownFrames(), 1);
    // The second flip swaps the pixels back, so 0xABCD is on the back buffer again. The count of
    // refresh waits stays at 1 because this flip asked not to wait.
    ASSERT_EQ(primary->Flip(nullptr, DDFLIP_NOVSYNC), DD_OK);
    EXPECT_EQ(host.RefreshWaits(), 1);
    EXPECT_EQ(At(*back, 0, 0), 0xABCD);
    EXPECT_EQ(back->Flip(nullptr, 0), DDERR_NOTFLIPPABLE);
}

TEST_F(Surfaces, TheLastShownFrameIsTheFlippedOneAndOutlivesItsPrimary) {
    std::shared_ptr<Surface> primary, back;
    MakeFlipChain(primary, back);
    ASSERT_TRUE(primary && back);
    auto& host = static_cast<MemoryDisplayHost&>(GetBackend().Display());
    // Reads only the first row, so the pitch plays no part here.
    const auto shownAt = [&host](int x) {
        return reinterpret_cast<const std::uint16_t*>(host.LastShown().data())[x];
    };
    Put(*back, 0, 0, 0xABCD);
    ASSERT_EQ(primary->Flip(nullptr, DDFLIP_NOVSYNC), DD_OK);
    // The next frame, drawn but not yet flipped, is not on the screen.
    Put(*back, 0, 0, 0x1234);
    EXPECT_EQ(shownAt(0), 0xABCD);
    ASSERT_EQ(primary->Flip(nullptr, DDFLIP_NOVSYNC), DD_OK);
    // After two flips the back buffer holds the first frame's memory again. This write goes there
    // and not into the frame shown, so column 1 of the shown frame is still black below.
    Put(*back, 1, 0, 0x5678);
    // Both surfaces are let go before the last checks, so the host must keep the shown pixels
    // without them.
    back.reset();
    primary.reset();
    EXPECT_EQ(shownAt(0), 0x1234);
    EXPECT_EQ(shownAt(1), 0);
    // Two 16-bit pixels take 4 bytes, the least a row needs for the read of column 1 above.
    EXPECT_GE(host.LastShownPitch(), 2 * 2);
}

TEST_F(Surfaces, GammaRampsBelongToThePrimaryAndTheIdentityRampIsNone) {
    auto plain = Make(2, 2);
    GammaRamp ramp = GammaRamp::Identity();
    EXPECT_EQ(plain->SetGammaRamp(ramp), DDERR_UNSUPPORTED);
    SurfaceDesc desc;
    desc.caps = DDSCAPS_PRIMARYSURFACE;
    std::shared_ptr<Surface> primary;
    ASSERT_EQ(device->CreateSurface(desc, primary), DD_OK);
    EXPECT_EQ(primary->SetGammaRamp(ramp), DD_OK);
    // An identity ramp is accepted but reported as no active ramp.
    EXPECT_EQ(primary->ActiveGamma(), nullptr);
    // One entry off the identity is enough to make the ramp active. The untouched green entry read
    // back below shows that the rest is stored as given.
    ramp.red[255] = 0x8000;
    EXPECT_EQ(primary->SetGammaRamp(ramp), DD_OK);
    ASSERT_NE(primary->ActiveGamma(), nullptr);
    GammaRamp back;
    EXPECT_EQ(primary->GetGammaRamp(back), DD_OK);
    EXPECT_EQ(back.red[255], 0x8000);
    EXPECT_EQ(back.green[255], 0xFFFF);
}

TEST_F(Surfaces, InjectedFaultsAnswerInOrder) {
    auto faults = GetBackend().Display().Faults();
    // Each queued fault answers one call of its own kind, oldest first. With two queued, the third
    // creation goes through.
    faults->Push(DisplayFaults::kCreateSurface, DDERR_OUTOFVIDEOMEMORY);
    faults->Push(DisplayFaults::kCreateSurface, DDERR_OUTOFMEMORY);
    SurfaceDesc desc;
    desc.caps = DDSCAPS_OFFSCREENPLAIN;
    desc.width = desc.height = 2;
    std::shared_ptr<Surface> s;
    EXPECT_EQ(device->CreateSurface(desc, s), DDERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(device->CreateSurface(desc, s), DDERR_OUTOFMEMORY);
    ASSERT_EQ(device->CreateSurface(desc, s), DD_OK);
    faults->Push(DisplayFaults::kBlt, DDERR_SURFACEBUSY);
    BltFx fx;
    // The fault is used up by this call, so the same fill succeeds on the next line.
    EXPECT_EQ(s->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DDERR_SURFACEBUSY);
    EXPECT_EQ(s->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
    device->LoseAllSurfaces();
    EXPECT_EQ(s->IsLost(), DDERR_SURFACELOST);
    device->RestoreAllSurfaces();
    EXPECT_EQ(s->IsLost(), DD_OK);
    // A refused mode.
    device->SetCooperativeLevel(nullptr, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE);
    // No fault is queued for this one: the mode itself is not offered. The 640x480 mode below is
    // offered, fails once through a fault, then succeeds.
    EXPECT_EQ(device->SetDisplayMode(333, 222, 16), DDERR_INVALIDMODE);
    faults->Push(DisplayFaults::kSetMode, DDERR_UNSUPPORTEDMODE);
    EXPECT_EQ(device->SetDisplayMode(640, 480, 16), DDERR_UNSUPPORTEDMODE);
    EXPECT_EQ(device->SetDisplayMode(640, 480, 16), DD_OK);
}

TEST_F(Surfaces, MipChainsAndTextFromTheBuiltInFont) {
    SurfaceDesc desc;
    desc.caps = DDSCAPS_TEXTURE | DDSCAPS_MIPMAP | DDSCAPS_COMPLEX;
    desc.width = 8;
    desc.height = 4;
    desc.mipMapCount = 4;
    desc.hasPixelFormat = true;
    desc.format = PixelFormat::Argb4444();
    std::shared_ptr<Surface> level;
    ASSERT_EQ(device->CreateSurface(desc, level), DD_OK);
    int sizes[4][2] = {};
    // Each level halves both sides, but none drops below 1: 8x4, 4x2, 2x1, 1x1. If the chain ends
    // early the loop stops and the remaining sizes stay 0, which fails the checks on the last
    // level.
    for (int i = 0; level && i < 4; ++i) {
        sizes[i][0] = level->Width();
        sizes[i][1] = level->Height();
        EXPECT_EQ(level->Format(), PixelFormat::Argb4444());
        // The result goes into a separate pointer so that the current level stays alive while its
        // own method runs.
        std::shared_ptr<Surface> next;
        level->GetAttachedSurface(DDSCAPS_MIPMAP, next);
        level = next;
    }
    EXPECT_EQ(sizes[3][0], 1);
    EXPECT_EQ(sizes[3][1], 1);
    auto s = Make(20, 12);
    TextSize covered;
    // The colour is 0x00BBGGRR, so 0x0000FF is full red, which is 0xF800 in 565. One character
    // covers a cell 6 wide and 10 high.
    ASSERT_EQ(s->DrawText(0, 0, "I", 0x0000FF, 0, false, &covered), DD_OK);
    EXPECT_EQ(covered.width, 6);
    EXPECT_EQ(covered.height, 10);
    // The "I" has its stem in the middle column: red in a 565 surface.
    EXPECT_EQ(At(*s, 2, 3), 0xF800);
    EXPECT_EQ(At(*s, 0, 3), 0);
}

TEST_F(Surfaces, NewSurfacesAreBlackWhereFreedSurfacesLeftPixels) {
    // The program's allocator hands out surface memory without writing it where it is fresh.
    plat::SetZeroedAllocate(&AllocateZeroed);
    // Without padding these are 128, 614,400 and 3,840,000 bytes of pixels, so small and large
    // allocations are both tried.
    for (const auto& [w, h] : {std::pair{8, 8}, std::pair{640, 480}, std::pair{1600, 1200}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        BltFx fx;
        fx.fillColor = 0xF81F;
        auto first = Make(w, h);
        ASSERT_EQ(first->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
        ASSERT_EQ(At(*first, w - 1, h - 1), 0xF81F);
        // The filled surface is freed before the next is made, so the allocator may hand the same
        // memory out again, with the old colour still in it.
        first.reset();
        auto second = Make(w, h);
        const SurfaceMemory m = second->Memory();
        const auto* bytes = m.bits;
        // The size is counted by pitch, so any padding bytes must be zero as well.
        const std::size_t size = static_cast<std::size_t>(m.pitch) * static_cast<std::size_t>(h);
        EXPECT_EQ(std::count(bytes, bytes + size, 0), static_cast<std::ptrdiff_t>(size));
    }
    // The allocator was set through a free function and is not tied to the fixture, so it is taken
    // off again here.
    plat::SetZeroedAllocate(nullptr);
}

} // namespace

// What a window's display looks at again after a frame: the rows written since it last asked.
// A copy of a frame onto the primary writes only the rows that changed; a write whose rows are
// not known (a lock, the memory handed out) counts as the whole surface, as long as a lock is
// held too.
TEST_F(Surfaces, ThePrimaryCountsTheRowsEachWriteChanged) {
    auto primary = Make(0, 0, DDSCAPS_PRIMARYSURFACE);
    ASSERT_TRUE(primary);
    const int height = primary->Height();
    auto frame = Make(16, 8);
    const Rect to{4, 10, 20, 18};
    using Span = std::pair<int, int>;
    // Asking for the rows also clears them, so a second call with no write between answers
    // nothing. An empty span can have any top and bottom, so it is turned into {0, 0} to compare
    // equal. The guard lasts only for the call, which leaves the pixel lock free for the writes
    // that follow.
    auto take = [&] {
        std::lock_guard<std::mutex> guard(primary->PixelLock());
        const Surface::RowSpan span = primary->TakeWrittenRows();
        return span.top < span.bottom ? Span{span.top, span.bottom} : Span{0, 0};
    };
    EXPECT_EQ(take(), Span(0, height)) << "a new primary counts as written whole";
    EXPECT_EQ(take(), Span(0, 0));
    ASSERT_EQ(primary->Blt(&to, frame.get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(take(), Span(0, 0)) << "black onto black changes no row";
    // The frame lands at (4, 10), so its rows 2 and 5 are rows 12 and 15 of the primary and the
    // span is 12 up to 16. Rows 13 and 14 did not change but lie inside it, as one span cannot
    // leave a gap.
    Put(*frame, 3, 2, 0x1234);
    Put(*frame, 9, 5, 0x4321);
    ASSERT_EQ(primary->Blt(&to, frame.get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(take(), Span(12, 16)) << "the rows from the first changed one to the last";
    EXPECT_EQ(At(*primary, 7, 12), 0x1234);
    EXPECT_EQ(At(*primary, 13, 15), 0x4321);
    take(); // At reads through Memory, which counts as a write of every row
    ASSERT_EQ(primary->Blt(&to, frame.get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(take(), Span(0, 0)) << "the same frame again";

    struct Case {
        const char* what;
        std::function<void()> write;
        Span rows;
    };
    const Rect fill{0, 30, 5, 33};
    const Case cases[] = {
        {"a colour fill: its rows",
         [&] {
             BltFx fx;
             fx.fillColor = 0x00FF;
             primary->Blt(&fill, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
         },
         {30, 33}},
        {"text: the rows of its cells",
         [&] { primary->DrawText(0, 40, "x", 0xFFFFFF, 0, false, nullptr); },
         {40, 40 + Surface::MeasureText("x").height}},
        {"a lock and unlock: every row",
         [&] {
             LockedRect locked;
             primary->Lock(nullptr, locked, DDLOCK_WAIT);
             primary->Unlock();
         },
         {0, height}},
        {"the memory handed out for drawing: every row", [&] { primary->Memory(); }, {0, height}},
        {"the memory read by a display: none", [&] { primary->ReadMemory(); }, {0, 0}},
    };
    for (const Case& c : cases) {
        // Clears what the case before left, so the next answer belongs to this write alone.
        take();
        c.write();
        EXPECT_EQ(take(), c.rows) << c.what;
    }
    // A lock still held may be written through at any time: every take counts every row.
    LockedRect locked;
    ASSERT_EQ(primary->Lock(nullptr, locked, DDLOCK_WAIT), DD_OK);
    // This take would clear the count if no lock were held; the next one still answers every row.
    take();
    EXPECT_EQ(take(), Span(0, height));
    primary->Unlock();
    EXPECT_EQ(take(), Span(0, height)) << "what the lock wrote";
    // The unlock leaves one last full answer, and after it the count is empty again.
    EXPECT_EQ(take(), Span(0, 0));
}

// What a copy from a surface (a window's frame onto its primary) looks at again: the rows
// written since the copy last asked, kept apart from the rows the display asks for. Writers
// that tell their rows (kLockFlagNotesRows, MemoryNotingRows) count only those; any other
// lock or memory handed out counts every row.
TEST_F(Surfaces, ACopyFromASurfaceLooksAgainOnlyAtTheRowsWrittenSinceItsLastLook) {
    auto screen = Make(16, 12);
    ASSERT_TRUE(screen);
    auto tile = Make(4, 2);
    std::vector<std::uint8_t> rows;
    // Gives one character a row, so a failure prints the rows side by side: a write to rows 3 and
    // 4 reads "...11.......". The look clears the flags, as the two calls below show.
    auto written = [&] {
        screen->TakeRowsWrittenSinceCopy(rows);
        std::string flags;
        for (std::uint8_t r : rows)
            flags += r != 0 ? '1' : '.';
        return flags;
    };
    // The flags of rows [top, bottom) of the twelve.
    auto flagged = [](int top, int bottom) {
        std::string flags(12, '.');
        for (int y = top; y < bottom; ++y)
            flags[static_cast<std::size_t>(y)] = '1';
        return flags;
    };
    EXPECT_EQ(written(), flagged(0, 12)) << "a first look sees every row";
    EXPECT_EQ(written(), flagged(0, 0));
    struct Case {
        const char* what;
        std::function<void()> write;
        std::string rows;
    };
    const Rect to{2, 3, 6, 5};
    const Rect fill{0, 9, 3, 11};
    // In the first case the tile and the rows under it are both still black, yet rows 3 and 4
    // count. Unlike the copy onto the primary in the test above, this one counts its rows whether
    // or not their pixels change.
    const Case cases[] = {
        {"a copy onto the surface: its rows",
         [&] { screen->Blt(&to, tile.get(), nullptr, DDBLT_WAIT, nullptr); }, flagged(3, 5)},
        {"a colour fill: its rows",
         [&] {
             BltFx fx;
             fx.fillColor = 0x1234;
             screen->Blt(&fill, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
         },
         flagged(9, 11)},
        {"text: the rows of its cells",
         [&] { screen->DrawText(0, 1, "x", 0xFFFFFF, 0, false, nullptr); },
         flagged(1, std::min(1 + Surface::MeasureText("x").height, 12))},
        {"a lock that tells its rows: those alone",
         [&] {
             // The rows are told while the lock is held, and Unlock gets the same flag as Lock.
             // The plain lock further down passes no flag, and all twelve rows count.
             LockedRect locked;
             ASSERT_EQ(screen->Lock(nullptr, locked, DDLOCK_WAIT | kLockFlagNotesRows), DD_OK);
             screen->NoteRowsWritten(6, 8);
             screen->Unlock(kLockFlagNotesRows);
         },
         flagged(6, 8)},
        {"rows told past the edges are cut to the surface", [&] { screen->NoteRowsWritten(-3, 1); },
         flagged(0, 1)},
        {"memory for a writer that tells its rows: those alone",
         [&] {
             // Handing out this memory counts no row by itself; only the row told on the next line
             // does.
             screen->MemoryNotingRows();
             screen->NoteRowsWritten(11, 12);
         },
         flagged(11, 12)},
        {"a lock that does not tell: every row",
         [&] {
             LockedRect locked;
             ASSERT_EQ(screen->Lock(nullptr, locked, DDLOCK_WAIT), DD_OK);
             screen->Unlock();
         },
         flagged(0, 12)},
        {"memory handed out: every row", [&] { screen->Memory(); }, flagged(0, 12)},
        {"memory read: none", [&] { screen->ReadMemory(); }, flagged(0, 0)},
    };
    for (const Case& c : cases) {
        // Empties the flags so that rows from the case before do not show up in this one.
        written();
        c.write();
        EXPECT_EQ(written(), c.rows) << c.what;
    }
    // While a lock is held, even one that tells its rows, its writes may come at any time.
    LockedRect locked;
    ASSERT_EQ(screen->Lock(nullptr, locked, DDLOCK_WAIT | kLockFlagNotesRows), DD_OK);
    EXPECT_EQ(written(), flagged(0, 12));
    screen->Unlock(kLockFlagNotesRows);
    // No rows were told under this lock, so once it is released nothing is left to look at.
    EXPECT_EQ(written(), flagged(0, 0));
    // The display's own count goes on beside the copy's: the copy's look takes nothing from it.
    std::lock_guard<std::mutex> guard(screen->PixelLock());
    // The display has not asked once in this test, so its own span still covers all twelve rows,
    // however often the copy has looked. The guard is declared after the surface and so lets go of
    // its lock before the surface is destroyed.
    const Surface::RowSpan span = screen->TakeWrittenRows();
    EXPECT_EQ(span.top, 0);
    EXPECT_EQ(span.bottom, 12);
}

// A copy onto the primary told which rows can differ passes the others over, even where they
// differ: the caller vouches that the primary holds them.
TEST_F(Surfaces, ACopyOntoThePrimaryPassesOverTheRowsItIsToldAreShownAlready) {
    auto primary = Make(0, 0, DDSCAPS_PRIMARYSURFACE);
    ASSERT_TRUE(primary);
    auto frame = Make(8, 4);
    for (int y = 0; y < 4; ++y)
        Put(*frame, 1, y, static_cast<std::uint16_t>(0x100 + y));
    // One byte for each row of the frame, nonzero where the row may differ. The blit gets only a
    // pointer to it, so the array has to last until the call returns.
    const std::uint8_t changed[4] = {0, 1, 0, 1};
    BltFx fx;
    fx.changedRows = changed;
    // Target and frame are the same size, so frame pixel (1, y) lands on (11, 20 + y).
    const Rect to{10, 20, 18, 24};
    ASSERT_EQ(primary->Blt(&to, frame.get(), nullptr, DDBLT_WAIT, &fx), DD_OK);
    EXPECT_EQ(At(*primary, 11, 20), 0) << "row 0 passed over";
    EXPECT_EQ(At(*primary, 11, 21), 0x101);
    EXPECT_EQ(At(*primary, 11, 22), 0) << "row 2 passed over";
    EXPECT_EQ(At(*primary, 11, 23), 0x103);
    // Without the flags every row is compared, and copied where it differs.
    ASSERT_EQ(primary->Blt(&to, frame.get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
    // Rows 0 and 2 were still black on the primary, so comparing finds them different and copies
    // them now.
    EXPECT_EQ(At(*primary, 11, 20), 0x100);
    EXPECT_EQ(At(*primary, 11, 22), 0x102);
}
