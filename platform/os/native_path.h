#pragma once
// Data names of the game in native paths. Data names may use "\" or "/" and any letter case,
// and may start with a drive ("c:\error.txt"). NativePath turns one into a path the system
// can open: separators become "/", a drive root becomes the directory mounted for that
// drive, and each component that exists on disk is matched without regard to ASCII case,
// keeping the spelling found on disk. Components that do not exist are kept as written, so
// a name can be resolved before the file is created.

#include <compare>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

std::string NativePath(std::string_view name);

// The directory that stands for the root of drive `letter` ("c:" -> directory). Drives
// nobody mounted map to the first writable directory (FindWritableDirectory).
void SetDriveRoot(char letter, const std::string& directory);
std::string DriveRoot(char letter);
// Only what SetDriveRoot set; empty for a drive nobody mounted.
std::string MountedDriveRoot(char letter);

// The absolute path of an existing entry with its directory made absolute and the entry's
// name as stored on disk, joined by "/"; empty when nothing matches. Never changes the
// current directory.
std::string CanonicalPath(std::string_view name);

struct DirEntry {
    std::string name;
    bool isDirectory = false;
};

// The entries of directory `name` (a data name), "." and ".." first, the others sorted
// without regard to case so walks are repeatable. False when it cannot be listed.
bool ListDirectory(std::string_view name, std::vector<DirEntry>& entries);

// What makes a directory the same directory whatever path reaches it (symbolic links
// followed), so that walks can tell when a link leads back to where they have been.
struct DirectoryIdentity {
    unsigned long long device = 0;
    unsigned long long inode = 0;
    auto operator<=>(const DirectoryIdentity&) const = default;
};
// False when `name` (a data name) is not a directory that can be examined.
bool GetDirectoryIdentity(std::string_view name, DirectoryIdentity& identity);

// Windows-style wildcard match ("*" any run, "?" one character), ASCII case ignored; "*.*"
// matches every name, with or without a dot.
bool MatchesPattern(std::string_view pattern, std::string_view name);

// Stat tests on native paths (symbolic links followed).
bool IsFile(const std::string& path);
bool IsDirectory(const std::string& path);

// ASCII case folding, shared by the resolution and the listing order.
bool EqualsNoCase(std::string_view a, std::string_view b);
bool LessNoCase(std::string_view a, std::string_view b);

} // namespace plat
