#pragma once
// Fixed texts of the game that the engine's start-up reads.

// The four-character id of the archive directory that must be there for the game to run.
inline constexpr char kCoreArchiveId[] = "CORE";
// The file that holds it in a plain install.
inline constexpr char kCoreArchiveFile[] = "core.vrn";

// Shown when the game's data files are missing or unreadable; start-up ends with it.
inline constexpr const char* kMissingDataText =
    "The game's data files could not be found or are damaged. Please reinstall the game.";
