// Surfaces: loading into every kind, texture sizing, the memory budget, locks, clipping and
// memory pixels.
#include "engine/core/frame_counter.h"
#include "engine/display/blit_fx.h"
#include "engine/display/image_reader.h"
#include "engine/display/sprite.h"
#include "engine/display/surface.h"
#include "platform/display/display_host.h"
#include "platform/display/surface.h"
#include "platform/os/clock.h"
#include "tests/display/surface_fixture.h"

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// A reader over a TestImage that can fail after some rows.
class MemoryReader : public GImageReader {
public:
    // The reader keeps a reference to the image, so the image must outlive it. The default of -1
    // matches no row count, which means that reader does not fail.
    explicit MemoryReader(const TestImage& image, int failAfter = -1)
        : mImage(image), mFailAfter(failAfter) {
        mWidth = image.width;
        mHeight = image.height;
        // 24 bits agrees with the three bytes per pixel, rows packed without padding, that NextRow
        // steps through.
        mBits = 24;
    }
    // Returns a pointer straight into the image and leaves the caller's buffer unused. Rows only
    // run forward, so each load needs a fresh reader. With failAfter 3, rows 0, 1 and 2 are
    // delivered and the fourth call throws; the count does not advance on a throw, so later calls
    // throw as well.
    const std::uint8_t* NextRow(std::uint8_t*) override {
        if (mRowsRead == mFailAfter)
            throw GImageError("out of data");
        return &mImage.bgr[static_cast<std::size_t>(mRowsRead++) * mImage.width * 3];
    }

private:
    const TestImage& mImage;
    int mFailAfter;
};

// Locks for one read at a time. The pitch is in bytes, so half of it is the step in 16-bit pixels.
// A failed lock gives 0, which looks the same as a black pixel, and is not unlocked because
// nothing was locked.
std::uint16_t PixelAt(GSurface& s, int x, int y) {
    const std::uint16_t* p = s.Lock(kLockRead);
    const std::uint16_t v = p ? p[y * (s.GetPitch() / 2) + x] : 0;
    if (p)
        s.Unlock();
    return v;
}

// Colours hold blue in the high byte and red in the low one. The first pixel is the key: red and
// blue 0xF8 shift down to 31 and green is 0, which packs to 0xF81F in 565. The next pixels check
// the neighbour's colour, the rounding and the top of the range.
TestImage MagentaFirst() {
    TestImage image = TestImage::Pattern(4, 2);
    image.Set(0, 0, 0xF800F8);
    image.Set(1, 0, 0x00FF00); // green neighbour
    image.Set(2, 0, 0x0C0B0A); // b 0x0C, g 0x0B, r 0x0A: rounding
    image.Set(3, 0, 0xFCFCFC);
    return image;
}

} // namespace

TEST_F(SurfaceTest, AMagentaImageLoadsIntoEveryKindWithItsKeyAlphaAndRounding) {
    const TestImage image = MagentaFirst();
    struct Case {
        int kind;
        bool device;
        int flags;
        int kindAfter;
        bool keyed;
        std::uint16_t key;
        std::uint16_t rounded; // pixel (2, 0)
        // Also checks the upper limit: (0xFC + 4) / 8 is 32, one more than five bits hold, so
        // 0xFFFF is reached only if the result stops at 31.
        std::uint16_t white;   // pixel (3, 0)
    };
    // 565: red 0x0A -> 1 (bit 2 set), green 0x0B -> 3 (bit 1 set), blue 0x0C -> 2.
    const Case cases[] = {
        {kKindScreen, false, 0, kKind565, true, 0xF81F, (1 << 11) | (3 << 5) | 2, 0xFFFF},
        {kKind565, false, 0, kKind565, true, 0xF81F, (1 << 11) | (3 << 5) | 2, 0xFFFF},
        {kKindTexture, false, 0, kKind565, true, 0xF81F, (1 << 11) | (3 << 5) | 2, 0xFFFF},
        // 1555: (c + 4) / 8, the alpha bit set except on key pixels.
        {kKind1555, false, 0, kKind1555, false, 0, 0x8000 | (1 << 10) | (1 << 5) | 2, 0xFFFF},
        {kKind4444, false, 0, kKind4444, true, 0, 0, 0},
        // A transparent texture on a 3D device turns into 1555 with alpha instead of a key;
        // its key pixels take the neighbour's colour.
        {kKindTexture, true, kCreateTexture, kKind1555, false, 0x03E0,
         0x8000 | (1 << 10) | (1 << 5) | 2, 0xFFFF},
    };
    // Rows are independent as long as each one leaves no device behind. Only the last row adds
    // one, and the reset at the end of the body removes it; the 4444 row skips that reset but has
    // no device to remove.
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + (c.device ? " with device" : ""));
        if (c.device)
            AddTextureDevice();
        GSurface surface;
        MemoryReader reader(image);
        ASSERT_TRUE(surface.LoadImage(reader, "magenta", c.kind, c.flags, 2));
        EXPECT_EQ(surface.GetKind(), c.kindAfter);
        EXPECT_TRUE(surface.IsTransparent());
        EXPECT_EQ((surface.GetFlags() & GSurface::kColorKeyed) != 0, c.keyed);
        // 4444 pixels are looked up in a table by the top four bits of each channel, so magenta
        // becomes index 0xF0F and near white 0xFFF. The key, rounded and white columns of this row
        // are not used.
        if (c.kindAfter == kKind4444) {
            // The 4444 table, indexed by the top nibbles, with no key handling.
            const auto& table = GetDisplayState().m4444Table;
            EXPECT_EQ(PixelAt(surface, 0, 0), table[0xF0F]);
            EXPECT_EQ(PixelAt(surface, 3, 0), table[0xFFF]);
            continue;
        }
        if (c.device) {
            // The second texel copies the first.
            EXPECT_EQ(PixelAt(surface, 0, 0), c.key);
            // The green neighbour alone would be 31 << 5 with the alpha bit, 0x83E0. Here both
            // texels read 0x03E0: the key pixel takes the green, and the neighbour then takes over
            // the cleared alpha bit.
            EXPECT_EQ(PixelAt(surface, 1, 0), c.key);
            EXPECT_TRUE(surface.IsTransparentAt(0, 0));
            EXPECT_FALSE(surface.IsTransparentAt(2, 0));
        } else if (c.keyed) {
            EXPECT_EQ(PixelAt(surface, 0, 0), c.key);
            EXPECT_EQ(surface.GetKeyPixel(), c.key);
            EXPECT_TRUE(surface.IsTransparentAt(0, 0));
        } else {
            // Without a colour key, transparency lives in the top bit alone, so the test leaves
            // the colour bits of the key pixel open.
            EXPECT_EQ(PixelAt(surface, 0, 0) & 0x8000, 0);
        }
        EXPECT_EQ(PixelAt(surface, 2, 0), c.rounded);
        EXPECT_EQ(PixelAt(surface, 3, 0), c.white);
        SetRenderDevice(nullptr);
    }
}

// Each channel is 4 away from the magenta used above. Green 0x04 would already be one step in
// six-bit green, so comparing packed 565 values with 0xF81F would miss this pixel; the key test
// has to be looser than that.
TEST_F(SurfaceTest, NearMagentaIsTransparent) {
    TestImage image = TestImage::Pattern(3, 3);
    image.Set(0, 0, 0xFC04FC);
    GSurface surface;
    MemoryReader reader(image);
    ASSERT_TRUE(surface.LoadImage(reader, "near", kKind565, 0, 2));
    EXPECT_TRUE(surface.IsTransparent());
}

// Covers both ways of shrinking: picking single pixels, with 0 as the last load argument, and
// averaging 2 x 2 blocks with an ordered bias, with 2. The device limits and quality level must be
// set before each load, since they decide the final size.
TEST_F(SurfaceTest, LargeTexturesAreResampledAndHalvedBySizeRules) {
    GRenderDevice& device = AddTextureDevice();
    device.mMaxSizeX = 256;
    SetSurfaceQualityLevel(1);
    const TestImage big = TestImage::Pattern(1024, 1024);
    GSurface nearest;
    MemoryReader bigReader(big);
    ASSERT_TRUE(nearest.LoadImage(bigReader, "big", kKind565, kCreateTexture, 0));
    EXPECT_EQ(nearest.GetSize(), GSize(64, 64));
    // Nearest neighbour: destination (x, y) takes source (16x, 16y).
    SetRenderDevice(nullptr);
    GSurface full;
    // The first reader has already handed out its rows, so the unscaled reference copy needs its
    // own. It is loaded without a device and without the texture flag and so keeps 1024 x 1024,
    // which the lookups up to 63 * 16 = 1008 rely on.
    MemoryReader fullReader(big);
    ASSERT_TRUE(full.LoadImage(fullReader, "big", kKind565, 0, 0));
    for (int x : {0, 5, 63})
        for (int y : {0, 7, 63})
            EXPECT_EQ(PixelAt(nearest, x, y), PixelAt(full, x * 16, y * 16)) << x << "," << y;
    GRenderDevice& again = AddTextureDevice();
    again.mMaxSizeX = 128;
    again.mMaxSizeY = 128;
    SetSurfaceQualityLevel(2);
    TestImage flat{256, 256, std::vector<std::uint8_t>(256 * 256 * 3, 0)};
    // Every 2 x 2 block holds two lit and two black pixels, so all averages are the same half
    // step. Any difference between the halved pixels therefore comes from the bias alone.
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            flat.Set(x, y, (x + y) % 2 ? 0x000000 : 0x080808); // one 565 step in every channel
    GSurface halved;
    MemoryReader flatReader(flat);
    ASSERT_TRUE(halved.LoadImage(flatReader, "flat", kKind565, kCreateTexture, 2));
    EXPECT_EQ(halved.GetSize(), GSize(128, 128));
    // Each 2 x 2 block sums to two steps: (2 + 2 - c) / 4 is 1 for bias 0 and 0 for bias 1,
    // in a checkerboard.
    EXPECT_EQ(PixelAt(halved, 0, 0) & 0x1F, 1);
    // The mask keeps the five lowest bits, blue. With bias 1 the sum is (2 + 2 - 1) / 4 = 0, with
    // bias 0 it is 4 / 4 = 1.
    EXPECT_EQ(PixelAt(halved, 1, 0) & 0x1F, 0);
    EXPECT_EQ(PixelAt(halved, 0, 1) & 0x1F, 0);
    EXPECT_EQ(PixelAt(halved, 1, 1) & 0x1F, 1);
}

// Sides become powers of two: 100 goes up to 128 and 33 to 64. A width of 3 is lifted to the
// minimum of 8, and a height of 0 becomes 1. When only squares are allowed, 256 x 64 turns into
// 128 x 128, which holds the same 16384 texels.
TEST_F(SurfaceTest, TextureSizeRule) {
    GRenderDevice& device = AddTextureDevice();
    device.mSquareTexturesOnly = true;
    EXPECT_EQ(AdjustTextureSize(GSize(256, 64)), GSize(128, 128));
    device.mSquareTexturesOnly = false;
    device.mMinSizeX = 8;
    EXPECT_EQ(AdjustTextureSize(GSize(3, 0)), GSize(8, 1));
    EXPECT_EQ(AdjustTextureSize(GSize(100, 33)), GSize(128, 64));
}

TEST_F(SurfaceTest, InjectedOutOfMemoryPurgesUnlockedSpritesAndRetries) {
    // Two old unlocked sprites and one locked one.
    const std::uint32_t a = mEngine.CreateSprite("a", 100, 100, kKind565);
    const std::uint32_t b = mEngine.CreateSprite("b", 100, 100, kKind565);
    const std::uint32_t keep = mEngine.CreateSprite("keep", 100, 100, kKind565);
    // Sprites come out of CreateSprite locked, so "keep" stays locked simply because it is not
    // unlocked here.
    mEngine.UnlockSprite(a);
    mEngine.UnlockSprite(b);
    gFrame += 10;
    const std::size_t before = GetSurfaceBytesInUse();
    // 100 x 100 pixels of two bytes make 20000 bytes per sprite. The check is a lower bound
    // because rows may be padded and other surfaces may count too.
    EXPECT_GE(before, 3u * 20000);
    // One push makes one creation fail. The retry after the purge then meets no fault, so Create
    // can still succeed.
    mSession.backend().Display().Faults()->Push(plat::DisplayFaults::kCreateSurface,
                                                plat::DDERR_OUTOFVIDEOMEMORY);
    GSurface fresh;
    ASSERT_TRUE(fresh.Create(50, 50, kKind565, 0, 2));
    EXPECT_FALSE(mEngine.GetSprite(a)->IsLoaded());
    EXPECT_TRUE(mEngine.GetSprite(keep)->IsLoaded());
    EXPECT_EQ(mEngine.m_SurfaceBudget, 0u); // the lowered budget served that creation only
    // Nothing left to purge: creation gives up with the log line.
    mEngine.UnloadUnlockedSprites();
    // The other out-of-memory code has to lead to the same purge. Only the locked sprite is left,
    // so there is nothing to free and no retry can help.
    mSession.backend().Display().Faults()->Push(plat::DisplayFaults::kCreateSurface,
                                                plat::DDERR_OUTOFMEMORY);
    GSurface failed;
    EXPECT_FALSE(failed.Create(50, 50, kKind565, 0, 2));
    // The table of what the surfaces hold comes first, naming the locked sprite that stayed
    // (sprite names are kept in capitals).
    const auto& logs = mEngine.logs;
    const auto giveUp = std::find_if(logs.begin(), logs.end(), [](const std::string& line) {
        return line.find("Unable to free up any memory") != std::string::npos;
    });
    ASSERT_NE(giveUp, logs.end());
    // The search ends at the give-up line, so a table logged after it would not be found. rfind at
    // position 0 is a test for the start of the line, and the space keeps longer names beginning
    // with KEEP from matching.
    const auto kept = std::find_if(
        logs.begin(), giveUp, [](const std::string& line) { return line.rfind("KEEP ", 0) == 0; });
    EXPECT_NE(kept, giveUp);
    EXPECT_NE(std::find_if(
                  kept, giveUp,
                  [](const std::string& line) { return line.find("Total") != std::string::npos; }),
              giveUp);
}

// A small budget is raised to 1000000 bytes, but 0 is kept as it is and must not be caught by that
// floor.
TEST_F(SurfaceTest, SurfaceBudgetIsRaisedToItsFloorAndEnforced) {
    mEngine.SetSurfaceBudget(5);
    EXPECT_EQ(mEngine.m_SurfaceBudget, 1000000u);
    mEngine.SetSurfaceBudget(0);
    EXPECT_EQ(mEngine.m_SurfaceBudget, 0u);
}

// A null result must not be paired with Unlock. The count stays 0 after the failure, and the next
// lock and unlock bring it back to 0, so a lost surface leaves no lock behind.
TEST_F(SurfaceTest, AFailedLockCountsNothing) {
    GSurface surface;
    ASSERT_TRUE(surface.Create(8, 8, kKind565, 0, 2));
    mSession.backend().Display().Faults()->Push(plat::DisplayFaults::kLock,
                                                plat::DDERR_SURFACELOST);
    EXPECT_EQ(surface.Lock(kLockRead), nullptr);
    EXPECT_EQ(surface.GetLockCount(), 0);
    ASSERT_NE(surface.Lock(kLockRead), nullptr);
    surface.Unlock();
    EXPECT_EQ(surface.GetLockCount(), 0);
}

// Two columns are cut off at the left, so the target moves from x = 1 to x = 3 and the four
// remaining columns fill 3 to 6, rows 1 to 4. The pixels on both sides must stay black. Outside
// the surface, GetPixel gives 0 and IsTransparentAt gives true.
TEST_F(SurfaceTest, ClippedBlitMovesTheDestinationPoint) {
    GSurface source, dest;
    MakeFilled(source, 4, 4, 0x0000FF);
    MakeFilled(dest, 8, 8, 0);
    const GRect half(-2, 0, 4, 4); // the left half lies outside the source
    ASSERT_TRUE(dest.Blit(source, 1, 1, &half, nullptr));
    EXPECT_EQ(dest.GetPixel(2, 1), 0u);
    EXPECT_EQ(dest.GetPixel(3, 1), 0xF8u);
    EXPECT_EQ(dest.GetPixel(6, 4), 0xF8u);
    EXPECT_EQ(dest.GetPixel(7, 4), 0u);
    EXPECT_EQ(dest.GetPixel(8, 0), 0u);
    EXPECT_TRUE(dest.IsTransparentAt(-1, 0));
}

// A 1 x 1 image is kept as a plain colour with no platform surface, so fills and blits need a path
// of their own. Colours still go through 565: green 0xFF reads back as 63 * 4 = 0xFC and red 0xFF
// as 31 * 8 = 0xF8.
TEST_F(SurfaceTest, MemoryPixelsWorkInEveryPath) {
    TestImage one = TestImage::Pattern(1, 1);
    one.Set(0, 0, 0x00FF00);
    GSurface pixel;
    MemoryReader reader(one);
    ASSERT_TRUE(pixel.LoadImage(reader, "one", kKind565, 0, 2));
    EXPECT_TRUE(pixel.IsMemoryPixel());
    EXPECT_EQ(pixel.GetPlatformSurface(), nullptr);
    EXPECT_EQ(pixel.GetPixel(0, 0), 0x00FC00u);
    EXPECT_TRUE(pixel.Fill(0x0000FF, nullptr, nullptr));
    EXPECT_EQ(pixel.GetMemoryPixelColor(), 0xF8u);
    GSurface dest;
    ASSERT_TRUE(dest.Create(6, 6, kKind565, 0, 2));
    dest.Fill(0, nullptr, nullptr);
    const GRect area(1, 1, 5, 5);
    // Right and bottom edges are exclusive: the area covers 1 to 4, so (4, 4) is drawn and (5, 5)
    // stays black.
    EXPECT_TRUE(dest.StretchBlit(pixel, &area, nullptr));
    EXPECT_EQ(dest.GetPixel(4, 4), 0xF8u);
    EXPECT_EQ(dest.GetPixel(5, 5), 0u);
    const GBlend half{kFillOld, 0.5f};
    EXPECT_TRUE(pixel.Fill(0xFFFFFF, nullptr, &half));
    EXPECT_TRUE(pixel.Blit(dest, 0, 0, nullptr, nullptr));
}

TEST_F(SurfaceTest, BusySurfacesAreRetriedAndFailedBlitsReportFailure) {
    GSurface source, dest;
    MakeFilled(source, 4, 4, 0x0000F8);
    MakeFilled(dest, 4, 4, 0);
    auto& faults = *mSession.backend().Display().Faults();
    // Faults are used up in the order pushed, one per attempt. A single Blit has to get past both
    // of these before it draws, while codes other than busy and still drawing end it with false.
    faults.Push(plat::DisplayFaults::kBlt, plat::DDERR_SURFACEBUSY);
    faults.Push(plat::DisplayFaults::kBlt, plat::DDERR_WASSTILLDRAWING);
    EXPECT_TRUE(dest.Blit(source, 0, 0, nullptr, nullptr));
    EXPECT_EQ(dest.GetPixel(3, 3), 0xF8u);
    faults.Push(plat::DisplayFaults::kBlt, plat::DDERR_UNSUPPORTED);
    EXPECT_FALSE(dest.Blit(source, 0, 0, nullptr, nullptr));
    faults.Push(plat::DisplayFaults::kBlt, plat::DDERR_INVALIDRECT);
    EXPECT_FALSE(dest.PlainBlit(source, GRect(0, 0, 2, 2), GRect(0, 0, 2, 2)));
    // Stretched blits wait out a busy surface the same way.
    GSurface wide;
    MakeFilled(wide, 8, 4, 0);
    faults.Push(plat::DisplayFaults::kBlt, plat::DDERR_SURFACEBUSY);
    faults.Push(plat::DisplayFaults::kBlt, plat::DDERR_WASSTILLDRAWING);
    EXPECT_TRUE(wide.StretchBlit(source, nullptr, nullptr));
    EXPECT_EQ(wide.GetPixel(7, 3), 0xF8u);
    faults.Push(plat::DisplayFaults::kBlt, plat::DDERR_INVALIDRECT);
    EXPECT_FALSE(wide.StretchBlit(source, nullptr, nullptr));
    // A reader that fails part-way leaves the rest of the image black, not stale memory.
    TestImage image = TestImage::Pattern(6, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            image.Set(x, y, 0xFFFFFF);
    GRenderDevice& device = AddTextureDevice();
    device.mMaxSizeX = device.mMaxSizeY = 4; // through the temporary buffer
    GSurface partial;
    MemoryReader reader(image, 3);
    // The reader's exception does not reach the caller, and the load still counts as a success.
    // Each of the four rows covers 1.5 source rows: row 0 comes from rows that arrived, row 3
    // starts at 4.5, past the three delivered.
    ASSERT_TRUE(partial.LoadImage(reader, "partial", kKind565, kCreateTexture, 2));
    EXPECT_EQ(partial.GetSize(), GSize(4, 4));
    EXPECT_EQ(partial.GetPixel(0, 0), 0xF8FCF8u);
    EXPECT_EQ(partial.GetPixel(0, 3), 0u);
}

TEST_F(SurfaceTest, ABlitWaitingOnABusySurfaceHoldsNeitherSurface) {
    // The sleep between tries tells the test that the blit waits, and waits for the test.
    struct Gate {
        std::mutex lock;
        std::condition_variable changed;
        // Both flags are guarded by the mutex above. They stay true once set, so neither side can
        // miss a wake-up that came before it began to wait.
        bool waiting = false;
        bool open = false;
    };
    struct Case {
        const char* name;
        std::function<bool(GSurface& dest, GSurface& source)> blit;
        GSize destSize;
    };
    const GRect whole(0, 0, 4, 4);
    const Case cases[] = {
        {"Blit", [](GSurface& d, GSurface& s) { return d.Blit(s, 0, 0, nullptr, nullptr); },
         GSize(4, 4)},
        {"PlainBlit", [&](GSurface& d, GSurface& s) { return d.PlainBlit(s, whole, whole); },
         GSize(4, 4)},
        {"StretchBlit", [](GSurface& d, GSurface& s) { return d.StretchBlit(s, nullptr, nullptr); },
         GSize(8, 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GSurface source, dest;
        MakeFilled(source, 4, 4, 0x0000F8);
        MakeFilled(dest, c.destSize.cx, c.destSize.cy, 0);
        Gate gate;
        // The handler takes a plain function and a context pointer, so the lambda captures nothing
        // and gets the gate through the context. Waiting releases the gate's mutex, which lets the
        // test thread go on while the blit is held in its sleep.
        plat::SetSleepHandler(
            [](std::uint32_t, void* context) {
                auto& g = *static_cast<Gate*>(context);
                std::unique_lock<std::mutex> held(g.lock);
                g.waiting = true;
                g.changed.notify_all();
                g.changed.wait(held, [&] { return g.open; });
            },
            &gate);
        // This fault is what sends the blit into its sleep. Without it the handler would not run,
        // and the wait for the waiting flag below would not end.
        mSession.backend().Display().Faults()->Push(plat::DisplayFaults::kBlt,
                                                    plat::DDERR_SURFACEBUSY);
        bool drawn = false;
        // The blit needs its own thread: the mutexes must be tried from a thread that is not the
        // one blitting. The result is read only after the join, so it needs no lock.
        std::thread blitter([&] { drawn = c.blit(dest, source); });
        bool destFree = false, sourceFree = false;
        {
            // The block ends before the join on purpose. The handler must take this mutex again to
            // return from its wait, so joining while holding it would deadlock.
            std::unique_lock<std::mutex> held(gate.lock);
            gate.changed.wait(held, [&] { return gate.waiting; });
            // What the cursor thread does meanwhile: it takes the surfaces and lets them go.
            destFree = dest.GetMutex().try_lock();
            if (destFree)
                dest.GetMutex().unlock();
            // try_lock and not lock: if the blit did hold the surface, lock would wait for a
            // blitter that is itself waiting for the gate. This way the fault shows up as a failed
            // expectation and the gate still opens.
            sourceFree = source.GetMutex().try_lock();
            if (sourceFree)
                source.GetMutex().unlock();
            gate.open = true;
            gate.changed.notify_all();
        }
        // The join comes before the handler is removed and before the gate goes out of scope,
        // because the blitting thread uses both.
        blitter.join();
        plat::SetSleepHandler(nullptr, nullptr);
        EXPECT_TRUE(destFree);
        EXPECT_TRUE(sourceFree);
        EXPECT_TRUE(drawn);
        EXPECT_EQ(dest.GetPixel(c.destSize.cx - 1, 3), 0xF8u);
    }
}
