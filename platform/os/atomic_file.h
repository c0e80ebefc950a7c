#pragma once
// Replacing a file in one step, so a failed save never leaves a half-written file behind.

#include <string>
#include <string_view>

namespace plat {

// Writes `data` to a new file in the directory of `path` (native), flushes it to the disk
// and renames it over `path`. On any failure the previous file is left as it was, the
// temporary file is removed and false is returned (the reason in LastError()). Missing
// parent directories are created.
bool WriteFileAtomically(const std::string& path, std::string_view data);

// Renames `from` over `to` (both native) in one step.
bool ReplaceFile(const std::string& from, const std::string& to);

} // namespace plat
