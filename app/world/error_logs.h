#pragma once
// Each run of the game writes its errors into a file of its own, named after the run's start,
// in the run's log directory. Nothing else removes them, so the start of a run makes room:
// only the newest few stay.
#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>

// "errors-YYYYMMDD-HHMMSS.log", the start in local time: names sort as the runs started.
std::string ErrorLogName(std::time_t start);
// True for a name ErrorLogName gives, and for no other.
bool IsErrorLogName(std::string_view name);
// Leaves the newest `keep` error logs in the directory and removes the older ones; no other
// file or directory is touched. A directory that cannot be read is left as it is.
void RemoveOldErrorLogs(const std::string& directory, std::size_t keep);
