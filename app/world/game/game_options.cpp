/*
 * Turns a command line into display, game and project settings. A raw line is first cut into words
 * by SplitCommandLine; each parser then makes its own pass over the same words, picks out the
 * options it knows and passes over the others, so the passes can run in any order. The table in
 * CommandLineOptions feeds the help text, the check for unknown words and the display pass, which
 * uses it to skip values of options that are not its own. CheckCommandLine only reports problems
 * and requests; it changes no setting.
 */
#include "app/world/game/game_options.h"

#include "engine/core/string_utils.h"
#include "engine/core/text_parsers.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

// The index of a name is the bit number of its StartupFlag: "DisableSFX" at index 3 stands for 1
// << 3 = 8, kDisableSFX. The order here must follow the enum, or both conversions go wrong.
constexpr const char* kStartupFlagNames[] = {"DisableGlobal", "DisableAmbient", "DisableSoundTrack",
                                             "DisableSFX", "DisableDialogue"};
constexpr int kStartupFlagCount = 5;

struct Resolution {
    int width;
    int height;
};
// Looked up by width or by height, each of which occurs once, so a lookup has one answer. The
// table is needed beside the 4:3 ratio because of 1280x1024: the ratio alone would give 1280 a
// height of 960.
constexpr Resolution kResolutions[] = {{512, 384},  {640, 480},   {800, 600},
                                       {1024, 768}, {1280, 1024}, {1600, 1200}};

// The word is "-" followed by the option's name, in any case.
bool IsOption(const std::string& word, const char* name) {
    // Only the first dash is dropped, so "--help" is matched by an option named "-help".
    return word.size() > 1 && word[0] == '-' && EqualNoCase(std::string_view(word).substr(1), name);
}

// A whole number, clamped to the range of int (atoi's overflow is undefined).
int ToInt(const std::string& text) {
    // The number ends at the first character that does not belong to it, and text without a number
    // gives 0: "12ab" is 12, "abc" is 0.
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

// Options take effect in the order they are given: "-Monitor 1 -window" ends in a window, while
// "-window -Monitor 1" ends full screen.
void SetMonitor(GDisplayMode& mode, int monitor) {
    mode.mMonitor = monitor;
    // Monitor 0 leaves the choice between window and full screen as it was.
    if (monitor != 0)
        mode.mFullScreen = 1;
    // A chosen adapter or device belongs to the primary monitor.
    if (mode.mRendererKind == 2 || mode.mRendererKind == 3 || mode.mRendererKind == 6)
        mode.mRendererKind = 0;
}

// The GUID is cleared with every change of kind, so that a device stored in the settings' mode
// does not stay beside a kind chosen by name.
void SetRasterizer(GDisplayMode& mode, int kind) {
    mode.mRendererKind = kind;
    mode.mRasterizerGuid = GGuid{};
}

// An option of the command line that takes a value and is not one of the display's.
bool TakesOtherValue(const std::string& word) {
    // The search covers the display's own value options too. ParseDisplayOptions tests for those
    // before it calls here, so the call must stay behind those branches.
    for (const CommandLineOption& option : CommandLineOptions())
        if (option.value != nullptr &&
            (option.anyCase ? IsOption(word, option.name) : word == std::string("-") + option.name))
            return true;
    return false;
}

} // namespace

// Bits above the five named ones are passed over: 5 gives "DisableGlobal|DisableSoundTrack", and
// 32 alone gives "None".
std::string StartupFlagsToString(int flags) {
    std::string text;
    for (int bit = 0; bit < kStartupFlagCount; ++bit) {
        if ((flags & (1 << bit)) == 0)
            continue;
        if (!text.empty())
            text += '|';
        text += kStartupFlagNames[bit];
    }
    return text.empty() ? "None" : text;
}

// The bits are collected in a local result and handed over only after the last name has been
// recognised, which is what keeps flags unchanged on failure.
bool StartupFlagsFromString(const std::string& text, int& flags) {
    int result = 0;
    std::size_t start = 0;
    // With "<=" the loop also sees the empty piece of an empty text or after a closing '|'. An
    // empty piece is no known name, so "" and "DisableSFX|" both return false.
    while (start <= text.size()) {
        std::size_t end = text.find('|', start);
        if (end == std::string::npos)
            end = text.size();
        std::string name = text.substr(start, end - start);
        const auto first = name.find_first_not_of(" \t");
        const auto last = name.find_last_not_of(" \t");
        // A piece of nothing but blanks has no first character to cut from, and becomes empty
        // instead of being passed to substr with npos.
        name = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
        int bit = -1;
        for (int i = 0; i < kStartupFlagCount; ++i)
            if (EqualNoCase(name, kStartupFlagNames[i]))
                bit = i;
        // "None" adds no bit and may stand beside other names: "None|DisableSFX" gives 8.
        if (bit >= 0)
            result |= 1 << bit;
        else if (!EqualNoCase(name, "None"))
            return false;
        // For the last piece end is the text's size, so start goes one past it and the loop ends.
        start = end + 1;
    }
    flags = result;
    return true;
}

// One index walks the line: the outer loop skips blanks and begins a word, the inner one consumes
// characters up to a blank outside quotes. A quote left open runs to the end of the line.
std::vector<std::string> SplitCommandLine(const std::string& line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    const std::size_t n = line.size();
    while (true) {
        while (i < n && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        if (i >= n)
            break;
        std::string word;
        bool quoted = false;
        // Quotes may open and close inside a word, so a"b c"d comes out as the single word ab cd.
        while (i < n && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
            if (line[i] == '\\') {
                std::size_t run = 0;
                while (i < n && line[i] == '\\') {
                    ++run;
                    ++i;
                }
                // Three backslashes and a quote give one backslash and a literal quote. Two and a
                // quote give one backslash, and the quote is left in place for the next turn of
                // the loop, where it opens or closes a group.
                if (i < n && line[i] == '"') {
                    word.append(run / 2, '\\');
                    if (run % 2 == 1) {
                        word += '"';
                        ++i;
                    }
                } else {
                    // Backslashes that do not stand before a quote are kept as they are, so a path
                    // like C:\games needs no doubling.
                    word.append(run, '\\');
                }
            } else if (line[i] == '"') {
                quoted = !quoted;
                ++i;
            } else {
                word += line[i++];
            }
        }
        // The word is stored even when it is empty: a pair of quotes with nothing between them is
        // an empty argument.
        words.push_back(std::move(word));
    }
    return words;
}

std::string JoinCommandLine(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& word : words) {
        if (!line.empty())
            line += ' ';
        // An empty word has to be quoted too, or it would vanish when the line is split again. A
        // plain word keeps its backslashes undoubled, since no quote follows them.
        const bool plain = !word.empty() && word.find_first_of(" \t\"") == std::string::npos;
        if (plain) {
            line += word;
            continue;
        }
        line += '"';
        // Backslashes are counted and held back until the next character shows whether they must
        // double. A word ending in one, such as a b\, is written as "a b\\" so that its closing
        // quote still closes.
        std::size_t backslashes = 0;
        for (char c : word) {
            if (c == '\\') {
                ++backslashes;
                continue;
            }
            // Backslashes before a quote double, and the quote itself is escaped.
            line.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
            backslashes = 0;
            line += c;
        }
        // Before the closing quote the backslashes double as well.
        line.append(2 * backslashes, '\\');
        line += '"';
    }
    return line;
}

// With both sides given, or neither, the two values are used as they come; only a single given
// side causes the other to be worked out. The 64-bit arithmetic keeps the products from
// overflowing for any int.
GSize ResolveResolution(bool widthGiven, int width, bool heightGiven, int height) {
    std::int64_t w = width;
    std::int64_t h = height;
    if (widthGiven && !heightGiven) {
        // The ratio is the fallback, and an exact table row replaces it: width 1000 gives 750,
        // width 1280 gives 1024 from its row.
        h = w * 384 / 512;
        for (const Resolution& row : kResolutions)
            if (row.width == width)
                h = row.height;
    } else if (heightGiven && !widthGiven) {
        w = h * 512 / 384;
        for (const Resolution& row : kResolutions)
            if (row.height == height)
                w = row.width;
    }
    // Tested after the missing side is filled in, because that side can round down to 0: width 1
    // gives 1 * 384 / 512 = 0, and so 640x480.
    if (w <= 0 || h <= 0)
        return GSize(640, 480);
    // Each side is capped separately, so the ratio may be lost: width 20000 gives height 15000,
    // and both end at 8192.
    return GSize(static_cast<int>(std::min<std::int64_t>(w, kMaxScreenSide)),
                 static_cast<int>(std::min<std::int64_t>(h, kMaxScreenSide)));
}

// Words are applied from left to right to a copy of the given mode, so a later option overrides an
// earlier one.
DisplayOptions ParseDisplayOptions(const std::vector<std::string>& words,
                                   const GDisplayMode& mode) {
    DisplayOptions options;
    options.mode = mode;
    // A reference into the result: what the loop and the helpers write through it is what gets
    // returned.
    GDisplayMode& m = options.mode;
    bool widthGiven = false, heightGiven = false;
    int width = m.mWidth, height = m.mHeight;
    static const struct {
        const char* name;
        int kind;
    } kRasterizers[] = {{"primary", 2},  {"hardware", 2}, {"secondary", 3}, {"detect", 0},
                        {"software", 1}, {"rgb", 4},      {"reference", 5}};
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        const bool last = i + 1 >= words.size();
        bool matched = false;
        for (const auto& rasterizer : kRasterizers)
            if (IsOption(word, rasterizer.name)) {
                SetRasterizer(m, rasterizer.kind);
                matched = true;
            }
        if (matched)
            continue;
        const bool takesValue = IsOption(word, "Monitor") || IsOption(word, "width") ||
                                IsOption(word, "height") || IsOption(word, "Start X") ||
                                IsOption(word, "Start Y");
        // The branches below read words[++i] without a test of their own, so this check is what
        // keeps them inside the list. The break leaves only the loop: options read so far still
        // count and the size is still resolved.
        if (takesValue && last)
            break;
        if (IsOption(word, "Monitor")) {
            SetMonitor(m, ToInt(words[++i]));
        } else if (IsOption(word, "window")) {
            m.mFullScreen = 0;
        } else if (IsOption(word, "fullscreen")) {
            m.mFullScreen = 1;
        } else if (IsOption(word, "width")) {
            width = ToInt(words[++i]);
            widthGiven = true;
        } else if (IsOption(word, "height")) {
            height = ToInt(words[++i]);
            heightGiven = true;
        } else if (IsOption(word, "Start X")) {
            options.startX = ParseWindowPosition(words[++i].c_str());
            options.startXGiven = true;
        } else if (IsOption(word, "Start Y")) {
            options.startY = ParseWindowPosition(words[++i].c_str());
            options.startYGiven = true;
        } else if (TakesOtherValue(word)) {
            // Another option's value ("-frames -5", "-vexil -1") is not a monitor number.
            ++i;
        } else if (word.size() > 1 && word[0] == '-' &&
                   std::isdigit(static_cast<unsigned char>(word[1]))) {
            // The dash is a marker here and not a sign: "-2" means monitor 2, while "-Monitor -2"
            // passes -2.
            SetMonitor(m, ToInt(word.substr(1)));
        }
    }
    // Resolved after the loop because width and height may come in either order. The mode's own
    // size goes through here as well when no side was given, and is capped or replaced by the same
    // rules.
    const GSize size = ResolveResolution(widthGiven, width, heightGiven, height);
    m.mWidth = size.cx;
    m.mHeight = size.cy;
    options.sizeGiven = widthGiven || heightGiven;
    return options;
}

// Sound options add up, "-nosfx -nomusic" giving 8 | 4 = 12, while for a path, script text or save
// file the last one given wins.
GameOptions ParseGameOptions(const std::vector<std::string>& words) {
    GameOptions options;
    static const struct {
        const char* name;
        int flag;
    } kSoundOptions[] = {{"nosound", kDisableGlobal},
                         {"nosfx", kDisableSFX},
                         {"noambient", kDisableAmbient},
                         {"nodialogue", kDisableDialogue},
                         {"nomusic", kDisableSoundTrack}};
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        bool matched = false;
        for (const auto& sound : kSoundOptions)
            if (IsOption(word, sound.name)) {
                options.startupFlags |= sound.flag;
                matched = true;
            }
        if (matched)
            continue;
        if (IsOption(word, "ResTrack")) {
            options.resourceTracking = true;
            continue;
        }
        // Picks the field that the next word will be stored in. That word is taken whatever it
        // looks like, even with a leading dash, and is not read as an option afterwards.
        std::string* value = IsOption(word, "path")      ? &options.customPaths
                             : IsOption(word, "vexil")   ? &options.startupVexil
                             : IsOption(word, "restore") ? &options.restoreFile
                                                         : nullptr;
        if (value == nullptr)
            continue;
        if (i + 1 >= words.size())
            break;
        *value = words[++i];
    }
    return options;
}

// The index is the kind itself and must agree with the numbers that ParseDisplayOptions gives the
// same names, for example "rgb" as 4 in both.
int RasterizerKindOf(const std::string& name) {
    static const char* const kKinds[] = {"detect",    "software", "hardware",
                                         "secondary", "rgb",      "reference"};
    for (int kind = 0; kind < 6; ++kind)
        if (EqualNoCase(name, kKinds[kind]))
            return kind;
    return -1;
}

// These names must match in exact case. An option that needs a value but stands last fails its
// hasValue test and changes nothing; CheckCommandLine is what reports it.
ProjectOptions ParseProjectOptions(const std::vector<std::string>& words) {
    ProjectOptions options;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        const bool hasValue = i + 1 < words.size();
        if (word == "-still") {
            options.stillCamera = true;
        } else if (word == "-room") {
            options.demoRoom = true;
        } else if (word == "-rasterizer" && hasValue) {
            options.rasterizer = words[++i];
        } else if (word == "-frames" && hasValue) {
            // A negative count becomes 0, which is also the default.
            options.frameLimit = std::max(0, ToInt(words[++i]));
        } else if (word == "-size" && hasValue) {
            int width = 0, height = 0;
            char x = 0;
            const std::string& value = words[++i];
            const std::size_t at = value.find('x');
            if (at != std::string::npos) {
                width = ToInt(value.substr(0, at));
                height = ToInt(value.substr(at + 1));
                x = 'x';
            }
            // A size outside these limits leaves the fields as they were. BadValueOf tests the
            // same limits to tell the player, so the two must change together.
            if (x == 'x' && width >= 320 && height >= 200 && width <= 4096 && height <= 4096) {
                options.sizeGiven = true;
                options.size = GSize(width, height);
            }
        }
    }
    return options;
}

// The table is built on the first call and lives until the program ends, so references and
// pointers to its rows stay valid. Row order matters: a row with empty help is printed together
// with the rows after it, up to the first that has a description.
const std::vector<CommandLineOption>& CommandLineOptions() {
    static const std::vector<CommandLineOption> kOptions = {
        {"window", nullptr, "play in a window", true},
        {"fullscreen", nullptr, "play full screen (the default)", true},
        {"size", "WxH", "screen size, for example 1024x768", false},
        {"width", "N", "", true},
        {"height", "N", "screen width or height (the other side follows the standard sizes)", true},
        {"rasterizer", "NAME", "render path: software, hardware or detect", false},
        {"software", nullptr, "", true},
        {"hardware", nullptr, "", true},
        {"primary", nullptr, "", true},
        {"secondary", nullptr, "", true},
        {"detect", nullptr, "", true},
        {"rgb", nullptr, "", true},
        {"reference", nullptr, "the same as -rasterizer with that name", true},
        {"Monitor", "N", "monitor number (-1, -2... the same); another than 0 plays full screen",
         true},
        {"Start X", "X", "", true},
        {"Start Y", "Y", "window position in pixels", true},
        {"nosound", nullptr, "no sound at all", true},
        {"nosfx", nullptr, "", true},
        {"noambient", nullptr, "", true},
        {"nodialogue", nullptr, "", true},
        {"nomusic", nullptr, "no sound effects, ambience, spoken lines or music", true},
        {"restore", "FILE", "start from a saved game", true},
        {"vexil", "TEXT", "run a line of the game's script language at start-up", true},
        {"path", "DIRS", "more places for the game's files, separated by ';'", true},
        {"ResTrack", nullptr, nullptr, true},
        {"room", nullptr, "the demo's first room over the title, its camera orbiting", false},
        {"still", nullptr, "the room's camera stays still", false},
        {"frames", "N", "end the program after N frames", false},
        {"-help", nullptr, "", true},
        {"help", nullptr, "", true},
        {"h", nullptr, "print this text and end", true},
        {"-version", nullptr, "", true},
        {"version", nullptr, "print the build and end", true},
    };
    return kOptions;
}

// Names pile up in words until a row brings a description, which writes the line and empties the
// pile: "-width N, -height N" shares one text.
std::string CommandLineHelp() {
    std::string text;
    std::string words;
    for (const CommandLineOption& option : CommandLineOptions()) {
        if (option.help == nullptr)
            continue;
        if (!words.empty())
            words += ", ";
        // A name with a blank is one word of the command line: quoted whole.
        const std::string word = std::string("-") + option.name;
        words += word.find(' ') != std::string::npos ? '"' + word + '"' : word;
        if (option.value != nullptr)
            words += std::string(" ") + option.value;
        if (*option.help == '\0')
            continue;
        text += "  " + words;
        // The descriptions start in one column, or on the next line after a long group.
        constexpr std::size_t kColumn = 24;
        // The 2 is the indent already written. "-width N, -height N" has 19 characters, so 24 - 19
        // - 2 = 3 blanks follow; from 22 characters on, the description moves to the next line.
        if (words.size() + 2 < kColumn)
            text.append(kColumn - words.size() - 2, ' ');
        else
            text += "\n" + std::string(kColumn, ' ');
        text += option.help;
        text += '\n';
        words.clear();
    }
    return text;
}

namespace {

// Nine digits at most keep the value within an int, and a sign is refused, so "-5" does not pass.
bool IsWholeNumber(const std::string& text) {
    return !text.empty() && text.size() <= 9 &&
           std::all_of(text.begin(), text.end(),
                       [](unsigned char c) { return std::isdigit(c) != 0; });
}

// What the value of an option the program reads itself should have been, or null when it is
// one: a value the option cannot use leaves its default in place, and the one who typed it is
// told, as for an unknown option.
const char* BadValueOf(std::string_view option, const std::string& value) {
    if (option == "frames")
        return IsWholeNumber(value) ? nullptr : "a number of frames";
    if (option == "rasterizer")
        return RasterizerKindOf(value) >= 0 ? nullptr
                                            : "a render path (software, hardware or detect)";
    if (option == "size") {
        const std::size_t x = value.find('x');
        // Without an 'x' the height stays empty, which IsWholeNumber refuses, so "1024" alone is
        // reported.
        const std::string w = x == std::string::npos ? value : value.substr(0, x);
        const std::string h = x == std::string::npos ? std::string() : value.substr(x + 1);
        const bool fits = IsWholeNumber(w) && IsWholeNumber(h) && ToInt(w) >= 320 &&
                          ToInt(h) >= 200 && ToInt(w) <= 4096 && ToInt(h) <= 4096;
        return fits ? nullptr : "a size from 320x200 to 4096x4096";
    }
    // Values of the remaining options are not judged: "-width abc" raises no problem here.
    return nullptr;
}

} // namespace

// Problems are listed in the order of the words, and collecting goes on after a request for help
// or version has been found.
CommandLineCheck CheckCommandLine(const std::vector<std::string>& words) {
    CommandLineCheck check;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // "-" and a digit: a monitor number.
        if (word.size() > 1 && word[0] == '-' && std::isdigit(static_cast<unsigned char>(word[1])))
            continue;
        const CommandLineOption* found = nullptr;
        for (const CommandLineOption& option : CommandLineOptions())
            if (option.anyCase ? IsOption(word, option.name)
                               : word == std::string("-") + option.name)
                found = &option;
        if (found == nullptr) {
            check.problems.push_back("unknown option \"" + word + "\" ignored");
            continue;
        }
        const std::string_view name = found->name;
        // Both tests require that the request is still kRun, which makes the first one win:
        // "-version -help" stays with the version.
        if (check.request == CommandLineCheck::kRun &&
            (name == "-help" || name == "help" || name == "h"))
            check.request = CommandLineCheck::kHelp;
        if (check.request == CommandLineCheck::kRun && (name == "-version" || name == "version"))
            check.request = CommandLineCheck::kVersion;
        if (found->value == nullptr)
            continue;
        if (i + 1 >= words.size()) {
            check.problems.push_back("option " + word + " needs its " + found->value +
                                     " and is ignored");
            break;
        }
        // Steps over the value so that the loop does not take it for an option: in "-vexil -foo"
        // the second word is not reported as unknown.
        ++i;
        if (const char* wanted = BadValueOf(name, words[i]))
            check.problems.push_back("option " + word + " \"" + words[i] + "\" is not " + wanted +
                                     ": ignored, the default is used");
    }
    return check;
}
