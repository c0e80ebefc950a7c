#pragma once
// Free space and free memory as the game's start-up checks them: bytes free to the user on
// the file system holding a path, and physical memory plus swap free. Tests and the headless
// runs may answer for the system.
#include <cstdint>
#include <functional>
#include <string>

namespace plat {

// False when the system cannot say.
bool GetDiskFreeBytes(const std::string& path, std::uint64_t& bytes);
bool GetFreeMemoryBytes(std::uint64_t& bytes);

// Replaces the system's answers (null puts them back).
void SetDiskFreeQuery(std::function<bool(const std::string&, std::uint64_t&)> query);
void SetFreeMemoryQuery(std::function<bool(std::uint64_t&)> query);

} // namespace plat
