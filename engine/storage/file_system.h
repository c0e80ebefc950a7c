#pragma once
// Small file-system services shared by the file managers, the archives, the settings store,
// the crash journal and the game's start-up. Names may use "\" or "/" and any letter case;
// paths handed back are native ("/" separated, on-disk spelling). No function throws or
// logs: failures are empty texts or false.

#include <string>
#include <vector>

namespace plat {
struct WritableCandidate;
}

// The entries of a ";"-separated list of directories, trimmed of white space, empty ones
// left out.
std::vector<std::string> SplitDirectoryList(const char* text);

// True when the name matches at least one entry that is not a directory.
bool FileExists(const char* path);
// False for an empty text; a trailing separator makes no difference.
bool DirectoryExists(const char* directory);
// The entry's absolute path with the directory made absolute and every component spelt as
// on disk; empty when nothing matches. Never changes the current directory.
std::string GetCanonicalPath(const char* name);

// The file of the module holding `module` (an address inside it); null is the program.
std::string GetModulePath(const void* module = nullptr);
// The module's directory, with a trailing separator when asked.
std::string GetModuleDirectory(const void* module, bool withSeparator);
// `name` unchanged when it holds "\", "/" or ":", else in the program's directory.
std::string MakeModulePath(const char* name);
std::string GetCurrentDirectoryPath();
bool SetCurrentDirectoryPath(const char* directory);
// Empty when the variable is not set.
std::string GetEnvironmentString(const char* name);
// The system's temporary directory, with a trailing separator.
std::string GetTempDirectory();
// A temporary file name in `directory`: with `unique` 0 the file is created under a name
// nobody else holds, otherwise the name is built from `unique`. With deleteAfter the file
// is removed again. Empty when no name could be had.
std::string MakeTempFileName(const char* directory, const char* prefix, unsigned unique,
                             bool deleteAfter);
std::string MakeTempFileNameInTempDir(const char* prefix, unsigned unique, bool deleteAfter);
// The first directory in which a temporary file can be created (the order is in
// docs/design.md); empty when there is none.
std::string FindWritableDirectory(bool withSeparator);
std::string FindWritableDirectory(bool withSeparator,
                                  const std::vector<plat::WritableCandidate>& candidates);
// The system's one-line text for an error code (0: the last error).
std::string FormatSystemMessage(int code);
// True when `path` lies on one of the disc drives named by the letters of `drives` ("de"
// for d: and e:): by its drive root, or, for a native path, below the directory mounted for
// such a drive. Null `drives` asks the engine's disc manager about its drives. A path with a
// share root or without a root is on no disc.
bool IsOnDiscDrive(const char* path, const char* drives);
