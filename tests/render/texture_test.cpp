// Textures: levels and the software chain, load order, multi-image files and persistence.
#include "tests/render/texture_fixture.h"

#include "engine/display/surface.h"
#include "engine/render/model.h"
#include "engine/render/texture_mul.h"
#include "platform/display/surface.h"
#include "tests/support/persist_roundtrip.h"
#include "tools/model_tools/mod_writer.h"

#include <cctype>
#include <fstream>
#include <iterator>
#include <set>

using render::GTexture;

namespace {

// Colours are 0x00BBGGRR, with red in the low byte.
constexpr std::uint32_t kRed = 0x0000FF, kBlue = 0xFF0000, kWhite = 0xFFFFFF;
constexpr std::uint32_t kMagenta = 0xFF00FF;

// A surface colour (0xAABBGGRR) matches the colour up to the channels' lost bits.
bool Near(std::uint32_t pixel, std::uint32_t color) {
    // Only the three colour bytes are compared; the top byte, alpha, is ignored. A 5-bit channel
    // loses its low three bits, so 0xFF may come back as 0xF8, a difference of 7 and within the
    // limit of 8.
    for (int shift = 0; shift < 24; shift += 8) {
        const int a = static_cast<int>((pixel >> shift) & 0xFF);
        const int b = static_cast<int>((color >> shift) & 0xFF);
        if (a - b > 8 || b - a > 8)
            return false;
    }
    return true;
}

// Textures keep their names in upper case, so error texts show the name that way. The cast to
// unsigned char is needed because toupper is undefined for negative values other than EOF.
std::string Upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

class Textures : public TextureFixture {};

TEST_F(Textures, SoftwareChainLevelsAndBlockSize) {
    // The levels field counts level 0 as well, while texels counts only the levels below it, the
    // ones held in the software chain.
    struct Case {
        int width, height, levels;
        std::size_t texels;
    };
    // The chain halves both sides until one of them is 1 or there are four levels. 256 by 128
    // gives 128x64, 64x32 and 32x16, that is 8192 + 2048 + 512 texels. 2 by 64 stops after 1x32,
    // and 1 by 16 has no lower level at all. 64 by 64 stops at 8x8 because of the limit of four.
    const Case cases[] = {{256, 128, 4, 8192 + 2048 + 512},
                          {2, 64, 2, 32},
                          {1, 16, 1, 0},
                          {64, 64, 4, 1024 + 256 + 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        // The memory count is shared by all textures, so the test compares against its value
        // before and not against 0.
        const std::size_t before = GTexture::GetTextureMemory();
        {
            GTexture texture("blank");
            // With no 3D device set, a new texture is marked for software levels as soon as it is
            // constructed.
            EXPECT_EQ(texture.m_Flags & GTexture::kSoftwareMips, GTexture::kSoftwareMips);
            ASSERT_TRUE(texture.CreateBlank(c.width, c.height, false));
            EXPECT_EQ(texture.GetSoftwareLevelCount(), c.levels);
            EXPECT_EQ(texture.GetSoftwareChainTexels(), c.texels);
            // A 565 texel takes two bytes. Only the lower levels are counted, so the 1 by 16
            // texture adds nothing.
            EXPECT_EQ(GTexture::GetTextureMemory(), before + c.texels * 2);
            EXPECT_EQ(texture.GetDirtyMask(), -2);
            EXPECT_EQ(texture.m_Flags & GTexture::kFromFile, 0u);
        }
        // The texture was destroyed at the end of the inner block and must have given back exactly
        // what it added.
        EXPECT_EQ(GTexture::GetTextureMemory(), before);
    }
    GTexture texture("blank");
    ASSERT_TRUE(texture.CreateBlank(256, 128, false));
    EXPECT_EQ(texture.GetLevelSize(1), GSize(128, 64));
    EXPECT_EQ(texture.GetLevelSize(3), GSize(32, 16));
    EXPECT_EQ(texture.GetLevelSize(9), GSize(32, 16)); // clamped to the chain
    // Pitches are in bytes: level 1 is 128 texels wide, which makes 256, and level 3 is 32 wide,
    // which makes 64.
    EXPECT_EQ(texture.GetLevelPitch(1), 256);
    EXPECT_EQ(texture.GetLevelPitch(3), 64);
}

TEST_F(Textures, LowerLevelsAreRebuiltWhenDirty) {
    GTexture texture("blank");
    ASSERT_TRUE(texture.CreateBlank(8, 8, false));
    // This fill goes to the surface directly and not through the texture. The lower levels are
    // still rebuilt because CreateBlank left them all marked dirty.
    ASSERT_TRUE(texture.GetSurface(0)->Fill(kRed, nullptr, nullptr));
    const std::uint16_t red = texture.GetLevelBits(0)[0];
    texture.ReleaseLevelBits(0);
    // Level 1 was never asked for, but it must be brought up to date on the way, as the mask check
    // below shows.
    const std::uint16_t* level2 = texture.GetLevelBits(2);
    ASSERT_NE(level2, nullptr);
    // Level 2 of an 8 by 8 texture is 2 by 2, so these four texels are the whole level.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(level2[i], red);
    EXPECT_EQ(texture.GetDirtyMask() & 0x7, 0);
    EXPECT_NE(texture.GetDirtyMask() & 0x8, 0); // level 3 is not asked for yet
    texture.ReleaseLevelBits(2);
    // Reading a lower level must not leave level 0 locked once the level has been released.
    EXPECT_EQ(texture.GetSurface(0)->GetLockCount(), 0);

    // A blit into the texture marks every lower level for rebuilding.
    GTexture blue("blue");
    ASSERT_TRUE(blue.CreateBlank(8, 8, false));
    ASSERT_TRUE(blue.GetSurface(0)->Fill(kBlue, nullptr, nullptr));
    EXPECT_TRUE(texture.BlitFromTexture(blue, GPoint(0, 0), nullptr, nullptr));
    EXPECT_EQ(texture.GetDirtyMask(), -2);
    // Level 1 held red from the first build, so another colour here proves that it was built again
    // after the blit.
    EXPECT_NE(texture.GetLevelBits(1)[0], red);
}

TEST_F(Textures, BmpWinsOverMul) {
    // The two wall files differ in colour and image count, so the result shows which one was read.
    // Tile exists only as a .mul file and shows that the other kind is found when there is no
    // .bmp.
    Write("wall.bmp", tools::EncodeMulImage(Filled(8, 8, kRed), tools::kMulBmp24));
    Write("wall.mul",
          tools::WriteMulLayout2({Filled(8, 8, kBlue), Filled(4, 4, kBlue)}, tools::kMulRaw24));
    Write("tile.mul",
          tools::WriteMulLayout2({Filled(8, 8, kBlue), Filled(4, 4, kBlue)}, tools::kMulRaw24));
    files.RebuildSearchPaths();
    GTexture* wall = Load("wall");
    // The .bmp gives one surface. The software chain then counts 8, 4, 2 and 1, four levels with
    // the top one.
    ASSERT_EQ(wall->GetLevelCount(), 1);
    EXPECT_EQ(wall->GetSoftwareLevelCount(), 4);
    EXPECT_TRUE(Near(wall->GetSurface(0)->GetPixel(3, 3), kRed));
    EXPECT_NE(wall->m_Flags & GTexture::kFromFile, 0u);

    // A multi-image file's images are the levels; no software chain is built for them.
    GTexture* tile = Load("tile");
    ASSERT_EQ(tile->GetLevelCount(), 2);
    EXPECT_EQ(tile->GetSoftwareChainTexels(), 0u);
    EXPECT_EQ(tile->GetSurface(1)->GetSize(), GSize(4, 4));
    EXPECT_TRUE(Near(tile->GetSurface(1)->GetPixel(0, 0), kBlue));
}

TEST_F(Textures, MissingFilesFallBackToDefaultThenFail) {
    // With neither the named file nor default.bmp present, the fatal error speaks of the default,
    // the last file tried.
    EXPECT_NE(FatalText([&] { Load("nothing"); }).find("Error opening default.bmp"),
              std::string::npos);
    Write("default.bmp", tools::EncodeMulImage(Filled(4, 4, kWhite), tools::kMulBmp24));
    files.RebuildSearchPaths();
    GTexture* other = Load("other");
    ASSERT_EQ(other->GetLevelCount(), 1);
    // The 4 by 4 size shows that the picture came from default.bmp, as no file named other was
    // written.
    EXPECT_EQ(other->GetSurface(0)->GetSize(), GSize(4, 4));
}

TEST_F(Textures, KeyedTexturesArePointSampled) {
    // Every second texel of every second row is magenta or red; the others are white, so any
    // averaging would show colours level 0 does not have.
    tools::MulPicture p = Filled(8, 8, kWhite);
    // Along these texels the two colours alternate: (0, 0) gives 0 and is magenta, (2, 0) gives 1
    // and is red. The top left texel is therefore magenta, the colour key.
    for (int y = 0; y < 8; y += 2)
        for (int x = 0; x < 8; x += 2)
            p.Set(x, y, ((x + y) / 2) % 2 ? kRed : kMagenta);
    Write("fence.bmp", tools::EncodeMulImage(p, tools::kMulBmp24));
    files.RebuildSearchPaths();
    GTexture* fence = Load("fence");
    // Nothing in the test asks for transparency; the magenta in the picture is what turns it on at
    // loading.
    ASSERT_TRUE(fence->GetSurface(0)->IsTransparent());
    std::set<std::uint16_t> top;
    const std::uint16_t* bits = fence->GetLevelBits(0);
    // The pitch is in bytes, so it is halved to step through 16-bit texels.
    const int pitch = fence->GetLevelPitch(0) / 2;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            top.insert(bits[y * pitch + x]);
    // The key is read back as the surface stores it, which spares the test from assuming its 565
    // value.
    const std::uint16_t key = bits[0];
    fence->ReleaseLevelBits(0);
    for (int level = 1; level <= 2; ++level) {
        const std::uint16_t* texels = fence->GetLevelBits(level);
        const GSize size = fence->GetLevelSize(level);
        // Lower levels are read as one run of texels with no gap between rows, unlike level 0,
        // which is walked by its pitch.
        for (int i = 0; i < size.cx * size.cy; ++i)
            EXPECT_TRUE(top.count(texels[i])) << "level " << level << " texel " << i;
        // The corner texel must stay the key at each level. Averaging it with its white neighbours
        // would turn a see-through spot into a solid colour.
        EXPECT_EQ(texels[0], key);
        fence->ReleaseLevelBits(level);
    }
}

TEST_F(Textures, EveryImageTypeOfBothLayoutsLoads) {
    // Halving 8 by 4 twice would give 2 by 1. The last picture is 2 by 2 on purpose, so its size
    // can only come from its own image.
    const std::vector<tools::MulPicture> pictures = {Filled(8, 4, kRed), Filled(4, 2, kBlue),
                                                     Filled(2, 2, kWhite)};
    int n = 0;
    // The loop runs one step past the last image type, and that extra round writes layout 1, which
    // takes no type.
    for (int type = tools::kMulPng; type <= tools::kMulRaw565 + 1; ++type) {
        SCOPED_TRACE(type);
        // A name already in the table would give back its existing texture, so each round needs a
        // new one to read its own file.
        const std::string name = "multi" + std::to_string(n++);
        Write(name + ".mul", type > tools::kMulRaw565 ? tools::WriteMulLayout1(pictures)
                                                      : tools::WriteMulLayout2(pictures, type));
        files.RebuildSearchPaths();
        GTexture* texture = Load(name.c_str());
        ASSERT_EQ(texture->GetLevelCount(), 3);
        EXPECT_EQ(texture->GetSurface(0)->GetSize(), GSize(8, 4));
        EXPECT_EQ(texture->GetSurface(1)->GetSize(), GSize(4, 2));
        EXPECT_EQ(texture->GetSurface(2)->GetSize(), GSize(2, 2));
        // The far corner is read here and below, which would show an image that was cut short or
        // read from the wrong offset.
        EXPECT_TRUE(Near(texture->GetSurface(2)->GetPixel(1, 1), kWhite));
        EXPECT_TRUE(Near(texture->GetSurface(0)->GetPixel(7, 3), kRed));
    }
}

TEST_F(Textures, TheLastImageOfLayout2RunsToTheEndOfTheFile) {
    // The three images are preceded by 24 bytes: magic, count and image type of four bytes each,
    // then three four-byte offsets. An image's length is the distance to the next offset, and the
    // last one has only the end of the file to go by.
    const std::string bytes = tools::WriteMulLayout2(
        {Filled(4, 4, kRed), Filled(2, 2, kRed), Filled(3, 1, kBlue)}, tools::kMulRaw24);
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const auto images = render::ParseMultiImage(data, bytes.size(), "x.mul");
    ASSERT_EQ(images.size(), 3u);
    EXPECT_EQ(images[0].offset, 24u);
    EXPECT_EQ(images[1].offset, images[0].offset + images[0].length);
    EXPECT_EQ(images[2].offset + images[2].length, bytes.size());
    EXPECT_EQ(images[2].length, 4u + 12u); // height, width, one row of 9 bytes padded to 12
}

TEST_F(Textures, BadMultiImageFilesAreRefused) {
    const std::string good =
        tools::WriteMulLayout2({Filled(2, 2, kRed), Filled(2, 2, kRed)}, tools::kMulRaw24);
    const std::string layout1 = tools::WriteMulLayout1({Filled(2, 2, kRed)});
    // Writes a four-byte value, low byte first, at the given offset of a copy, so each case
    // damages the good file in one place only.
    auto patch = [](std::string s, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            s[at + i] = static_cast<char>(v >> (8 * i));
        return s;
    };
    struct Case {
        const char* what;
        std::string bytes;
        const char* message;
    };
    // A file that is recognised but inconsistent gets this message. A wrong magic or a file cut
    // off in its header gets the other one.
    const char* valid = "is not a valid multi image (MUL) file";
    const char* unknown = "is not a recognized multi image (MUL) file type";
    // In layout 2 the count is at 4, the type at 8 and the offsets from 12, so two images start at
    // 20. Setting the second offset to 20 leaves the first image no bytes, and 8 points back into
    // the header. A count of 0x10000000 needs a table of 0x40000000 bytes. Layout 1 images start
    // at 8; within a BMP, 10 is the pixel offset and 22 the height, so 4000 rows run past the end
    // of the file.
    const Case cases[] = {
        {"magic", "XLUM" + good.substr(4), unknown},
        {"short layout 2", good.substr(0, 15), unknown},
        {"short layout 1", layout1.substr(0, 7), unknown},
        {"count 0", patch(good, 4, 0), valid},
        {"negative count", patch(good, 4, 0x80000000u), valid},
        {"table past the file", patch(good, 4, 0x10000000u), valid},
        {"image type", patch(good, 8, 9), valid},
        {"offset past the file", patch(good, 16, 0x7FFFFFF0u), valid},
        {"offset into the table", patch(good, 12, 8), valid},
        {"offsets going back", patch(good, 16, 20), valid},
        {"layout 1 count", patch(layout1, 4, 2), valid},
        {"layout 1 chained rows", patch(layout1, 8 + 22, 4000), valid},
        {"layout 1 pixel offset", patch(layout1, 8 + 10, 0x7FFFFFFFu), valid},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "bad" + std::to_string(n++);
        Write(name + ".mul", c.bytes);
        files.RebuildSearchPaths();
        const std::string text = FatalText([&] { Load(name.c_str()); });
        // The message must name the file at fault, with the texture's name in upper case and the
        // extension in lower case.
        EXPECT_NE(text.find(Upper(name) + ".mul"), std::string::npos) << text;
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
    }
}

// A 24-bit BMP image that declares any compression is refused by name, whichever image of the
// file it is; the texture is then left without levels.
TEST_F(Textures, ACompressedBmpImageOfAMultiImageFileIsRefused) {
    // This refusal is written to the error file and does not end in a fatal error, so Load still
    // answers a texture and the test has to read the log.
    const std::string errors = dir / "errors.txt";
    engine.SetErrorFile(errors.c_str());
    const std::string good = tools::WriteMulLayout2(
        {Filled(4, 4, kRed), Filled(2, 2, kRed), Filled(1, 1, kRed)}, tools::kMulBmp24);
    // The parser is used to find where each image starts, so the patch below does not depend on
    // sizes worked out by hand.
    const auto images = render::ParseMultiImage(reinterpret_cast<const std::uint8_t*>(good.data()),
                                                good.size(), "x.mul");
    ASSERT_EQ(images.size(), 3u);
    // One refused image costs the texture all its levels, even when the images before it are good.
    // The last case writes compression 0, the valid value, and must load all three levels without
    // a log entry.
    struct Case {
        std::size_t image;
        std::uint32_t compression;
        int levels;
    } cases[] = {{1, 1, 0}, {0, 2, 0}, {2, 3, 0}, {1, 0, 3}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        std::string bytes = good;
        // In a BMP the compression field is at byte 30: 14 bytes of file header and 16 into the
        // info header. It is four bytes long, low byte first.
        for (int i = 0; i < 4; ++i)
            bytes[images[c.image].offset + 30 + i] = static_cast<char>(c.compression >> (8 * i));
        const std::string name = "packed" + std::to_string(n++);
        Write(name + ".mul", bytes);
        files.RebuildSearchPaths();
        EXPECT_EQ(Load(name.c_str())->GetLevelCount(), c.levels);
        std::ifstream in(errors, std::ios::binary);
        const std::string logged((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
        EXPECT_EQ(logged.find(Upper(name) + ".mul is not a valid 24-bit BMP file") !=
                      std::string::npos,
                  c.compression != 0)
            << logged;
    }
}

TEST_F(Textures, BlankMipMappedTexturePersistsWithoutAFile) {
    for (bool text : {false, true}) {
        SCOPED_TRACE(text);
        GTexture saved("canvas");
        ASSERT_TRUE(saved.CreateBlank(64, 64, true));
        // Transparency belongs to the surface and is not set by CreateBlank's arguments, so it is
        // set here to see that it is saved as well.
        saved.GetSurface(0)->SetTransparent(true);
        const std::string data =
            PersistWrite(text, "GTexture", [&](GPersistState& s) { saved.Persist(s); });
        GTexture loaded("canvas"); // no file of that name exists: a load would fail
        PersistRead(data, text, "GTexture", [&](GPersistState& s) { loaded.Persist(s); });
        ASSERT_EQ(loaded.GetLevelCount(), 1);
        EXPECT_TRUE(loaded.IsLoaded());
        EXPECT_EQ(loaded.GetSurface(0)->GetSize(), GSize(64, 64));
        EXPECT_NE(loaded.m_Flags & GTexture::kCanMip, 0u);
        EXPECT_EQ(loaded.m_Flags & GTexture::kFromFile, 0u);
        EXPECT_TRUE(loaded.GetSurface(0)->IsTransparent());
        // The software levels come back too: 64, 32, 16 and 8, cut at the limit of four.
        EXPECT_EQ(loaded.GetSoftwareLevelCount(), 4);
        EXPECT_TRUE(session.backend().ShownBoxes().empty());
    }
}

TEST_F(Textures, TheSeamGivesModelsRealHandles) {
    Write("checker.bmp", tools::EncodeMulImage(Filled(4, 4, kMagenta), tools::kMulBmp24));
    files.RebuildSearchPaths();
    const render::GTextureSeam& seam = render::RenderHooks().textures;
    ASSERT_NE(seam.load, nullptr);
    // Loading through the seam gives a handle only; the file is not read until the first lock.
    const render::GTextureHandle h = seam.load("checker");
    ASSERT_NE(h, 0u);
    // Names are compared without regard to case, so both spellings share one texture and one
    // handle.
    EXPECT_EQ(seam.load("CHECKER"), h);
    EXPECT_STREQ(seam.name(h), "CHECKER");
    GTexture* texture = render::GetTexture(engine, h);
    ASSERT_NE(texture, nullptr);
    EXPECT_FALSE(texture->IsLoaded());
    seam.lock(h);
    EXPECT_TRUE(texture->IsLoaded());
    // The whole picture is magenta, the colour key, so the point in the middle must be
    // see-through. The test asks while the lock holds the texture loaded.
    EXPECT_TRUE(seam.isTransparentAt(h, 0.5f, 0.5f));
    seam.unlock(h);
    EXPECT_EQ(texture->GetLockCount(), 0);
    EXPECT_EQ(render::GetTexture(engine, h + 0x10000), nullptr); // another serial
}

TEST_F(Textures, WithADeviceTheAttachedMipChainIsFilledOnFirstUse) {
    // The device and its texture format must be in place before the texture is constructed,
    // because the choice against software levels is made there.
    SetRenderDevice(std::make_unique<GRenderDevice>());
    GetRenderDevice()->mCanMipmap = true;
    GetDisplayState().mColorTextureFormat = plat::PixelFormat::Rgb565();
    GTexture texture("canvas");
    EXPECT_EQ(texture.m_Flags & GTexture::kSoftwareMips, 0u);
    ASSERT_TRUE(texture.CreateBlank(8, 8, true));
    // No chain memory is used, since the lower levels live in surfaces attached to the top one.
    EXPECT_EQ(texture.GetSoftwareChainTexels(), 0u);
    ASSERT_TRUE(texture.GetSurface(0)->Fill(kRed, nullptr, nullptr));
    const std::uint16_t red = texture.GetLevelBits(0)[0];
    texture.ReleaseLevelBits(0);
    // Asking for the top surface is enough to bring all lower levels up to date, so the mask is 0
    // straight afterwards.
    plat::Surface* top = texture.GetD3DTexture(0);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(texture.GetDirtyMask(), 0);
    // The levels are the mip surfaces the surface layer attached to the top one.
    const int levels = texture.GetSurface(0)->GetMipLevels();
    for (int level = 1; level < levels; ++level) {
        plat::Surface* mip = texture.GetD3DTexture(level);
        ASSERT_NE(mip, nullptr) << level;
        const plat::SurfaceMemory m = mip->Memory();
        EXPECT_EQ(m.width, 8 >> level);
        // The fill touched only the top surface, so red in a lower one proves that it was derived
        // from the top.
        EXPECT_EQ(*reinterpret_cast<const std::uint16_t*>(m.bits), red) << level;
    }
    // One past the last level gives null here, while GetLevelSize clamps such a level to the last
    // one.
    EXPECT_EQ(texture.GetD3DTexture(levels), nullptr);
}

TEST_F(Textures, ModelsLoadWithRealTextureHandlesAndLockThem) {
    Write("checker.bmp", tools::EncodeMulImage(Filled(4, 4, kWhite), tools::kMulBmp24));
    Write("cube.mod", tools::WriteModFile(tools::MakeCubeModel()));
    files.RebuildSearchPaths();
    render::GModel model("cube");
    model.Load();
    ASSERT_GT(model.GetMeshCount(), 0);
    // The model got this handle through the installed seam while loading, so it must name an entry
    // in the engine's own table.
    const render::GTextureHandle h = model.GetMesh(0)->m_Groups[0].m_Texture;
    GTexture* texture = render::GetTexture(engine, h);
    ASSERT_NE(texture, nullptr);
    EXPECT_STREQ(texture->GetName(), "CHECKER");
    model.Lock();
    // Locking the model passes the lock on to its texture, which reads the file and gives it a
    // level. Unlocking must bring the count back to 0, or the texture could never be unloaded as
    // unlocked.
    EXPECT_EQ(texture->GetLockCount(), 1);
    EXPECT_EQ(texture->GetLevelCount(), 1);
    model.Unlock();
    EXPECT_EQ(texture->GetLockCount(), 0);
}
