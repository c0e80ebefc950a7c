#include "app/screens/caption_colors.h"

#include "engine/core/string_utils.h"

const std::array<std::string_view, kCaptionColorCount> kCaptionColors = {
    "almond",       "antiquewhite", "arctic",     "blueberry",  "bondiblue",  "burgandy",
    "camel",        "cherryred",    "coral",      "cornflower", "dustypink",  "ebony",
    "emeraldgreen", "espresso",     "ginger",     "grape",      "graphite",   "greyheather",
    "huntergreen",  "ice",          "indigo",     "ivory",      "jadegreen",  "kahki",
    "lavender",     "lightblue",    "lightgreen", "lime",       "maize",      "navyblue",
    "periwinkle",   "powder",       "purple",     "putty",      "regalblue",  "rose",
    "rye",          "salmon",       "slate",      "spearmint",  "strawberry", "sunyellow",
    "tangerine",    "thistle"};

// A whole-name look-up: a misspelt colour must not pick a font of a colour that does not
// exist, so it falls back to the default colour instead.
int FindCaptionColor(std::string_view name) {
    for (std::size_t i = 0; i < kCaptionColors.size(); ++i)
        if (EqualNoCase(kCaptionColors[i], name))
            return static_cast<int>(i);
    return -1;
}
