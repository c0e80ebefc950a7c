// Movies over the screen and in a control, on the headless 640 x 480 screen with movies made
// here by ffmpeg: the full-screen script functions, skipping, pausing, missing movies.
#include "app/screens/caption_mgr.h"
#include "app/screens/movie_layer.h"
#include "app/screens/pause_button.h"
#include "app/ui/layer_mgr.h"
#include "app/ui/movie_control.h"
#include "app/world/game/app.h"
#include "app/world/game/game_state.h"
#include "app/world/game/ui_translator.h"
#include "app/world/script/generics.h"
#include "engine/display/mouse_painter.h"
#include "engine/display/movie.h"
#include "engine/savegame/save_game.h"
#include "tests/app/quiet_save_host.h"
#include "tests/app/ui_fixture.h"
#include "tests/movie/movie_files.h"

namespace {

class MovieTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // A skip in SetUp also keeps the test body from running, so no test goes on without its
        // movie file.
        if (!HaveFfmpeg())
            GTEST_SKIP() << "the ffmpeg program is not installed";
        ASSERT_TRUE(MakeTestMovie(mDir.Path() + "/intro.avi", QuarterScreenMovie()));
    }
    MovieLayer* Layer9() {
        // The cast gives null when the slot is empty or holds another type, so callers assert the
        // result before using it.
        return dynamic_cast<MovieLayer*>(app->mLayerMgr->GetLayer(kLayerMovie, false));
    }
    bool MovieOnTop() { return app->mLayerMgr->IsLayerOnTop(kLayerMovie); }
    // Ticks a frame time at a time until the notification comes (at most a few seconds).
    bool RunUntilNotified(int code) {
        // The limit is 100 ticks of 50, or 5000 of clock time, so a movie that never ends fails
        // the test instead of hanging it. A code already in the log returns at once without a
        // tick.
        for (int i = 0; i < 100 && log.Count(code) == 0; ++i)
            Tick(50);
        return log.Count(code) != 0;
    }
    NotifyLog log;
};

TEST_F(MovieTest, FullScreenMovieIsCentredWithBlackBarsAndGivesTheScriptBackAfterThePop) {
    // Later checks compare with this starting count, so they hold whatever the count was before
    // the movie.
    const int shown = GMouse::Get().GetShowCount();
    GNotification wait(&log, 5);
    EXPECT_EQ(app->mGenerics->PlayMovie(0, &wait, "intro.avi", 1, 1), 0);
    MovieLayer* layer = Layer9();
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(MovieOnTop());
    // The picture is 320 x 240, so centring leaves (640 - 320) / 2 = 160 at each side and (480 -
    // 240) / 2 = 120 above and below.
    EXPECT_EQ(layer->GetRect(), GRect(160, 120, 480, 360));
    std::vector<GRect> bars;
    for (Control* bar : layer->GetBars())
        bars.push_back(bar->GetRect());
    // The bars go round the picture like a pinwheel, each taking one corner. Each covers 57600
    // pixels, and four of them with the picture's 76800 make 307200, the whole 640 x 480 screen
    // without gap or overlap. The vector comparison fixes their order too.
    EXPECT_EQ(bars, (std::vector<GRect>{GRect(0, 0, 480, 120), GRect(480, 0, 640, 360),
                                        GRect(160, 360, 640, 480), GRect(0, 120, 160, 480)}));
    EXPECT_EQ(GMouse::Get().GetShowCount(), shown - 1);

    Tick(50);
    // Starting from white means a black pixel found below was really drawn by a bar.
    ClearScreen(0xFFFFFF);
    ui->Draw(Screen(), nullptr);
    // Four points near the corners, then the pixel just beyond each edge of the picture. Right and
    // bottom are exclusive, so 480 and 360 already belong to the bars while 159 and 119 are the
    // last ones before the picture.
    for (GPoint p : {GPoint(5, 5), GPoint(635, 5), GPoint(5, 475), GPoint(635, 475),
                     GPoint(159, 240), GPoint(480, 240), GPoint(320, 119), GPoint(320, 360)})
        EXPECT_EQ(Pixel(p.x, p.y), 0) << p.x << "," << p.y;
    int lit = 0;
    // Looks at 40 pixels along the middle row; one that is not black is enough, as the movie's
    // exact colours are not fixed here.
    for (int x = 160; x < 480; x += 8)
        lit += Pixel(x, 240) != 0;
    EXPECT_GT(lit, 0) << "the movie's picture is not on the screen";

    ASSERT_TRUE(RunUntilNotified(5));
    EXPECT_FALSE(MovieOnTop());
    // The pointer was taken before the pop, so this relies on the layer object outliving its time
    // on the stack; only its movie has gone.
    EXPECT_EQ(layer->GetMovie(), nullptr);
    EXPECT_EQ(GMouse::Get().GetShowCount(), shown);
    EXPECT_EQ(log.Count(5), 1);
}

TEST_F(MovieTest, WithoutAutoCloseTheScriptGoesOnAndTheLayerStaysUntilTheSkipKey) {
    GNotification wait(&log, 6);
    app->mGenerics->PlayMovie(0, &wait, "intro.avi", 1, 0);
    ASSERT_TRUE(RunUntilNotified(6));
    EXPECT_TRUE(MovieOnTop());
    // An ordinary character must leave the movie up; 27 below is Escape, which skips while no
    // other key is bound.
    ui->OnChar('x', 0);
    EXPECT_TRUE(MovieOnTop());
    ui->OnChar(27, 0);
    EXPECT_FALSE(MovieOnTop());
    EXPECT_EQ(log.Count(6), 1);
}

TEST_F(MovieTest, AfterTheSkipKeyThePointerComesBackWhereItWas) {
    GMouse& mouse = GMouse::Get();
    mouse.SetMousePos(GPoint(100, 50));
    GNotification wait(&log, 8);
    app->mGenerics->PlayMovie(0, &wait, "intro.avi", 1, 1);
    ASSERT_TRUE(MovieOnTop());
    Tick(50);
    // Moved well away during the movie, so that finding it at (100, 50) afterwards can only mean
    // it was put back.
    mouse.SetMousePos(GPoint(600, 400));
    ui->OnChar(27, 0);
    EXPECT_FALSE(MovieOnTop());
    EXPECT_EQ(mouse.GetMousePos(), GPoint(100, 50));
}

TEST_F(MovieTest, TheSkipKeyIsTheBoundKeysCharacterInEitherCase) {
    ui->GetUITranslator()->SetKey(UIKeyType_SkipMovie, 'S');
    for (int typed : {'s', 'S'}) {
        // The typed character doubles as the notification's code, 115 for 's' and 83 for 'S',
        // which keeps the two passes apart in the log.
        GNotification wait(&log, typed);
        // Auto-close is off, so the layer can leave the stack only through the key.
        app->mGenerics->PlayMovie(0, &wait, "intro.avi", 1, 0);
        ASSERT_TRUE(MovieOnTop());
        ui->OnChar(27, 0);
        EXPECT_TRUE(MovieOnTop()) << "Escape skipped a movie bound to S";
        ui->OnChar(typed, 0);
        EXPECT_FALSE(MovieOnTop());
        // The notification waits in the engine's queue, and delivering it directly avoids moving
        // the movie's clock.
        engine->DeliverNotifications();
        EXPECT_EQ(log.Count(typed), 1);
    }
}

TEST_F(MovieTest, ThePauseLayerPausesTheMovieAndItsCloseResumesIt) {
    GNotification wait(&log, 7);
    app->mGenerics->PlayMovie(0, &wait, "intro.avi", 1, 1);
    MovieLayer* layer = Layer9();
    Tick(50);
    app->mLayerMgr->OpenLayer(kLayerPause, 2);
    EXPECT_TRUE(layer->IsPaused());
    // Lets 2000 of clock time pass under the pause, to show that the movie itself is held and not
    // merely covered.
    for (int i = 0; i < 40; ++i)
        Tick(50);
    EXPECT_EQ(log.Count(7), 0) << "a paused movie ended";
    app->mLayerMgr->CloseLayer(kLayerPause);
    EXPECT_FALSE(layer->IsPaused());
    EXPECT_TRUE(RunUntilNotified(7));
}

TEST_F(MovieTest, MissingMoviesAreReportedOnceAndStillGiveTheScriptBack) {
    GNotification a(&log, 1), b(&log, 2);
    // The %s in the name must come through as plain text: the message checked at the end has to
    // contain it unchanged.
    app->mGenerics->PlayMovie(0, &a, "no%sthere.avi", 1, 1);
    // The second delivery would bring out a duplicate notification, which the counts of exactly 1
    // would then catch.
    engine->DeliverNotifications();
    engine->DeliverNotifications();
    app->mGenerics->PlayMovie(0, &b, "gone.avi", 1, 0);
    engine->DeliverNotifications();
    engine->DeliverNotifications();
    EXPECT_EQ(log.Count(1), 1);
    EXPECT_EQ(log.Count(2), 1);
    EXPECT_FALSE(MovieOnTop());
    int shown = 0;
    // Two movies are missing but only one box may speak of it, and the check after this one shows
    // it is the first movie's.
    for (const std::string& box : Boxes())
        shown += box.find("Cannot play movie") != std::string::npos;
    EXPECT_EQ(shown, 1);
    EXPECT_NE(std::find(Boxes().begin(), Boxes().end(),
                        "Cannot play movie no%sthere.avi, perhaps the game has not been "
                        "installed correctly."),
              Boxes().end());
}

// A movie control on a layer plays in its rectangle, see-through where its colour key says:
// the interface's draw puts its picture on the screen only inside the part being drawn; its
// end is told once and closes the movie.
TEST_F(MovieTest, AMovieControlDrawsOnlyWithinThePartBeingDrawnAndTellsItsEndOnce) {
    MovieControl control(GPoint(40, 30));
    control.Show(true);
    control.SetTransparency(true);
    control.SetMovie("intro.avi", true);
    ASSERT_NE(control.GetMovie(), nullptr);
    // Only the corner was given; the size comes from the movie, so 40 + 320 = 360 and 30 + 240 =
    // 270.
    EXPECT_EQ(control.GetRect(), GRect(40, 30, 360, 270));
    EXPECT_NE(control.GetMovie()->GetFlags() & GMovie::kTransparent, 0);
    ui->GetGlobalLayer()->AddChild(&control);
    GNotification done(&log, 3);
    control.Play(false, &done);
    EXPECT_TRUE(control.IsPlaying());
    Tick(50);

    constexpr std::uint16_t kWhite = 0xFFFF;
    // Counts the pixels of row y from left up to but not including right that differ from the
    // cleared white.
    const auto lit = [&](int left, int right, int y) {
        int count = 0;
        for (int x = left; x < right; ++x)
            count += Pixel(x, y) != kWhite;
        return count;
    };
    const auto untouched = [&](const GRect& area) {
        // Samples every third pixel both ways, which is enough to notice a picture spilling over.
        for (int y = area.top; y < area.bottom; y += 3)
            for (int x = area.left; x < area.right; x += 3)
                if (Pixel(x, y) != kWhite)
                    return false;
        return true;
    };
    // Only the part being drawn shows the picture, and nothing lands outside it.
    struct Part {
        const char* what;
        GRect drawn, outside;
        // The columns where the control, 40 to 360, meets the drawn part.
        int litFrom, litTo;
    };
    // Both parts are cut at x = 200, straight through the control, so each pass has picture to
    // show on one side and picture to hold back on the other.
    const Part parts[] = {
        {"the left part", GRect(0, 0, 200, 480), GRect(200, 0, 640, 480), 40, 200},
        {"the right part", GRect(200, 0, 640, 480), GRect(0, 0, 200, 480), 200, 360},
    };
    for (const Part& part : parts) {
        SCOPED_TRACE(part.what);
        ClearScreen(0xFFFFFF);
        GRegion region;
        region.AddRect(part.drawn);
        ui->Draw(Screen(), &region);
        // Row 150 is the middle of the control's height, 30 to 270.
        EXPECT_GT(lit(part.litFrom, part.litTo, 150), 0) << "nothing of the movie in the part";
        EXPECT_TRUE(untouched(part.outside)) << "drawn past the part being drawn";
    }

    ASSERT_TRUE(RunUntilNotified(3));
    // Further ticks after the end give a repeated notification the chance to show itself.
    for (int i = 0; i < 5; ++i)
        Tick(50);
    EXPECT_EQ(log.Count(3), 1);
    EXPECT_EQ(control.GetMovie(), nullptr) << "the movie stays open after it has played";
    // The layer was given the address of a local control, so it must let go before the control is
    // destroyed.
    ui->GetGlobalLayer()->RemoveChild(&control);
}

TEST_F(MovieTest, ASaveTakenDuringAFullScreenMovieLoadsItBackPlayingAndItStillEnds) {
    const int shown = GMouse::Get().GetShowCount();
    const std::string file = mDir.Path() + "/movie.sav";
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        GNotification wait(&log, binary ? 21 : 20);
        app->mGenerics->PlayMovie(0, &wait, "intro.avi", 1, 1);
        Tick(50);
        ASSERT_TRUE(MovieOnTop());
        SaveJournal journal;
        QuietSaveHost host;
        ASSERT_TRUE(SaveGame(host, journal, file, "movie", binary, 0)) << host.mMessages;
        // The load happens while the saved movie is still playing, so it has to replace a live
        // layer and not just fill an empty slot.
        ASSERT_TRUE(LoadGame(host, journal, file)) << host.mMessages;

        MovieLayer* layer = Layer9();
        // Fetched only after the load, since the layer that was playing before may have been
        // replaced.
        ASSERT_NE(layer, nullptr);
        EXPECT_TRUE(MovieOnTop());
        ASSERT_NE(layer->GetMovie(), nullptr);
        EXPECT_TRUE(layer->mbFullScreen);
        EXPECT_NE(layer->pMovieLock, nullptr);
        EXPECT_NE(layer->pHideCursor, nullptr);
        EXPECT_EQ(layer->GetRect(), GRect(160, 120, 480, 360));
        EXPECT_EQ(layer->GetBars().size(), 4u);
        for (Control* bar : layer->GetBars())
            EXPECT_TRUE(layer->HasChild(bar));
        // Exactly one instance means the load left no second movie layer behind.
        EXPECT_EQ(MovieLayer::sRuntimeClass.GetInstanceCount(), 1u);
        EXPECT_TRUE(app->mGameState->IsPlayingMovie());
        // One below the start, not two: the running movie's hold on the pointer must be released
        // when the loaded one takes its own.
        EXPECT_EQ(GMouse::Get().GetShowCount(), shown - 1);

        // The loaded movie plays to its end and gives everything back once.
        for (int i = 0; i < 100 && MovieOnTop(); ++i)
            Tick(50);
        EXPECT_FALSE(MovieOnTop());
        EXPECT_FALSE(app->mGameState->IsPlayingMovie());
        EXPECT_EQ(GMouse::Get().GetShowCount(), shown);
    }
}

TEST_F(MovieTest, ThePreloadPassOnlyAsksWhetherTheMovieFileIsThere) {
    // With 1 as its first argument PlayMovie starts nothing and returns 0 for a file that is
    // there, 1 for one that is missing. No notification is needed on this path.
    EXPECT_EQ(app->mGenerics->PlayMovie(1, nullptr, "intro.avi", 1, 1), 0);
    EXPECT_EQ(app->mGenerics->PlayMovie(1, nullptr, "gone.avi", 1, 1), 1);
    // Without an extension the preload looks for the Bink file.
    EXPECT_EQ(app->mGenerics->PlayMovie(1, nullptr, "intro", 1, 1), 1);
    EXPECT_FALSE(app->mLayerMgr->IsLayerInStack(kLayerMovie));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(MovieTest, ThePauseButtonNeitherShowsNorTakesClicksOverAFullScreenMovie) {
    constexpr std::uint32_t kButtonColor = 0x2080E0;
    // The button shows over the game view; made before the picture, the view makes none itself.
    ASSERT_TRUE(app->mLayerMgr->OpenLayer(kLayerScene, 0));
    MakeSprite("b_pause_up", 20, 20, kButtonColor);
    std::unique_ptr<PauseButton> button = PauseButton::Make(*ui->GetGlobalLayer());
    ASSERT_NE(button, nullptr);
    const GRect r = button->GetRect();
    const GPoint centre((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    const auto drawn = [&] {
        ClearScreen(0xFFFFFF);
        ui->Draw(Screen(), nullptr);
        return Pixel(centre.x, centre.y);
    };
    // The expected value is read back from the screen, as a 16-bit pixel does not equal the 24-bit
    // colour the sprite was made with.
    const auto buttonColour = drawn();
    // Black is what the movie's bar shows at this spot, so a black button could not be told from a
    // covered one.
    ASSERT_NE(buttonColour, 0);
    EXPECT_EQ(ui->GetGlobalLayer()->FindControlAt(centre), button.get());

    GNotification wait(&log, 9);
    app->mGenerics->PlayMovie(0, &wait, "intro.avi", 1, 1);
    Tick(50);
    ASSERT_TRUE(MovieOnTop());
    EXPECT_EQ(drawn(), 0) << "the pause button shows over the movie's black bar";
    // Drawing and hit testing are checked apart, since a button that is not seen could still take
    // the click.
    EXPECT_NE(ui->GetGlobalLayer()->FindControlAt(centre), button.get());

    ASSERT_TRUE(RunUntilNotified(9));
    EXPECT_EQ(drawn(), buttonColour);
    // The test owns the button, so it leaves the global layer before the unique_ptr destroys it.
    ui->GetGlobalLayer()->RemoveChild(button.get());
}

} // namespace
