// The items a player handles on the flat screens: plates (pictures and hot spots standing for
// nouns), the inventory's grid of held items with its frame and scrolling, the inventory's
// share of a stage build, the close-up of one item and the inset descriptions.
#include "app/actions/action_data.h"
#include "app/actions/game_vocabulary.h"
#include "app/actions/locations.h"
#include "app/actions/noun_list.h"
#include "app/actions/noun_table.h"
#include "app/actions/verb_table.h"
#include "app/actors/time_blocks.h"
#include "app/screens/caption_mgr.h"
#include "app/screens/close_up_layer.h"
#include "app/screens/inventory_layer.h"
#include "app/screens/verb_chooser.h"
#include "app/ui/layer_mgr.h"
#include "app/ui/scroll_bar.h"
#include "app/world/stage/inset.h"
#include "app/world/stage/plate.h"
#include "app/world/stage/stage.h"
#include "app/world/story/flag_host.h"
#include "app/world/story/flag_mgr.h"
#include "app/world/story/flag_tables.h"
#include "engine/core/line_reader.h"
#include "engine/display/sprite.h"
#include "engine/savegame/save_game.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/name_tables.h"
#include "tests/app/quiet_save_host.h"
#include "tests/app/ui_fixture.h"
#include "tests/support/persist_roundtrip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// WrenHost returns this number as the ego's noun, so it has to agree with the noun table's own
// number. It is written out here, unlike the other nouns, which the tests look up by name through
// Noun().
constexpr int kNounWren = 529;

// An unknown name marks the test as failed and names the culprit, but the test runs on with
// whatever Lookup left in the variable, which starts at 0. EXPECT is needed here because gtest's
// ASSERT macros cannot be used in a function that returns a value.
int Noun(const char* name) {
    int noun = 0;
    EXPECT_TRUE(NounTable::Lookup(name, noun)) << name;
    return noun;
}

// Gives the row in the item table, which is not the item's noun: flags and item states take the
// row, while plates and actions carry the noun, and GetInvItemNoun turns one into the other. Rows
// in use start at 1, as the loops below do, which leaves 0 free to mean no item.
int Item(const char* name) {
    int row = 0;
    EXPECT_TRUE(InvItemTable::Lookup(name, row)) << name;
    return row;
}

// The ego is Wren; the layer on top is the layer manager's.
struct WrenHost : FlagHost {
    int GetEgoNoun() override { return kNounWren; }
    // Answers false instead of following a null pointer when there is no layer manager.
    bool IsLayerOnTop(int type) override {
        LayerMgr* layers = GetLayerMgr();
        return layers != nullptr && layers->IsLayerOnTop(type);
    }
    // The item number is ignored: SetActiveItem takes no argument, so the layer has to find the
    // active item for itself. With no inventory layer the call does nothing, which lets tests
    // choose an item before they open the screen.
    void SelectInventoryItem(int) override {
        if (auto* inventory = Inventory())
            inventory->SetActiveItem();
    }
    void RefreshInventory() override {
        if (auto* inventory = Inventory())
            inventory->RebuildPlates();
    }
    // The cast turns a null, or a layer of another class, into null, so the overrides above test
    // the result before they use it. The layer manager itself is not tested and must exist when
    // this is called.
    static InventoryLayer* Inventory() {
        return dynamic_cast<InventoryLayer*>(GetLayerMgr()->GetLayer(kLayerInventory, false));
    }
};

// Name lookups go through tables shared by the whole process, so each test installs them after the
// interface is up and takes them away at the end. Removing them last keeps names available while
// UiTest::TearDown runs.
class ItemsTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        InstallGameVocabulary();
    }
    void TearDown() override {
        UiTest::TearDown();
        InstallGameNameTables(nullptr);
    }
};

// ---- plates ----

TEST_F(ItemsTest, PlateDescriptionsReadTypesByNameInAnyCaseAndAMissingCountIsZero) {
    // The type is matched without regard to letter case. A name that matches nothing gives
    // StaticSprite, and a count that was never written reads as 0.
    struct Case {
        const char* type;
        bool writeCount;
        int wantType;
        int wantCount;
        bool wantOk;
    } cases[] = {{"hotspot", true, PlateType_HotSpot, 4, true},
                 {"HOTSPOT", true, PlateType_HotSpot, 4, true},
                 {"StripSequence", false, PlateType_StripSequence, 0, false},
                 {"Bogus", true, PlateType_StaticSprite, 4, false}};
    // Only a text save can leave members out.
    for (bool text : {true}) {
        for (const Case& c : cases) {
            // The group is written member by member instead of through SpritePlateSpec::Persist,
            // since that is the way to put in a misspelt type or leave the count out. The group
            // and member names must stay the same as those Persist reads, or every case would test
            // missing members.
            const std::string data = PersistWrite(text, "Desc", [&](GPersistState& s) {
                GPersistScope group(s, "desc", GPersistScope::kGroup);
                std::string name = "lamp", alpha, type = c.type;
                int noun = Noun("LAMP"), count = 4;
                PersistString(s, "name", name, "");
                PersistString(s, "alpha", alpha, "");
                s.PersistNounAsText("noun", noun, 0);
                s.PersistString("type", type);
                if (c.writeCount)
                    PersistInt(s, "frameCount", count, 0);
            });
            SpritePlateSpec desc;
            bool ok = true;
            PersistRead(data, text, "Desc",
                        [&](GPersistState& s) { ok = desc.Persist(s, "desc"); });
            // The count is written after the type, so finding 4 in the Bogus case shows that a bad
            // type name does not stop the members behind it from being read.
            EXPECT_EQ(desc.type, c.wantType) << c.type;
            EXPECT_EQ(desc.frameCount, c.wantCount) << c.type;
            EXPECT_EQ(desc.name, "lamp");
            EXPECT_EQ(desc.noun, Noun("LAMP"));
            // Every member here but the ones the table leaves out reads; the verb is missing.
            EXPECT_FALSE(ok && !c.wantOk) << c.type;
        }
    }
}

TEST_F(ItemsTest, PlateDescriptionsComeBackWholeInBothForms) {
    // The members get values such as -3, 8 and true, not zero or false, so that one Persist forgot
    // would come back different. The hot spot's type is not set here, yet it is expected to be
    // PlateType_HotSpot after the load.
    SpritePlateSpec sprite;
    sprite.name = "lamp";
    sprite.alpha = "lamp_op";
    sprite.noun = Noun("LAMP");
    sprite.type = PlateType_StripSequence;
    sprite.hidden = true;
    sprite.pos = GPoint(12, -3);
    sprite.cycleType = CyclerControl::kPingPong;
    sprite.frameCount = 8;
    sprite.frameRate = 12;
    sprite.startAnim = true;
    HotSpotPlateSpec spot;
    spot.name = "door";
    spot.noun = Noun("FRONT_DOOR");
    spot.disabled = true;
    spot.rect = GRect(1, 2, 30, 40);
    for (bool text : {true, false}) {
        // Both descriptions go into one save, one after the other, and are read back in the same
        // order. A member that wrote more or less than it reads would therefore upset the second
        // description too.
        const std::string data = PersistWrite(text, "Desc", [&](GPersistState& s) {
            sprite.Persist(s, "sprite");
            spot.Persist(s, "spot");
        });
        // Fresh objects for each form, so a value left from the text pass cannot make the binary
        // pass succeed.
        SpritePlateSpec sprite2;
        HotSpotPlateSpec spot2;
        PersistRead(data, text, "Desc", [&](GPersistState& s) {
            sprite2.Persist(s, "sprite");
            spot2.Persist(s, "spot");
        });
        EXPECT_EQ(sprite2.name, "lamp");
        EXPECT_EQ(sprite2.alpha, "lamp_op");
        EXPECT_EQ(sprite2.noun, sprite.noun);
        EXPECT_EQ(sprite2.type, PlateType_StripSequence);
        EXPECT_TRUE(sprite2.hidden);
        EXPECT_EQ(sprite2.pos, GPoint(12, -3));
        EXPECT_EQ(sprite2.cycleType, CyclerControl::kPingPong);
        EXPECT_EQ(sprite2.frameCount, 8);
        EXPECT_EQ(sprite2.frameRate, 12);
        EXPECT_TRUE(sprite2.startAnim);
        EXPECT_EQ(spot2.type, PlateType_HotSpot);
        EXPECT_EQ(spot2.noun, spot.noun);
        EXPECT_TRUE(spot2.disabled);
        EXPECT_EQ(spot2.rect, GRect(1, 2, 30, 40));
    }
}

TEST_F(ItemsTest, PlatesAreHitWhereTheirTypeSays) {
    // 20 x 20 with a clear 10 x 10 hole at its top-left.
    MakeSprite("card", 20, 20, 0x00FF00, GRect(0, 0, 10, 10));
    // The plate covers 100 to 120 both ways, so the screen point (115, 115) is the picture's own
    // (15, 15), which is solid, and (102, 102) is (2, 2), inside the clear corner. A click there
    // misses the plate although it lies within its rectangle.
    SpritePlateSpec picture;
    picture.name = "card";
    picture.noun = Noun("LAMP");
    picture.pos = GPoint(100, 100);
    Plate sprite(picture);
    EXPECT_EQ(sprite.GetRect(), GRect(100, 100, 120, 120));
    EXPECT_TRUE(sprite.IsOpaqueAt(GPoint(115, 115)));
    EXPECT_FALSE(sprite.IsOpaqueAt(GPoint(102, 102))); // the hole
    EXPECT_FALSE(sprite.OnClick(GPoint(102, 102), 0));

    // A hot spot has no picture, so its rectangle alone decides. Left and top edges belong to it
    // and right and bottom do not: with (10, 10, 50, 40) the last point hit is (49, 39).
    HotSpotPlateSpec area;
    area.noun = Noun("FRONT_DOOR");
    area.rect = GRect(10, 10, 50, 40);
    Plate spot(area);
    EXPECT_TRUE(spot.IsOpaqueAt(GPoint(10, 10)));
    EXPECT_TRUE(spot.IsOpaqueAt(GPoint(49, 39)));
    EXPECT_FALSE(spot.IsOpaqueAt(GPoint(50, 20))); // right edge excluded
    EXPECT_FALSE(spot.IsOpaqueAt(GPoint(20, 40))); // bottom edge excluded
    // A hidden hot spot is not hit even at a point well inside its rectangle.
    spot.Show(false);
    EXPECT_FALSE(spot.IsOpaqueAt(GPoint(20, 20)));

    // The name still refers to a sprite that exists, but a plate of the series type makes no
    // sequence from it. Code that uses mSequence must allow for null, and the plate is then not
    // hit anywhere the picture would have been.
    SpritePlateSpec series = picture;
    series.type = PlateType_SeriesSequence;
    Plate none(series);
    EXPECT_EQ(none.mSequence, nullptr);
    EXPECT_FALSE(none.IsOpaqueAt(GPoint(115, 115)));

    // No noun: never takes a click, even where it is opaque.
    SpritePlateSpec mute = picture;
    mute.noun = 0;
    Plate quiet(mute);
    EXPECT_FALSE(quiet.OnClick(GPoint(115, 115), 0));
    // A noun without an object in a noun list still counts as handled.
    EXPECT_TRUE(sprite.OnClick(GPoint(115, 115), 0));
}

TEST_F(ItemsTest, PlatesCycleOnlyWithFramesAndARate) {
    // Three things are needed before a plate cycles: the strip type, a count above zero and a rate
    // above zero. A strip without a rate is still cut into its 4 frames and just stands still,
    // while a count of 0 or -2 leaves the whole picture as one frame.
    MakeSprite("strip", 40, 10, 0x00FF00);
    struct Case {
        int type, count, rate;
        int wantFrames;
        bool wantCycling;
    } cases[] = {
        {PlateType_StripSequence, 4, 10, 4, true},
        {PlateType_StripSequence, 4, 0, 4, false},  // no rate: still
        {PlateType_StripSequence, 4, -5, 4, false}, // no rate: still
        {PlateType_StripSequence, 0, 10, 1, false}, // no count: one frame
        {PlateType_StripSequence, -2, 10, 1, false},
        {PlateType_StaticSprite, 4, 10, 1, false}, // a still sprite never starts
    };
    for (const Case& c : cases) {
        SpritePlateSpec desc;
        desc.name = "strip";
        desc.type = c.type;
        desc.frameCount = c.count;
        desc.frameRate = c.rate;
        // Every case asks for the animation to start, so a plate that stays still does so because
        // of its type, count or rate.
        desc.startAnim = true;
        Plate plate(desc);
        // A missing sequence ends the test here, as the next line would follow a null pointer.
        ASSERT_NE(plate.mSequence, nullptr);
        EXPECT_EQ(plate.mSequence->GetFrameCount(), c.wantFrames) << c.count << " " << c.rate;
        EXPECT_EQ(plate.IsCycling(), c.wantCycling) << c.count << " " << c.rate;
        EXPECT_TRUE(plate.IsVisible());
    }
}

// ---- the inventory ----

TEST_F(ItemsTest, InventoryGridFitsTheScreen) {
    // Cells are 100 pixels square and the grid is centred. On 640 x 480, 5 columns take 500 pixels
    // and leave (640 - 500) / 2 = 70 at each side, and 3 rows leave (480 - 300) / 2 = 90 above. On
    // 1024 x 768, 9 columns leave 62 and 6 rows leave 84. One more column would leave 20, 0 and 12
    // pixels on the three screens.
    struct Case {
        GSize screen;
        int columns, rows;
        GPoint origin;
    } cases[] = {{GSize(640, 480), 5, 3, GPoint(70, 90)},
                 {GSize(800, 600), 7, 5, GPoint(50, 50)},
                 {GSize(1024, 768), 9, 6, GPoint(62, 84)}};
    for (const Case& c : cases) {
        EXPECT_EQ(InventoryLayer::Columns(c.screen), c.columns);
        EXPECT_EQ(InventoryLayer::ShownRows(c.screen), c.rows);
        EXPECT_EQ(InventoryLayer::GridOrigin(c.screen), c.origin);
    }
}

// Starts a game and puts WrenHost between the flag manager and the layers, so a change of item
// state or of the active item can reach an open inventory. Each test then gives out the items it
// needs, starting from none held.
class InventoryTest : public ItemsTest {
protected:
    // The flag manager is taken from the application once the game has started, and the host is
    // set before the item states are cleared. The states are set with false as the last argument
    // because no inventory is open that would have to follow them.
    void SetUp() override {
        ItemsTest::SetUp();
        app->StartGame();
        flags = app->mFlagMgr;
        flags->SetHost(&host);
        // Nothing held at first.
        for (int row = 1; row < InvItemTable::kCount; ++row)
            flags->SetInvStatus(row, InvItemStatus_NotPlaced, false);
        // The item plates in these tests show this one picture, whatever the item. Its size is
        // that of a grid cell and its colour is what the pixel checks look for.
        MakeSprite("undefined9", 100, 100, 0x3050A0);
        for (const char* name : {"exitn", "exitd", "exithov", "exitdis"})
            MakeSprite(name, 60, 30, 0x0000FF);
        for (const char* name : {"s_slider_uparrow", "s_slider_dwnarrow"})
            MakeSprite(name, 22, 22, 0x808080);
        // The clear middle runs from (3, 2) to (103, 102), exactly one 100 x 100 cell. The frame
        // therefore has to sit 3 pixels left of and 2 above the plate it surrounds, which is where
        // positions such as 167, 88 for a plate at 170, 90 come from.
        MakeSprite("inv_Highlight", 106, 104, 0xFFFFFF, GRect(3, 2, 103, 102));
    }
    // The host is a member of this fixture, so the flag manager must let go of it before the rest
    // is taken down.
    void TearDown() override {
        flags->SetHost(nullptr);
        ItemsTest::TearDown();
    }
    // A failed opening is recorded but does not stop the test, so callers check the pointer with
    // ASSERT_NE before they use it.
    InventoryLayer* Open() {
        EXPECT_TRUE(app->mLayerMgr->OpenLayer(kLayerInventory, 1));
        return WrenHost::Inventory();
    }
    // Gives the top-left corners of the visible plates in plate order. Plates scrolled out of view
    // still exist in GetPlates, so the two sizes differ once the grid holds more than a page.
    std::vector<GPoint> ShownPlates(InventoryLayer& inventory) {
        std::vector<GPoint> at;
        for (Plate* plate : inventory.GetPlates())
            if (plate->IsVisible())
                at.emplace_back(plate->GetRect().left, plate->GetRect().top);
        return at;
    }

    WrenHost host;
    FlagMgr* flags = nullptr;
};

TEST_F(InventoryTest, HeldItemsShowAsPlatesWithTheFrameOnTheActiveOne) {
    // Of the three states used here, WrenHas and BothHave put an item in the grid while TobyHas
    // does not, because the host names Wren as the ego. Two plates are expected from three items.
    flags->SetInvStatus(Item("CAMERA"), InvItemStatus_WrenHas, false);
    flags->SetInvStatus(Item("KEY"), InvItemStatus_TobyHas, false); // not Wren's
    flags->SetInvStatus(Item("LIPSTICK"), InvItemStatus_BothHave, false);
    // Chosen before the screen is open, so opening it has to put the frame on the right plate with
    // no further call.
    flags->SetEgoActiveInvItem(Item("LIPSTICK"));
    InventoryLayer* inventory = Open();
    ASSERT_NE(inventory, nullptr);
    ASSERT_EQ(inventory->GetPlates().size(), 2u);
    // In item order, from the grid's origin.
    EXPECT_EQ(inventory->GetPlates()[0]->mNoun, GetInvItemNoun(Item("CAMERA")));
    EXPECT_EQ(ShownPlates(*inventory), (std::vector<GPoint>{{70, 90}, {170, 90}}));
    EXPECT_EQ(inventory->GetPlates()[0]->mName, "undefined9");
    EXPECT_EQ(inventory->GetCurrentPlate(), inventory->GetPlates()[1]);
    EXPECT_TRUE(inventory->GetHighlight()->IsVisible());
    // The second plate is at 170, 90, and the frame's border of 3 and 2 pixels puts its corner at
    // 167, 88.
    EXPECT_EQ(inventory->GetHighlight()->GetRect().left, 167);
    EXPECT_EQ(inventory->GetHighlight()->GetRect().top, 88);
    EXPECT_FALSE(inventory->GetScrollBar()->IsVisible());

    // Picking the other item moves the frame; losing an item rebuilds the grid.
    flags->SetEgoActiveInvItem(Item("CAMERA"));
    // The test speaks to the flag manager alone, and the frame follows through the host's
    // SelectInventoryItem: the first plate's 70 less the 3-pixel border is 67.
    EXPECT_EQ(inventory->GetHighlight()->GetRect().left, 67);
    // The last argument is true here because the open grid has to follow. The lipstick moves up
    // into the first cell, and the frame hides because the active item, the camera, has no plate
    // any more.
    flags->SetInvStatus(Item("CAMERA"), InvItemStatus_Used, true);
    ASSERT_EQ(inventory->GetPlates().size(), 1u);
    EXPECT_EQ(ShownPlates(*inventory), (std::vector<GPoint>{{70, 90}}));
    EXPECT_FALSE(inventory->GetHighlight()->IsVisible());

    // The picture: the plates over the faded still, the frame's white around the active one.
    flags->SetEgoActiveInvItem(Item("LIPSTICK"));
    // The lipstick now fills the cell from (70, 90) to (170, 190), so (120, 140) is its middle.
    // The frame starts at (67, 88), which puts (68, 89) on its border, just outside the plate.
    ui->Draw(Screen(), nullptr);
    EXPECT_EQ(Pixel(120, 140), To565(0x3050A0));
    EXPECT_EQ(Pixel(68, 89), To565(0xFFFFFF));

    // Escape presses the exit button; the plates go with the layer.
    EXPECT_TRUE(inventory->OnKeyDown(27, 0));
    engine->DeliverNotifications();
    Tick(300);
    EXPECT_FALSE(app->mLayerMgr->IsLayerInStack(kLayerInventory));
    EXPECT_TRUE(inventory->GetPlates().empty());
}

TEST_F(InventoryTest, ASaveTakenWithTheInventoryOpenLoadsWithItOpenAndItsPlatesOwned) {
    flags->SetInvStatus(Item("CAMERA"), InvItemStatus_WrenHas, false);
    flags->SetInvStatus(Item("LIPSTICK"), InvItemStatus_BothHave, false);
    flags->SetEgoActiveInvItem(Item("LIPSTICK"));
    ASSERT_NE(Open(), nullptr);
    const std::string file = mDir.Path() + "/inventory.sav";
    // Both forms use the same file, and the second pass saves what the first load built. The
    // binary pass thus also shows that a loaded inventory can be saved again.
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        SaveJournal journal;
        QuietSaveHost save;
        ASSERT_TRUE(SaveGame(save, journal, file, "inventory", binary, 0)) << save.mMessages;
        ASSERT_TRUE(LoadGame(save, journal, file)) << save.mMessages;

        // Loading makes new layer objects, so the layer is fetched again after each load and no
        // pointer is kept from before.
        InventoryLayer* inventory = WrenHost::Inventory();
        ASSERT_NE(inventory, nullptr);
        EXPECT_TRUE(app->mLayerMgr->IsLayerOnTop(kLayerInventory));
        ASSERT_EQ(inventory->GetPlates().size(), 2u);
        EXPECT_EQ(inventory->GetPlates()[0]->mNoun, GetInvItemNoun(Item("CAMERA")));
        EXPECT_EQ(inventory->GetPlates()[1]->mName, "undefined9");
        EXPECT_EQ(inventory->GetCurrentPlate(), inventory->GetPlates()[1]);
        EXPECT_EQ(ShownPlates(*inventory), (std::vector<GPoint>{{70, 90}, {170, 90}}));
        for (Plate* plate : inventory->GetPlates())
            EXPECT_TRUE(inventory->HasChild(plate));
        // The frame is not stored in the plate list, so it is checked on its own: it must be back,
        // visible and around the second plate, at 170 - 3 and 90 - 2.
        ASSERT_NE(inventory->GetHighlight(), nullptr);
        EXPECT_TRUE(inventory->GetHighlight()->IsVisible());
        EXPECT_EQ(inventory->GetHighlight()->GetRect().left, 167);
        EXPECT_EQ(inventory->GetHighlight()->GetRect().top, 88);
        ASSERT_NE(inventory->GetScrollBar(), nullptr);
        EXPECT_TRUE(inventory->HasChild(inventory->GetScrollBar()));
        // One of each: nothing the load made is left without its owner.
        EXPECT_EQ(InventoryLayer::sRuntimeClass.GetInstanceCount(), 1u);
        // Two items, two plates: the frame does not count as a Plate. A higher number would mean
        // that the screen from before the load, or a second copy of the loaded plates, is still
        // alive.
        EXPECT_EQ(Plate::sRuntimeClass.GetInstanceCount(), 2u);
        EXPECT_EQ(ScrollBar::sRuntimeClass.GetInstanceCount(), 1u);
    }
    // The loaded screen still follows the game and closes as before.
    flags->SetEgoActiveInvItem(Item("CAMERA"));
    EXPECT_EQ(WrenHost::Inventory()->GetHighlight()->GetRect().left, 67);
    EXPECT_TRUE(WrenHost::Inventory()->OnKeyDown(27, 0));
    engine->DeliverNotifications();
    Tick(300);
    EXPECT_FALSE(app->mLayerMgr->IsLayerInStack(kLayerInventory));
    EXPECT_EQ(Plate::sRuntimeClass.GetInstanceCount(), 0u);
}

// A caption tall enough to reach the grid is read over the item plates, on the opened screen
// and on the one a load brings back: the captions are the inventory's topmost child.
TEST_F(InventoryTest, ACaptionOverTheGridIsDrawnOverThePlatesAlsoAfterALoad) {
    // Caption ink is pure green, a colour that the item picture 0x3050A0 does not contain. No item
    // is made active in this test, so no frame shows either.
    WriteColorFont("f_lime", 0x00FF00);
    int held = 0;
    // Fifteen items fill the whole 5 x 3 page, so a caption that rises into the grid is bound to
    // meet plates. Rows without a noun are passed over and do not count towards the fifteen.
    for (int row = 1; row < InvItemTable::kCount && held < 15; ++row) {
        if (GetInvItemNoun(row) == 0)
            continue;
        flags->SetInvStatus(row, InvItemStatus_WrenHas, false);
        ++held;
    }
    ASSERT_NE(Open(), nullptr);
    CaptionMgr* captions = GetCaptionMgr();
    ASSERT_NE(captions, nullptr);
    std::string words = "word";
    // As many lines as a caption holds: it reaches from the screen's foot up into the grid.
    for (int i = 0; i < 999; ++i)
        words += " word";
    // Caption ink inside the plates' cells, which the plates' own picture does not hold.
    const auto inkOnPlates = [this] {
        ui->Draw(Screen(), nullptr);
        int ink = 0;
        for (Plate* plate : WrenHost::Inventory()->GetPlates())
            for (int y = plate->GetRect().top; y < plate->GetRect().bottom; ++y)
                for (int x = plate->GetRect().left; x < plate->GetRect().right; ++x)
                    ink += Pixel(x, y) == To565(0x00FF00) ? 1 : 0;
        return ink;
    };
    ASSERT_NE(captions->AddCaption(words, "lime"), 0);
    EXPECT_GT(inkOnPlates(), 0) << "the caption is hidden under the plates";

    const std::string file = mDir.Path() + "/captioned.sav";
    SaveJournal journal;
    QuietSaveHost save;
    ASSERT_TRUE(SaveGame(save, journal, file, "captioned", false, 0)) << save.mMessages;
    ASSERT_TRUE(LoadGame(save, journal, file)) << save.mMessages;
    ASSERT_NE(WrenHost::Inventory(), nullptr);
    EXPECT_EQ(WrenHost::Inventory()->GetPlates().size(), 15u);
    EXPECT_GT(inkOnPlates(), 0) << "the loaded caption is hidden under the plates";
}

TEST_F(InventoryTest, MoreItemsThanAPageScrollAndTheFrameHidesWhenScrolledAway) {
    int held = 0;
    // Holds the first 17 items that have a noun and makes the first of them active, so the frame
    // starts in row 0, the row that scrolling by one takes away.
    for (int row = 1; row < InvItemTable::kCount && held < 17; ++row) {
        if (GetInvItemNoun(row) == 0)
            continue;
        flags->SetInvStatus(row, InvItemStatus_WrenHas, false);
        if (held == 0)
            flags->SetEgoActiveInvItem(row);
        ++held;
    }
    // The counts below depend on 17 exactly, so a shorter item table stops the test here.
    ASSERT_EQ(held, 17);
    InventoryLayer* inventory = Open();
    ASSERT_NE(inventory, nullptr);
    // 17 items are 4 rows of 5; 3 rows show.
    ScrollBar* bar = inventory->GetScrollBar();
    EXPECT_TRUE(bar->IsVisible());
    // The highest position is the rows that do not fit: 4 - 3 = 1.
    EXPECT_EQ(bar->mMaxPosition, 1u);
    EXPECT_EQ(ShownPlates(*inventory).size(), 15u);
    EXPECT_TRUE(inventory->GetHighlight()->IsVisible());

    // One row down hides the first 5 plates and leaves 17 - 5 = 12 in view, the last row holding
    // 2. The plates move and not the view, so the sixth item now stands at the grid's origin. The
    // frame hides along with its plate.
    inventory->SetScrollPosition(1);
    const std::vector<GPoint> shown = ShownPlates(*inventory);
    ASSERT_EQ(shown.size(), 12u);
    EXPECT_EQ(shown.front(), GPoint(70, 90)); // the second row at the top
    EXPECT_FALSE(inventory->GetPlates()[0]->IsVisible());
    EXPECT_FALSE(inventory->GetHighlight()->IsVisible());
}

// A change of screen while the inventory is on top pushes it again, from row 0: the frame
// shows again on the first row's active item and the layer stays on top.
TEST_F(InventoryTest, AScreenChangeOnTopPushesItAgainAtRowZero) {
    int held = 0;
    for (int row = 1; row < InvItemTable::kCount && held < 17; ++row) {
        if (GetInvItemNoun(row) == 0)
            continue;
        flags->SetInvStatus(row, InvItemStatus_WrenHas, false);
        if (held == 0)
            flags->SetEgoActiveInvItem(row);
        ++held;
    }
    InventoryLayer* inventory = Open();
    ASSERT_NE(inventory, nullptr);
    // Scrolled away first, so the return to row 0 and the frame's return are both real changes
    // that the push has to make.
    inventory->SetScrollPosition(1);
    ASSERT_FALSE(inventory->GetHighlight()->IsVisible());
    const GRect screen = GetScreenRect();
    // The layer alone is told of 800 x 600; the screen itself keeps its size. The grid is laid out
    // from the real screen, which is why the first plate is still at 70 with 15 shown, and not at
    // the 50 that an 800-pixel screen would give.
    inventory->OnScreenChange(GSize(800, 600), GRect(0, 0, 800, 600), screen);
    EXPECT_TRUE(app->mLayerMgr->IsLayerOnTop(kLayerInventory));
    EXPECT_EQ(inventory->GetCurrentRow(), 0);
    EXPECT_EQ(inventory->GetScrollBar()->GetThumbPosition(), 0);
    EXPECT_EQ(ShownPlates(*inventory).size(), 15u);
    ASSERT_FALSE(inventory->GetPlates().empty());
    EXPECT_EQ(inventory->GetPlates()[0]->GetRect().left, 70);
    EXPECT_TRUE(inventory->GetHighlight()->IsVisible());
}

// The game's vocabularies and a file manager over a scratch directory, for the inventory's
// files; the previous manager comes back at the end.
struct InventoryFiles {
    // The current manager is already kept in saved by the time this body runs, since member
    // initialisers come first. The search path is added and rebuilt before the global pointer is
    // switched, so lookups never go through a half-prepared manager.
    InventoryFiles() {
        InstallGameVocabulary();
        files.AddSearchPathEntry(PathFileMgr::kMainList, dir.Path().c_str(), 0,
                                 PathFileMgr::kUnindexed, false);
        files.RebuildSearchPaths();
        gFileMgr = &files;
    }
    // The global pointer is put back before the members are destroyed, so it does not point at a
    // manager that is gone.
    ~InventoryFiles() {
        gFileMgr = saved;
        InstallGameNameTables(nullptr);
    }
    // Declared ahead of the file manager, so it is destroyed after it and the directory outlasts
    // the manager that searches it.
    TempDir dir;
    PathFileMgr files;
    GFileMgr* saved = gFileMgr;
};

TEST(InventoryLoad, ItemNounsTheirActionsAndTheDaysFilesPerTimeBlock) {
    InventoryFiles scratch;
    TempDir& dir = scratch.dir;
    // Each file gives the lamp an action of its own verb.
    const char* verbsOf[][2] = {{"inv_all.nvc", "PUSH"},
                                {"inv_1all.nvc", "READ"},
                                {"inv_23all.nvc", "OPEN"},
                                {"inv_3all.nvc", "CLOSE"},
                                {"inv_212p.nvc", "TALK"}};
    for (const auto& [file, verb] : verbsOf)
        dir.Write(file, std::string("LAMP, ") + verb + ", ALL, script = {x=1;}\n");

    // For 310a the files are inv_all, inv_23all and inv_3all, hence PUSH, OPEN, CLOSE. The general
    // file comes first and the most particular one last, and the order of the verbs is part of the
    // check.
    struct Case {
        const char* block;
        std::vector<std::string> verbs;
        bool scanner;
    } cases[] = {{"110a", {"PUSH", "READ"}, false},
                 {"212p", {"PUSH", "OPEN", "TALK"}, true},
                 {"310a", {"PUSH", "OPEN", "CLOSE"}, true}};
    for (const Case& c : cases) {
        int block = 0;
        ASSERT_TRUE(FindTimeBlockByCode(c.block, block)) << c.block;
        // Empty lists for each block, because LoadInventory adds to what it is given. It is a
        // static function, so neither a layer nor a running game is needed.
        NounList nouns;
        ActionData actions;
        InventoryLayer::LoadInventory(block, nouns, actions);
        const int camera = GetInvItemNoun(Item("CAMERA"));
        ASSERT_NE(nouns.GetObject(camera), nullptr);
        std::vector<std::string> lampVerbs;
        int scanners = 0, pickups = 0;
        for (const NVCAction& a : actions.GetActions()) {
            if (a.mNoun == Noun("LAMP"))
                lampVerbs.push_back(VerbTable::GetName(a.mVerb));
            // No file here names the camera, so its actions come from the loader itself. Those
            // with verb 197 are expected twice in the blocks of days 2 and 3 and not at all on day
            // 1.
            if (a.mNoun == camera && a.mVerb == 197)
                ++scanners;
            // Every item gets one built-in pick-up action, which makes that item the active one.
            // Its script names the item by its table name, in quotes.
            if (a.mNoun == camera && a.mVerb == 170) {
                ++pickups;
                EXPECT_EQ(a.mCase, 687);
                EXPECT_EQ(a.mBody.action, "SetEgoActiveInvItem(\"CAMERA\");");
            }
        }
        EXPECT_EQ(lampVerbs, c.verbs) << c.block;
        EXPECT_EQ(scanners, c.scanner ? 2 : 0) << c.block;
        EXPECT_EQ(pickups, 1) << c.block;
    }
}

// The built-in actions every item has are defaults: the item file's row for the same noun,
// verb and case takes the built-in's place (a look that also says a line), while a row of
// another case is an action of its own beside it.
TEST(InventoryLoad, AnItemFileRowTakesTheBuiltInActionsPlaceForItsNounVerbAndCase) {
    InventoryFiles scratch;
    // The first row has the same noun, verb and case as a built-in action, while the second shares
    // noun and verb but has the case ALL.
    scratch.dir.Write("inv_all.nvc", "CAMERA, INSPECT, NOT_CLOSEUP, script = {look();}\n"
                                     "CAMERA, PICKUP, ALL, script = {take();}\n");
    int block = 0;
    ASSERT_TRUE(FindTimeBlockByCode("212p", block));
    NounList nouns;
    ActionData actions;
    InventoryLayer::LoadInventory(block, nouns, actions);
    const int camera = GetInvItemNoun(Item("CAMERA"));
    std::vector<std::string> seen;
    for (const NVCAction& a : actions.GetActions())
        if (a.mNoun == camera && (a.mVerb == 108 || a.mVerb == 170))
            seen.push_back(VerbTable::GetName(a.mVerb) + std::string(" ") +
                           std::to_string(a.mCase) + " " + a.mBody.action);
    // INSPECT appears once, with the file's script in place of the built-in one. PICKUP appears
    // twice: the built-in of case 687 remains and the file's row of case 83 stands beside it.
    EXPECT_EQ(seen, (std::vector<std::string>{"PICKUP 687 SetEgoActiveInvItem(\"CAMERA\");",
                                              "INSPECT 991 look();", "PICKUP 83 take();"}));
}

} // namespace

namespace {

// ---- insets ----

std::string Dump(const InsetData& data) {
    std::string out = "inset '" + data.mName + "' type " + std::to_string(data.mType) + "\n";
    for (const SpritePlateSpec& s : data.mCyclers)
        out += "sprite " + s.name + " noun " + NounTable::GetName(s.noun) + " verb " +
               VerbTable::GetName(s.verb) + " pos " + std::to_string(s.pos.x) + "," +
               std::to_string(s.pos.y) + " type " + PlateTypeToString(s.type) + " frames " +
               std::to_string(s.frameCount) + "@" + std::to_string(s.frameRate) + " cycle " +
               CyclerControl::CycleName(s.cycleType) + (s.hidden ? " hidden" : "") +
               (s.startAnim ? " loop" : "") + "\n";
    for (const HotSpotPlateSpec& h : data.mHotSpots)
        out += "spot " + h.name + " noun " + NounTable::GetName(h.noun) + " verb " +
               VerbTable::GetName(h.verb) + " rect " + std::to_string(h.rect.left) + "," +
               std::to_string(h.rect.top) + "," + std::to_string(h.rect.right) + "," +
               std::to_string(h.rect.bottom) + (h.disabled ? " disabled" : "") + "\n";
    return out;
}

TEST_F(ItemsTest, InsetFilesReadIntoTheirPlatesAndNouns) {
    // Each dropped line has one thing wrong with it, so a missing check shows up as one extra line
    // in the dump. A sprite may leave its noun out, as map does, but naming NONE outright drops
    // the line, and a hot spot must have a real noun.
    const char* const kFile =
        "sprite = before, noun = LAMP\n" // before any header: ignored
        "[GENERAL]\n"
        "inset = desk_top, other = 1\n"
        "custom = yes\n"
        "[SPRITES]\n"
        "sprite = lamp_glow, noun = LAMP, verb = PUSH, pos = {12, 40}, strip = {8, 12}, "
        "cycle = pingpong, loop\n"
        "noun = LAMP, pos = {1, 1}\n"              // no sprite: dropped
        "sprite = bad_noun, noun = NO_SUCH_NOUN\n" // unknown noun: dropped
        "sprite = nobody, noun = NONE\n"           // no noun at all: dropped
        "sprite = bad_pos, pos = {1}\n"            // malformed: dropped
        "sprite = series, series\n"                // a series: dropped
        "sprite = bad_cycle, cycle = sideways\n"   // dropped
        "[NOTES]\n"                                // unknown: still sprites below
        "sprite = map, hidden, pos = {-5, 7}\n"
        "[HOT_SPOTS]\n"
        "name = drawer, noun = CRATE, verb = OPEN, rect = {10, 20, 110, 60}, disabled\n"
        "name = nowhere, noun = CRATE\n"                    // no rect: dropped
        "name = ghost, rect = {0, 0, 5, 5}\n"               // no noun: dropped
        "name = nobody, noun = NONE, rect = {0, 0, 5, 5}\n" // dropped as well
        "name = window, noun = WINDOW, rect = {0, 0, 640, 100}\n";
    InsetData data;
    NounList nouns;
    // The list has to be in place before the lines are read, because accepted lines register their
    // nouns in it as they go.
    data.mpNouns = &nouns;
    TextLineSource lines(kFile);
    data.ReadLines(lines, "desk.ins");
    // In lamp_glow, strip = {8, 12} becomes 8 frames at a rate of 12. The map line gives neither
    // strip nor cycle and shows the defaults: one frame, a rate of 15 and Forward.
    EXPECT_EQ(Dump(data),
              "inset 'desk_top' type 0\n"
              "sprite lamp_glow noun LAMP verb PUSH pos 12,40 type StripSequence "
              "frames 8@12 cycle PingPong loop\n"
              "sprite map noun NONE verb NONE pos -5,7 type StaticSprite frames 1@15 cycle "
              "Forward hidden\n"
              "spot drawer noun CRATE verb OPEN rect 10,20,110,60 disabled\n"
              "spot window noun WINDOW verb NONE rect 0,0,640,100\n");
    // The nouns of accepted lines join the list with their names and default verbs.
    ASSERT_NE(nouns.GetObject(Noun("LAMP")), nullptr);
    EXPECT_NE(nouns.GetObject(Noun("CRATE")), nullptr);
    EXPECT_NE(nouns.GetObject(Noun("WINDOW")), nullptr);
    // The hot spot's own name leads to its noun's object, so scripts and lookups may use either.
    EXPECT_EQ(nouns.FindObjectByName("drawer"), nouns.GetObject(Noun("CRATE")));
}

// Widget lines: each kind with what it needs, the rest reported and dropped; a list entry's
// noun joins the list named by the entry's text.
TEST_F(ItemsTest, InsetWidgetLinesKeepWhatEachKindNeeds) {
    const char* const kFile = "[WIDGETS]\n"
                              "list = Clues, rect = {10, 20, 200, 120}\n"
                              "entry = Clues, text = The lamp, noun = LAMP, verb = INSPECT\n"
                              "entry = Clues, text = No verb, noun = LAMP\n" // dropped
                              "entry = Clues, noun = LAMP, verb = INSPECT\n" // no text: dropped
                              "list = Unplaced\n"                            // no rect: dropped
                              "note = pad, rect = {300, 20, 600, 200}, text = Notes:\n"
                              "note, rect = {1, 2, 3}\n" // malformed rect: dropped
                              "menu = Lamp, pos = {10, 200}\n"
                              "command = Lamp, text = Light, script = SetFlag(\"Egg\")\n"
                              "command = Lamp, text = Nothing\n" // no script: dropped
                              "film = intro.avi, pos = {300, 220}\n"
                              "film, pos = {0, 0}\n"         // no movie: dropped
                              "button = Go, pos = {0, 0}\n"; // no such kind: dropped
    InsetData data;
    NounList nouns;
    data.mpNouns = &nouns;
    TextLineSource lines(kFile);
    data.ReadLines(lines, "desk.ins");
    // One line per kept widget: kind, name, text and script, then noun and rectangle. Dropped
    // lines leave no trace here, so the comparison covers both what is kept and what is not.
    std::string kept;
    for (const InsetWidgetLine& w : data.mWidgets)
        kept += std::to_string(w.kind) + " " + w.name + "|" + w.text + "|" + w.script + "|" +
                NounTable::GetName(w.noun) + " " + std::to_string(w.rect.left) + "," +
                std::to_string(w.rect.top) + "," + std::to_string(w.rect.right) + "," +
                std::to_string(w.rect.bottom) + "\n";
    // Kinds are numbered 0 to 5 in the order list, entry, note, menu, command, film. A list or
    // menu without a text takes its name as the text. A widget placed by pos gets an empty
    // rectangle at that point, so pos = {10, 200} reads as 10,200,10,200.
    EXPECT_EQ(kept, "0 Clues|Clues||NONE 10,20,200,120\n"
                    "1 Clues|The lamp||LAMP 0,0,0,0\n"
                    "2 pad|Notes:||NONE 300,20,600,200\n"
                    "3 Lamp|Lamp||NONE 10,200,10,200\n"
                    "4 Lamp|Light|SetFlag(\"Egg\")|NONE 0,0,0,0\n"
                    "5 intro.avi|||NONE 300,220,300,220\n");
    EXPECT_EQ(nouns.FindObjectByName("The lamp"), nouns.GetObject(Noun("LAMP")));
}

} // namespace

namespace {

// ---- the close-up ----

// Whether an action's end closes the close-up is played in the demo, where the game's actions
// end: here, the picture's place and its cover, and the Escape key.
TEST_F(InventoryTest, CloseUpShowsTheItemCentredGoesUnderACoverAndEscapeClosesIt) {
    // On 640 x 480 a 200 x 100 picture is centred at (640 - 200) / 2 = 220 and (480 - 100) / 2 =
    // 190, which gives the rectangle checked below. The exit's top is 480 - 35 = 445.
    MakeSprite("undefined6_alpha", 200, 100, 0x205080);
    const int camera = Item("CAMERA");
    flags->SetInvStatus(camera, InvItemStatus_WrenHas, false);
    ASSERT_TRUE(CloseUpLayer::Inspect(camera));
    auto* closeUp = dynamic_cast<CloseUpLayer*>(app->mLayerMgr->GetLayer(kLayerCloseUp, false));
    ASSERT_NE(closeUp, nullptr);
    ASSERT_NE(closeUp->GetCloseUp(), nullptr);
    // Unlisted art; centred; the exit 35 pixels above the bottom.
    EXPECT_EQ(closeUp->GetCloseUp()->mName, "undefined6_alpha");
    EXPECT_EQ(closeUp->GetCloseUp()->mNoun, GetInvItemNoun(camera));
    EXPECT_EQ(closeUp->GetCloseUp()->GetRect(), GRect(220, 190, 420, 290));
    EXPECT_EQ(closeUp->GetExitButton().GetRect().top, 445);

    // Covered and uncovered: the picture goes and comes back.
    ASSERT_TRUE(app->mLayerMgr->OpenLayer(kLayerPause, 1));
    EXPECT_EQ(closeUp->GetCloseUp(), nullptr);
    app->mLayerMgr->CloseLayer(kLayerPause);
    ASSERT_NE(closeUp->GetCloseUp(), nullptr);
    EXPECT_EQ(closeUp->GetCloseUp()->mName, "undefined6_alpha");

    // Escape presses the exit.
    EXPECT_TRUE(closeUp->OnKeyDown(27, 0));
    engine->DeliverNotifications();
    Tick(300);
    EXPECT_FALSE(app->mLayerMgr->IsLayerInStack(kLayerCloseUp));
}

TEST_F(InventoryTest, ASaveTakenWithTheCloseUpOpenLoadsWithItsPictureOnTopAndOwned) {
    // Pictures made here have no file to come back from: the save keeps their pixels.
    engine->GetSprite(MakeSprite("undefined6_alpha", 200, 100, 0x205080))->SetSavePixels(true);
    // The exit's picture was made in SetUp, so this fetches the same sprite by name. Its pixels
    // must be in the save too, because the drawn button is checked after the load.
    engine->GetSprite(engine->TryLoadSprite("exitn", 0))->SetSavePixels(true);
    const int camera = Item("CAMERA");
    flags->SetInvStatus(camera, InvItemStatus_WrenHas, false);
    ASSERT_TRUE(CloseUpLayer::Inspect(camera));
    const std::string file = mDir.Path() + "/closeup.sav";
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        SaveJournal journal;
        QuietSaveHost save;
        ASSERT_TRUE(SaveGame(save, journal, file, "close-up", binary, 0)) << save.mMessages;
        ASSERT_TRUE(LoadGame(save, journal, file)) << save.mMessages;

        auto* closeUp = dynamic_cast<CloseUpLayer*>(app->mLayerMgr->GetLayer(kLayerCloseUp, false));
        ASSERT_NE(closeUp, nullptr);
        EXPECT_TRUE(app->mLayerMgr->IsLayerOnTop(kLayerCloseUp));
        EXPECT_EQ(closeUp->mItem, camera);
        ASSERT_NE(closeUp->GetCloseUp(), nullptr);
        EXPECT_TRUE(closeUp->HasChild(closeUp->GetCloseUp()));
        EXPECT_EQ(closeUp->GetCloseUp()->mNoun, GetInvItemNoun(camera));
        EXPECT_EQ(closeUp->GetCloseUp()->GetRect(), GRect(220, 190, 420, 290));
        EXPECT_EQ(CloseUpLayer::sRuntimeClass.GetInstanceCount(), 1u);
        EXPECT_EQ(Plate::sRuntimeClass.GetInstanceCount(), 1u);
        // On screen: the picture in the middle of the black backdrop, the exit at the foot.
        ClearScreen(0xFFFFFF);
        ui->Draw(Screen(), nullptr);
        EXPECT_EQ(Pixel(320, 240), To565(0x205080));
        EXPECT_EQ(Pixel(600, 20), To565(0));
        // The exit's top is at 445 and its picture is 30 high, so row 450 lies inside it.
        EXPECT_EQ(Pixel(10, 450), To565(0x0000FF));
    }
    // The loaded screen still rebuilds its picture when uncovered and closes with the item.
    auto* closeUp = dynamic_cast<CloseUpLayer*>(app->mLayerMgr->GetLayer(kLayerCloseUp, false));
    ASSERT_TRUE(app->mLayerMgr->OpenLayer(kLayerPause, 1));
    EXPECT_EQ(closeUp->GetCloseUp(), nullptr);
    // The count shows that the covered picture is deleted and not merely hidden.
    EXPECT_EQ(Plate::sRuntimeClass.GetInstanceCount(), 0u);
    app->mLayerMgr->CloseLayer(kLayerPause);
    ASSERT_NE(closeUp->GetCloseUp(), nullptr);
    // The state changes with false as the last argument, so the test passes the message on to the
    // close-up itself. The layer then closes at once, with no notification to deliver and no time
    // to pass.
    flags->SetInvStatus(camera, InvItemStatus_Used, false);
    closeUp->OnStateMessage(8);
    EXPECT_FALSE(app->mLayerMgr->IsLayerInStack(kLayerCloseUp));
    EXPECT_EQ(Plate::sRuntimeClass.GetInstanceCount(), 0u);
}

TEST_F(InventoryTest, AnUnknownItemNameInASavedCloseUpReadsAsNoItem) {
    const int camera = Item("CAMERA");
    flags->SetInvStatus(camera, InvItemStatus_WrenHas, false);
    ASSERT_TRUE(CloseUpLayer::Inspect(camera));
    const std::string file = mDir.Path() + "/closeup.sav";
    SaveJournal journal;
    QuietSaveHost save;
    // Saved as text, because the item's name has to be found and replaced in the file.
    ASSERT_TRUE(SaveGame(save, journal, file, "close-up", false, 0)) << save.mMessages;
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    // The search starts at mItem since the item's name may well stand elsewhere in the save too.
    // If either word is missing, the result is npos and the test stops before it edits anything.
    const std::size_t at = text.find("CAMERA", text.find("mItem"));
    ASSERT_NE(at, std::string::npos);
    // The new name has six letters like the old one, so nothing else in the file moves.
    text.replace(at, 6, "NOSUCH");
    mDir.Write("closeup.sav", text);
    // An unknown name must not make the load fail: the close-up comes back and its item reads as
    // 0.
    ASSERT_TRUE(LoadGame(save, journal, file)) << save.mMessages;
    auto* closeUp = dynamic_cast<CloseUpLayer*>(app->mLayerMgr->GetLayer(kLayerCloseUp, false));
    ASSERT_NE(closeUp, nullptr);
    EXPECT_EQ(closeUp->mItem, 0);
}

} // namespace

namespace {

// ---- the held item on the verb chooser ----

TEST_F(InventoryTest, TheVerbChooserOffersTheHeldItemOnOtherNounsOnly) {
    // The camera needs a line among the verbs as well, because a held item is offered as a button
    // with a verb of its own, the one GetInvItemVerb returns.
    TextLineSource verbs("PUSH, up = b_push, type = normal\n"
                         "READ, up = b_read, type = normal\n"
                         "CANCEL, up = b_cancel, type = normal\n"
                         "CAMERA, up = b_camera, type = normal\n");
    VerbTable::Get().Load(verbs, "verbs.txt");
    for (const char* sprite : {"b_push", "b_read", "b_cancel", "b_camera"})
        MakeSprite(sprite, 40, 20, 0x00FF00);
    // Both files have to be on disk before the stage is made, since its constructor reads the
    // models, nouns and actions from them.
    mDir.Write("cse.sif", "[GENERAL]\nfloor = floor\n[MODELS]\nmodel = floor, type = scene\n"
                          "model = lamp, noun = LAMP, type = scene\n");
    mDir.Write("glb_all.nvc", "LAMP, PUSH, ALL, script = {x=1;}\n"
                              "LAMP, READ, ALL, script = {x=2;}\n");
    int location = 0, block = 0;
    ASSERT_TRUE(FindLocationByCode("cse", location));
    ASSERT_TRUE(FindTimeBlockByCode("212p", block));
    auto stage = std::make_unique<Stage>(location, block);
    const int camera = Item("CAMERA");
    const auto id = [](const char* verb) { return VerbTable::GetId(verb); };
    // Opens the chooser on a noun, copies the verbs of its buttons in order, whether enabled or
    // not, and closes it again, so each call starts from the flags as they are at that moment.
    const auto buttons = [&](const char* noun) {
        VerbChooser::Open(stage->mNouns->GetObject(Noun(noun)), GPoint(300, 200), false);
        std::vector<int> out;
        for (const auto& [verb, enabled] : VerbChooser::GetCurrent()->GetButtonVerbs())
            out.push_back(verb);
        VerbChooser::Close();
        return out;
    };
    // Nothing held: no item button.
    EXPECT_EQ(buttons("LAMP"), (std::vector<int>{id("PUSH"), id("READ"), id("CANCEL")}));
    flags->SetInvStatus(camera, InvItemStatus_WrenHas, false);
    flags->SetEgoActiveInvItem(camera);
    // The item's button goes after the verbs that have actions and before CANCEL, which stays
    // last.
    EXPECT_EQ(buttons("LAMP"),
              (std::vector<int>{id("PUSH"), id("READ"), GetInvItemVerb(camera), id("CANCEL")}));
    // Not on the item itself.
    const std::vector<int> own = buttons("CAMERA");
    EXPECT_EQ(std::count(own.begin(), own.end(), GetInvItemVerb(camera)), 0);
    // The stage goes before the verb table is reset, so it does not outlive the verbs its actions
    // were read with. The reset keeps this test's four verbs out of later ones.
    stage.reset();
    VerbTable::Get().Reset();
}

} // namespace

namespace {

// ---- an inset on the stage ----

TEST_F(InventoryTest, AStageShowsItsInsetsByNameWithPlatesAboveTheBackground) {
    // A picture made here has no file to come back from: the save keeps its pixels.
    engine->GetSprite(MakeSprite("desk_top", 640, 480, 0x404040))->SetSavePixels(true);
    MakeSprite("lamp_glow", 40, 40, 0x00FFFF);
    MakeSprite("note", 40, 40, 0xFF0000);
    // The scene names the inset by its file, desk, while the file's own header calls it desk_top.
    // ShowInset goes by the second name.
    mDir.Write("cse.sif", "[GENERAL]\nfloor = floor\n[MODELS]\nmodel = floor, type = scene\n"
                          "[INSETS]\ndesk\n");
    mDir.Write("desk.ins", "[GENERAL]\ninset = desk_top\n[SPRITES]\n"
                           "sprite = lamp_glow, noun = LAMP, pos = {100, 100}\n"
                           "sprite = note, pos = {120, 120}\n"
                           "[HOT_SPOTS]\nname = drawer, noun = CRATE, rect = {0, 400, 200, 480}\n");
    int location = 0, block = 0;
    ASSERT_TRUE(FindLocationByCode("cse", location));
    ASSERT_TRUE(FindTimeBlockByCode("212p", block));
    auto stage = std::make_unique<Stage>(location, block);
    ASSERT_EQ(stage->mInsetColl.size(), 1u);
    EXPECT_NE(stage->mNouns->FindObjectByName("drawer"), nullptr);

    EXPECT_FALSE(stage->HideInset());
    EXPECT_FALSE(stage->ShowInset("nothing"));
    ASSERT_TRUE(stage->ShowInset("DESK_TOP")); // any letter case
    EXPECT_TRUE(app->mLayerMgr->IsLayerOnTop(kLayerInset));
    Inset* inset = GetCurrentInset();
    ASSERT_NE(inset, nullptr);
    // Two sprites and one hot spot, in the order of the file with sprites first, so index 1 is the
    // note.
    ASSERT_EQ(inset->mPlates.size(), 3u);
    EXPECT_EQ(inset->FindPlate("NOTE"), inset->mPlates[1]);
    // Earlier plates above later ones, the background beneath all.
    ui->Draw(Screen(), nullptr);
    // The lamp's picture covers 100 to 140 and the note's 120 to 160, both ways. They overlap at
    // (125, 125), where the earlier lamp wins; (150, 150) is in the note alone, and (400, 50) is
    // in neither.
    EXPECT_EQ(Pixel(125, 125), To565(0x00FFFF));
    EXPECT_EQ(Pixel(150, 150), To565(0xFF0000));
    EXPECT_EQ(Pixel(400, 50), To565(0x404040));

    // A second show replaces the inset on the same layer.
    const std::size_t depth = ui->GetLayerStack().size();
    ASSERT_TRUE(stage->ShowInset("desk_top"));
    EXPECT_EQ(ui->GetLayerStack().size(), depth);
    EXPECT_NE(GetCurrentInset(), nullptr);
    EXPECT_TRUE(stage->HideInset());
    EXPECT_EQ(GetCurrentInset(), nullptr);
    EXPECT_FALSE(app->mLayerMgr->IsLayerInStack(kLayerInset));
    EXPECT_FALSE(stage->HideInset());

    // A save brings the stage's insets back without their files.
    const std::string file = mDir.Path() + "/stage.sav";
    // With the file gone, the insets of a loaded stage can come from nowhere but the save.
    ASSERT_TRUE(std::remove((mDir.Path() + "/desk.ins").c_str()) == 0);
    // The stage the load made (null when the save or the load failed).
    auto RoundTrip = [&](bool binary) -> Stage* {
        SaveJournal journal;
        QuietSaveHost save;
        const bool saved = SaveGame(save, journal, file, "stage", binary, 0);
        const bool loaded = saved && LoadGame(save, journal, file);
        EXPECT_TRUE(loaded) << save.mMessages;
        return loaded && Stage::mpCurrentStage != stage.get() ? Stage::mpCurrentStage : nullptr;
    };
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        std::unique_ptr<Stage> loaded(RoundTrip(binary));
        ASSERT_NE(loaded, nullptr);
        ASSERT_EQ(loaded->mInsetColl.size(), 1u);
        const InsetData& desk = *loaded->mInsetColl[0];
        EXPECT_EQ(desk.mName, "desk_top");
        ASSERT_EQ(desk.mCyclers.size(), 2u);
        EXPECT_EQ(desk.mCyclers[1].pos, GPoint(120, 120));
        ASSERT_EQ(desk.mHotSpots.size(), 1u);
        EXPECT_EQ(desk.mHotSpots[0].rect, GRect(0, 400, 200, 480));
        // The inset's pointers must lead to the loaded stage's own lists. Left on the first
        // stage's lists, they would look right here and dangle once that stage was gone.
        EXPECT_EQ(desk.mpNouns, loaded->mNouns);
        EXPECT_EQ(desk.mpActions, loaded->mActions);
        ASSERT_TRUE(loaded->ShowInset("desk_top"));
        ASSERT_NE(GetCurrentInset(), nullptr);
        EXPECT_EQ(GetCurrentInset()->mPlates.size(), 3u);
        EXPECT_TRUE(loaded->HideInset());
        // Makes the first stage current again before the loaded one is destroyed at the end of the
        // pass, so the next save starts from the same stage.
        Stage::mpCurrentStage = stage.get();
    }

    // A save with the inset open loads with it open: the same plates over the background.
    ASSERT_TRUE(stage->ShowInset("desk_top"));
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary, open" : "text, open");
        std::unique_ptr<Stage> loaded(RoundTrip(binary));
        ASSERT_NE(loaded, nullptr);
        Inset* open = GetCurrentInset();
        ASSERT_NE(open, nullptr);
        // The stage, the global lookup and the inset's data must all agree on the same loaded
        // objects, or hiding the inset through the stage would miss the one on screen.
        EXPECT_EQ(loaded->GetInset(), open);
        EXPECT_EQ(open->mpData, loaded->mInsetColl[0]);
        ASSERT_EQ(open->mPlates.size(), 3u);
        EXPECT_EQ(open->FindPlate("NOTE"), open->mPlates[1]);
        EXPECT_TRUE(app->mLayerMgr->IsLayerOnTop(kLayerInset));
        // The loaded inset draws its own background, not what an earlier frame left.
        ClearScreen(0xFFFFFF);
        ui->Draw(Screen(), nullptr);
        EXPECT_EQ(Pixel(400, 50), To565(0x404040));
        EXPECT_TRUE(loaded->HideInset());
        EXPECT_EQ(GetCurrentInset(), nullptr);
        Stage::mpCurrentStage = stage.get();
        if (!binary) {
            // The load and the HideInset above leave no inset open, so the first stage has to show
            // its own again before the binary pass saves it.
            ASSERT_TRUE(stage->ShowInset("desk_top"));
        }
    }
}

} // namespace
