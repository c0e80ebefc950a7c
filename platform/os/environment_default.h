#pragma once
// Some libraries read a setting from the environment only as they start. Where the user has
// given none, the program may offer its own for that start alone: the variable holds the
// program's value for a scope, and afterwards it is exactly as it was (unset, empty or set),
// so that no program this one starts later inherits the offer.
#include <functional>
#include <optional>
#include <string>

namespace plat {

class EnvironmentDefault {
public:
    // An unset or empty variable takes what `value` gives, unless that is empty (nothing to
    // offer); one with a value of its own is left alone, and `value` is not asked then.
    EnvironmentDefault(const char* name, const std::function<std::string()>& value);
    ~EnvironmentDefault();
    EnvironmentDefault(const EnvironmentDefault&) = delete;
    EnvironmentDefault& operator=(const EnvironmentDefault&) = delete;

    // True while the program's value is in force.
    bool IsOffered() const { return mOffered; }

private:
    const char* mName;
    std::optional<std::string> mBefore; // none: the variable was unset
    bool mOffered = false;
};

} // namespace plat
