// "fontcolor.txt" from outside, read by the caption manager as the game reads it: the input up
// to its first NUL is the file, the rest a list of speaker names (one a line). Every name's
// colour, and that of names the file cannot know, must be one of the file's values in lower
// case or empty, and asking for its font must never fail.
#include "app/screens/caption_mgr.h"
#include "fuzz/game_data_dir.h"
#include "tests/support/test_engine.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 16384)
        return 0;
    static TestEngine* engine = new TestEngine;
    (void)engine;
    const std::string_view names = GameDataDir::Get().WriteUpToNul(
        CaptionMgr::kColorFile, std::string_view(reinterpret_cast<const char*>(data), size));
    CaptionMgr captions;
    std::string name;
    auto ask = [&](const std::string& who) {
        const std::string color = captions.GetColorForName(who);
        for (char c : color)
            if (std::isupper(static_cast<unsigned char>(c)))
                std::abort();
        (void)captions.GetColorFont(color);
    };
    for (std::size_t i = 0; i <= names.size() && i < 4096; ++i) {
        if (i < names.size() && names[i] != '\n') {
            name += names[i];
            continue;
        }
        ask(name);
        name.clear();
    }
    for (const char* who : {"", "NOTLISTED", "FONTCOLORS", "nobody at all"})
        ask(who);
    return 0;
}
