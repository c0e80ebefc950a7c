// The inspect view worked out for a model without an authored one: as far off as the model is
// large, within 25 to 200 units, and an actor seen from the front at half that distance.
#include "app/anim/model_object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

float Distance(const GVector3& a, const GVector3& b) {
    const GVector3 d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

TEST(InspectAngle, AComputedViewStandsOffWithinItsLimitsAndFacesAnActorAtHalf) {
    constexpr float kPi = 3.1415927f;
    const struct {
        const char* name;
        GBox box;
        bool actor;
        float heading;
        float distance;
    } cases[] = {
        {"a pebble comes no nearer than 25", {{0, 0, 0}, {1, 1, 1}}, false, 0, 25},
        {"a crate as far as its diagonal", {{0, 0, 0}, {60, 0, 80}}, false, 0, 100},
        {"a hall no farther than 200", {{0, 0, 0}, {1000, 100, 1000}}, false, 0, 200},
        {"an actor at half", {{-10, 0, -10}, {10, 170, 10}}, true, 0, 0.5f * 172.33688f},
        {"a tiny actor at half the least", {{0, 0, 0}, {1, 1, 1}}, true, kPi / 2, 12.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const InspectAngle angle =
            ComputeInspectAngle(c.box, c.actor, c.heading, GVector3(0, 100, -500), nullptr);
        // The eye form: the target is the eye itself.
        EXPECT_FLOAT_EQ(angle.mDistance, 1.0f);
        GVector3 target = c.box.GetCenter();
        if (c.actor)
            target.y = c.box.pmax.y - 6.0f;
        EXPECT_NEAR(Distance(angle.mTarget, target), c.distance, 0.01f);
        if (c.actor) {
            // In front of the actor: along the way it faces.
            const GVector3 forward(std::sin(c.heading), 0.0f, std::cos(c.heading));
            const GVector3 away = angle.mTarget - target;
            EXPECT_GT(away.x * forward.x + away.z * forward.z, 0.0f);
        }
    }
}

// Within camera boundaries, an eye outside them is moved a quarter turn one way, then the other,
// then behind; when none of those is inside either, the plain heading stands.
TEST(InspectAngle, AnEyeOutsideTheBoundariesTriesTheOtherSidesInTurn) {
    constexpr float kPi = 3.1415927f;
    const GBox crate{{-10, 0, -10}, {10, 20, 10}};
    const GVector3 south(0, 100, -500); // the plain heading looks north, from the south
    const GVector3 centre = crate.GetCenter();
    // Which side of the crate the eye ends on.
    const auto side = [&](const GVector3& eye) {
        const GVector3 d = eye - centre;
        return std::fabs(d.x) > std::fabs(d.z) ? (d.x > 0 ? "east" : "west")
                                               : (d.z > 0 ? "north" : "south");
    };
    const struct {
        const char* allowed; // the sides inside the boundaries
        const char* chosen;
        int asked;
    } cases[] = {
        {"south", "south", 1}, {"west", "west", 2},   {"east west", "west", 2},
        {"east", "east", 3},   {"north", "north", 4}, {"", "south", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.allowed);
        int asked = 0;
        const InspectAngle angle =
            ComputeInspectAngle(crate, false, 0.0f, south, nullptr, [&](const GVector3& eye) {
                ++asked;
                return std::string(c.allowed).find(side(eye)) != std::string::npos;
            });
        EXPECT_STREQ(side(angle.mTarget), c.chosen);
        EXPECT_EQ(asked, c.asked);
        // Every side keeps the distance and looks at the crate.
        EXPECT_NEAR(Distance(angle.mTarget, centre), 34.641f, 0.01f);
        EXPECT_LE(std::fabs(angle.mHorizAngle), kPi);
    }
}

} // namespace
