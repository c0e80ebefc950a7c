// Sprites, 8-bit bitmaps and auto-managed sprites through the engine's methods.
#include "engine/core/main_window.h"
#include "engine/display/auto_sprite.h"
#include "engine/display/bitmap8.h"
#include "engine/display/blit_fx.h"
#include "engine/display/image_reader.h"
#include "engine/display/sprite.h"
#include "engine/display/surface.h"
#include "engine/storage/config_file.h"
#include "engine/storage/core_persist.h"
#include "tests/display/surface_fixture.h"
#include "tests/support/persist_roundtrip.h"

// The same file name is rewritten in four encodings, so the ".bmp" extension cannot be what
// decides how the bytes are read. Red 0xF8 is used because it survives 565 unchanged: 0xF8 >> 3 is
// 31, and 31 << 3 is 0xF8 again.
TEST_F(SurfaceTest, SpritesLoadFromAnyImageFormatByNameAndFallBackOnDefault) {
    TestImage image = TestImage::Pattern(5, 3);
    image.Set(0, 0, 0x0000F8);
    for (int format : {kImagePng, kImageBmp24, kImageRaw24, kImageRaw565}) {
        SCOPED_TRACE(format);
        WriteFile("logo.bmp", EncodeImage(image, format));
        const std::uint32_t logo = mEngine.LoadSprite("logo", true, kKind565);
        ASSERT_NE(logo, 0u);
        EXPECT_EQ(mEngine.GetSpriteSize(logo), GSize(5, 3));
        EXPECT_EQ(mEngine.GetSpritePixel(logo, 0, 0), 0xF8u);
        // Unloaded so that the next pass has to read the newly written file instead of finding the
        // previous pixels still in memory.
        mEngine.UnloadSprite(logo);
    }
    // The default picture is 2 x 2, unlike the 5 x 3 logo, so the size alone tells that the
    // fallback was taken.
    TestImage fallback = TestImage::Pattern(2, 2);
    WriteFile("default.bmp", EncodeImage(fallback, kImageBmp24));
    const std::uint32_t missing = mEngine.LoadSprite("missing", true, kKind565);
    EXPECT_EQ(mEngine.GetSpriteSize(missing), GSize(2, 2));

    // Unlike LoadSprite, TryLoadSprite refuses a new name without a file even though "default.bmp"
    // exists by now. The count and the lookup by name check that the failed attempt leaves no
    // entry behind.
    const int before = mEngine.m_Sprites.GetCount();
    EXPECT_EQ(mEngine.TryLoadSprite("nowhere", kKind565), 0u);
    EXPECT_EQ(mEngine.m_Sprites.GetCount(), before);
    EXPECT_EQ(mEngine.m_Sprites.FindByName("nowhere"), nullptr);
}

// A name the sprite table knows is loaded as LoadSprite would: a missing file falls back on
// "default.bmp" and the sprite keeps its entry; only a new name is refused.
TEST_F(SurfaceTest, TryLoadSpriteLoadsAKnownSpriteFallingBackOnDefault) {
    WriteFile("default.bmp", EncodeImage(TestImage::Pattern(2, 2), kImageBmp24));
    // With false, LoadSprite enters the name in the table and returns a handle but reads no
    // pixels, which gives a known sprite that is not loaded yet.
    const std::uint32_t known = mEngine.LoadSprite("known", false, kKind565);
    ASSERT_NE(known, 0u);
    ASSERT_FALSE(mEngine.GetSprite(known)->IsLoaded());
    EXPECT_EQ(mEngine.TryLoadSprite("known", kKind565), known);
    EXPECT_TRUE(mEngine.GetSprite(known)->IsLoaded());
    EXPECT_EQ(mEngine.GetSprite(known)->GetSize(), GSize(2, 2));
    // The same call with a name the table has never held returns 0, although "default.bmp" could
    // have served it.
    EXPECT_EQ(mEngine.TryLoadSprite("unknown", kKind565), 0u);
}

// A handle carries its table slot in the low 16 bits. When a slot is used again the rest of the
// handle must differ, or an old handle would silently reach the new sprite.
TEST_F(SurfaceTest, StaleSpriteHandlesNameNothing) {
    const std::uint32_t first = mEngine.CreateSprite("first", 4, 4, kKind565);
    // CreateSprite returns the sprite with one lock held, so that lock is given back before the
    // entry is deleted.
    mEngine.UnlockSprite(first);
    mEngine.m_Sprites.Delete(mEngine.GetSprite(first));
    const std::uint32_t second = mEngine.LoadSprite("second", false, kKind565);
    EXPECT_EQ(second & 0xFFFF, first & 0xFFFF); // the slot is reused
    // Through a stale handle the lookups give null or an empty size and the fill reports false, so
    // callers can keep an old handle without checking it first.
    EXPECT_EQ(mEngine.GetSprite(first), nullptr);
    EXPECT_EQ(mEngine.GetSpriteSize(first), GSize());
    EXPECT_FALSE(mEngine.FillSprite(first, 0, nullptr, 1.0f));
    EXPECT_NE(mEngine.GetSprite(second), nullptr);
}

TEST_F(SurfaceTest, SpriteFillsDrawsAndResizes) {
    const std::uint32_t sprite = mEngine.CreateSprite("canvas", 8, 8, kKind565);
    ASSERT_TRUE(mEngine.FillSprite(sprite, 0xFFFFFF, nullptr, 1.0f));
    // White loses the low bits that 565 cannot hold: 5 bits of blue and red read back as 0xF8, 6
    // bits of green as 0xFC.
    EXPECT_EQ(mEngine.GetSpritePixel(sprite, 1, 1), 0xF8FCF8u);
    // Black at half opacity halves the stored channel values, rounding down: 31 becomes 15, read
    // as 0x78, and 63 becomes 31, read as 0x7C.
    ASSERT_TRUE(mEngine.FillSprite(sprite, 0x000000, nullptr, 0.5f));
    EXPECT_EQ(mEngine.GetSpritePixel(sprite, 1, 1), 0x787C78u);
    const std::uint32_t pen = mEngine.CreateSprite("pen", 2, 2, kKind565);
    mEngine.FillSprite(pen, 0x0000F8, nullptr, 1.0f);
    // The 2 x 2 pen at (6, 6) covers columns and rows 6 and 7, exactly the bottom right corner of
    // the 8 x 8 canvas.
    ASSERT_TRUE(mEngine.BlitSprite(sprite, pen, GPoint(6, 6), nullptr, nullptr));
    EXPECT_EQ(mEngine.GetSpritePixel(sprite, 7, 7), 0xF8u);
    // Doubling the size maps source pixel 7 to 14 and 15, so the red corner must turn up at (15,
    // 15).
    mEngine.ResizeSprite(sprite, GSize(16, 16), false);
    EXPECT_EQ(mEngine.GetSpriteSize(sprite), GSize(16, 16));
    EXPECT_EQ(mEngine.GetSpritePixel(sprite, 15, 15), 0xF8u); // the picture is stretched
    EXPECT_TRUE(mEngine.HitTestSprite(sprite, GPoint(0, 0)));
    // Column 16 is one past the last column, 15, so the right edge is exclusive.
    EXPECT_FALSE(mEngine.HitTestSprite(sprite, GPoint(16, 0)));
    // Four bytes leave room for three characters and the terminator. The returned length is that
    // of the cut text, and the name comes back in upper case.
    char name[4];
    EXPECT_EQ(mEngine.GetSpriteName(sprite, name, sizeof name), 3);
    EXPECT_STREQ(name, "CAN");
}

TEST_F(SurfaceTest, ASpriteSavedAt800x600KeepsItsCreatedSizeAndPixelsAt640x480) {
    InstallCorePersistence();
    for (bool text : {false, true}) {
        SCOPED_TRACE(text ? "text" : "binary");
        // The screen size is global state that Persist looks at, so it is set before the sprite is
        // saved and changed before it is loaded.
        gScreenWidth = 800;
        gScreenHeight = 600;
        GSprite saved("scratch", kKind565);
        saved.Create(6, 4);
        saved.SetSavePixels(true);
        // Filling a part in another colour makes the picture uneven, so a load that shifts or
        // blanks the pixels shows up in the comparison below.
        const GRect area(1, 1, 3, 2);
        saved.Fill(0x00FC00, nullptr, nullptr);
        saved.Fill(0x0000F8, &area, nullptr);
        // Resizing after Create makes the current size, 12 x 8, differ from the 6 x 4 given to
        // Create. Both loads below must arrive at 12 x 8.
        saved.Resize(GSize(12, 8), false);
        saved.Lock();
        const std::string data =
            PersistWrite(text, "S", [&](GPersistState& s) { saved.Persist(s); });

        gScreenWidth = 640;
        gScreenHeight = 480;
        GSprite loaded("scratch", kKind565);
        PersistRead(data, text, "S", [&](GPersistState& s) { loaded.Persist(s); });
        EXPECT_EQ(loaded.GetSize(), GSize(12, 8));
        // The lock count travels with the save: the loaded sprite was never locked here, yet it
        // holds one lock.
        EXPECT_EQ(loaded.GetLockCount(), 1);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 12; ++x)
                ASSERT_EQ(loaded.GetPixel(x, y), saved.GetPixel(x, y)) << x << "," << y;

        // Loaded at the resolution it was saved at, it takes its current size instead.
        gScreenWidth = 800;
        gScreenHeight = 600;
        GSprite again("scratch", kKind565);
        PersistRead(data, text, "S", [&](GPersistState& s) { again.Persist(s); });
        EXPECT_EQ(again.GetSize(), GSize(12, 8));
    }
    // These globals outlive the test, so 640 x 480 is put back for whatever runs next in the same
    // process.
    gScreenWidth = 640;
    gScreenHeight = 480;
}

TEST_F(SurfaceTest, SavedPixelsAreConvertedWhenTheKindDiffers) {
    GSprite saved("k", kKind565);
    // Assigning the field, instead of calling SetSavePixels, also clears whatever other flags the
    // sprite had.
    saved.m_Flags = GSprite::kSavePixels;
    saved.Create(2, 2);
    saved.Fill(0x0000F8, nullptr, nullptr); // 565 0xF800
    // Text form is used so that single fields of the record can be altered by a plain string
    // replacement.
    std::string data = PersistWrite(true, "S", [&](GPersistState& s) { saved.Persist(s); });
    // A save whose pixels were 1555: 0xF800 reads as red 30 of 31, alpha set, and is stored
    // as that colour in the sprite's 565 surface.
    const std::string from = "m_SurfaceKind = 3";
    // The ASSERT on the position guards the edit: if the field were written differently, the test
    // stops here instead of passing on an unaltered save.
    const auto at = data.find(from);
    ASSERT_NE(at, std::string::npos) << data;
    data.replace(at, from.size(), "m_SurfaceKind = 4");
    GSprite loaded("k", kKind565);
    PersistRead(data, true, "S", [&](GPersistState& s) { loaded.Persist(s); });
    EXPECT_EQ(loaded.GetSurface()->GetKind(), kKind565);
    // Worked through: 0xF800 is 1 11110 00000 00000 in 1555, so red is 30, and 30 << 3 is 0xF0.
    // Copying the raw bits into the 565 surface would have given 0xF8.
    EXPECT_EQ(loaded.GetPixel(1, 1), 0xF0u);
    // A save of another size than it declares leaves the surface as created, never overrun.
    std::string shortData = PersistWrite(true, "S", [&](GPersistState& s) { saved.Persist(s); });
    const std::string size = "createdSize = 2,2";
    const auto sizeAt = shortData.find(size);
    ASSERT_NE(sizeAt, std::string::npos);
    // The record now declares 40 x 30, which is 1200 pixels, but still carries the data of 4.
    shortData.replace(sizeAt, size.size(), "createdSize = 40,30");
    GSprite bigger("k", kKind565);
    PersistRead(shortData, true, "S", [&](GPersistState& s) { bigger.Persist(s); });
    EXPECT_EQ(bigger.GetSize(), GSize(40, 30));
}

// A held scratch picture is made by its holder and left out of saves; a save that still holds
// a record of that name is read past without remaking the holder's picture blank.
TEST_F(SurfaceTest, AHeldScratchSpriteIsNotSavedAndKeepsItsPixelsThroughALoad) {
    InstallCorePersistence();
    for (bool text : {false, true}) {
        SCOPED_TRACE(text ? "text" : "binary");
        GSprite held("#7#Font", kKind565);
        held.Create(4, 2);
        held.Fill(0x0000F8, nullptr, nullptr);
        held.SetTransparent(true);
        held.Lock();
        EXPECT_TRUE(held.IsLocked());
        // Untracking hides the lock from IsLocked without releasing it; the lock count is still 1
        // at the end of the pass.
        held.SetLockTracked(false);
        EXPECT_FALSE(held.IsLocked()) << "a save would list it";
        // A record of the same name, as saves made before it was scratch hold it.
        GSprite older("#7#Font", kKind565);
        // The older record has another size, 6 x 3, so any part of it taken over by the held
        // sprite would show in the checks after the load.
        older.Create(6, 3);
        older.Lock();
        const std::string data =
            PersistWrite(text, "S", [&](GPersistState& s) { older.Persist(s); });
        PersistRead(data, text, "S", [&](GPersistState& s) { held.Persist(s); });
        EXPECT_EQ(held.GetSize(), GSize(4, 2));
        EXPECT_EQ(held.GetPixel(3, 1), 0xF8u);
        EXPECT_TRUE(held.IsTransparent());
        EXPECT_EQ(held.GetLockCount(), 1);
    }
}

TEST_F(SurfaceTest, EightBitBitmaps) {
    const std::uint32_t made = mEngine.CreateBitmap8("ten", 10, 3);
    GBitmap8* bitmap = mEngine.GetBitmap8(made);
    ASSERT_NE(bitmap, nullptr);
    // Rows are padded to a multiple of four bytes, so a width of 10 gives a stride of 12. Code
    // that walks the pixels must step by the stride, not the width.
    EXPECT_EQ(bitmap->GetStride(), 12);
    // Column 10 lies in the padding, past the last pixel, 9, and must read as 0.
    EXPECT_EQ(bitmap->GetPixel(10, 0), 0);

    // An 8-bit file keeps its palette, in the engine's colour form (0x00BBGGRR), and its rows
    // the right way up: a 4 x 2 image of two colours (blue 0, red 1), its rows unlike each other
    // and unlike their mirror images.
    std::string bmp = "BM";
    // BMP numbers are little-endian, so the lowest byte is appended first: 40 becomes 28 00 00 00
    // in hex.
    const auto u32 = [&bmp](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bmp += static_cast<char>(v >> (8 * i) & 0xFF);
    };
    const auto u16 = [&bmp](std::uint16_t v) {
        bmp += static_cast<char>(v & 0xFF);
        bmp += static_cast<char>(v >> 8);
    };
    // File header: the total size is 70 bytes, then the reserved field, then the offset of the
    // pixels, 62. The palette takes 8 bytes (two colours of four) and the pixels 8 (two rows of
    // four, which need no padding).
    u32(14 + 40 + 8 + 8), u32(0), u32(14 + 40 + 8);
    // Info header: 4 x 2, one plane, 8 bits, uncompressed. The positive height means bottom row
    // first, and the colour count of 2 must be given because 0 would mean a full table of 256.
    u32(40), u32(4), u32(2), u16(1), u16(8), u32(0), u32(8), u32(0), u32(0), u32(2), u32(0);
    // The palette as the file stores it, B, G, R, 0 a colour: blue, then red.
    for (const std::uint8_t byte : {0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00})
        bmp += static_cast<char>(byte);
    // The bottom row first, as the file stores it: bottom 1 1 1 0, top 0 1 0 0.
    for (const char index : {1, 1, 1, 0, 0, 1, 0, 0})
        bmp += index;
    WriteFile("pal.bmp", bmp);
    GBitmap8* pal = mEngine.GetBitmap8(mEngine.LoadBitmap8("pal", true));
    ASSERT_NE(pal, nullptr);
    int count = 0;
    const std::uint32_t* palette = pal->GetPalette(&count);
    ASSERT_NE(palette, nullptr);
    // The count may exceed 2, as a longer table is accepted; the first two entries are what the
    // file defines.
    ASSERT_GE(count, 2);
    EXPECT_EQ(palette[0], 0x00FF0000u);
    EXPECT_EQ(palette[1], 0x000000FFu);
    // Expected indices with the top row first, the reverse of the order in which they were written
    // to the file.
    const int rows[2][4] = {{0, 1, 0, 0}, {1, 1, 1, 0}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(pal->GetPixel(x, y), rows[y][x]) << x << "," << y;

    // A 24-bit file cannot supply palette indices, so it is replaced by random pixels of the same
    // 7 x 5 size. Their values are unpredictable, hence the checks on the size and the log line
    // alone.
    WriteFile("rgb.bmp", EncodeImage(TestImage::Pattern(7, 5), kImageBmp24));
    const std::uint32_t noise = mEngine.LoadBitmap8("rgb", true);
    EXPECT_EQ(mEngine.GetBitmap8Size(noise), GSize(7, 5));
    EXPECT_TRUE(mEngine.Logged("Error: RGB.bmp is not a valid 8-bit BMP file. Using random "
                               "bitmap instead..."))
        << (mEngine.logs.empty() ? std::string("no logs") : mEngine.logs.back());
    const int before = mEngine.m_Bitmap8s.GetCount();
    EXPECT_EQ(mEngine.TryLoadBitmap8("absent"), 0u);
    EXPECT_EQ(mEngine.m_Bitmap8s.GetCount(), before);
}

TEST_F(SurfaceTest, EightBitBitmapsUnloadOnlyWhenNoLockHoldsThem) {
    const std::uint32_t held = mEngine.CreateBitmap8("held", 4, 2); // made locked once
    GBitmap8* bitmap = mEngine.GetBitmap8(held);
    ASSERT_NE(bitmap, nullptr);
    // A direct write goes to row times stride plus column; GetBitmap8Pixel must then find the same
    // byte at (3, 1).
    bitmap->GetPixels()[1 * bitmap->GetStride() + 3] = 42;
    EXPECT_EQ(mEngine.GetBitmap8Pixel(held, 3, 1), 42);
    EXPECT_EQ(mEngine.GetBitmap8Pixel(held, 4, 1), 0); // outside
    char name[4];
    EXPECT_EQ(mEngine.GetBitmap8Name(held, name, sizeof name), 3); // cut to the buffer
    EXPECT_STREQ(name, "HEL");
    EXPECT_TRUE(bitmap->IsLockedNow());

    const std::uint32_t loose = mEngine.CreateBitmap8("loose", 4, 2);
    // Giving back the lock from creation leaves this bitmap free to be unloaded, in contrast to
    // the held one.
    mEngine.UnlockBitmap8(loose);
    EXPECT_FALSE(mEngine.GetBitmap8(loose)->IsLockedNow());
    mEngine.UnloadBitmap8(held); // locked: stays
    EXPECT_TRUE(bitmap->IsLoaded());
    mEngine.UnloadUnlockedBitmap8s();
    EXPECT_TRUE(bitmap->IsLoaded());
    EXPECT_FALSE(mEngine.GetBitmap8(loose)->IsLoaded());
    // Once its single lock is released, the same UnloadBitmap8 call that had no effect before
    // drops the pixels. The entry itself stays, so the pointer remains usable for the checks.
    mEngine.UnlockBitmap8(held);
    mEngine.UnloadBitmap8(held);
    EXPECT_FALSE(bitmap->IsLoaded());
    EXPECT_FALSE(bitmap->IsLockedNow());
}

TEST_F(SurfaceTest, AutoSpritesKeepOrReplaceTheirSprite) {
    // The counter numbers the sprite names and is shared by the class, so it is reset to make the
    // names below predictable. The number lets two sprites with the caption "caption" exist side
    // by side.
    GAutoSprite::SetCounter(0);
    GAutoSprite a, b;
    a.SetSize("caption", 10, 4, kKind565);
    b.SetSize("caption", 10, 4, kKind565);
    char name[32];
    mEngine.GetSpriteName(a.GetHandle(), name, sizeof name);
    EXPECT_STREQ(name, "#0#CAPTION");
    mEngine.GetSpriteName(b.GetHandle(), name, sizeof name);
    EXPECT_STREQ(name, "#1#CAPTION");
    const std::uint32_t kept = a.GetHandle();
    // Asking again for the same name, size and kind keeps the sprite and its handle.
    a.SetSize("caption", 10, 4, kKind565);
    EXPECT_EQ(a.GetHandle(), kept);
    // A zero width leaves nothing to hold: the handle becomes 0 and the former sprite is deleted,
    // so the old handle resolves to null.
    a.SetSize("caption", 0, 4, kKind565);
    EXPECT_EQ(a.GetHandle(), 0u);
    EXPECT_EQ(mEngine.GetSprite(kept), nullptr);

    // Loading never lowers the counter. With 10 saved, a running 3 rises to 10, while a running 12
    // stays, since going back could hand out numbers that live sprites already carry.
    for (int running : {3, 12}) {
        GAutoSprite::SetCounter(10);
        const std::string data =
            PersistWrite(true, "A", [](GPersistState& s) { GAutoSprite::PersistCounter(s); });
        GAutoSprite::SetCounter(running);
        PersistRead(data, true, "A", [](GPersistState& s) { GAutoSprite::PersistCounter(s); });
        EXPECT_EQ(GAutoSprite::GetCounter(), std::max(running, 10));
    }

    GAutoBitmap8 bitmap;
    bitmap.SetSize(0, 5);
    EXPECT_EQ(bitmap.GetHandle(), 0u);
    bitmap.SetSize(4, 5);
    EXPECT_NE(bitmap.GetHandle(), 0u);
}

TEST_F(SurfaceTest, BlitEffectsFromConfigurationFiles) {
    WriteFile("fx.cfg", "[Glyphs]\nAlpha Channel = mask\n[Eyes]\nEyelids Function = add\n"
                        "Eyelids Source Opacity = 0.5\n");
    ConfigFile file((mDir.Path() + "/fx.cfg").c_str());
    ASSERT_TRUE(file.Parse(true));
    file.SetSection("Glyphs");
    GBlitFx fx;
    // A marker value: GetBlitFx must leave this field as the caller set it.
    fx.mReserved = 9;
    GetBlitFx(file, fx, "");
    // The section names neither function nor opacities, so these are the defaults: add, at full
    // opacity on both sides.
    EXPECT_EQ(fx.mFunction, kBlitAdd);
    EXPECT_EQ(fx.mSrcOpacity, 1.0f);
    EXPECT_EQ(fx.mDstOpacity, 1.0f);
    EXPECT_EQ(fx.mReserved, 9u);
    ASSERT_NE(mEngine.GetBitmap8(fx.mAlphaChannel), nullptr);
    // The mask is entered in the bitmap table by name but not read, so no "mask" file is needed
    // here.
    EXPECT_FALSE(mEngine.GetBitmap8(fx.mAlphaChannel)->IsLoaded());
    file.SetSection("Eyes");
    // The prefix is put before each key looked up, so "Function" is read as "Eyelids Function".
    // The same fx is passed again to show that a missing alpha channel resets the earlier mask to
    // 0.
    GetBlitFx(file, fx, "Eyelids ");
    EXPECT_EQ(fx.mFunction, kBlitAdd);
    EXPECT_EQ(fx.mSrcOpacity, 0.5f);
    EXPECT_EQ(fx.mAlphaChannel, 0u);
}

TEST_F(SurfaceTest, SurfaceUsageListsLoadedSpritesAndReloadKeepsLocks) {
    const std::uint32_t shown = mEngine.CreateSprite("panel", 10, 20, kKind565);
    WriteFile("icon.bmp", EncodeImage(TestImage::Pattern(3, 3), kImageBmp24));
    const std::uint32_t icon = mEngine.LoadSprite("icon", true, kKind565);
    mEngine.LockSprite(icon);
    mEngine.LockSprite(icon);
    const std::string listing = mEngine.DumpSurfaceUsage();
    // 10 x 20 pixels at two bytes each make 400, and the 1 is the lock held since creation.
    EXPECT_NE(listing.find("PANEL                              10   20     400 sprite    1"),
              std::string::npos)
        << listing;
    // The total adds the icon's 3 x 3 x 2 = 18 bytes to the panel's 400.
    EXPECT_NE(listing.find("                                               418\n"),
              std::string::npos)
        << listing;
    // Reloading keeps every lock and loads the file-backed sprite again.
    mEngine.ReloadSprites();
    EXPECT_EQ(mEngine.GetSprite(icon)->GetLockCount(), 2);
    EXPECT_TRUE(mEngine.GetSprite(icon)->IsLoaded());
    EXPECT_EQ(mEngine.GetSpriteSize(icon), GSize(3, 3));
    // The panel was drawn in memory and has no file to come back from, so the reload must not
    // leave it unloaded.
    EXPECT_TRUE(mEngine.GetSprite(shown)->IsLoaded());
}
