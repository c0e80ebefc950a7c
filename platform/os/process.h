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

} // namespace plat
