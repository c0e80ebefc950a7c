// Script commands in a running application: a change of place asked for during an action waits
// for its end and then releases the script; the warp codes; the camera's field of view; random
// numbers; the game-data lookups that refuse what they do not know; a reset of the game's data.
#include "app/actions/dialogue_mgr.h"
#include "app/actions/game_vocabulary.h"
#include "app/actions/locations.h"
#include "app/actions/noun_table.h"
#include "app/actions/verb_table.h"
#include "app/actors/time_blocks.h"
#include "app/ui/layer_mgr.h"
#include "app/world/camera/camera.h"
#include "app/world/game/game_state.h"
#include "app/world/script/generics.h"
#include "app/world/stage/stage_mgr.h"
#include "app/world/story/flag_mgr.h"
#include "app/world/story/score_mgr.h"
#include "engine/core/random.h"
#include "engine/storage/name_tables.h"
#include "tests/app/script_clock_fixture.h"
#include "tests/app/ui_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Calls script commands straight on the application's Generics object and then reads the managers
// they act on. In these tests a command answers 0 when it accepts the request and 1 when it
// refuses, and an answer is carried through an out parameter. Commands that must wait for an
// action are tested by pushing the playing-action state, letting time run, popping it and letting
// time run again. Tests on flags, variables and score call StartGame first, because they need the
// managers of a started game.
class GenericsCommands : public ScriptClockTest {
protected:
    void SetUp() override {
        ScriptClockTest::SetUp();
        InstallGameVocabulary();
        // Read only after the base set-up, which provides the application; the pointer is borrowed
        // from it.
        generics = app->mGenerics;
    }
    void TearDown() override {
        ScriptClockTest::TearDown();
        // The name tables are global, so they are taken out again, and only once the application
        // that may use them has been torn down.
        InstallGameNameTables(nullptr);
    }
    // Turns a place or time code into its id. The lookup's success is not checked, so pass only
    // codes known to the vocabulary.
    static int Code(const char* code, bool location) {
        int id = 0;
        if (location)
            FindLocationByCode(code, id);
        else
            FindTimeBlockByCode(code, id);
        return id;
    }
    Generics* generics = nullptr;
};

TEST_F(GenericsCommands, AChangeOfPlaceDuringAnActionWaitsForItsEndThenReleasesTheScript) {
    StageMgr* stages = app->mStageMgr;
    // The map is a place without a stage: the change itself is quick.
    stages->mInitialized = true;
    stages->mCurrentLocation = Code("cse", true);
    stages->mCurrentTime = Code("212p", false);
    // Stands in for a playing action; the command below must see this state to hold the change
    // back.
    app->mGameState->PushState(kPlayingActionState);
    NotifyLog script;
    GNotification wait(&script, 6);
    // 0 tells the script to wait: its release comes later as code 6 through the notification.
    ASSERT_EQ(generics->SetLocation(&wait, "map"), 0);
    Run(50);
    EXPECT_EQ(stages->GetLocation(), Code("cse", true));
    EXPECT_TRUE(script.mCodes.empty());
    // The held change sits in the waiter, which is what keeps it alive until the action ends.
    EXPECT_EQ(generics->GetWaiter().mState, GenericWaiter::kWaiting);
    app->mGameState->PopState(kPlayingActionState);
    Run(50);
    EXPECT_EQ(stages->GetLocation(), StageMgr::kMapLocation);
    EXPECT_EQ(stages->GetTimeBlock(), Code("212p", false)); // kept
    // Compared as a whole list, so a second release of the same script would fail as well.
    EXPECT_EQ(script.mCodes, std::vector<int>{6});
    EXPECT_EQ(generics->GetWaiter().mState, GenericWaiter::kIdle);
    EXPECT_EQ(generics->GetWaiter().mAction, nullptr);
}

TEST_F(GenericsCommands, HidingTheInventoryDuringAnActionClosesItAfterwards) {
    LayerMgr* layers = app->mLayerMgr;
    EXPECT_EQ(generics->HideInventory(), 1); // not open
    ASSERT_TRUE(layers->OpenLayer(kLayerInventory, 1));
    ASSERT_TRUE(layers->IsLayerOnTop(kLayerInventory));
    app->mGameState->PushState(kPlayingActionState);
    // Accepted with 0 although the layer is still open: the closing is only put off.
    EXPECT_EQ(generics->HideInventory(), 0);
    Run(20);
    EXPECT_TRUE(layers->IsLayerOnTop(kLayerInventory));
    app->mGameState->PopState(kPlayingActionState);
    Run(20);
    EXPECT_FALSE(layers->IsLayerOnTop(kLayerInventory));
    EXPECT_EQ(generics->GetWaiter().mAction, nullptr);
}

TEST_F(GenericsCommands, UnknownPlacesGoOnAtOnce) {
    NotifyLog script;
    GNotification wait(&script, 1);
    EXPECT_EQ(generics->SetLocation(&wait, "zzz"), 1);
    EXPECT_EQ(generics->SetTime(&wait, "999x"), 1);
    // One good half is not enough: "cse" is known, but the unknown time refuses the whole command,
    // so the place is not changed alone.
    EXPECT_EQ(generics->SetLocationTime(&wait, "cse", "nope"), 1);
    // A refused command must leave nothing in the waiter, or a later end of an action would carry
    // it out.
    EXPECT_EQ(generics->GetWaiter().mAction, nullptr);
}

TEST_F(GenericsCommands, WarpTable) {
    struct Case {
        const char* text;
        bool ok;
        const char* location; // "" keeps the current one
        const char* time;
    };
    // The two codes may come in either order and even without a blank between them. Leading blanks
    // are skipped, but a lone code followed by blanks is refused, as is a second word that is no
    // code. Once both codes are read, further text is ignored.
    const Case cases[] = {
        {"cse", true, "cse", ""},         {"  cse 212p", true, "cse", "212p"},
        {"cse212p", true, "cse", "212p"}, {"212p cse", true, "cse", "212p"},
        {"212p", true, "", "212p"},       {"212p zzz", false, "", ""},
        {"cse   ", false, "", ""},        {"", false, "", ""},
        {"   ", false, "", ""},           {"cse 212p and more", true, "cse", "212p"},
        {"#cse", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starting at -1 shows that the parser itself writes 0 for a part the text leaves out:
        // "212p" must give location 0 and the id of the time block.
        int location = -1, block = -1;
        EXPECT_EQ(Generics::ParseWarp(c.text, location, block), c.ok);
        // After a refusal the two outputs are not looked at, so nothing is promised about them.
        if (!c.ok)
            continue;
        EXPECT_EQ(location, *c.location ? Code(c.location, true) : 0);
        EXPECT_EQ(block, *c.time ? Code(c.time, false) : 0);
    }
}

TEST_F(GenericsCommands, TheFieldOfViewIsClampedToADegreeAndAHalfCircle) {
    // NaN belongs here because it compares false with every number; it has to end at the lower
    // limit of 1, just as -5 does.
    const struct {
        float given, kept;
    } cases[] = {{0.0f, 1.0f}, {500.0f, 180.0f}, {60.0f, 60.0f}, {NAN, 1.0f}, {-5.0f, 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        // A value out of range is corrected, not refused: the answer is 0 for 500 too, and 180 is
        // kept.
        EXPECT_EQ(generics->SetCameraFOV(c.given), 0);
        float fov = 0.0f;
        generics->GetCameraFOV(&fov);
        EXPECT_NEAR(fov, c.kept, 0.01f);
    }
}

TEST_F(GenericsCommands, RandomNumbersStayInTheirRangeAndAnEmptyRangeIsRefused) {
    // A fixed seed makes each run draw the same numbers.
    GRandom::Global().Seed(7);
    int value = -1;
    for (int i = 0; i < 200; ++i) {
        // Both ends belong to the range, so 5 to 5 holds one number and must give it each time.
        ASSERT_EQ(generics->GetRandomInt(0, &value, 5, 5), 0);
        ASSERT_EQ(value, 5);
        // The full range of int holds 2^32 numbers, a count that does not fit in 32 bits. The
        // lowest value is written as a subtraction because 2147483648 is no int literal.
        ASSERT_EQ(generics->GetRandomInt(0, &value, -2147483647 - 1, 2147483647), 0);
    }
    value = -1;
    int result = 0;
    // The handler writes 0 before the command runs; the command leaves it and refuses.
    value = 0;
    result = generics->GetRandomInt(0, &value, 6, 5);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(value, 0);
}

TEST_F(GenericsCommands, GameDataRefusesWhatItDoesNotKnow) {
    app->StartGame();
    ASSERT_NE(app->mFlagMgr, nullptr);
    ASSERT_NE(app->mScoreMgr, nullptr);
    int value = 0;
    EXPECT_EQ(generics->GetFlag(0, &value, "Unknown"), 1);
    // -1 names no flag: it is accepted and never set.
    value = 1;
    EXPECT_EQ(generics->GetFlagInt(0, &value, -1), 0);
    EXPECT_EQ(value, 0);
    // Only -1 has the special meaning; other negative numbers are refused.
    EXPECT_EQ(generics->GetFlagInt(0, &value, -2), 1);
    EXPECT_EQ(generics->GetGameVariableInt(0, &value, "Unknown"), 1);
    EXPECT_EQ(generics->SetGameVariableInt("CrateKnocks", 4), 0);
    // Raises the 4 set above to the 5 read back below.
    EXPECT_EQ(generics->IncGameVariableInt("CrateKnocks"), 0);
    EXPECT_EQ(generics->GetGameVariableInt(0, &value, "CrateKnocks"), 0);
    EXPECT_EQ(value, 5);
    // The count used as an index lies one past the last entry and must be refused.
    EXPECT_EQ(generics->GetChatCountInt(0, &value, FlagMgr::kChatCount), 1);
    EXPECT_EQ(generics->ChangeScore("NoSuchEvent"), 1);
    EXPECT_EQ(app->mScoreMgr->GetScore(), 0);
    EXPECT_FALSE(app->mScoreMgr->Award(-1));
    EXPECT_FALSE(app->mScoreMgr->Award(1 << 20));
}

TEST_F(GenericsCommands, ResettingTheGameDataClearsTheStoryTopicsAndScoreButKeepsTheRest) {
    app->StartGame();
    ASSERT_NE(app->mDialogueMgr, nullptr);
    const int crate = NounTable::GetId("CRATE"), open = VerbTable::GetId("OPEN");
    int value = 0;
    ASSERT_EQ(generics->SetFlag("CrateOpened"), 0);
    ASSERT_EQ(generics->SetGameVariableInt("CrateKnocks", 4), 0);
    ASSERT_EQ(generics->SetNounVerbCount("CRATE", "OPEN", 3), 0);
    // Entered in the record by hand, with the same four key parts that WasTopicUsed is asked for
    // after the reset.
    app->mDialogueMgr->mLinesPlayed[DialogueKey{crate, open, 0, false}] = LinesPlayedRecord{};
    ASSERT_TRUE(app->mScoreMgr->Award(7));
    // Noted before the reset: the reset clears the points won, not the total that can be won.
    const int maxScore = app->mScoreMgr->GetMaxScore();
    ASSERT_EQ(generics->AddCaseLogic("CRATE_OPEN", "GetFlag(\"CrateOpened\") == 0"), 0);
    ASSERT_EQ(generics->CommitCaseLogic(), 0);
    const int program = app->mFlagMgr->GetProgram();

    EXPECT_EQ(generics->ResetGameData(), 0);
    // The flag's name is still known after the reset, hence 0 here; only its value is cleared.
    EXPECT_EQ(generics->GetFlag(0, &value, "CrateOpened"), 0);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(generics->GetGameVariableInt(0, &value, "CrateKnocks"), 0);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(generics->GetNounVerbCount(0, &value, "CRATE", "OPEN"), 0);
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(app->mDialogueMgr->WasTopicUsed(crate, open, 0, false));
    EXPECT_EQ(app->mScoreMgr->GetScore(), 0);
    EXPECT_FALSE(app->mScoreMgr->IsSet(7));
    EXPECT_EQ(app->mScoreMgr->GetMaxScore(), maxScore);
    // The compiled case logic belongs to the stage, not to the story: it stays.
    EXPECT_EQ(app->mFlagMgr->GetProgram(), program);
    // Without this, two handles of -1 would be equal as well and the check above would prove
    // nothing.
    EXPECT_NE(program, -1);
}

} // namespace
