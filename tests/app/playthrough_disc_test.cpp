// The insert-disc prompt played from its journal: in the cellar of a new game the console asks
// for the files of a disc the demo never shipped; the prompt stands over the frozen cellar, the
// replay's later input comes due through the wait as the player's did, and closing the window
// ends the program cleanly.
#include "tests/app/playthrough_run.h"

#include "app/ui/layer_mgr.h"
#include "engine/core/ventrix.h"
#include "platform/os/message_queue.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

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
        const auto looks = watch->play->LooksLike("disc_prompt.png");
        std::ofstream(watch->verdict) << (looks ? std::string("prompt") : looks.message());
    }
    // Only looked at: the close goes on to the game.
    return false;
}

TEST(JournalDisc, TheInsertDiscPromptWaitsThroughTheReplayAndTheCloseEndsTheProgram) {
    TempDir game;
    CloseWatch watch;
    watch.verdict = game / "seen_at_close.txt";
    const std::vector<std::string> held = {"CAMERA", "LIPSTICK", "FINGERPRINT_KIT", "LSR"};
    const std::vector<PlayCheckpoint> played = {{5400, kLayerScene, "cse", "212p", held, {}, 0}};
    // In the cellar before the console: the close is watched from here on.
    const AtCheckpoint watchTheClose = [&](Playthrough& play, const PlayCheckpoint&) {
        Ventrix* engine = GetEngine();
        if (engine == nullptr)
            return ::testing::AssertionFailure() << "no engine";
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
