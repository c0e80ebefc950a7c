// A quick save of the storeroom in the afternoon, where the story saves, loaded back as the
// player's F6 loads it: a damaged thumbnail costs the picture and not the game, and the
// progress screen waits for no refresh of the display.
#include "engine/display/sprite.h"
#include "engine/display/surface.h"
#include "engine/savegame/save_game.h"
#include "engine/savegame/save_game_header.h"
#include "platform/display/display_host.h"
#include "platform/os/backend.h"
#include "tests/app/demo_run_fixture.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";

// Whether every pixel of the sprite is black.
bool AllBlack(std::uint32_t sprite) {
    GSprite* s = GetEngine()->GetSprite(sprite);
    GSurface* surface = s != nullptr ? s->GetSurface() : nullptr;
    if (surface == nullptr)
        return false;
    const std::uint16_t* pixels = surface->Lock(kLockRead);
    if (pixels == nullptr)
        return false;
    bool black = true;
    for (int y = 0; y < surface->GetHeight() && black; ++y)
        for (int x = 0; x < surface->GetWidth() && black; ++x)
            black = pixels[static_cast<std::size_t>(y) * (surface->GetPitch() / 2) + x] == 0;
    surface->Unlock();
    return black;
}

void PutBigEndian(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
}

// The thumbnail's header chunk claiming `width` x `height`, its check sum made right, so that
// only the size tells it apart from the thumbnail it was.
std::string Claiming(std::string save, std::size_t png, std::uint32_t width, std::uint32_t height) {
    const std::size_t chunk = png + 8; // length, "IHDR", 13 bytes of data, CRC
    PutBigEndian(save, chunk + 8, width);
    PutBigEndian(save, chunk + 12, height);
    const auto* type = reinterpret_cast<const Bytef*>(save.data() + chunk + 4);
    PutBigEndian(save, chunk + 21, static_cast<std::uint32_t>(crc32(0, type, 17)));
    return save;
}

class QuickLoadRun : public DemoRoomRun {
protected:
    // The storeroom saved by F5's own path; its bytes.
    std::string SaveTheStoreroom(GameEngine*& game) {
        game = StartInTheStoreroom();
        if (game == nullptr || !game->QuickSave())
            return {};
        return ReadBytes(mGame / "quicksave.tq5");
    }
};

TEST_F(QuickLoadRun, ADamagedThumbnailIsBlackAndTheGameLoads) {
    GameEngine* game = nullptr;
    const std::string good = SaveTheStoreroom(game);
    ASSERT_FALSE(good.empty()) << Boxes();
    const std::size_t png = good.find(std::string(kPngSignature, 8));
    ASSERT_NE(png, std::string::npos);
    const int storeroom = GetApp()->mStageMgr->GetLocation();
    {
        SaveGameHeader header;
        ASSERT_TRUE(ReadSaveHeader(game->QuickSavePath(), header));
        ASSERT_FALSE(AllBlack(header.GetThumbnail())) << "the saved screen is a picture";
    }
    std::string header = good, rows = good;
    header[png + 17] ^= 0x01;           // the width's low byte: the header chunk's check sum fails
    rows[png + 8 + 25 + 8 + 4] ^= 0x01; // well into the first data chunk's rows
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"its PNG header damaged", header},
        {"its rows damaged", rows},
        {"claiming 8192 x 8192", Claiming(good, png, 8192, 8192)},
        {"claiming 161 x 120", Claiming(good, png, 161, 120)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mGame.Write("quicksave.tq5", c.bytes);
        SaveGameHeader read;
        ASSERT_TRUE(ReadSaveHeader(game->QuickSavePath(), read));
        EXPECT_TRUE(AllBlack(read.GetThumbnail()));
        const std::size_t boxes = session.backend().ShownBoxes().size();
        ASSERT_TRUE(game->QuickLoad()) << Boxes();
        EXPECT_TRUE(game->GetLoadJournal().mSuccess);
        EXPECT_EQ(session.backend().ShownBoxes().size(), boxes) << Boxes();
        EXPECT_EQ(GetApp()->mStageMgr->GetLocation(), storeroom);
        Frame(*game, 20);
    }
}

// A quick save and a quick load on a display paced at 60 refreshes a second: their progress
// screens show every step at once, so the two wait for a handful of refreshes at most, not for
// one a step.
TEST_F(QuickLoadRun, ProgressStepsWaitForNoRefresh) {
    GameEngine* game = StartInTheStoreroom();
    ASSERT_NE(game, nullptr);
    auto* host = dynamic_cast<plat::MemoryDisplayHost*>(&plat::GetBackend().Display());
    ASSERT_NE(host, nullptr);
    host->SetRealTimeRefresh(60);
    const int before = host->RefreshWaits();
    const bool saved = game->QuickSave();
    const int afterSave = host->RefreshWaits();
    const bool loaded = saved && game->QuickLoad();
    const int afterLoad = host->RefreshWaits();
    host->SetRealTimeRefresh(0);
    ASSERT_TRUE(saved) << Boxes();
    ASSERT_TRUE(loaded) << Boxes();
    EXPECT_LE(afterSave - before, 2);
    EXPECT_LE(afterLoad - afterSave, 2);
}

} // namespace
