// The fingerprint kit played through the interface with the demo's objects: the tools taken
// and put back by clicks, prints brushed into view by drags, lifted only once half uncovered,
// carded into an item; the exit, Escape and an unknown object closing it; long brushing of an
// object without prints; the frame on a larger screen; and a save taken with a tool in hand.
#include "app/actions/action_mgr.h"
#include "app/actions/game_vocabulary.h"
#include "app/actions/noun_table.h"
#include "app/screens/fingerprint_items.h"
#include "app/screens/fingerprint_layer.h"
#include "app/ui/layer_mgr.h"
#include "app/world/script/generics.h"
#include "app/world/story/flag_mgr.h"
#include "app/world/story/flag_tables.h"
#include "app/world/story/score_mgr.h"
#include "engine/core/ventrix.h"
#include "engine/display/hide_cursor.h"
#include "engine/savegame/save_game.h"
#include "engine/storage/name_tables.h"
#include "tests/app/quiet_save_host.h"
#include "tests/app/ui_widget_fixture.h"

#include <string>

namespace {

// Drives the kit with simulated clicks, drags and keys, then reads back the layer's state, the
// flags, the inventory, the score and the scripts run. The fixture makes plain bitmaps under the
// kit's picture names and puts a recording EgoWorld in place of the action manager's world. A
// print is won in a fixed order: take the brush, powder it, stroke past half, put the brush back,
// take the tape, press it on the print, then on the card. The helpers that take the brush expect
// empty hands, so a test must put down any tool before calling them.
constexpr int kNounTobiah = 507;
constexpr int kVerbFingerprintKit = 69;

// Claims an ego is present and gives it a fixed noun, so actions resolve for that actor without
// one being loaded. Scripts are recorded and still passed to ActionWorld, which keeps its own
// handling and the notification.
struct EgoWorld : ActionWorld {
    bool HasEgo() override { return true; }
    int GetEgoNoun() override { return kNounTobiah; }
    // Every script an action ran, so a test sees which lines were said.
    void RunScript(const std::string& text, const GNotification& notify) override {
        // Recorded before it is passed on, so the text is kept in starting order even if running
        // it starts another. The newline keeps a search from matching across two scripts.
        mScripts += text + "\n";
        ActionWorld::RunScript(text, notify);
    }
    std::string mScripts;
};

class FingerprintTest : public WidgetTest {
protected:
    // The base set-up comes first because the app, engine and sprites used here come from it. The
    // current world is remembered before mWorld replaces it, so that TearDown can put it back.
    void SetUp() override {
        WidgetTest::SetUp();
        InstallGameVocabulary();
        app->StartGame();
        mSavedWorld = &ActionMgr::GetWorld();
        ActionMgr::SetWorld(&mWorld);
        for (const char* look : {"exitn", "exitd", "exithov", "exitdis"})
            MakeSprite(look, 60, 30, 0x404040);
        MakeSprite("fp_base", 386, 477, 0x305070);
        MakeSprite("fp_brush", 170, 70, 0x80A0C0);
        MakeSprite("c_fpbrush", 40, 40, 0xC0C0C0);
        MakeSprite("c_fpbrush_wdust", 40, 40, 0xE0E0E0);
        MakeSprite("c_fptape_nofp", 40, 40, 0x60E0E0);
        MakeSprite("c_fptape_fp", 40, 40, 0x6060E0);
        for (const FingerprintItem& row : FingerprintItemTable::Rows()) {
            MakeSprite(row.picture, 200, 300, 0x203040);
            for (int i = 0; i < row.printCount; ++i) {
                // Prints are numbered from 1 in picture names but from 0 in the layer: print 0 of
                // a row is its picture's name plus "_p1", and its 8-bit mask is "_p1a".
                const std::string print = std::string(row.picture) + "_p" + std::to_string(i + 1);
                MakeSprite(print.c_str(), 60, 60, 0xFFFFFF);
                const std::uint32_t alpha = engine->CreateBitmap8((print + "a").c_str(), 60, 60);
                int stride = 0;
                std::uint8_t* bits = engine->LockBitmap8Pixels(alpha, &stride);
                // Rows are addressed by the stride the lock returned, which may be wider than the
                // 60 pixels written. Every mask pixel is 255, so the mask is even over the whole
                // print.
                for (int y = 0; y < 60; ++y)
                    for (int x = 0; x < 60; ++x)
                        bits[y * stride + x] = 255;
                engine->UnlockBitmap8(alpha);
            }
        }
    }
    // The old world goes back first: mWorld is a member of this fixture and dies with it, so the
    // action manager must not be left pointing at it.
    void TearDown() override {
        ActionMgr::SetWorld(mSavedWorld);
        WidgetTest::TearDown();
        InstallGameNameTables(nullptr);
    }
    // Opens the kit through the same call the scripts' generics offer, where 0 means success.
    // Returns null when the call reports failure or when the current layer is not the kit, so
    // callers assert on the result before using it.
    FingerprintLayer* Open(const char* noun) {
        if (app->mGenerics->ShowFingerprintInterface(noun) != 0)
            return nullptr;
        return dynamic_cast<FingerprintLayer*>(ui->GetCurrentLayer());
    }
    // True wherever the kit lies in the stack, even under another layer; being on top is a
    // separate check.
    bool IsOpen() { return app->mLayerMgr->IsLayerInStack(kLayerFingerprint); }
    // The middle in whole pixels, rounded down for positive coordinates: (348, 265, 465, 402)
    // gives (406, 333).
    static GPoint Inside(const GRect& r) {
        return GPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    // One brush stroke as the engine reports a drag: the pointer moves, the drag follows.
    void Stroke(GPoint at) {
        // Strokes may repeat at one point and each still counts. Notifications are delivered after
        // each one, so a script's end has taken effect before the next stroke or check.
        Move(at.x, at.y);
        ui->RouteMouseMove(at, GPoint(1, 0), kButtonLeft, &EventHandler::OnDrag);
        engine->DeliverNotifications();
    }
    // Takes the brush, powders it and strokes the point n times.
    void Brush(FingerprintLayer& kit, GPoint at, int n) {
        Click(Inside(kit.GetBrushRect()).x, Inside(kit.GetBrushRect()).y);
        Click(Inside(kit.GetPowderRect()).x, Inside(kit.GetPowderRect()).y);
        // A failed assertion returns from this helper only; the calling test runs on, with the
        // strokes left out.
        ASSERT_EQ(kit.GetPrintState(), FingerprintLayer::kPowderedBrush);
        for (int i = 0; i < n; ++i)
            Stroke(at);
    }
    // Where the tape's middle lands on the print when clicked there.
    static GPoint TapeOver(GPoint print) { return GPoint(print.x - 20, print.y - 20); }
    GPoint PrintMiddle(FingerprintLayer& kit, int i) { return Inside(kit.GetPrint(i).GetRect()); }
    // Brushes the print fully up, lifts it with the tape and presses it on the card.
    void CardPrint(FingerprintLayer& kit, int i) {
        const GPoint print = PrintMiddle(kit, i);
        // Fifty strokes at 0.02 each bring the print to 1.0, well past the half needed for
        // lifting.
        Brush(kit, print, 50);
        // A click on bare kit puts the brush back. Without it the next click on the tape would
        // only put the brush down, not take the tape.
        Click(60, 60);
        Click(Inside(kit.GetTapeRect()).x, Inside(kit.GetTapeRect()).y);
        Click(TapeOver(print).x, TapeOver(print).y);
        ASSERT_EQ(kit.GetPrintState(), FingerprintLayer::kTapeWithPrint);
        Click(Inside(kit.GetCardRect()).x, Inside(kit.GetCardRect()).y);
        engine->DeliverNotifications();
    }
    // Searches everything recorded since mScripts was last cleared, so a test clears it before the
    // step it wants to judge.
    bool Said(const char* line) const { return mWorld.mScripts.find(line) != std::string::npos; }
    bool Has(const char* item) { return app->mFlagMgr->DoesEgoHaveInvItem(Item(item)); }
    int Var(const char* name) {
        int var = 0;
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. An unknown name therefore fails the test, but the caller still gets a
        // number back.
        EXPECT_TRUE(GameVarTable::Lookup(name, var)) << name;
        return var;
    }
    int Item(const char* name) {
        int row = 0;
        EXPECT_TRUE(InvItemTable::Lookup(name, row)) << name;
        return row;
    }

    EgoWorld mWorld;
    ActionWorld* mSavedWorld = nullptr;
};

TEST_F(FingerprintTest, EachToolStateAnswersItsClicks) {
    const GPoint object(560, 100);
    const GPoint kitOnly(60, 60);
    enum Where { kBrush, kTape, kPowder, kCard, kObject, kKitOnly, kTapeEdge };
    // Each row sets a state directly, clicks one place and names the state that must follow: 0
    // empty hands, 1 dry brush, 2 powdered brush, 3 empty tape, 4 tape holding a print. Row {1,
    // kTape, 0} shows that clicking another tool puts down the one in hand instead of swapping
    // them.
    const struct {
        int from;
        Where where;
        int to;
    } cases[] = {
        {0, kBrush, 1},  {0, kTape, 3}, {0, kObject, 0},  {0, kTapeEdge, 0}, {1, kPowder, 2},
        {1, kObject, 0}, {1, kTape, 0}, {2, kKitOnly, 0}, {2, kObject, 2},   {3, kTape, 0},
        {3, kObject, 3}, {4, kCard, 0}, {4, kObject, 4},
    };
    // An object without prints, so the tape clicked on it in state 3 has nothing to lift and stays
    // empty.
    FingerprintLayer* kit = Open("LAMP");
    ASSERT_NE(kit, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " at " << c.where);
        kit->SetPrintState(c.from);
        GPoint at;
        switch (c.where) {
        case kBrush:
            at = Inside(kit->GetBrush().GetRect());
            break;
        case kTape:
            at = Inside(kit->GetTapeRect());
            break;
        case kPowder:
            at = Inside(kit->GetPowderRect());
            break;
        case kCard:
            at = Inside(kit->GetCardRect());
            break;
        case kObject:
            at = object;
            break;
        case kKitOnly:
            at = kitOnly;
            break;
        case kTapeEdge:
            // The leftmost column of the tape's rectangle, at a height within it, must not pick up
            // the tape.
            at = GPoint(kit->GetTapeRect().left, 250);
            break;
        }
        Click(at.x, at.y);
        EXPECT_EQ(kit->GetPrintState(), c.to);
        // A tool in hand hides the pointer; the tool follows the mouse in its place.
        EXPECT_EQ(kit->IsHidingCursor(), c.to != 0);
        EXPECT_EQ(kit->GetTool().IsVisible(), c.to != 0);
        // The brush is missing from the kit in both brush states, dry and powdered, and lies there
        // while the tape is in hand.
        EXPECT_EQ(kit->GetBrush().IsVisible(), c.to != 1 && c.to != 2);
        // Fatal, because the next row goes on using the same kit.
        ASSERT_TRUE(IsOpen());
    }
}

TEST_F(FingerprintTest, BrushingUncoversAPrintInStepsAndOnlyAHalfUncoveredPrintLifts) {
    FingerprintLayer* kit = Open("CRATE");
    ASSERT_NE(kit, nullptr);
    ASSERT_EQ(kit->GetPrintCount(), 1);
    EXPECT_EQ(kit->GetLevel(0), 0.0f);
    const GPoint print = PrintMiddle(*kit, 0);
    // Strokes beside the print do nothing to it.
    Brush(*kit, GPoint(print.x, print.y - 100), 10);
    EXPECT_EQ(kit->GetLevel(0), 0.0f);
    // Strokes add up across the rows: 25 give 0.5, 26 give 0.52, 50 give 1.0, and 80 still give
    // 1.0 because the level is capped. Exactly half does not lift; the level must be above it.
    const struct {
        int strokes;
        float level;
        bool lifts;
    } cases[] = {{25, 0.5f, false}, {1, 0.52f, true}, {24, 1.0f, true}, {30, 1.0f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.strokes);
        // The first row still holds the powdered brush from the strokes beside the print. Later
        // rows start with empty hands, so the brush is taken and powdered again, with no strokes
        // added.
        if (kit->GetPrintState() != FingerprintLayer::kPowderedBrush)
            Brush(*kit, print, 0);
        for (int i = 0; i < c.strokes; ++i)
            Stroke(print);
        EXPECT_FLOAT_EQ(kit->GetLevel(0), c.level);
        // Brush back in the kit, tape on the print.
        Click(60, 60);
        Click(Inside(kit->GetTapeRect()).x, Inside(kit->GetTapeRect()).y);
        Click(TapeOver(print).x, TapeOver(print).y);
        EXPECT_EQ(kit->GetPrintState(),
                  c.lifts ? FingerprintLayer::kTapeWithPrint : FingerprintLayer::kEmptyTape);
        // Drops the tape without using the card, so the same print can be brushed and lifted again
        // in the next row. Lifting does not lower its level.
        kit->SetPrintState(FingerprintLayer::kNoTool);
    }
    // Compared exactly, unlike the sums above: the cap must give 1.0 itself, not a value close to
    // it.
    EXPECT_EQ(kit->GetLevel(0), 1.0f);
}

TEST_F(FingerprintTest, TheCardGivesTheRowsItemWithTheKitInHand) {
    FingerprintLayer* kit = Open("CRATE");
    ASSERT_NE(kit, nullptr);
    const GPoint print = PrintMiddle(*kit, 0);
    Brush(*kit, print, 30);
    Click(60, 60);
    Click(Inside(kit->GetTapeRect()).x, Inside(kit->GetTapeRect()).y);
    Click(TapeOver(print).x, TapeOver(print).y);
    ASSERT_EQ(kit->GetPrintState(), FingerprintLayer::kTapeWithPrint);
    // Read just before the card is clicked, so points won earlier in the examination cannot
    // satisfy the check below.
    const int before = app->mScoreMgr->GetScore();
    Click(Inside(kit->GetCardRect()).x, Inside(kit->GetCardRect()).y);
    EXPECT_EQ(kit->GetPrintState(), FingerprintLayer::kNoTool);
    EXPECT_TRUE(app->mFlagMgr->DoesEgoHaveInvItem(Item("CRATE_PRINT")));
    EXPECT_EQ(app->mFlagMgr->GetEgoActiveInvItem(), Item("FINGERPRINT_KIT"));
    EXPECT_GT(app->mScoreMgr->GetScore(), before);
}

TEST_F(FingerprintTest, TheExitButtonAndEscapeCloseAndResetTheCounters) {
    for (bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "exit button");
        FingerprintLayer* kit = Open("LAMP");
        ASSERT_NE(kit, nullptr);
        // Strokes are counted even on an object that has no prints.
        Brush(*kit, GPoint(500, 200), 7);
        EXPECT_EQ(kit->GetStrokes(), 7);
        if (escape) {
            // Escape (key code 27) is pressed with the powdered brush still in hand, so closing
            // must also put the tool away and show the pointer again.
            Key(27);
        } else {
            kit->SetPrintState(FingerprintLayer::kNoTool);
            const GPoint exit = Inside(kit->GetExitButton().GetRect());
            Click(exit.x, exit.y);
        }
        EXPECT_FALSE(IsOpen());
        // The kit is read after it has closed, so these checks rely on the layer object outliving
        // its closing.
        EXPECT_EQ(kit->GetStrokes(), 0);
        EXPECT_EQ(kit->GetPrintState(), FingerprintLayer::kNoTool);
        EXPECT_EQ(HideCursor::GetHideCount(), 0);
    }
}

TEST_F(FingerprintTest, LongBrushingOfAnObjectWithoutPrintsEndsWithItsRemark) {
    FingerprintLayer* kit = Open("LAMP");
    ASSERT_NE(kit, nullptr);
    const int lamp = NounTable::GetId("LAMP");
    // Exactly the limit leaves the kit open with nothing counted; the one stroke after it brings
    // the remark.
    Brush(*kit, GPoint(500, 200), FingerprintLayer::kStrokesBeforeRemark);
    EXPECT_TRUE(IsOpen());
    EXPECT_EQ(app->mFlagMgr->GetNounVerbCount(lamp, kVerbFingerprintKit), 0);
    Stroke(GPoint(500, 200));
    // The remark counts as a use of the kit on the lamp and closes the kit when it ends.
    EXPECT_EQ(app->mFlagMgr->GetNounVerbCount(lamp, kVerbFingerprintKit), 1);
    EXPECT_FALSE(IsOpen());
}

TEST_F(FingerprintTest, AnObjectWithoutARowIsReportedAndClosesTheKit) {
    EXPECT_EQ(app->mGenerics->ShowFingerprintInterface("WINDOW"), 1);
    EXPECT_FALSE(IsOpen());
    // A failed call must also close a kit already open on another object, not just decline to open
    // a new one.
    ASSERT_NE(Open("CRATE"), nullptr);
    EXPECT_EQ(app->mGenerics->ShowFingerprintInterface("NO_SUCH_NOUN"), 1);
    EXPECT_FALSE(IsOpen());
}

// Runs the fixture on an 800 by 600 screen. The size is set before the base set-up, which builds
// the screen from it.
class FingerprintLargeScreen : public FingerprintTest {
protected:
    void SetUp() override {
        mWidth = 800;
        mHeight = 600;
        FingerprintTest::SetUp();
    }
};

TEST_F(FingerprintLargeScreen, FourBlackBarsFrameTheCentredDesignArea) {
    FingerprintLayer* kit = Open("CRATE");
    ASSERT_NE(kit, nullptr);
    // Half of what is left around the 640 by 480 design area: (800 - 640) / 2 = 80 and (600 - 480)
    // / 2 = 60.
    EXPECT_EQ(kit->mOrigin, GPoint(80, 60));
    // The top and bottom bars span the full width, and the side bars fill only the height between
    // them, so no two overlap.
    const GRect bars[] = {
        {0, 0, 800, 60}, {0, 540, 800, 600}, {0, 60, 80, 540}, {720, 60, 800, 540}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(kit->GetBar(i).GetRect(), bars[i]);
        EXPECT_TRUE(kit->GetBar(i).IsVisible());
        EXPECT_EQ(kit->GetBar(i).GetColor(), 0u);
    }
    // Screen positions are design positions plus the origin: the brush at (128, 345) lands at
    // (208, 405), and the exit button at (5, 445) at (85, 505).
    EXPECT_EQ(kit->GetBrush().GetRect().left, 208);
    EXPECT_EQ(kit->GetBrush().GetRect().top, 405);
    EXPECT_EQ(kit->GetExitButton().GetRect().left, 85);
    EXPECT_EQ(kit->GetExitButton().GetRect().top, 505);
    EXPECT_EQ(kit->GetTapeRect(), GRect(348, 265, 465, 402));
    Frame();
    EXPECT_EQ(CountColor(GRect(0, 0, 800, 60), 0), 800 * 60);
    EXPECT_EQ(CountColor(GRect(720, 60, 800, 540), 0), 80 * 480);
}

TEST_F(FingerprintTest, ASaveTakenWithATrialUnderWayLoadsEveryPrintAndTheToolInHand) {
    FingerprintLayer* kit = Open("PARCHMENTS");
    ASSERT_NE(kit, nullptr);
    ASSERT_EQ(kit->GetPrintCount(), 3);
    Brush(*kit, PrintMiddle(*kit, 2), 30);
    Stroke(PrintMiddle(*kit, 1));
    const std::string file = mDir.Path() + "/kit.sav";
    // The second round saves what the first one loaded, so the values must survive both formats in
    // turn.
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        SaveJournal journal;
        QuietSaveHost host;
        ASSERT_TRUE(SaveGame(host, journal, file, "kit", binary, 0)) << host.mMessages;
        ASSERT_TRUE(LoadGame(host, journal, file)) << host.mMessages;
        // Fetched again from the layer manager, so the checks read the layer it holds after the
        // load and not a pointer from before it.
        kit = dynamic_cast<FingerprintLayer*>(app->mLayerMgr->GetLayer(kLayerFingerprint, false));
        ASSERT_NE(kit, nullptr);
        EXPECT_TRUE(app->mLayerMgr->IsLayerOnTop(kLayerFingerprint));
        EXPECT_EQ(kit->GetPrintState(), FingerprintLayer::kPowderedBrush);
        EXPECT_TRUE(kit->IsHidingCursor());
        // The stroke count covers the whole object, 30 + 1, while each print keeps its own level:
        // 30 strokes give 0.6 and one gives 0.02.
        EXPECT_EQ(kit->GetStrokes(), 31);
        EXPECT_FLOAT_EQ(kit->GetLevel(0), 0.0f);
        EXPECT_FLOAT_EQ(kit->GetLevel(1), 0.02f);
        EXPECT_FLOAT_EQ(kit->GetLevel(2), 0.6f);
        EXPECT_FLOAT_EQ(kit->GetPrint(2).mBlitFx.mSrcOpacity, 0.6f);
    }
    Key(27);
    EXPECT_FALSE(IsOpen());
}

TEST_F(FingerprintTest, EachParchmentPrintSaysItsOwnLineOnceInTheGame) {
    // Brushed in the order 0, 2, 1, so a line chosen by how many prints were found, and not by
    // which one, would fail.
    const struct {
        int print;
        const char* line;
        const char* flag;
    } prints[] = {{0, "cse0000002", "ParchSeen1"},
                  {2, "cse0000004", "ParchSeen3"},
                  {1, "cse0000003", "ParchSeen2"}};
    for (int visit = 0; visit < 2; ++visit) {
        SCOPED_TRACE(visit == 0 ? "first examination" : "second examination");
        FingerprintLayer* kit = Open("PARCHMENTS");
        ASSERT_NE(kit, nullptr);
        for (const auto& p : prints) {
            SCOPED_TRACE(p.line);
            mWorld.mScripts.clear();
            // Half up says nothing yet; one stroke past half says the print's own line.
            Brush(*kit, PrintMiddle(*kit, p.print), 25);
            EXPECT_FALSE(Said(p.line));
            Stroke(PrintMiddle(*kit, p.print));
            // The flag set on the first visit outlasts closing the kit, which is why the second
            // visit is silent.
            EXPECT_EQ(Said(p.line), visit == 0);
            int flag = 0;
            ASSERT_TRUE(FlagTable::Lookup(p.flag, flag));
            EXPECT_TRUE(app->mFlagMgr->IsGameFlagSet(flag));
            // Brushing on says it no more.
            mWorld.mScripts.clear();
            for (int i = 0; i < 10; ++i)
                Stroke(PrintMiddle(*kit, p.print));
            EXPECT_EQ(mWorld.mScripts, "");
            Click(60, 60);
        }
        Key(27);
        EXPECT_FALSE(IsOpen());
    }
}

TEST_F(FingerprintTest, TheMagazinesCardAsksWhosePrintAndTheTalksAnswerDecidesWhatItGives) {
    const struct {
        const char* what;
        int answer;
        bool matched;
    } answers[] = {{"the topic naming the owner", 1001, true},
                   {"any other topic", 1000, false},
                   {"the last answer code", 1998, false}};
    for (const auto& a : answers) {
        SCOPED_TRACE(a.what);
        // The matching row leaves this variable at 1, and the card would then give the print
        // without asking, so each row starts from 0.
        app->mFlagMgr->SetIntVariable(Var("MagazineTalk"), 0);
        FingerprintLayer* kit = Open("MAGAZINE");
        ASSERT_NE(kit, nullptr);
        mWorld.mScripts.clear();
        const int before = app->mScoreMgr->GetScore();
        CardPrint(*kit, 0);
        // The card only asks: nothing is given before the talk answers.
        EXPECT_TRUE(Said("cse0000005"));
        EXPECT_FALSE(Has("MAGAZINE_PRINT"));
        EXPECT_TRUE(IsOpen());
        // A code outside the answers changes nothing.
        kit->Notify(FingerprintLayer::kFirstAnswerCode - 1);
        EXPECT_FALSE(Has("MAGAZINE_PRINT") || Has("LABELLED_PRINT"));
        // The action manager sends the answer as the talk's topic ends.
        kit->Notify(a.answer);
        engine->DeliverNotifications();
        EXPECT_TRUE(Said("cse0000006"));
        EXPECT_EQ(Has("MAGAZINE_PRINT"), a.matched);
        EXPECT_EQ(Has("LABELLED_PRINT"), !a.matched);
        EXPECT_EQ(app->mFlagMgr->GetIntVariable(Var("MagazineTalk")), a.matched ? 1 : 0);
        EXPECT_EQ(app->mScoreMgr->GetScore() > before, a.matched);
        if (a.matched) {
            EXPECT_EQ(app->mFlagMgr->GetEgoActiveInvItem(), Item("FINGERPRINT_KIT"));
        }
        // The answer's line ends the examination.
        EXPECT_FALSE(IsOpen());
        // Both possible items are taken away again, or the next row would find one from this row
        // before its own answer.
        for (const char* item : {"MAGAZINE_PRINT", "LABELLED_PRINT"})
            app->mFlagMgr->SetInvStatus(Item(item), 0, false);
    }
}

// The variable stands in for the earlier talk: at 1, the card skips the question, gives the
// matched item and ends the examination at once.
TEST_F(FingerprintTest, OnceATalkMatchedTheMagazinesPrintTheCardGivesItWithoutAsking) {
    app->mFlagMgr->SetIntVariable(Var("MagazineTalk"), 1);
    FingerprintLayer* kit = Open("MAGAZINE");
    ASSERT_NE(kit, nullptr);
    mWorld.mScripts.clear();
    CardPrint(*kit, 0);
    EXPECT_FALSE(Said("cse0000005"));
    EXPECT_TRUE(Has("MAGAZINE_PRINT"));
    EXPECT_FALSE(IsOpen());
}

TEST_F(FingerprintTest, AnAnswerReachingAnObjectThatAsksNothingGivesNothing) {
    FingerprintLayer* kit = Open("CRATE");
    ASSERT_NE(kit, nullptr);
    mWorld.mScripts.clear();
    // Even the matching code is ignored when the object's card asks no question: no line, no item,
    // and the kit stays open.
    kit->Notify(FingerprintOutcome::kMatchAnswer);
    engine->DeliverNotifications();
    EXPECT_EQ(mWorld.mScripts, "");
    EXPECT_FALSE(Has("CRATE_PRINT"));
    EXPECT_TRUE(IsOpen());
}

} // namespace
