// What a new player meets in the storeroom, played from its journal (storeroom.play): Tobiah
// stands on the floor beside the trapdoor, not on its lid; the room seen from the east and from
// over the south wall looks as its pictures do (the fence's light falls through its gaps, the
// glass pane is a pale tint); and the talk with Madame Roux is seen close on her, her topics
// offered above her head, inside the screen, where they hide nothing of her.
#include "tests/app/playthrough_run.h"

#include "app/actions/noun_table.h"
#include "app/actors/actor.h"
#include "app/actors/actor_walker.h"
#include "app/anim/animator.h"
#include "app/screens/verb_chooser.h"
#include "app/ui/layer_mgr.h"
#include "app/world/game/app.h"
#include "app/world/stage/scene.h"
#include "app/world/stage/viewport.h"
#include "engine/core/string_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> kStoreroomStartItems = {"CAMERA", "LIPSTICK", "FINGERPRINT_KIT",
                                                       "LSR"};

PlayCheckpoint InTheStoreroom(std::uint32_t at) {
    return PlayCheckpoint{at, kLayerScene, "dmo", "202p", kStoreroomStartItems, {}, 0};
}

Actor* StoreroomActor(const char* noun) {
    App* app = GetApp();
    return app != nullptr && app->mAnimator != nullptr
               ? app->mAnimator->FindActorByNoun(NounTable::GetId(noun))
               : nullptr;
}

// Whether the player's pointer at that point of the screen is over Madame Roux's figure.
bool OverRoux(GPoint point) {
    std::string name, second;
    GVector3 hit;
    return Scene::mpCurrentScene != nullptr &&
           Scene::mpCurrentScene->GetViewport()->Pick(point, name, second, hit) ==
               Viewport::kPickModel &&
           IsEqualNoCase(name.c_str(), "roux");
}

// Tobiah stands on the floor, clear of the trapdoor's lid (x 392..456, z 72..136) by his
// collision radius: on the lid he stood on a board, leaning out over the corner.
::testing::AssertionResult TobiahStandsOffTheTrapdoor() {
    Actor* toby = StoreroomActor("TOBIAH");
    if (toby == nullptr || toby->mpWalkerMgr == nullptr)
        return ::testing::AssertionFailure() << "Tobiah is not in the storeroom";
    const GVector3 at = toby->mpWalkerMgr->GetPosition();
    const float radius = toby->mpWalkerMgr->GetCollisionRadius();
    const float dx = std::max({392.0f - at.x, at.x - 456.0f, 0.0f});
    const float dz = std::max({72.0f - at.z, at.z - 136.0f, 0.0f});
    if (std::hypot(dx, dz) < radius || std::fabs(at.y) > 0.01f)
        return ::testing::AssertionFailure() << "Tobiah stands at (" << at.x << ", " << at.y << ", "
                                             << at.z << "), on or against the trapdoor's lid";
    return ::testing::AssertionSuccess();
}

// The topics are offered above Madame Roux's head: their row lies inside the screen, no point
// of it is over her, and right below it, between its ends, she stands.
::testing::AssertionResult TheTopicsStandAboveRoux() {
    VerbChooser* chooser = VerbChooser::GetCurrent();
    if (chooser == nullptr || !chooser->mbTopics)
        return ::testing::AssertionFailure() << "no topics are offered";
    const GRect row = chooser->GetRect();
    if (row.left < 0 || row.top < 0 || row.right > 640 || row.bottom > 480)
        return ::testing::AssertionFailure()
               << "the topics stand off the screen at (" << row.left << ", " << row.top << ")-("
               << row.right << ", " << row.bottom << ")";
    for (int y = row.top; y < row.bottom; y += 2)
        for (int x = row.left; x < row.right; x += 2)
            if (OverRoux(GPoint(x, y)))
                return ::testing::AssertionFailure()
                       << "the topics cover Madame Roux at (" << x << ", " << y << ")";
    int below = 0;
    for (int y = row.bottom; y < row.bottom + 48; y += 4)
        for (int x = row.left; x < row.right; x += 4)
            below += OverRoux(GPoint(x, y)) ? 1 : 0;
    if (below < 20)
        return ::testing::AssertionFailure()
               << "Madame Roux is not right below the topics (" << below << " points over her)";
    return ::testing::AssertionSuccess();
}

TEST(JournalStoreroom, TobiahStandsOffTheTrapdoorAndRouxsTopicsStandAboveHerInHerCloseView) {
    TempDir game;
    std::vector<PlayCheckpoint> checkpoints = {
        // The room from the east, Tobiah beside the trapdoor.
        InTheStoreroom(23000),
        // From over the south wall: the glass pane and the fence.
        InTheStoreroom(26000),
        // Close on Madame Roux, her topics offered.
        InTheStoreroom(50000),
        // The talk over, the room from the east again.
        InTheStoreroom(54000),
    };
    const Pictures pictures = {
        {23000, "journal_storeroom_east.png"},
        {26000, "journal_storeroom_south.png"},
        {50000, "journal_storeroom_topics.png"},
    };
    const AtCheckpoint reached = [](Playthrough&, const PlayCheckpoint& checkpoint) {
        switch (checkpoint.at) {
        case 23000:
            return TobiahStandsOffTheTrapdoor();
        case 50000:
            return TheTopicsStandAboveRoux();
        case 54000:
            return VerbChooser::IsOpen()
                       ? ::testing::AssertionFailure() << "the topics are still offered"
                       : ::testing::AssertionSuccess();
        default:
            return ::testing::AssertionSuccess();
        }
    };
    EXPECT_EQ(RunInChild(game, "-window -nosound", "storeroom.jrn", checkpoints, false, pictures,
                         reached),
              0);
}

} // namespace
