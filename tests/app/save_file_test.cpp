// The save file the running demo game writes: its objects' zlib stream, its thumbnail's PNG and
// what that thumbnail shows, read back from the file the game's own save procedure wrote.
#include "app/screens/progress_reporter.h"
#include "app/ui/interface_mgr.h"
#include "engine/core/control.h"
#include "engine/core/region.h"
#include "engine/savegame/save_game.h"
#include "engine/savegame/save_game_header.h"
#include "engine/savegame/save_packing.h"
#include "engine/storage/compression.h"
#include "tests/app/demo_run_fixture.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";

unsigned Byte(const std::string& bytes, std::size_t at) {
    return static_cast<unsigned char>(bytes[at]);
}

std::uint32_t BigEndian(const std::string& bytes, std::size_t at) {
    return Byte(bytes, at) << 24 | Byte(bytes, at + 1) << 16 | Byte(bytes, at + 2) << 8 |
           Byte(bytes, at + 3);
}

// The compression level zlib's two header bytes name: 0 fastest (level 1), 1 fast (2-5),
// 2 default (level 6), 3 slowest (7-9); -1 when they are no zlib header.
int ZlibLevelField(const std::string& bytes, std::size_t at) {
    if (bytes.size() < at + 2 || Byte(bytes, at) != 0x78 ||
        (Byte(bytes, at) * 256 + Byte(bytes, at + 1)) % 31 != 0)
        return -1;
    return static_cast<int>(Byte(bytes, at + 1) >> 6);
}

// The little-endian size field the binary header records, followed by its checksum of 0.
std::string SizeField(std::size_t size) {
    std::string field;
    for (int shift = 0; shift < 32; shift += 8)
        field += static_cast<char>((size >> shift) & 0xFF);
    return field + std::string(4, '\0');
}

// The thumbnail's PNG as the save's header holds it: its header chunk and its image data.
struct Png {
    std::string header;
    std::string data;
};

// The first PNG stream in the save's header (before `end`), chunk by chunk up to its end chunk.
bool FindPng(const std::string& save, std::size_t end, Png& png) {
    std::size_t at = save.find(std::string(kPngSignature, 8));
    if (at == std::string::npos || at >= end)
        return false;
    for (at += 8; at + 12 <= save.size();) {
        const std::uint32_t length = BigEndian(save, at);
        const std::string type = save.substr(at + 4, 4);
        if (at + 12 + length > save.size())
            return false;
        const std::string body = save.substr(at + 8, length);
        if (type == "IHDR")
            png.header = body;
        else if (type == "IDAT")
            png.data += body;
        else if (type == "IEND")
            return png.header.size() == 13 && !png.data.empty();
        at += 12 + length;
    }
    return false;
}

// The share of the two thumbnails' pixels that are alike.
double Alike(Ventrix& engine, std::uint32_t a, std::uint32_t b) {
    int same = 0;
    for (int y = 0; y < SaveGameHeader::kThumbHeight; ++y)
        for (int x = 0; x < SaveGameHeader::kThumbWidth; ++x)
            same += engine.GetSpritePixel(a, x, y) == engine.GetSpritePixel(b, x, y) ? 1 : 0;
    return double(same) / (SaveGameHeader::kThumbWidth * SaveGameHeader::kThumbHeight);
}

} // namespace

// The game's binary save holds its objects as one zlib stream deflated at level 6 (the level
// its header names, and the bytes the save's deflater makes of those objects at that level). A
// save whose objects an earlier build deflated at the fastest level loads all the same.
TEST_F(DemoRoomRun, ASavesObjectsAreDeflatedAtLevelSixAndAFastestLevelSaveStillLoads) {
    GameEngine* game = StartInTheStoreroom();
    ASSERT_NE(game, nullptr) << Boxes();
    const int room = GetApp()->mStageMgr->GetLocation();
    const std::string path = mGame / "six.tq5";
    ASSERT_TRUE(game->SaveGame(path, "level six", true, 0)) << Boxes();
    const std::string save = ReadBytes(path);
    SaveGameHeader header;
    ASSERT_TRUE(ReadSaveHeader(path, header));
    ASSERT_TRUE(header.mCompressed);
    const std::size_t data = header.mDataOffset;
    ASSERT_LT(data, save.size());
    EXPECT_EQ(ZlibLevelField(save, data), 2) << "the level named is not 6";
    std::string objects;
    ASSERT_TRUE(
        InflateWhole(save.data() + data, save.size() - data, std::size_t(1) << 28, objects));
    EXPECT_EQ(DeflateWhole(objects.data(), objects.size()), save.substr(data));

    // The same objects at the fastest level, the header's size made the file's again.
    std::string fastest(static_cast<std::size_t>(ZlibCompressBound(int(objects.size()))), '\0');
    const int n =
        ZlibCompress(fastest.data(), int(fastest.size()), objects.data(), int(objects.size()), 1);
    ASSERT_GT(n, 0);
    fastest.resize(static_cast<std::size_t>(n));
    ASSERT_EQ(ZlibLevelField(fastest, 0), 0);
    std::string earlier = save.substr(0, data) + fastest;
    const std::size_t size = earlier.find(SizeField(save.size()));
    ASSERT_LT(size, data);
    earlier.replace(size, 8, SizeField(earlier.size()));
    mGame.Write("fastest.tq5", earlier);
    ASSERT_TRUE(game->LoadGame(mGame / "fastest.tq5")) << Boxes();
    EXPECT_TRUE(game->GetLoadJournal().mSuccess);
    EXPECT_EQ(GetApp()->mStageMgr->GetLocation(), room);
}

// The thumbnail a save carries is the game as the player left it, taken before the progress
// screen covers it; it is a 24-bit PNG of 160x120 deflated at level 6 with the PNG filters
// chosen row by row (not every row left unfiltered).
TEST_F(DemoRoomRun, ASavesThumbnailShowsTheGameNotTheProgressScreenAsALevelSixFilteredPng) {
    GameEngine* game = StartInTheStoreroom();
    ASSERT_NE(game, nullptr) << Boxes();
    // The game as the player sees it, and the same screen under the save's progress screen.
    SaveGameHeader shown, covered;
    shown.CaptureThumbnail();
    {
        const ProgressReporter progress(true);
        covered.CaptureThumbnail();
    }
    ASSERT_LT(Alike(*game, shown.GetThumbnail(), covered.GetThumbnail()), 0.9)
        << "the progress screen does not cover the game: the test shows nothing";
    const std::string path = mGame / "thumb.tq5";
    ASSERT_TRUE(game->SaveGame(path, "thumbnail", true, 0)) << Boxes();
    SaveGameHeader saved;
    ASSERT_TRUE(ReadSaveHeader(path, saved));
    EXPECT_GT(Alike(*game, saved.GetThumbnail(), shown.GetThumbnail()), 0.97);
    EXPECT_LT(Alike(*game, saved.GetThumbnail(), covered.GetThumbnail()), 0.9);

    Png png;
    ASSERT_TRUE(FindPng(ReadBytes(path), saved.mDataOffset, png));
    EXPECT_EQ(BigEndian(png.header, 0), 160u);
    EXPECT_EQ(BigEndian(png.header, 4), 120u);
    EXPECT_EQ(Byte(png.header, 8), 8u);  // bit depth
    EXPECT_EQ(Byte(png.header, 9), 2u);  // colour type: RGB
    EXPECT_EQ(Byte(png.header, 12), 0u); // not interlaced
    EXPECT_EQ(ZlibLevelField(png.data, 0), 2) << "the level named is not 6";
    std::string rows;
    ASSERT_TRUE(InflateWhole(png.data.data(), png.data.size(), std::size_t(1) << 20, rows));
    constexpr std::size_t kRow = 1 + 160 * 3;
    ASSERT_EQ(rows.size(), kRow * 120);
    std::set<unsigned> filters;
    for (std::size_t row = 0; row < 120; ++row)
        filters.insert(Byte(rows, row * kRow));
    EXPECT_GT(filters.size(), 1u) << "every row has the same filter: " << *filters.begin();
}

// The progress screen of a save puts back the screen it covered and asks the game for three
// whole-screen frames: the frames after a save draw the whole screen three times, then only
// what changes.
TEST_F(DemoRoomRun, ASavesProgressScreenGivesTheScreenBackWithThreeWholeFrames) {
    // Writes down the part of the screen each frame asks it to draw.
    class DrawRecorder : public Control {
    public:
        explicit DrawRecorder(const GRect& rect) : Control(rect) { Show(true); }
        void Draw(std::uint32_t target, const GRegion* clip) override {
            GRect bounds = clip != nullptr && !clip->IsEmpty() ? (*clip)[0] : GetRect();
            if (clip != nullptr)
                for (const GRect& r : *clip)
                    bounds =
                        GRect(std::min(bounds.left, r.left), std::min(bounds.top, r.top),
                              std::max(bounds.right, r.right), std::max(bounds.bottom, r.bottom));
            drawn.push_back(bounds);
            Control::Draw(target, clip);
        }
        std::vector<GRect> drawn;
    };
    GameEngine* game = StartInTheStoreroom();
    ASSERT_NE(game, nullptr) << Boxes();
    DrawRecorder recorder(GetScreenRect());
    Layer* top = GetApp()->mInterfaceMgr->GetCurrentLayer();
    top->AddChild(&recorder);
    for (int i = 0; i < 5; ++i)
        Frame(*game, 20);
    ASSERT_TRUE(game->SaveGame(mGame / "redraw.tq5", "redraw", true, 0)) << Boxes();
    // What each of the next five frames drew, as "left,top,right,bottom" of its bounds.
    std::string seen;
    for (int i = 0; i < 5; ++i) {
        recorder.drawn.clear();
        Frame(*game, 20);
        for (const GRect& r : recorder.drawn)
            seen += std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                    std::to_string(r.right) + "," + std::to_string(r.bottom) + " ";
        seen += "| ";
    }
    top->RemoveChild(&recorder);
    ASSERT_EQ(GetScreenRect(), GRect(0, 0, 640, 480));
    EXPECT_EQ(seen, "0,0,640,480 | 0,0,640,480 | 0,0,640,480 | | | ");
}
