/*
 * Carries a held movie through a save or a load with one routine for both directions: saving fills
 * the two fields from the movie, loading replaces the movie with one made from them.
 */
#include "engine/display/movie_persist.h"

#include "engine/display/movie.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_state.h"

#include <string>

bool PersistMovie(GPersistState& s, const char* name, std::unique_ptr<GMovie>& movie) {
    GPersistScope scope(s, name, GPersistScope::kMember);
    std::string movieName;
    GRect rect;
    if (s.IsSaving() && movie) {
        movieName = movie->GetName();
        rect = movie->GetRect();
    }
    bool ok = PersistString(s, "movieName", movieName, "");
    // PersistRect stands before the && so that it still runs after the name has failed.
    ok = PersistRect(s, "destRect", rect, GRect()) && ok;
    if (!s.IsSaving()) {
        movie.reset();
        if (!movieName.empty()) {
            movie = OpenMovie(movieName.c_str());
            if (movie)
                movie->SetRect(rect);
        }
    }
    return ok;
}
