#pragma once
// Replacing a file in one step, so a failed save never leaves a half-written file behind.

#include <string>
#include <string_view>

namespace plat {

// When the new name of a replaced file reaches the disk. Either way a power cut at any moment
// leaves the old file or the new one whole under the name: the new file's data is on the disk
// before the rename, and a rename is one step of the file system's journal. Waiting only
// decides which of the two a power cut soon after the call may bring back.
enum class NameSync {
    Wait,  // the directory is flushed before the call returns: the new file is kept
    Later, // with the file system's own next commit (seconds): the call costs one flush less
};

// Writes `data` to a new file in the directory of `path` (native), flushes it to the disk
// and renames it over `path`. On any failure the previous file is left as it was, the
// temporary file is removed and false is returned (the reason in LastError()). Missing
// parent directories are created.
bool WriteFileAtomically(const std::string& path, std::string_view data,
                         NameSync name = NameSync::Wait);

// Renames `from` over `to` (both native) in one step, then (unless told `Later`) flushes the
// directory entry to the disk, so that after a power cut either the old or the new file is
// there.
bool ReplaceFile(const std::string& from, const std::string& to, NameSync name = NameSync::Wait);

// Flushes a file's data to the disk; false when it cannot be opened or flushed.
bool SyncFile(const std::string& path);

// Removes what WriteFileAtomically leaves beside `path` when the process is killed before
// its rename: files named "." + the name of `path` + "." and six characters. The program
// runs one copy at a time, so nothing else is writing them. Returns how many went.
int RemoveStaleTemporaries(const std::string& path);

// The same for every file of `directory` (native): a killed save of any name leaves its
// temporary there. Only files that are ours by every mark are removed: named "." + a name +
// "." + six letters or digits, regular, owned by this user and with the owner-only mode the
// temporary is made with. Returns how many went.
int RemoveStaleTemporariesIn(const std::string& directory);

} // namespace plat
