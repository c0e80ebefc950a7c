/*
 * Works out a per-user cache path from the environment, creates its directories, and hands the
 * result to the EnvironmentDefault member as the value for XCOMPOSECACHE.
 */
#include "platform/backend/sdl/sdl_compose_cache.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>

namespace plat::sdl {
namespace {

constexpr const char* kVariable = "XCOMPOSECACHE";

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Each missing directory of an absolute path, made for the user alone.
bool MakeDirectories(const std::string& path) {
    // Searching from 1 skips the root slash: "/a/b" makes "/a", then the search gives npos, substr
    // takes the whole path, and the loop ends after "/a/b".
    for (std::size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
        const std::string part = path.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (at == std::string::npos)
            break;
    }
    struct stat info {};
    // mkdir also reports EEXIST for a plain file, so the last part is checked to be a directory.
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

std::string ComposeCacheDirectory() {
    std::string base = Variable("XDG_CACHE_HOME");
    // A relative value counts as unset, since MakeDirectories expects a leading slash.
    if (base.empty() || base.front() != '/') {
        const std::string home = Variable("HOME");
        if (home.empty() || home.front() != '/')
            return {};
        base = home + "/.cache";
    }
    return base + "/tq5/compose";
}

ComposeCache::ComposeCache()
    : mDirectory(kVariable, [] {
          const std::string directory = ComposeCacheDirectory();
          return !directory.empty() && MakeDirectories(directory) ? directory : std::string();
      }) {}

} // namespace plat::sdl
