// Eye sprites over a change of place: the grids of the eyes of actors left behind are let go,
// those of the actors at the new place are kept.
#include "tests/app/playthrough_run.h"

#include "app/actors/character_table.h"
#include "app/actors/eye_sprite_hooks.h"
#include "app/ui/layer_mgr.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Each sprite's grid kept, or not, as given.
::testing::AssertionResult EyesKept(const std::vector<std::pair<std::string, bool>>& eyes) {
    const EyeSpriteTable* table = GetEyeSpriteTable();
    if (table == nullptr)
        return ::testing::AssertionFailure() << "no eye sprite table";
    for (const auto& [name, kept] : eyes)
        if (table->IsPrepared(name) != kept)
            return ::testing::AssertionFailure()
                   << name << (kept ? " is not kept" : " is kept after its actor left");
    return ::testing::AssertionSuccess();
}

PlayCheckpoint InPlace(std::uint32_t at, const char* location,
                       const std::vector<std::string>& items) {
    return {at, kLayerScene, location, "212p", items, {}, 0};
}

// The hall's journal: up from the cellar into the hall, through the east door into the library
// where Tobiah reads, and later back out to the hall.
TEST(JournalHall, LeavingTheLibraryLetsGoOfTobiahsEyesAndKeepsWrens) {
    TempDir game;
    // By then Tobiah has given Wren his candle and matches, and she has lit the candle.
    const std::vector<std::string> withCandle = {"MATCHES",         "CAMERA",     "LIPSTICK",
                                                 "FINGERPRINT_KIT", "LIT_CANDLE", "LSR"};
    const std::vector<Moment> moments = {
        {InPlace(40000, "lib", {"CAMERA", "LIPSTICK", "FINGERPRINT_KIT", "LSR"}),
         [] {
             return EyesKept({{"toby_eye", true}, {"ego_eye", true}});
         }},
        {InPlace(120000, "hal", withCandle),
         [] {
             return EyesKept({{"toby_eye", false}, {"ego_eye", true}});
         }},
    };
    EXPECT_EQ(RunMoments(game, "-window", "hall.jrn", moments), 0);
}

} // namespace
