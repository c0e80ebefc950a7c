// Command-line bytes through the word splitter, the option parsers, the program's check of its
// command line and the size resolution, and the text form of the sound switches: every size
// comes out bounded and every flag text that reads back writes the same flags.
#include "app/world/game/game_options.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Command lines are short; longer inputs add nothing but time.
    const std::string line(reinterpret_cast<const char*>(data), size < 4096 ? size : 4096);
    const std::vector<std::string> words = SplitCommandLine(line);
    if (SplitCommandLine(JoinCommandLine(words)) != words)
        std::abort();
    const DisplayOptions display = ParseDisplayOptions(words, GDisplayMode{});
    if (display.mode.mWidth <= 0 || display.mode.mHeight <= 0 ||
        display.mode.mWidth > kMaxScreenSide || display.mode.mHeight > kMaxScreenSide)
        std::abort();
    ParseGameOptions(words);
    ParseProjectOptions(words);
    // The program's own check names each word at most once.
    if (CheckCommandLine(words).problems.size() > words.size())
        std::abort();
    int flags = 0;
    if (StartupFlagsFromString(line, flags)) {
        int again = -1;
        if (!StartupFlagsFromString(StartupFlagsToString(flags), again) || again != flags)
            std::abort();
    }
    return 0;
}
