// A movie held by a saved object comes back by name with its destination rectangle, in both
// save forms; no movie, or one that is gone, comes back as none.
#include "tests/movie/movie_fixture.h"

#include "engine/display/movie.h"
#include "engine/display/movie_persist.h"
#include "tests/support/persist_roundtrip.h"

namespace {

// Each save form gets a full write and read. The loaded pointer starts null, so what the reopened
// movie shows can only come from the saved data.
TEST_F(MovieTest, PersistMovieReopensTheMovieByNameWithItsRectangle) {
    UseFake(mScript);
    WriteFile("intro.bik", "x");
    for (const bool text : {true, false}) {
        SCOPED_TRACE(text ? "text" : "binary");
        std::unique_ptr<GMovie> saved = OpenMovie("intro");
        ASSERT_TRUE(saved);
        // At 320 by 240 the rectangle differs in size from the 16 by 8 movie, which is why the
        // stretched flag is set after loading.
        saved->SetRect(GRect(10, 20, 330, 260));
        bool wrote = false;
        const std::string data = PersistWrite(text, "MovieHolder", [&](GPersistState& s) {
            wrote = PersistMovie(s, "movie", saved);
        });
        EXPECT_TRUE(wrote);
        if (text) {
            EXPECT_NE(data.find("movieName"), std::string::npos);
            EXPECT_NE(data.find("destRect"), std::string::npos);
        }
        std::unique_ptr<GMovie> loaded;
        bool read = false;
        PersistRead(data, text, "MovieHolder",
                    [&](GPersistState& s) { read = PersistMovie(s, "movie", loaded); });
        EXPECT_TRUE(read);
        ASSERT_TRUE(loaded);
        // The saved movie is still alive here, so distinct addresses prove that a second movie was
        // made.
        EXPECT_NE(loaded.get(), saved.get());
        // The movie was opened as plain intro, yet its name comes back with the extension and in
        // upper case.
        EXPECT_STREQ(loaded->GetName(), "INTRO.BIK");
        EXPECT_NE(dynamic_cast<GBinkMovie*>(loaded.get()), nullptr);
        EXPECT_EQ(loaded->GetRect(), GRect(10, 20, 330, 260));
        EXPECT_TRUE(loaded->GetFlags() & GMovie::kStretched);
    }
}

TEST_F(MovieTest, PersistMovieLoadsNoMovieForAnEmptyOrVanishedName) {
    UseFake(mScript);
    WriteFile("gone.avi", "x");
    for (const bool text : {true, false}) {
        SCOPED_TRACE(text ? "text" : "binary");
        // No movie saves an empty name, which clears whatever the loading object held.
        std::unique_ptr<GMovie> none;
        const std::string empty = PersistWrite(
            text, "MovieHolder", [&](GPersistState& s) { PersistMovie(s, "movie", none); });
        // Reading starts from a real movie; with a null pointer the check below would pass even if
        // the read changed nothing.
        std::unique_ptr<GMovie> held = OpenMovie("gone.avi");
        ASSERT_TRUE(held);
        bool read = false;
        PersistRead(empty, text, "MovieHolder",
                    [&](GPersistState& s) { read = PersistMovie(s, "movie", held); });
        EXPECT_TRUE(read);
        EXPECT_FALSE(held);

        // A movie whose file went away since the save loads as none; the fields still read.
        std::unique_ptr<GMovie> saved = OpenMovie("gone.avi");
        ASSERT_TRUE(saved);
        const std::string data = PersistWrite(
            text, "MovieHolder", [&](GPersistState& s) { PersistMovie(s, "movie", saved); });
        saved.reset();
        // The file stays on disk; the decoder's refusal to open plays the part of its loss. The
        // setting has to reach a decoder made after UseFake was called.
        mScript.failOpen = true;
        std::unique_ptr<GMovie> loaded;
        PersistRead(data, text, "MovieHolder",
                    [&](GPersistState& s) { read = PersistMovie(s, "movie", loaded); });
        EXPECT_TRUE(read);
        EXPECT_FALSE(loaded);
        // The next pass opens gone.avi again before it saves, so the refusal must not outlast this
        // one.
        mScript.failOpen = false;
    }
}

TEST_F(MovieTest, PersistMovieMissingFromATextSaveIsFalseAndNone) {
    const std::string data =
        PersistWrite(true, "MovieHolder", [](GPersistState& s) { GPersistScope(s, "x", 2); });
    std::unique_ptr<GMovie> loaded;
    // Starts true so that the false below must come from PersistMovie; the save holds only a scope
    // named x.
    bool read = true;
    PersistRead(data, true, "MovieHolder",
                [&](GPersistState& s) { read = PersistMovie(s, "movie", loaded); });
    EXPECT_FALSE(read);
    EXPECT_FALSE(loaded);
}

} // namespace
