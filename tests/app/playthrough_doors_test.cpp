// The ways out a player must be able to see, played from their journal: the study's desk has the
// screens' exit button drawn at its foot, and Escape, its key, leaves the desk for the hall; the
// gallery's south door stands in its frame at the foot of the view, and through it Wren goes
// back to the hall.
#include "tests/app/playthrough_run.h"

#include "app/ui/layer_mgr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::vector<std::string> kStartItems = {"CAMERA", "LIPSTICK", "FINGERPRINT_KIT", "LSR"};

PlayCheckpoint In(std::uint32_t at, const char* location, int layer = kLayerScene) {
    return PlayCheckpoint{at, layer, location, "212p", kStartItems, {}, 0};
}

TEST(JournalDoors, TheDesksExitAndTheGallerysSouthDoorAreDrawnAndLeadBackToTheHall) {
    TempDir game;
    // Measured: the desk shows from 32.5 s; Escape at 36 s leaves it; the gallery shows from
    // 52 s; the click on its door at 54 s takes Wren back to the hall by 54.5 s.
    const std::vector<PlayCheckpoint> checkpoints = {
        In(34000, "wid", kLayerInset),
        In(38000, "hal"),
        In(53000, "cst"),
        In(58000, "hal"),
    };
    const Pictures pictures = {{34000, "journal_desk_exit.png"},
                               {53000, "journal_gallery_door.png"}};
    EXPECT_EQ(RunInChild(game, "-window -nosound", "doors.jrn", checkpoints, true, pictures), 0);
}

} // namespace
