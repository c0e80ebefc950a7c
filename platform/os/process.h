#pragma once
// Who and what we run on (paths and the environment are in process_paths.h).
#include <cstdint>
#include <string>

namespace plat {

// The host name; empty when it cannot be read.
std::string GetMachineName();
// The login name of the effective user; empty when it cannot be read.
std::string GetUserName();
// Total physical memory in bytes (0 when unknown).
std::uint64_t GetPhysicalMemory();
int GetProcessorCount();
// Stops the whole program until another process sends it SIGCONT: a check of the running
// program uses it to find a picture that is on screen for too short a time to catch.
void StopForInspection();

} // namespace plat
