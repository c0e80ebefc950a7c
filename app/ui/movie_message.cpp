#include "app/ui/movie_message.h"

#include "engine/core/ventrix.h"

#include <string>

namespace {
// String 5004 of the game's English texts.
constexpr const char* kCannotPlayMovie =
    "Cannot play movie %s, perhaps the game has not been installed correctly.";
} // namespace

void ReportMissingMovie(bool& reported, const char* name) {
    if (reported)
        return;
    reported = true;
    std::string text = kCannotPlayMovie;
    text.replace(text.find("%s"), 2, name != nullptr ? name : "");
    if (Ventrix* engine = GetEngine())
        engine->ShowMessage("%s", text.c_str());
}
