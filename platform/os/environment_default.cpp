/*
 * Gives an unset or empty environment variable a value for the object's lifetime, then puts back
 * what was there.
 */
#include "platform/os/environment_default.h"

#include <cstdlib>

namespace plat {

EnvironmentDefault::EnvironmentDefault(const char* name, const std::function<std::string()>& value)
    : mName(name) {
    if (const char* before = std::getenv(name)) {
        if (*before != '\0')
            return;
        // Remembers that the variable existed but was empty, so the destructor won't unset it.
        mBefore = before;
    }
    const std::string offered = value();
    if (!offered.empty())
        mOffered = ::setenv(name, offered.c_str(), 1) == 0;
}

EnvironmentDefault::~EnvironmentDefault() {
    if (!mOffered)
        return;
    if (mBefore)
        ::setenv(mName, mBefore->c_str(), 1);
    else
        ::unsetenv(mName);
}

} // namespace plat
