/*
 * Answers free-disk and free-memory queries from a replacement function when one is set, otherwise
 * from statvfs and sysinfo. The replacements are process-wide and read without a lock.
 */
#include "platform/os/disk_space.h"

#include <sys/statvfs.h>
#include <sys/sysinfo.h>

#include <utility>

namespace plat {
namespace {
std::function<bool(const std::string&, std::uint64_t&)> gDiskQuery;
std::function<bool(std::uint64_t&)> gMemoryQuery;
} // namespace

bool GetDiskFreeBytes(const std::string& path, std::uint64_t& bytes) {
    if (gDiskQuery)
        return gDiskQuery(path, bytes);
    struct statvfs info {};
    // An empty path asks about the current directory.
    if (statvfs(path.empty() ? "." : path.c_str(), &info) != 0)
        return false;
    // f_bavail leaves out blocks reserved for privileged users and counts in units of f_frsize.
    bytes = static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
    return true;
}

bool GetFreeMemoryBytes(std::uint64_t& bytes) {
    if (gMemoryQuery)
        return gMemoryQuery(bytes);
    struct sysinfo info {};
    if (sysinfo(&info) != 0)
        return false;
    bytes = (static_cast<std::uint64_t>(info.freeram) + info.freeswap) * info.mem_unit;
    return true;
}

void SetDiskFreeQuery(std::function<bool(const std::string&, std::uint64_t&)> query) {
    gDiskQuery = std::move(query);
}

void SetFreeMemoryQuery(std::function<bool(std::uint64_t&)> query) {
    gMemoryQuery = std::move(query);
}

} // namespace plat
