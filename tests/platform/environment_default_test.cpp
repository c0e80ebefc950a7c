// A variable defaulted for a scope: offered only where the user gave no value, and exactly as
// it was afterwards, whether it was unset, empty or set.
#include "platform/os/environment_default.h"
#include "tests/support/scoped_variable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

constexpr const char* kName = "TQ5_DEFAULTED_FOR_A_TEST";

std::optional<std::string> Value() {
    const char* value = std::getenv(kName);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

TEST(EnvironmentDefault, OffersAValueOnlyWhereNoneIsGivenAndLeavesTheVariableAsItWas) {
    const std::optional<std::string> unset;
    struct Case {
        const char* what;
        std::optional<std::string> before;
        std::string offer; // empty: nothing to offer
        std::optional<std::string> during;
        bool asked;
    };
    const Case cases[] = {
        {"unset", unset, "ours", "ours", true},
        {"empty", "", "ours", "ours", true},
        {"set", "theirs", "ours", "theirs", false},
        {"unset, nothing to offer", unset, "", unset, true},
        {"empty, nothing to offer", "", "", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ScopedVariable variable(kName, c.before ? c.before->c_str() : nullptr);
        bool asked = false;
        {
            const plat::EnvironmentDefault guard(kName, [&] {
                asked = true;
                return c.offer;
            });
            EXPECT_EQ(Value(), c.during);
            EXPECT_EQ(guard.IsOffered(), c.during != c.before);
        }
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(Value(), c.before) << "the variable must be as it was, unset apart from empty";
    }
}

} // namespace
