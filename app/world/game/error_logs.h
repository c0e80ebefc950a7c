#pragma once
// Each run of the game writes its errors into a file of its own, named after the run's start,
// in the run's log directory. Nothing else removes them, so the start of a run makes room:
// only the newest few stay.
#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>

// Runs started within one second are told apart by a number, so a second has this many names.
inline constexpr int kErrorLogsPerSecond = 999;

// "errors-YYYYMMDD-HHMMSS.log" for the first run started in that second (local time), then
// "errors-YYYYMMDD-HHMMSS-2.log", "-3" and so on: `run` counts from 1 to kErrorLogsPerSecond.
std::string ErrorLogName(std::time_t start, int run = 1);
// True for a name ErrorLogName gives, and for no other.
bool IsErrorLogName(std::string_view name);
// Creates an empty error log for a run started at `start` under the first of that second's
// names that nothing in the directory has, and answers its path. The creation is exclusive,
// so runs started at once (other processes too) each get a log of their own and never write
// through a link. When no log can be created there, answers the plain name's path, as a run
// that could not claim a name writes (or fails to write) where it always did.
std::string CreateErrorLog(const std::string& directory, std::time_t start);
// Leaves the newest `keep` error logs in the directory and removes the older ones: newer is a
// later start, then a later run within the second. No other file or directory is touched. A
// directory that cannot be read is left as it is.
void RemoveOldErrorLogs(const std::string& directory, std::size_t keep);
// Removes the run's own log when nothing was written to it, so a run without errors leaves no
// file behind. Anything else at the path (a link, a log with lines) is left alone.
void RemoveErrorLogIfEmpty(const std::string& path);
