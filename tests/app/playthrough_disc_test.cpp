// The insert-disc prompt played from its journal: Wren goes up to the hall, through its fifth
// door into the music room, and opens the far door beyond the shelf; the vault behind it is on
// a disc the demo never shipped, so the prompt stands over the frozen music room, the replay's
// later input comes due through the wait as the player's did, and closing the window ends the
// program cleanly.
#include "tests/app/playthrough_run.h"

#include "app/actors/actor.h"
#include "app/ui/layer_mgr.h"
#include "app/world/game/game_engine.h"
#include "app/world/stage/scene.h"
#include "app/world/stage/scene_data.h"
#include "engine/core/ventrix.h"
#include "engine/storage/composite_file_mgr.h"
#include "engine/storage/g_config_file.h"
#include "platform/os/message_queue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Where Wren stands when the window is closed, when she is not at the far door: the door's
// near approach stops her within reach of its spot in the music room, not on it, and the room's
// middle where she stood before is five times as far.
std::string WrenAwayFromTheFarDoor() {
    Scene* scene = Scene::mpCurrentScene;
    SceneData* data = scene != nullptr ? scene->GetSceneData() : nullptr;
    Actor* wren = data != nullptr ? data->GetEgo() : nullptr;
    if (wren == nullptr)
        return "Wren is nowhere";
    const GVector3 at = wren->GetWalkerPosition();
    if (std::hypot(at.x - 56.0f, at.z - 332.0f) < 48.0f)
        return {};
    return "Wren is at (" + std::to_string(at.x) + ", " + std::to_string(at.z) +
           "), not at the far door";
}

// What is wrong with the third disc as the shipped game sees it: the disc map must put the
// vault's scene file on it, and none of its files may be found without it, or the vault would
// open without the disc.
std::string ThirdDiscFault() {
    GameEngine* game = GetGameEngine();
    GConfigFile* discs = game->GetDiscMap();
    if (discs == nullptr || !discs->HasSection("Disc3"))
        return "the disc map names no third disc";
    discs->SetSection("Disc3");
    std::string found;
    bool vault = false;
    GConfigFile::KeyIter it;
    for (const char* file = discs->GetFirstKey(it); file != nullptr; file = discs->GetNextKey(it)) {
        vault = vault || std::string(file) == "vlt.sif";
        if (game->GetFileMgr()->Exists(file))
            found += std::string(" ") + file;
    }
    if (!vault)
        return "the disc map does not put the vault on the third disc";
    return found.empty() ? found : "shipped with the game:" + found;
}

// What the player saw when closing the window, written where the test reads it: the child
// replaying the journal is another process.
struct CloseWatch {
    Playthrough* play = nullptr;
    std::string verdict;
    bool seen = false;
};

bool OnClose(plat::HWND, plat::UINT message, plat::WPARAM, plat::LPARAM, void* context,
             plat::LRESULT*) {
    auto* watch = static_cast<CloseWatch*>(context);
    if (message == plat::WM_CLOSE && !watch->seen) {
        watch->seen = true;
        std::string verdict = "prompt";
        if (const auto looks = watch->play->LooksLike("disc_prompt.png"); !looks)
            verdict = looks.message();
        else if (const std::string away = WrenAwayFromTheFarDoor(); !away.empty())
            verdict = away;
        std::ofstream(watch->verdict) << verdict;
    }
    // Only looked at: the close goes on to the game.
    return false;
}

TEST(JournalDisc, TheMusicRoomsFarDoorAsksForTheThirdDiscAndTheCloseEndsTheProgram) {
    TempDir game;
    CloseWatch watch;
    watch.verdict = game / "seen_at_close.txt";
    const std::vector<std::string> held = {"CAMERA", "LIPSTICK", "FINGERPRINT_KIT", "LSR"};
    // In the music room, its welcome played, Wren on her way to the far door.
    const std::vector<PlayCheckpoint> played = {
        {62000, kLayerScene, "fam", "212p", held, {{"FamWelcomed", true}}, 0}};
    // The close is watched from here on.
    const AtCheckpoint watchTheClose = [&](Playthrough& play, const PlayCheckpoint&) {
        Ventrix* engine = GetEngine();
        if (engine == nullptr)
            return ::testing::AssertionFailure() << "no engine";
        if (const std::string fault = ThirdDiscFault(); !fault.empty())
            return ::testing::AssertionFailure() << fault;
        watch.play = &play;
        engine->AddWindowHook(&OnClose, &watch, true, 0);
        return ::testing::AssertionSuccess();
    };
    EXPECT_EQ(RunInChild(game, "-window -nosound", "disc.jrn", played, true, {}, watchTheClose,
                         Replayed::kAsAPlayerDoes),
              0);
    std::ifstream in(watch.verdict);
    std::stringstream seen;
    seen << in.rdbuf();
    EXPECT_EQ(seen.str(), "prompt") << "the window was never closed over the prompt";
}

} // namespace
