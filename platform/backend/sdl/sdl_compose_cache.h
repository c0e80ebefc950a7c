#pragma once
// SDL opens the X input method as it starts, and the X library reads the locale's whole table
// of compose sequences for it (thousands of lines, some 10 to 20 ms) unless it finds the table
// it built before in a cache directory; it looks in the one XCOMPOSECACHE names, writes there
// what it built, and never makes one itself. Where the user has named none, the program offers
// one of its own in the user's cache, so that every start after the first maps the table
// instead of reading it. The table is the same either way: the X library checks the cached
// one against its source.
#include "platform/os/environment_default.h"

#include <string>

namespace plat::sdl {

// The directory the program offers: $XDG_CACHE_HOME/tq5/compose, else $HOME/.cache/tq5/compose;
// empty where neither is known.
std::string ComposeCacheDirectory();

// While it lives, XCOMPOSECACHE names the program's directory (made, for the user alone, when
// missing) unless the environment names one already or none can be made. The environment is
// as it was afterwards, so no program this one starts inherits the setting.
class ComposeCache {
public:
    ComposeCache();

private:
    plat::EnvironmentDefault mDirectory;
};

} // namespace plat::sdl
