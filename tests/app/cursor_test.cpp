// The game's pointer on the headless display: cursors from their descriptions, the painter's
// ticks on the virtual clock, the automatic wait cursor, fading and the scoped states.
#include "app/screens/screen_services.h"
#include "app/ui/cursor.h"
#include "app/ui/cursor_mgr.h"
#include "app/ui/cursor_scopes.h"
#include "app/ui/interface_mgr.h"
#include "app/world/game/app.h"
#include "engine/display/display_state.h"
#include "engine/display/hide_cursor.h"
#include "engine/display/image_reader.h"
#include "engine/display/image_writer.h"
#include "engine/storage/config_file.h"
#include "engine/storage/path_file_mgr.h"
#include "engine/storage/string_output_stream.h"
#include "platform/os/message_queue.h"
#include "platform/os/virtual_keys.h"
#include "tests/display/display_fixture.h"
#include "tests/display/surface_fixture.h"
#include "tests/support/persist_roundtrip.h"
#include "tests/support/temp_dir.h"

namespace {

// A 24-bit BMP of the image.
std::string Bmp(const TestImage& image) {
    GStringOutputStream out;
    GImageFileWriter writer(image.width, image.height, kImageBmp24, true);
    writer.Begin(out);
    // Rows go out from the top, three bytes a pixel with no padding in the source: in a 96 pixel
    // wide image row 2 starts at byte 576.
    for (int y = 0; y < image.height; ++y)
        writer.WriteRow(out, &image.bgr[static_cast<std::size_t>(y) * image.width * 3]);
    writer.End(out);
    return out.TakeData();
}

// Red is the low byte. Each value fills only the top five bits of one channel, so the three stay
// distinct in 16 bits: As565 makes them F800, 07C0 and 001F.
constexpr std::uint32_t kCel0 = 0x0000F8, kCel1 = 0x00F800, kCel2 = 0xF80000;

// Gives each test its own directory of cursor files, a file manager that searches it and a virtual
// clock. The mouse and gFileMgr are global, so what SetUp and the tests change there has to be put
// back in TearDown.
class CursorTest : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        Start(kRasterDetect, 640, 480, false);
        // The pointer: three 32 x 31 cels in three colours, four frames a second.
        TestImage strip = TestImage::Pattern(96, 31);
        // The strip is cut into cels by equal widths, so the colour changes at x = 32 and x = 64.
        for (int y = 0; y < 31; ++y)
            for (int x = 0; x < 96; ++x)
                strip.Set(x, y, x < 32 ? kCel0 : x < 64 ? kCel1 : kCel2);
        dir.Write("c_point.bmp", Bmp(strip));
        dir.Write("c_point.cur", "Sprite Name=c_point\nFrame Count=3\nFrame Rate=4\n"
                                 "Hotspot=center\nAllow Fading=true\n");
        // The wait cursor has no description: its bitmap, 20 x 10.
        dir.Write("c_wait.bmp", Bmp(TestImage::Pattern(20, 10)));
        // What a missing bitmap gives.
        dir.Write("default.bmp", Bmp(TestImage::Pattern(4, 4)));
        files.AddSearchPathEntry(PathFileMgr::kMainList, dir.Path().c_str(), 0,
                                 PathFileMgr::kUnindexed, false);
        // Comes after the files are written and the directory is added, so that the look-ups by
        // name can find them.
        files.RebuildSearchPaths();
        savedFiles = gFileMgr;
        gFileMgr = &files;
        // No painter thread: the test ticks the painter itself.
        config.Scan("[Cursor]\nMinimum Frame Rate=0\n");
        // The rectangles expected in the tests are worked out from this position.
        GMouse::Get().OnMouseMove(GPoint(100, 100));
    }
    void TearDown() override {
        // The cursor holds a reference to the cursor manager, so it goes first, and both go before
        // the file manager they were used with is replaced.
        cursor.reset();
        cursors.reset();
        gFileMgr = savedFiles;
        // The fading tests hide the pointer, and the count would otherwise carry over into the
        // next test.
        GMouse::Get().SetShowCount(1);
        DisplayTest::TearDown();
    }
    // The configuration is handed over here, so a test that wants other settings must scan them
    // before the call. The reference returned lasts until the next Make or TearDown.
    Cursor& Make() {
        cursors = std::make_unique<CursorMgr>();
        cursor = std::make_unique<Cursor>(*cursors, &config);
        return *cursor;
    }
    // A painter tick after ms; with a frame, the main thread drew one just before.
    void Tick(int ms, bool frame = true) {
        // The clock moves before the frame is reported, so a long step does not look like a
        // stalled main thread. The other order would bring up the wait cursor in the 30 second
        // steps of the fading tests.
        session.clock().Advance(static_cast<std::uint32_t>(ms));
        if (frame && cursor)
            cursor->ResetAutoWait();
        GMouse::Get().Tick();
    }
    std::uint16_t ScreenAt(int x, int y) {
        // The pitch counts bytes, so the row is found before the cast to 16-bit pixels.
        const plat::SurfaceMemory m = GetDisplayState().mScreen->Memory();
        return reinterpret_cast<const std::uint16_t*>(m.bits + y * m.pitch)[x];
    }
    static std::uint16_t As565(std::uint32_t bgr) {
        const unsigned r = bgr & 0xFF, g = (bgr >> 8) & 0xFF, b = (bgr >> 16) & 0xFF;
        return static_cast<std::uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
    }

    TempDir dir;
    PathFileMgr files;
    GFileMgr* savedFiles = nullptr;
    ConfigFile config{"game.cfg"};
    std::unique_ptr<CursorMgr> cursors;
    // Declared after the manager it refers to, so that it is also destroyed before it.
    std::unique_ptr<Cursor> cursor;
};

} // namespace

TEST_F(CursorTest, CursorsComeByNameFromTheirDescriptionsOrTheirBitmaps) {
    CursorMgr mgr;
    CursorSpec* point = mgr.GetCursorSpec("C_Point", true);
    ASSERT_NE(point, nullptr);
    // The same pointer again: names match without regard to case, and a cursor once made is kept.
    EXPECT_EQ(mgr.GetCursorSpec("c_point", false), point);
    EXPECT_EQ(mgr.GetCursorSpec("", false), point);
    EXPECT_EQ(mgr.GetCursorSpec(nullptr, false), point);
    ASSERT_NE(point->mSequence, nullptr);
    EXPECT_EQ(point->mSequence->GetFrameCount(), 3);
    EXPECT_EQ(point->mSequence->GetFrameSize(0), GSize(32, 31));
    // The centre of 32 x 31 in whole numbers: 32 / 2 = 16 and 31 / 2 = 15.
    EXPECT_EQ(point->mHotSpot, GPoint(16, 15));
    EXPECT_TRUE(point->mAllowFading);

    CursorSpec* wait = mgr.GetCursorSpec("c_wait", true);
    ASSERT_NE(wait->mSequence, nullptr);
    // Without a description the whole bitmap is one frame, with the default rate, a hot spot at
    // the corner and no fading.
    EXPECT_EQ(wait->mSequence->GetFrameCount(), 1);
    EXPECT_EQ(wait->mSequence->GetFrameSize(0), GSize(20, 10));
    EXPECT_EQ(wait->mSequence->mFrameRate, AnimSequence::kDefaultFrameRate);
    EXPECT_EQ(wait->mHotSpot, GPoint());
    EXPECT_FALSE(wait->mAllowFading);
    // Five look-ups have made only two entries.
    EXPECT_EQ(mgr.mCursorSpecs.size(), 2u);
}

TEST_F(CursorTest, BadDescriptionLinesNameTheFileAndLine) {
    struct Case {
        const char* text;
        GPoint hotSpot;
        const char* problem;
    } cases[] = {
        {"Sprite Name=c_point\nHotspot=7,9\n", {7, 9}, nullptr},
        {"Sprite Name=c_point\nHotspot = 3;4\n", {0, 0}, "bad.cur(2): \"Hotspot\" is \"3;4\""},
        {"Sprite Name=c_point\n\nHotspot=1,2,x\n", {1, 2}, nullptr},
        {"Sprite Name=c_point\n\nHotspot= 5x , 6\n", {5, 6}, nullptr},
        {"Sprite Name=c_point\n\nHotspot=5,\n", {0, 0}, "bad.cur(3): \"Hotspot\""},
        {"Frame Count=3\nAllow Fading=perhaps\n", {0, 0}, "bad.cur(2): \"Allow Fading\""},
        {"Sprite Name=c_point\nno equals here\nHotspot=2,2\n", {2, 2}, "bad.cur(2): "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> problems;
        auto look = CursorMgr::ReadLook("bad", c.text, "bad.cur", false, problems);
        ASSERT_NE(look, nullptr);
        EXPECT_EQ(look->mHotSpot, c.hotSpot);
        if (c.problem == nullptr) {
            EXPECT_TRUE(problems.empty());
            continue;
        }
        ASSERT_EQ(problems.size(), 1u);
        // Only the beginning is compared, so the rest of the message may be worded freely.
        EXPECT_EQ(problems[0].rfind(c.problem, 0), 0u) << problems[0];
    }
}

TEST_F(CursorTest, PainterTicksAdvanceTheFramesPaintedAtTheHotSpot) {
    Cursor& c = Make();
    const std::uint32_t screen = GetDisplayState().mScreenSprite;
    std::vector<std::uint16_t> painted;
    for (int step = 0; step < 4; ++step) {
        // Four frames a second make 250 ms a cel. The first tick passes no time and shows cel 0,
        // and the fourth step comes round to it again.
        Tick(step == 0 ? 0 : 250);
        GMouse::Get().PaintCursor(screen, GPoint(100, 100));
        // The hot spot (16, 15) puts the top left corner at (84, 85); the sample at (89, 90) lies
        // five pixels inside it.
        painted.push_back(ScreenAt(100 - 16 + 5, 100 - 15 + 5));
    }
    EXPECT_EQ(painted,
              (std::vector<std::uint16_t>{As565(kCel0), As565(kCel1), As565(kCel2), As565(kCel0)}));
    EXPECT_EQ(c.GetRectAtMouse(), GRect(84, 85, 116, 116));
    EXPECT_NE(ScreenAt(84 - 1, 90), As565(kCel0)) << "nothing left of the cursor's rectangle";
}

TEST_F(CursorTest, AStalledMainThreadShowsTheWaitCursorUntilTheNextFrame) {
    Cursor& c = Make();
    c.ResetAutoWait();
    Tick(0, false);
    Tick(700, false);
    EXPECT_FALSE(c.IsShowingWait());
    c.ResetAutoWait(); // a frame
    // 1400 ms have passed in all, but only 700 since the last frame, and the stall is counted from
    // there.
    Tick(700, false);
    EXPECT_FALSE(c.IsShowingWait());
    // Now 800 ms without a frame: the limit lies above 700 and no higher than this.
    Tick(100, false);
    EXPECT_TRUE(c.IsAutoWaiting());
    EXPECT_TRUE(c.IsShowingWait());
    EXPECT_EQ(c.GetRectAtMouse(), GRect(100, 100, 120, 110)) << "the wait cursor's bitmap";
    Tick(2000, false);
    EXPECT_EQ(c.GetWaitCount(), 1) << "a long stall is one wait";
    // A frame takes back the automatic wait at once, without waiting for a painter tick.
    c.ResetAutoWait();
    EXPECT_FALSE(c.IsShowingWait());
    EXPECT_EQ(c.GetRectAtMouse(), GRect(84, 85, 116, 116));
    // Suspended, the stall shows nothing.
    c.EnableAutoWait(false);
    Tick(5000, false);
    EXPECT_FALSE(c.IsShowingWait());
    c.EnableAutoWait(true);
    Tick(800, false);
    EXPECT_TRUE(c.IsShowingWait());
}

TEST_F(CursorTest, InactivityFadesThePointerOutUnlessAButtonIsHeldAndActivityFadesItIn) {
    Cursor& c = Make();
    GMouse& mouse = GMouse::Get();
    Tick(0);
    // Held button: the timer comes round and wakes the pointer instead.
    plat::SetKeyDown(plat::VK_LBUTTON, true);
    Tick(30000);
    Tick(1500);
    EXPECT_EQ(mouse.GetShowCount(), 1);
    EXPECT_FLOAT_EQ(c.GetOpacity(), 1.0f);
    plat::SetKeyDown(plat::VK_LBUTTON, false);
    // Starts the idle time afresh, so the next steps can find its exact end: nothing at 29999 ms,
    // the fade from 30000.
    c.WakeUp();
    Tick(29999);
    EXPECT_EQ(mouse.GetShowCount(), 1);
    Tick(1);
    Tick(500);
    // Fading out takes 1000 ms, so 500 ms leave half the opacity.
    EXPECT_NEAR(c.GetOpacity(), 0.5f, 0.01f);
    EXPECT_NEAR(c.GetBlitFx().mSrcOpacity, 0.5f, 0.01f) << "painted at the fading opacity";
    Tick(500);
    EXPECT_EQ(mouse.GetShowCount(), 0) << "faded out, the pointer is hidden";
    EXPECT_FALSE(mouse.GetCursorRect(GPoint(100, 100)).IsValid());
    // A move (the interface manager's wake-up) brings it back over 250 ms.
    c.WakeUp();
    // The pointer counts as shown as soon as it wakes, before any tick; only its opacity still has
    // to climb.
    EXPECT_EQ(mouse.GetShowCount(), 1);
    Tick(125);
    EXPECT_NEAR(c.GetOpacity(), 0.5f, 0.01f);
    Tick(125);
    EXPECT_FLOAT_EQ(c.GetOpacity(), 1.0f);
}

TEST_F(CursorTest, AFadeHalfWayAtTheSaveGoesOnFromThereAfterTheLoad) {
    for (const bool text : {true, false}) {
        SCOPED_TRACE(text ? "text" : "binary");
        Cursor& c = Make();
        GMouse& mouse = GMouse::Get();
        // The first tick gives the painter its starting time; the 30000 ms after it start the
        // fade, and 500 more bring it half way.
        Tick(0);
        Tick(30000);
        Tick(500);
        ASSERT_NEAR(c.GetOpacity(), 0.5f, 0.01f);
        const std::string data = PersistWrite(
            text, "Cursor", [&](GPersistState& s) { Cursor::PersistMembers(&c, s, 1); });
        // The player loads the game a while later, into a new run of the pointer.
        session.clock().Advance(60000);
        // The pointer of the running game, which has seen the mouse where it is.
        Cursor& loaded = Make();
        Tick(0);
        PersistRead(data, text, "Cursor",
                    [&](GPersistState& s) { Cursor::PersistMembers(&loaded, s, 1); });
        EXPECT_EQ(mouse.GetShowCount(), 1);
        // No time passes, so the opacity must be just what was saved. The remaining 500 ms then
        // take it through 0.25 to hidden, as if there had been no save.
        Tick(0);
        EXPECT_NEAR(loaded.GetOpacity(), 0.5f, 0.01f);
        Tick(250);
        EXPECT_NEAR(loaded.GetOpacity(), 0.25f, 0.01f);
        Tick(250);
        EXPECT_EQ(mouse.GetShowCount(), 0) << "faded out";
        // Also leaves the pointer shown for the next pass of the loop.
        loaded.WakeUp();
        EXPECT_EQ(mouse.GetShowCount(), 1);
    }
}

TEST_F(CursorTest, WaitsNestAndACursorSetDuringAWaitShowsAfterIt) {
    Cursor& c = Make();
    CursorSpec other;
    // The 20 x 10 bitmap cut into two frames gives cels of 10 x 10. With the hot spot at (1, 1)
    // and the mouse at (100, 100) the rectangle is (99, 99, 109, 109).
    other.mSequence = std::make_unique<StripSequence>("c_wait", 2, 15);
    other.mHotSpot = GPoint(1, 1);
    c.BeginWait();
    c.BeginWait();
    c.SetCursorSpec(&other);
    // One of two waits has ended, so the new cursor is set but the wait cursor still covers it.
    c.EndWait();
    EXPECT_TRUE(c.IsShowingWait());
    EXPECT_EQ(c.GetRectAtMouse(), GRect(100, 100, 120, 110));
    c.EndWait();
    EXPECT_FALSE(c.IsShowingWait());
    EXPECT_EQ(c.GetRectAtMouse(), GRect(99, 99, 109, 109));
    // An unmatched end leaves the count below zero: the next begin does not show the wait.
    c.EndWait();
    c.BeginWait();
    // The count went to -1 and back to 0, and the wait cursor needs it above zero.
    EXPECT_EQ(c.GetWaitCount(), 0);
    EXPECT_FALSE(c.IsShowingWait());
}

TEST_F(CursorTest, ScopesShowWaitFreezeTimeHideAndForceThePointer) {
    InstallScreens();
    App app(nullptr, nullptr);
    app.BuildInterface();
    Cursor* c = GetGameCursor();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(GMousePainter::GetCurrent(), c);
    const int before = engine->GetGameTime();
    {
        BusyScope busy;
        EXPECT_TRUE(c->IsShowingWait());
        // The clock runs on while the scope is open, yet game time must stand still.
        session.clock().Advance(1000);
        EXPECT_EQ(engine->GetGameTime(), before);
    }
    EXPECT_FALSE(c->IsShowingWait());
    // The scope's end thaws the clock: the busy second is not played, the next one is.
    EXPECT_EQ(engine->GetGameTime(), before);
    session.clock().Advance(500);
    EXPECT_EQ(engine->GetGameTime(), before + 500);
    GMouse& mouse = GMouse::Get();
    const int shown = mouse.GetShowCount();
    {
        HideCursor outer;
        {
            HideCursor inner;
            // Only an upper bound, since hidden means zero or less; the force then has to bring
            // the count to exactly 1 over two hiders.
            EXPECT_LE(mouse.GetShowCount(), 0);
            // Declared after the inner hider, so it ends first and its effect is gone before that
            // hider is.
            ForceShowCursor force;
            EXPECT_EQ(mouse.GetShowCount(), 1);
        }
        EXPECT_LE(mouse.GetShowCount(), 0) << "hidden until the last hider goes";
    }
    EXPECT_EQ(mouse.GetShowCount(), shown);
}

// Hiders nest: the first hides the pointer once and stops it fading back in by itself, the last
// gives both back; one that saved the position puts the pointer back there.
TEST_F(CursorTest, NestedHidersHideOnceTurnFadingOffAndPutThePointerBack) {
    Cursor& c = Make();
    GMouse& mouse = GMouse::Get();
    ASSERT_TRUE(c.IsFadingEnabled());
    const int shown = mouse.GetShowCount();
    {
        // The argument makes this hider remember the pointer's position, here (100, 100), for its
        // end.
        HideCursor outer(true);
        EXPECT_EQ(mouse.GetShowCount(), shown - 1);
        EXPECT_FALSE(c.IsFadingEnabled());
        mouse.OnMouseMove(GPoint(200, 150));
        {
            HideCursor inner;
            EXPECT_EQ(HideCursor::GetHideCount(), 2);
            EXPECT_EQ(mouse.GetShowCount(), shown - 1) << "hidden once, not twice";
        }
        // The inner hider's end changes nothing, because the outer one still counts.
        EXPECT_EQ(mouse.GetShowCount(), shown - 1);
        EXPECT_FALSE(c.IsFadingEnabled()) << "only the last hider gives fading back";
        EXPECT_EQ(mouse.GetMousePos(), GPoint(200, 150)) << "the inner one kept the pointer";
    }
    EXPECT_EQ(HideCursor::GetHideCount(), 0);
    EXPECT_EQ(mouse.GetShowCount(), shown);
    EXPECT_TRUE(c.IsFadingEnabled());
    EXPECT_EQ(mouse.GetMousePos(), GPoint(100, 100));
}

// The painter thread ticks for real while the main thread changes the cursor (run under
// ThreadSanitizer this shows the two share it only under its lock).
TEST_F(CursorTest, ThePainterThreadAndTheMainThreadShareTheCursor) {
    // Scanned before Make, which passes it to the cursor. A frame rate above zero starts the
    // painter thread that the other tests do without.
    config.Scan("[Cursor]\nMinimum Frame Rate=1000\nFade Cursor Delay=5\nHide Cursor Time=0\n");
    Cursor& c = Make();
    ASSERT_TRUE(GMouse::Get().IsThreadRunning());
    CursorMgr& mgr = *cursors;
    for (int i = 0; i < 2000; ++i) {
        c.BeginWait();
        // Both cursors are asked for in turn while a wait is open, so the cursor underneath
        // changes while the thread may be painting.
        c.SetCursorSpec(mgr.GetCursorSpec(i % 2 ? "c_wait" : "c_point", true));
        c.WakeUp();
        // A frame on each pass, with the clock moving 1 ms at a time, keeps the stall far too
        // short for an automatic wait, which would add to the count checked at the end.
        c.ResetAutoWait();
        GMouse::Get().OnMouseMove(GPoint(i % 300, i % 200));
        session.clock().Advance(1);
        c.EndWait();
        c.GetRectAtMouse();
    }
    // Each begin had its end, so a count other than zero would mean an update was lost between the
    // threads.
    EXPECT_EQ(c.GetWaitCount(), 0);
}
