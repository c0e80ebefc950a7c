#pragma once
// The game's command line: the words as the program received them, the display options (size,
// rasterizer, monitor, window or full screen, window position), the game options (sounds
// switched off, search paths, a script text, a save to restore) and the project's own options
// for benchmarks and comparisons.
#include "engine/core/rect.h"
#include "engine/core/ventrix.h"

#include <string>
#include <vector>

// Bits of the sound switched off from the command line.
enum StartupFlag : int {
    kDisableGlobal = 1,
    kDisableAmbient = 2,
    kDisableSoundTrack = 4,
    kDisableSFX = 8,
    kDisableDialogue = 16,
};

// "None", or the names of the set bits joined by "|" in bit order.
std::string StartupFlagsToString(int flags);
// Names compared without regard to case; false (flags unchanged) on an unknown name.
bool StartupFlagsFromString(const std::string& text, int& flags);

// The words of a command line: blanks separate words, double quotes group them, and a
// backslash run before a quote halves (an odd run leaves a literal quote).
std::vector<std::string> SplitCommandLine(const std::string& line);
// One command line from the program's arguments, quoted so that SplitCommandLine gives each
// argument back whole.
std::string JoinCommandLine(const std::vector<std::string>& words);

// Completes a size of which only one side was given from the standard modes (else the 4:3
// ratio); a side of 0 or less gives 640x480, and no side exceeds kMaxScreenSide.
constexpr int kMaxScreenSide = 8192;
GSize ResolveResolution(bool widthGiven, int width, bool heightGiven, int height);

struct DisplayOptions {
    GDisplayMode mode;
    // Window positions (numbers or named positions) when the command line gave them.
    bool startXGiven = false;
    bool startYGiven = false;
    int startX = 0;
    int startY = 0;
    // Whether a width or a height was given: the run's size then outranks the saved one.
    bool sizeGiven = false;
};
// Starting from the settings' mode. Unknown words are ignored; an option missing its value
// ends the parse.
DisplayOptions ParseDisplayOptions(const std::vector<std::string>& words, const GDisplayMode& mode);

struct GameOptions {
    int startupFlags = 0;
    std::string customPaths;
    std::string startupVexil;
    std::string restoreFile;
    bool resourceTracking = false;
};
GameOptions ParseGameOptions(const std::vector<std::string>& words);

// The project's options: "-rasterizer NAME" (a name of the "Rasterizer" setting), "-size WxH",
// "-frames N" (close after N frames), "-still" (the camera does not orbit) and "-room" (the demo's
// room shows in place of the title).
struct ProjectOptions {
    std::string rasterizer;
    bool sizeGiven = false;
    GSize size;
    int frameLimit = 0;
    bool stillCamera = false;
    bool demoRoom = false;
};
ProjectOptions ParseProjectOptions(const std::vector<std::string>& words);
// The rasterizer kind of a "Rasterizer" name (-1 when it names none).
int RasterizerKindOf(const std::string& name);

// One option of the command line as "--help" lists it: its word after "-", the name of the
// value it takes (null for none) and what it does (empty: listed with the next option; null:
// not listed). The display and game options match in any case, the project's as written.
struct CommandLineOption {
    const char* name;
    const char* value;
    const char* help;
    bool anyCase;
};
// Every option the program reads, in the order "--help" lists them.
const std::vector<CommandLineOption>& CommandLineOptions();
// The option lines of "--help", one option (or group of alike options) a line.
std::string CommandLineHelp();

// What the program makes of its command line before anything opens: "--help" or "--version"
// (the first one found) and what it tells the player on its error stream: each word that is
// neither an option it knows nor an option's value, and an option whose value is missing.
// The game itself ignores both, and starts.
struct CommandLineCheck {
    enum Request { kRun, kHelp, kVersion } request = kRun;
    std::vector<std::string> problems;
};
CommandLineCheck CheckCommandLine(const std::vector<std::string>& words);
