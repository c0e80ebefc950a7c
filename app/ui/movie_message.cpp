#include "app/ui/movie_message.h"

#include "engine/core/ui_hooks.h"
#include "engine/core/ventrix.h"

#include <string>

namespace {
// String 5004: the strings file of the player's language holds it under its number; a file
// without it gives the English text.
constexpr const char* kCannotPlayMovieKey = "5004";
constexpr const char* kCannotPlayMovie =
    "Cannot play movie %s, perhaps the game has not been installed correctly.";
} // namespace

void ReportMissingMovie(bool& reported, const char* name) {
    if (reported)
        return;
    reported = true;
    // Without the game's strings the hooks give the key itself back.
    std::string text = UIHooks().GetString("", kCannotPlayMovieKey);
    if (text.empty() || text == kCannotPlayMovieKey)
        text = kCannotPlayMovie;
    // Only the first "%s" is the name; a text without one is shown as it stands.
    if (const auto at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, name != nullptr ? name : "");
    if (Ventrix* engine = GetEngine())
        engine->ShowMessage("%s", text.c_str());
}
