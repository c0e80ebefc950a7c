// The cache of compose sequences offered to the X library while SDL starts: in the user's
// cache directory, made for the user alone, never over a cache the user named, and gone from
// the environment once SDL has started.
#include "platform/backend/sdl/sdl_compose_cache.h"
#include "tests/support/scoped_variable.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace {

// No value means the variable is unset; one set to an empty string still counts as named.
std::optional<std::string> Named() {
    const char* value = std::getenv("XCOMPOSECACHE");
    return value ? std::optional<std::string>(value) : std::nullopt;
}

bool IsDirectory(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

TEST(ComposeCache, TheUsersCacheDirectoryIsNamedWhileStartingAndMadeForTheUserAlone) {
    const TempDir dir;
    // A plain file given as the cache home in the last case: no directory can be made under it.
    const std::string file = dir.Write("file", "not a directory");
    struct Case {
        const char* what;
        std::optional<std::string> cacheHome;
        std::optional<std::string> home;
        std::string expected; // empty: nothing named
    };
    // An unset or relative cache home falls back to the home's .cache. One that is absolute but
    // unusable does not: the last case names nothing although a home is given.
    const Case cases[] = {
        {"the cache home", dir / "cache", dir / "home", dir / "cache/tq5/compose"},
        {"no cache home: the home's .cache", std::nullopt, dir / "home",
         dir / "home/.cache/tq5/compose"},
        {"a relative cache home is not the user's", std::string("cache"), dir / "home",
         dir / "home/.cache/tq5/compose"},
        {"neither", std::nullopt, std::nullopt, ""},
        {"a cache home that cannot hold directories", file, dir / "home", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Unset first, since a value from the machine running the tests would be taken as the
        // user's own and left alone.
        const ScopedVariable named("XCOMPOSECACHE", nullptr);
        const ScopedVariable cacheHome("XDG_CACHE_HOME",
                                       c.cacheHome ? c.cacheHome->c_str() : nullptr);
        const ScopedVariable home("HOME", c.home ? c.home->c_str() : nullptr);
        {
            const plat::sdl::ComposeCache cache;
            if (c.expected.empty()) {
                EXPECT_EQ(Named(), std::nullopt);
            } else {
                EXPECT_EQ(Named(), c.expected);
                struct stat info {};
                ASSERT_EQ(::stat(c.expected.c_str(), &info), 0);
                EXPECT_TRUE(S_ISDIR(info.st_mode));
                // Masked with 0777, the mode must be 0700: the owner has full access, group and
                // others none.
                EXPECT_EQ(info.st_mode & 0777, 0700u);
            }
        }
        EXPECT_EQ(Named(), std::nullopt) << "the start-up's setting must not reach programs the "
                                            "game starts";
    }
}

TEST(ComposeCache, ACacheTheUserNamedIsLeftAsItIsAndNothingIsMade) {
    const TempDir dir;
    const std::string own = dir / "own";
    const ScopedVariable named("XCOMPOSECACHE", own.c_str());
    // This cache home is usable, so a missing directory below shows that making it was not
    // attempted, rather than that it failed.
    const ScopedVariable cacheHome("XDG_CACHE_HOME", (dir / "cache").c_str());
    {
        const plat::sdl::ComposeCache cache;
        EXPECT_EQ(Named(), own);
    }
    // Ending the scope removes only a value the cache itself set; this one was there before and
    // stays.
    EXPECT_EQ(Named(), own);
    EXPECT_FALSE(IsDirectory(dir / "cache"));
}

} // namespace
