// The inspect view worked out for a model without an authored one: as far off as the model is
// large, within 25 to 200 units, and an actor seen from the front at half that distance.
#include "app/world/model_object.h"

#include <gtest/gtest.h>

#include <cmath>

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

} // namespace
