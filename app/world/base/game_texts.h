#pragma once
// Fixed texts of the game that the engine's start-up reads.

// The four-character id of the archive directory that must be there for the game to run.
inline constexpr char kCoreArchiveId[] = "CORE";
// The file that holds it in a plain install.
inline constexpr char kCoreArchiveFile[] = "core.vrn";

// Shown when the game's data files are missing or unreadable; start-up ends with it.
inline constexpr const char* kMissingDataText =
    "Some resource files haven't been copied to the hard disk (or I can't find them), which "
    "prevents Tobiah Brannoc 3 from running.\n\nPlease run the installer on the disc to play.";

// Shown when the program is started from a disc drive; start-up ends with it.
inline constexpr const char* kRunFromDiscText =
    "Cannot run Tobiah Brannoc 3 directly from the CD.\n\nPlease run the installer on the disc to "
    "play.";

// The pointer cursor: without either file the game cannot show its pointer and does not start.
inline constexpr const char* kPointerCursorFiles[] = {"c_point.cur", "c_point.bmp"};

// The language of the string resources chosen by the letter of the "Language" setting; any
// other letter gives the neutral language (the English texts).
constexpr int LanguageIdOf(char letter) {
    switch (letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter) {
    case 'F':
        return 1036;
    case 'G':
        return 1031;
    case 'I':
        return 1040;
    case 'S':
        return 1034;
    default:
        return 0;
    }
}
