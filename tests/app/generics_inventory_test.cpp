// Script commands on held items and the flat screens: who holds what after a take or a
// combination, the inventory, close-up and LSR screens, insets with their plates, and the
// death and finished screens.
#include "app/actions/action_mgr.h"
#include "app/actions/game_vocabulary.h"
#include "app/actions/locations.h"
#include "app/actors/time_blocks.h"
#include "app/screens/lsr_layer.h"
#include "app/ui/layer_mgr.h"
#include "app/world/script/generics.h"
#include "app/world/stage/inset.h"
#include "app/world/stage/plate.h"
#include "app/world/stage/stage.h"
#include "app/world/stage/stage_mgr.h"
#include "app/world/story/flag_mgr.h"
#include "app/world/story/flag_tables.h"
#include "engine/storage/name_tables.h"
#include "tests/app/ui_fixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Runs the commands on items, inventory screens, insets and plates, and compares their answers, 0
// for done and 1 for refused, with the flags, the layer stack and the inset on show. Who takes or
// holds an item depends on the ego, so the fixture puts its own world into ActionMgr, where a test
// sets the ego by noun number. Item rows start as not placed, which gives each test the same
// ground. The borrowed global state, meaning the world and the name tables, is put back on
// teardown.
constexpr int kNounTobiah = 507;
constexpr int kNounWren = 529;

// The ego the commands see; 0 is none.
struct EgoWorld : ActionWorld {
    bool HasEgo() override { return ego != 0; }
    int GetEgoNoun() override { return ego; }
    int ego = kNounWren;
};

class GenericsItems : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        InstallGameVocabulary();
        app->StartGame();
        flags = app->mFlagMgr;
        generics = app->mGenerics;
        // Kept so that teardown can put the former world back.
        mSavedWorld = &ActionMgr::GetWorld();
        ActionMgr::SetWorld(&world);
        // Starts at row 1: 0 is no item here, and is the value passed below to clear the active
        // item.
        for (int row = 1; row < InvItemTable::kCount; ++row)
            flags->SetInvStatus(row, InvItemStatus_NotPlaced, false);
        MakeSprite("undefined9", 100, 100, 0x3050A0);
        MakeSprite("inv_Highlight", 106, 104, 0xFFFFFF, GRect(3, 2, 103, 102));
    }
    void TearDown() override {
        // The world is a member of this fixture, so the global pointer has to leave it before the
        // fixture is destroyed.
        ActionMgr::SetWorld(mSavedWorld);
        UiTest::TearDown();
        InstallGameNameTables(nullptr);
    }
    static int Item(const char* name) {
        int row = 0;
        // EXPECT and not ASSERT: a fatal check returns without a value and cannot stand in a
        // function that returns int. After a miss the test goes on, with the failure recorded.
        EXPECT_TRUE(InvItemTable::Lookup(name, row)) << name;
        return row;
    }
    int Status(const char* name) { return flags->GetInvStatus(Item(name)); }

    EgoWorld world;
    ActionWorld* mSavedWorld = nullptr;
    FlagMgr* flags = nullptr;
    Generics* generics = nullptr;
};

TEST_F(GenericsItems, TakingAnItemGivesItToTheEgoOrToBothWhenThePartnerHoldsIt) {
    struct Case {
        int ego;
        int before;
        int rc;
        int after;
    };
    // The new state follows from who takes and who already holds. Wren taking what Toby has gives
    // BothHave; taking what nobody holds gives it to the ego alone. An ego who already has the
    // item is refused and the state stays.
    const Case cases[] = {
        {kNounWren, InvItemStatus_NotPlaced, 0, InvItemStatus_WrenHas},
        {kNounWren, InvItemStatus_TobyHas, 0, InvItemStatus_BothHave},
        {kNounTobiah, InvItemStatus_Placed, 0, InvItemStatus_TobyHas},
        {kNounTobiah, InvItemStatus_WrenHas, 0, InvItemStatus_BothHave},
        {kNounTobiah, InvItemStatus_BothHave, 1, InvItemStatus_BothHave},
        {0, InvItemStatus_NotPlaced, 1, InvItemStatus_NotPlaced}, // no ego
        {1, InvItemStatus_NotPlaced, 1, InvItemStatus_NotPlaced}, // not a playable one
    };
    const int camera = Item("CAMERA");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ego << " " << c.before);
        world.ego = c.ego;
        flags->SetInvStatus(camera, c.before, false);
        // Cleared for each case, so that an active camera can only come from this take.
        flags->SetEgoActiveInvItem(0);
        // Given in lower case while the row was looked up as "CAMERA": item names match whatever
        // their case.
        EXPECT_EQ(generics->EgoTakeInvItem("camera"), c.rc);
        EXPECT_EQ(flags->GetInvStatus(camera), c.after);
        int active = -1;
        // The active item is asked for only with a playable ego.
        if (c.ego != 0 && c.ego != 1) {
            EXPECT_EQ(generics->IsActiveInvItem(&active, "CAMERA"), 0);
            // A successful take also makes the item active; a refused one, as with BothHave, does
            // not.
            EXPECT_EQ(active, c.rc == 0 ? 1 : 0);
        }
    }
    EXPECT_EQ(generics->EgoTakeInvItem("NoSuchItem"), 1);
}

TEST_F(GenericsItems, WhoHoldsAnItemFollowsItsState) {
    struct Case {
        int state;
        int wren, toby, ego;
    };
    // The ego is Wren throughout the table, so the last column repeats the first. A used item is
    // held by nobody.
    const Case cases[] = {
        {InvItemStatus_NotPlaced, 0, 0, 0}, {InvItemStatus_WrenHas, 1, 0, 1},
        {InvItemStatus_TobyHas, 0, 1, 0},   {InvItemStatus_BothHave, 1, 1, 1},
        {InvItemStatus_Used, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        flags->SetInvStatus(Item("KEY"), c.state, false);
        // -1 is neither answer, so a command that returned 0 without writing would be noticed.
        int wren = -1, toby = -1, ego = -1;
        EXPECT_EQ(generics->DoesWrenHaveInvItem(&wren, "key"), 0);
        EXPECT_EQ(generics->DoesTobyHaveInvItem(&toby, "key"), 0);
        EXPECT_EQ(generics->DoesEgoHaveInvItem(&ego, "key"), 0);
        EXPECT_EQ(wren, c.wren);
        EXPECT_EQ(toby, c.toby);
        EXPECT_EQ(ego, c.ego);
    }
    int value = 0;
    EXPECT_EQ(generics->DoesWrenHaveInvItem(&value, "NoSuchItem"), 1);
    // With no ego there is nobody to ask about: the command refuses rather than answering "no".
    world.ego = 0;
    EXPECT_EQ(generics->DoesEgoHaveInvItem(&value, "key"), 1);
}

TEST_F(GenericsItems, CombiningUsesBothPartsUnlessTheResultCannotBeTaken) {
    flags->SetInvStatus(Item("KEY"), InvItemStatus_WrenHas, false);
    flags->SetInvStatus(Item("LIPSTICK"), InvItemStatus_WrenHas, false);
    flags->SetInvStatus(Item("CAMERA"), InvItemStatus_BothHave, false);
    // Wren already has the camera, so the result cannot be taken. This must be found out before
    // the parts are used up, or both would be lost for nothing.
    EXPECT_EQ(generics->CombineInvItems("KEY", "LIPSTICK", "CAMERA"), 1);
    EXPECT_EQ(Status("KEY"), InvItemStatus_WrenHas);
    EXPECT_EQ(Status("LIPSTICK"), InvItemStatus_WrenHas);
    EXPECT_EQ(Status("CAMERA"), InvItemStatus_BothHave);
    // A misspelt part changes nothing either.
    flags->SetInvStatus(Item("CAMERA"), InvItemStatus_NotPlaced, false);
    // The camera could be taken now, so the misspelt part alone causes the refusal.
    EXPECT_EQ(generics->CombineInvItems("KEY", "NoSuchItem", "CAMERA"), 1);
    EXPECT_EQ(Status("CAMERA"), InvItemStatus_NotPlaced);

    EXPECT_EQ(generics->CombineInvItems("KEY", "LIPSTICK", "CAMERA"), 0);
    EXPECT_EQ(Status("KEY"), InvItemStatus_Used);
    EXPECT_EQ(Status("LIPSTICK"), InvItemStatus_Used);
    // The result goes to the ego, here Wren, and becomes the active item as after an ordinary
    // take.
    EXPECT_EQ(Status("CAMERA"), InvItemStatus_WrenHas);
    EXPECT_EQ(flags->GetEgoActiveInvItem(), Item("CAMERA"));
}

TEST_F(GenericsItems, StatusAndActiveItemTakeOnlyNamesTheyKnow) {
    const struct {
        const char* item;
        const char* status;
        int rc;
    } cases[] = {{"KEY", "TobyHas", 0}, {"KEY", "bothhave", 0}, {"KEY", "Used", 0},
                 {"KEY", "Unknown", 1}, {"KEY", "Lost", 1},     {"NoSuchItem", "Used", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        const int before = Status("KEY");
        EXPECT_EQ(generics->SetInvItemStatus(c.item, c.status), c.rc);
        // A refused status must leave the item as it was; only an accepted one replaces this
        // expectation.
        int expected = before;
        if (c.rc == 0) {
            ASSERT_TRUE(InvItemStatusFromString(c.status, expected));
        }
        EXPECT_EQ(Status("KEY"), expected);
    }
    EXPECT_EQ(generics->SetEgoActiveInvItem("NoSuchItem"), 1);
    // After the loop the key is in state Used, held by nobody, and is still accepted: the command
    // checks the name, not the holder.
    EXPECT_EQ(generics->SetEgoActiveInvItem("KEY"), 0);
    int active = 0;
    EXPECT_EQ(generics->IsActiveInvItem(&active, "key"), 0);
    EXPECT_EQ(active, 1);
    EXPECT_EQ(generics->IsActiveInvItem(&active, "CAMERA"), 0);
    EXPECT_EQ(active, 0);
}

TEST_F(GenericsItems, InventoryCloseUpAndLsrScreensOpenAndCloseOverEachOther) {
    LayerMgr* layers = app->mLayerMgr;
    int top = -1;
    EXPECT_EQ(generics->IsTopLayerInventory(&top), 0);
    EXPECT_EQ(top, 0);
    EXPECT_EQ(generics->InventoryUnInspect(), 1); // nothing to close

    EXPECT_EQ(generics->ShowInventory(), 0);
    ASSERT_TRUE(layers->IsLayerOnTop(kLayerInventory));
    // The stack's depth shows a second push, which a look at the top layer alone would miss.
    const std::size_t depth = ui->GetLayerStack().size();
    EXPECT_EQ(generics->ShowInventory(), 0); // already on top: no second push
    EXPECT_EQ(ui->GetLayerStack().size(), depth);
    EXPECT_EQ(generics->IsTopLayerInventory(&top), 0);
    EXPECT_EQ(top, 1);

    EXPECT_EQ(generics->InventoryInspect("NoSuchItem"), 1);
    EXPECT_EQ(generics->InventoryInspect("CAMERA"), 0);
    EXPECT_TRUE(layers->IsLayerOnTop(kLayerCloseUp));
    // The close-up lies over the inventory and still counts as the inventory for this question;
    // the LSR screen below does too.
    EXPECT_EQ(generics->IsTopLayerInventory(&top), 0);
    EXPECT_EQ(top, 1);
    EXPECT_EQ(generics->InventoryInspect("KEY"), 1); // one close-up at a time
    // Closes only the close-up and brings back the inventory beneath it.
    EXPECT_EQ(generics->InventoryUnInspect(), 0);
    EXPECT_TRUE(layers->IsLayerOnTop(kLayerInventory));

    int lsr = 0;
    ASSERT_TRUE(InvItemTable::Lookup(GetInvItemNounName(72).c_str(), lsr));
    // The pictures of the LSR screen are made before the screen is opened below.
    for (const std::string& name : LSRLayer::PictureNames())
        MakeSprite(name.c_str(), 40, 30, 0x2080C0);
    // The same command opens a different screen for this item: the LSR layer in place of the
    // close-up.
    EXPECT_EQ(generics->InventoryInspect(GetInvItemNounName(72).c_str()), 0);
    EXPECT_TRUE(layers->IsLayerOnTop(kLayerLSR));
    EXPECT_EQ(generics->IsTopLayerInventory(&top), 0);
    EXPECT_EQ(top, 1);
    // An open LSR screen blocks another inspection just as a close-up does.
    EXPECT_EQ(generics->InventoryInspect("CAMERA"), 1);
    EXPECT_EQ(generics->InventoryUnInspect(), 0);
    EXPECT_TRUE(layers->IsLayerOnTop(kLayerInventory));
}

TEST_F(GenericsItems, DeathAndFinishedScreensOpenOnTop) {
    LayerMgr* layers = app->mLayerMgr;
    EXPECT_EQ(generics->HideDeathLayer(), 1); // not shown
    EXPECT_EQ(generics->ShowDeathLayer(), 0);
    ASSERT_TRUE(layers->IsLayerOnTop(kLayerDeath));
    const std::size_t depth = ui->GetLayerStack().size();
    EXPECT_EQ(generics->ShowDeathLayer(), 0);
    EXPECT_EQ(ui->GetLayerStack().size(), depth);
    EXPECT_EQ(generics->HideDeathLayer(), 0);
    // Asks about the whole stack, since a layer that is merely covered would not be on top either.
    EXPECT_FALSE(layers->IsLayerInStack(kLayerDeath));
    EXPECT_EQ(generics->FinishedScreen(), 0);
    EXPECT_TRUE(layers->IsLayerOnTop(kLayerFinished));
}

TEST_F(GenericsItems, InsetsAndTheirPlatesShowByName) {
    MakeSprite("desk_top", 640, 480, 0x404040);
    MakeSprite("note", 40, 40, 0xFF0000);
    // The stage file lists the inset as "desk", which leads to desk.ins; the commands below use
    // the name of its picture, "desk_top".
    mDir.Write("cse.sif", "[GENERAL]\nfloor = floor\n[MODELS]\nmodel = floor, type = scene\n"
                          "[INSETS]\ndesk\n");
    mDir.Write("desk.ins", "[GENERAL]\ninset = desk_top\n[SPRITES]\n"
                           "sprite = note, pos = {120, 120}\n");
    // Both files exist by now, so the refusal comes from the lack of a stage.
    EXPECT_EQ(generics->ShowInset("desk_top"), 1); // no stage
    int location = 0, block = 0;
    ASSERT_TRUE(FindLocationByCode("cse", location));
    ASSERT_TRUE(FindTimeBlockByCode("212p", block));
    auto stage = std::make_unique<Stage>(location, block);
    // The manager only borrows the stage; this test owns it.
    app->mStageMgr->mStage = stage.get();

    EXPECT_EQ(generics->ShowPlate("note"), 1); // no inset shown
    EXPECT_EQ(generics->HideInset(), 1);
    EXPECT_EQ(generics->ShowInset(""), 1);
    EXPECT_EQ(generics->ShowInset("nothing"), 1);
    // Upper case finds the inset too, as it finds the plate below.
    ASSERT_EQ(generics->ShowInset("DESK_TOP"), 0);
    Plate* note = GetCurrentInset()->FindPlate("note");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(generics->ShowPlate("nothing"), 1);
    // Hiding is judged by the name, not by the state: a known plate gives 0 even when it is
    // already hidden.
    EXPECT_EQ(generics->HidePlate("NOTE"), 0);
    EXPECT_FALSE(note->IsVisible());
    EXPECT_EQ(generics->HidePlate("NOTE"), 0); // already hidden
    EXPECT_FALSE(note->IsVisible());
    EXPECT_EQ(generics->ShowPlate("note"), 0);
    EXPECT_TRUE(note->IsVisible());
    EXPECT_EQ(generics->HideInset(), 0);
    EXPECT_EQ(GetCurrentInset(), nullptr);
    EXPECT_EQ(generics->HideInset(), 1);

    // Taken out of the manager before the stage is destroyed, so that no pointer to a dead stage
    // stays behind.
    app->mStageMgr->mStage = nullptr;
    stage.reset();
}

} // namespace
