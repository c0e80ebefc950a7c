// The movie resource and both players over the scripted decoder: pacing, pause, the end,
// replay, notifications, stretching, times and the factory's choices.
#include "tests/movie/movie_fixture.h"

#include "engine/display/movie.h"

namespace {

using plat::FakeMovieDecoder;

// Updates (and draws) until the movie ends, a tick of `step` ms between updates.
int PlayOut(GMovie& movie, std::uint32_t sprite, plat::headless::ManualClock& clock,
            std::uint32_t step) {
    // Counts the updates that returned true, drawing after each. A four-frame movie at 100 ms a
    // frame and a step of 100 gives 4: updates at 0, 100, 200 and 300 ms return true and the one
    // at 400 returns false. The cap of 200 keeps a movie that never ends from hanging the test.
    int updates = 0;
    while (updates < 200 && movie.Update()) {
        movie.Draw(sprite);
        clock.Advance(step);
        ++updates;
    }
    return updates;
}

} // namespace

TEST_F(MovieTest, FirstPlayerOpensPausedAndPacesFramesByTheClock) {
    UseFake(mScript);
    WriteFile("intro.bik", "x");
    auto movie = OpenMovie("intro.bik");
    ASSERT_TRUE(movie);
    EXPECT_EQ(*mLog, (std::vector<std::string>{"open", "pause"}));
    EXPECT_EQ(movie->GetSize(), GSize(16, 8));
    EXPECT_EQ(movie->GetRect(), GRect(0, 0, 16, 8));
    EXPECT_FALSE(movie->GetFlags() & GMovie::kStretched);

    Tick(500); // paused since the open: none of this counts
    const std::uint32_t target = MakeTarget(16, 8);
    movie->Play(false, GNotification(&mTarget, 7));
    EXPECT_TRUE(movie->Update());
    EXPECT_EQ(Count("frame"), 1);
    EXPECT_TRUE(movie->Update()); // frame 2 is due after 100 ms
    EXPECT_EQ(Count("frame"), 1);
    movie->Draw(target);
    // (15, 7) is the far corner of the 16 by 8 frame, so a copy that falls short in width or
    // height fails here.
    EXPECT_EQ(PixelAt(target, 15, 7), FakeMovieDecoder::FrameColor565(1));

    movie->Pause();
    Tick(1000);
    EXPECT_TRUE(movie->Update());
    EXPECT_EQ(Count("frame"), 1);
    movie->Resume();
    // The 1000 ms spent paused are not counted: frame 2 is still due a full 100 ms after the
    // first, so 99 ms is too early and one more brings it.
    Tick(99);
    EXPECT_TRUE(movie->Update());
    EXPECT_EQ(Count("frame"), 1);
    Tick(1);
    EXPECT_TRUE(movie->Update());
    EXPECT_EQ(Count("frame"), 2);
    std::uint32_t position = 1, length = 1;
    movie->GetTimes(position, length);
    EXPECT_EQ(position, 200u);
    EXPECT_EQ(length, 400u);
}

TEST_F(MovieTest, BothPlayersShowTheLastFrameThenNotifyOnceAndCloseOnce) {
    for (const char* name : {"end.bik", "end.avi"}) {
        SCOPED_TRACE(name);
        mLog->clear();
        mTarget.codes.clear();
        UseFake(mScript);
        WriteFile(name, "x");
        auto movie = OpenMovie(name);
        ASSERT_TRUE(movie);
        const std::uint32_t target = MakeTarget(16, 8);
        movie->Play(false, GNotification(&mTarget, 3));
        EXPECT_EQ(PlayOut(*movie, target, mSession.clock(), 100), 4);
        // Nothing is drawn after the update that returned false, so the target keeps what the
        // fourth one drew.
        EXPECT_EQ(PixelAt(target, 0, 0), FakeMovieDecoder::FrameColor565(4));
        EXPECT_FALSE(movie->IsPlaying());
        EXPECT_FALSE(movie->Update());
        movie->Stop(true); // already stopped and closed: nothing more is posted
        mEngine.DeliverNotifications();
        EXPECT_EQ(mTarget.codes, std::vector<int>{3});
        movie.reset();
        EXPECT_EQ(Count("close"), 1);
        EXPECT_EQ(Count("close-again"), 0);
        mEngine.UnloadSprite(target);
    }
}

TEST_F(MovieTest, StoppedMovieStillLockedReplaysFromTheStartWithoutReopening) {
    UseFake(mScript);
    WriteFile("loop.bik", "x");
    auto movie = OpenMovie("loop.bik");
    ASSERT_TRUE(movie);
    movie->Lock(); // the caller keeps it loaded
    const std::uint32_t target = MakeTarget(16, 8);
    for (int round = 0; round < 2; ++round) {
        movie->Play(true, GNotification(&mTarget, 5));
        EXPECT_TRUE(movie->GetFlags() & GMovie::kLooping);
        // The looping flag does not carry Update past the last frame: each round still ends after
        // four, and another Play starts it over.
        EXPECT_EQ(PlayOut(*movie, target, mSession.clock(), 100), 4);
    }
    mEngine.DeliverNotifications();
    EXPECT_EQ(mTarget.codes, (std::vector<int>{5, 5}));
    // One decoder gave all eight frames, four in each of two rounds, so the replay did not reopen
    // the file.
    EXPECT_EQ(mDecodersMade, 1);
    EXPECT_EQ(Count("frame"), 8);
    EXPECT_EQ(Count("pause-closed") + Count("frame-closed") + Count("rewind-closed"), 0);
    EXPECT_EQ(Count("close"), 0);
    movie->Unlock();
    // The lock was what held the decoder open past the end; releasing it closes at once, and
    // destroying the movie must not close it again.
    EXPECT_EQ(Count("close"), 1);
    movie.reset();
    EXPECT_EQ(Count("close-again"), 0);
}

TEST_F(MovieTest, StopPostsOnlyWhenAskedAndPlayPostsAReplacedNotification) {
    UseFake(mScript);
    WriteFile("s.avi", "x");
    auto movie = OpenMovie("s.avi");
    ASSERT_TRUE(movie);
    movie->Lock();
    movie->Play(false, GNotification(&mTarget, 1));
    // Stop(false) discards the pending notification rather than keeping it for later: the delivery
    // brings nothing, and the next Play does not post it either.
    movie->Stop(false);
    mEngine.DeliverNotifications();
    EXPECT_TRUE(mTarget.codes.empty());

    movie->Play(false, GNotification(&mTarget, 2));
    movie->Play(false, GNotification(&mTarget, 3)); // the older one is posted first
    movie->Stop(true);
    movie->Stop(true);
    mEngine.DeliverNotifications();
    EXPECT_EQ(mTarget.codes, (std::vector<int>{2, 3}));
    movie->Unlock();
}

TEST_F(MovieTest, PauseOnAPausedOrStoppedMovieDoesNothing) {
    UseFake(mScript);
    WriteFile("p.bik", "x");
    auto movie = OpenMovie("p.bik");
    ASSERT_TRUE(movie);
    // Opening logs a pause of its own, so later counts are measured from this one.
    const int opened = Count("pause");
    movie->Pause(); // stopped
    movie->Resume();
    EXPECT_EQ(Count("pause"), opened);
    EXPECT_EQ(Count("resume"), 0);
    movie->Play(false, GNotification());
    movie->Pause();
    movie->Pause();
    EXPECT_EQ(Count("pause"), opened + 1);
    EXPECT_TRUE(movie->GetFlags() & GMovie::kPaused);
    movie->Stop(false);
    EXPECT_FALSE(movie->GetFlags() & (GMovie::kPaused | GMovie::kPlaying));
}

TEST_F(MovieTest, DestinationRectangleSetsStretchedAndDrawsDoubled) {
    UseFake(mScript);
    WriteFile("r.avi", "x");
    auto movie = OpenMovie("r.avi");
    ASSERT_TRUE(movie);
    // Size alone decides: the second rectangle is 16 by 8 moved to (5, 5) and is not stretched,
    // while one extra row in the third is enough. The doubled one must stay last, as the drawing
    // below uses it.
    const struct {
        GRect rect;
        bool stretched;
    } cases[] = {{GRect(0, 0, 16, 8), false},
                 {GRect(5, 5, 21, 13), false},
                 {GRect(0, 0, 16, 9), true},
                 {GRect(0, 0, 32, 16), true}};
    for (const auto& c : cases) {
        movie->SetRect(c.rect);
        EXPECT_EQ((movie->GetFlags() & GMovie::kStretched) != 0, c.stretched);
    }
    const std::uint32_t target = MakeTarget(40, 20);
    movie->Play(false, GNotification());
    ASSERT_TRUE(movie->Update());
    movie->Draw(target);
    // Doubled, source pixel (15, 7) covers (30, 14) to (31, 15), so this is the last pixel drawn;
    // (32, 16) lies just outside and stays 0.
    EXPECT_EQ(PixelAt(target, 31, 15), FakeMovieDecoder::FrameColor565(1));
    EXPECT_EQ(PixelAt(target, 32, 16), 0);
    movie->Stop(false);
}

TEST_F(MovieTest, AviTimesAreMillisecondsWhilePlaying) {
    mScript.info.frameRate = 25;
    mScript.info.frameCount = 50;
    UseFake(mScript);
    WriteFile("t.avi", "x");
    auto movie = OpenMovie("t.avi");
    ASSERT_TRUE(movie);
    std::uint32_t position = 9, length = 9;
    // Both start at 9, so zeros show that a movie not playing writes them instead of leaving them
    // alone.
    movie->GetTimes(position, length);
    EXPECT_EQ(position + length, 0u); // not playing
    movie->Play(false, GNotification());
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(movie->Update());
        Tick(40);
    }
    movie->GetTimes(position, length);
    // At 25 frames a second a frame lasts 40 ms: three shown make 120, and all 50 make 2000.
    EXPECT_EQ(position, 120u);
    EXPECT_EQ(length, 2000u);
    movie->Stop(false);
}

TEST_F(MovieTest, OpenMoviePicksThePlayerByExtension) {
    UseFake(mScript);
    for (const char* file : {"both.bik", "both.avi", "only.avi", "skip.mpg", "UP.AVI"})
        WriteFile(file, "x");
    // A bare name prefers the .bik file to the .avi one and takes the .avi when there is no .bik;
    // an extension matches in any letter case. Opened names are upper case.
    const struct {
        const char* name;
        const char* kind; // "bik", "avi" or null
        const char* opened;
    } cases[] = {
        {"both", "bik", "BOTH.BIK"},       {"only", "avi", "ONLY.AVI"},
        {"UP.AVI", "avi", "UP.AVI"},       {"both.BiK", "bik", "BOTH.BIK"},
        {"skip.mpg", nullptr, nullptr},    {"missing", nullptr, nullptr},
        {"missing.avi", nullptr, nullptr}, {"", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int made = mDecodersMade;
        auto movie = OpenMovie(c.name);
        if (!c.kind) {
            EXPECT_FALSE(movie);
            continue;
        }
        ASSERT_TRUE(movie);
        EXPECT_STREQ(movie->GetName(), c.opened);
        EXPECT_EQ(dynamic_cast<GBinkMovie*>(movie.get()) != nullptr, std::string(c.kind) == "bik");
        // One decoder for each movie: a bare name that turns out to be the .avi must not cost a
        // second one.
        EXPECT_EQ(mDecodersMade, made + 1);
    }
    // Other extensions never reach a decoder.
    const int made = mDecodersMade;
    EXPECT_FALSE(OpenMovie("skip.mpg"));
    EXPECT_EQ(mDecodersMade, made);
}

TEST_F(MovieTest, DecoderRefusalsMakeNoMovie) {
    WriteFile("bad.bik", "x");
    WriteFile("bad.avi", "x");
    plat::FakeMovieScript failing;
    failing.failOpen = true;
    plat::FakeMovieScript zeroRate;
    zeroRate.info.frameRate = 0;
    for (const auto& script : {failing, zeroRate}) {
        UseFake(script);
        EXPECT_FALSE(OpenMovie("bad.bik"));
        EXPECT_FALSE(OpenMovie("bad.avi"));
    }
}

TEST_F(MovieTest, DecodeFailureMidwayEndsTheMovieOnce) {
    mScript.failFrom = 3;
    UseFake(mScript);
    WriteFile("broken.bik", "x");
    auto movie = OpenMovie("broken.bik");
    ASSERT_TRUE(movie);
    movie->Play(false, GNotification(&mTarget, 9));
    // Frames 1 and 2 play and the third fails, so two updates succeed. The failure ends the movie
    // as its last frame would, with the notification posted once.
    EXPECT_EQ(PlayOut(*movie, MakeTarget(16, 8), mSession.clock(), 100), 2);
    mEngine.DeliverNotifications();
    EXPECT_EQ(mTarget.codes, std::vector<int>{9});
}

TEST(MovieTimes, FramesToMillisecondsRoundsAndRefusesZeroRates) {
    // The result is frames * 1000 * div / rate, rounded to nearest: 1 frame at 30000/1001 is
    // 33.37, so 33, and 2 at 3/1 is 666.67, so 667. A zero rate or div gives 0.
    const struct {
        std::uint64_t frames;
        std::uint32_t rate, div, ms;
    } cases[] = {{25, 25, 1, 1000}, {1, 30000, 1001, 33}, {2, 3, 1, 667},
                 {7, 0, 1, 0},      {7, 15, 0, 0},        {0, 10, 1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(MovieFramesToMs(c.frames, c.rate, c.div), c.ms)
            << c.frames << " " << c.rate << "/" << c.div;
}
