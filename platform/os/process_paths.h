#pragma once
// Paths that belong to the process: its executable, the current directory, environment
// variables, the temporary directory, temporary files and the first writable directory.

#include <string>
#include <vector>

namespace plat {

class File;

// The program's own file (absolute); empty when the system cannot tell.
std::string ExecutablePath();
// The file of the loaded module (program or shared library) that holds `address`; the
// program itself for null.
std::string ModulePath(const void* address);
// The current directory (absolute); empty on failure.
std::string CurrentDirectory();
bool ChangeDirectory(const std::string& path);
// The variable's value; empty when it is not set.
std::string GetEnv(const char* name);
// $TMPDIR, else "/tmp"; never with a trailing separator.
std::string TempDirectory();
// The per-user state directory of the product: $XDG_STATE_HOME/tq5, else
// $HOME/.local/state/tq5. Not created here.
std::string StateDirectory();

// A directory only this user can reach: $XDG_RUNTIME_DIR when it is such a directory, else
// "tq5-<uid>" under the temporary directory, made with owner-only permissions. A directory
// that exists but another user owns, or that others may enter, is refused. Empty when
// there is none; never with a trailing separator.
std::string RuntimeDirectory();

// Makes a temporary file name in `directory`. With `unique` 0 the file is created with a
// name nobody else holds; otherwise the name is built from `unique` and nothing is created.
// Returns false when no name could be had.
bool MakeTempFile(const std::string& directory, const std::string& prefix, unsigned unique,
                  std::string& name);
// Creates a file of a name nobody else holds in `directory`, readable and writable by its owner
// alone, and leaves it open for writing in `file`: a writer need not open it again by a name
// someone may have replaced in between. False (and `file` closed) when none could be made.
bool MakeTempFile(const std::string& directory, const std::string& prefix, File& file,
                  std::string& name);
bool RemoveFile(const std::string& path);
// Creates the directory and its missing parents.
bool MakeDirectories(const std::string& path);

struct WritableCandidate {
    std::string directory;
    bool create = false; // made on demand (the per-user state directory)
};

// In order: the program's directory, the per-user state directory, the current directory,
// $TMPDIR, $TEMP, $TMP and "/tmp" (those that are set).
std::vector<WritableCandidate> WritableDirectoryCandidates();
// The first candidate in which a temporary file can be created (and is deleted again),
// without a trailing separator; empty when none.
std::string FindWritableDirectory(const std::vector<WritableCandidate>& candidates);
std::string FindWritableDirectory();

} // namespace plat
