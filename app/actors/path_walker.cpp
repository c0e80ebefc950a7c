/*
 * Steers an actor along a list of floor points, or moves it along the list in one go. SetPath
 * stores the points and Reset derives the first headings. After that SetPosition must record where
 * the actor stands before Advance moves the current index on and sets the heading to steer at.
 * Walk does not use that recorded position: it measures from the first point, asks the caller's
 * callbacks at each probe and leaves the index where the jump ended.
 */
#include "app/actors/path_walker.h"

#include "app/actors/walker_persist_elements.h"
#include "engine/core/math_constants.h"
#include "engine/storage/container_persist.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_state.h"

#include <algorithm>
#include <cmath>

namespace {

void* CreatePathWalker() {
    return new PathWalker();
}

constexpr float kTwoPiF = 6.2831855f;

float Distance(const GFloatPoint& a, const GFloatPoint& b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

} // namespace

GRuntimeClass PathWalker::sRuntimeClass("PathWalker", 1, sizeof(PathWalker), 500, &CreatePathWalker,
                                        &PathWalker::PersistMembers, nullptr, 0, nullptr,
                                        &DeleteInstance<PathWalker>);

// Non-finite input becomes 0. fmod keeps the sign, so a negative remainder is lifted by one turn:
// -7 leaves about -0.717 and returns about 5.566.
float WrapHeading(float a) {
    if (!std::isfinite(a)) {
        return 0.0f;
    }
    a = std::fmod(a, kTwoPiF);
    return a < 0.0f ? a + kTwoPiF : a;
}

// Passing x first makes atan2 measure from +z. From (0, 0) to (-1, 0) it yields -pi/2, returned as
// 3 pi/2. Points that all but coincide have no direction and give 0.
float HeadingBetween(const GFloatPoint& a, const GFloatPoint& b) {
    const float dx = b.x - a.x;
    const float dz = b.y - a.y;
    if (std::fabs(dx) < 1e-6f && std::fabs(dz) < 1e-6f) {
        return 0.0f;
    }
    const float h = std::atan2(dx, dz);
    return h < 0.0f ? h + kTwoPiF : h;
}

PathWalker::PathWalker() {
    sRuntimeClass.AddInstance(this);
    Reset();
}

PathWalker::~PathWalker() {
    sRuntimeClass.RemoveInstance(this);
}

// A copy is an instance of its own and must be added to the runtime class, because the destructor
// removes it. A new member has to be listed both here and in the assignment.
PathWalker::PathWalker(const PathWalker& other)
    : pathPoints(other.pathPoints), currPos(other.currPos), currHeading(other.currHeading),
      currPathPoint(other.currPathPoint), currPosOnPath(other.currPosOnPath),
      currPathHeading(other.currPathHeading), desiredHeading(other.desiredHeading),
      CloseEnoughToPoint(other.CloseEnoughToPoint) {
    sRuntimeClass.AddInstance(this);
}

PathWalker& PathWalker::operator=(const PathWalker& other) {
    pathPoints = other.pathPoints;
    currPos = other.currPos;
    currHeading = other.currHeading;
    currPathPoint = other.currPathPoint;
    currPosOnPath = other.currPosOnPath;
    currPathHeading = other.currPathHeading;
    desiredHeading = other.desiredHeading;
    CloseEnoughToPoint = other.CloseEnoughToPoint;
    return *this;
}

void PathWalker::SetPath(const std::vector<GFloatPoint>& points) {
    pathPoints = points;
    Reset();
    // Reset aims at point 1; with three or more points steering begins at point 2, while the path
    // heading stays that of the first leg.
    if (pathPoints.size() >= 3) {
        currPathPoint = 2;
    }
}

void PathWalker::Clear() {
    pathPoints.clear();
    Reset();
}

void PathWalker::Reset() {
    currPathPoint = 1;
    if (pathPoints.empty()) {
        currPosOnPath = {};
        currPathHeading = 0.0f;
    } else {
        currPosOnPath = pathPoints.front();
        currPathHeading = pathPoints.size() >= 2 && !pathPoints[0].IsNearlyEqual(pathPoints[1])
                              ? HeadingBetween(pathPoints[0], pathPoints[1])
                              : 0.0f;
    }
    desiredHeading = currPathHeading;
}

void PathWalker::SetPosition(const GVector3& position, float heading) {
    // The path is flat: a point's y holds world z, and height is dropped.
    currPos = {position.x, position.z};
    currHeading = heading;
}

bool PathWalker::Advance() {
    if (pathPoints.empty()) {
        return true;
    }
    // A save may name any index; steering never looks past the path.
    currPathPoint = std::clamp(currPathPoint, 0, static_cast<int>(pathPoints.size()) - 1);
    GFloatPoint p = pathPoints[static_cast<std::size_t>(currPathPoint)];
    bool arrived = false;
    // With points (0, 0), (0, 100), (100, 100), index 1 and the actor at (0, 90), the distance 10
    // is under 18: the index becomes 2 and the actor steers at (100, 100) within the same call.
    if (Distance(currPos, p) < CloseEnoughToPoint) {
        if (currPathPoint + 1 < static_cast<int>(pathPoints.size())) {
            const GFloatPoint next = pathPoints[static_cast<std::size_t>(currPathPoint) + 1];
            currPathHeading = WrapHeading(HeadingBetween(p, next));
            ++currPathPoint;
            p = next;
        } else {
            arrived = true;
        }
    }
    // Taken from where the actor stands, so it corrects drift; currPathHeading keeps the direction
    // of the leg itself.
    desiredHeading = HeadingBetween(currPos, p);
    return arrived;
}

float PathWalker::DistanceToEnd(const GFloatPoint& p) const {
    return pathPoints.empty() ? 0.0f : Distance(p, pathPoints.back());
}

float PathWalker::Length() const {
    float total = 0.0f;
    for (std::size_t i = 1; i < pathPoints.size(); ++i) {
        total += Distance(pathPoints[i - 1], pathPoints[i]);
    }
    return total;
}

int PathWalker::PointAtDistance(float d, GFloatPoint& point, float& heading) const {
    if (pathPoints.size() < 2) {
        point = pathPoints.empty() ? GFloatPoint() : pathPoints.front();
        heading = 0.0f;
        return 0;
    }
    float before = 0.0f;
    std::size_t segment = 0;
    // Ends at the last segment at the latest, so segment + 1 stays a valid index. On (0, 0), (0,
    // 100), (100, 100) a d of 130 passes the first 100 and takes 0.3 of segment 1, giving (30,
    // 100).
    for (; segment + 2 < pathPoints.size(); ++segment) {
        const float length = Distance(pathPoints[segment], pathPoints[segment + 1]);
        if (before + length >= d) {
            break;
        }
        before += length;
    }
    const GFloatPoint& a = pathPoints[segment];
    const GFloatPoint& b = pathPoints[segment + 1];
    const float length = Distance(a, b);
    // A segment without length counts as fully covered, which avoids dividing by zero; the cap
    // holds a d beyond the path at its last point.
    float fraction = length < 1e-6f ? 1.0f : (d - before) / length;
    fraction = std::min(fraction, 1.0f);
    point = {a.x + fraction * (b.x - a.x), a.y + fraction * (b.y - a.y)};
    heading = HeadingBetween(a, b);
    return static_cast<int>(segment);
}

// Tests the points from the current one on, not the lines between them. The max keeps a negative
// index from becoming a huge unsigned one.
bool PathWalker::PassesNear(const GFloatPoint& p, float distance) const {
    for (std::size_t i = static_cast<std::size_t>(std::max(currPathPoint, 0));
         i < pathPoints.size(); ++i) {
        if (Distance(pathPoints[i], p) < distance) {
            return true;
        }
    }
    return false;
}

int PathWalker::Walk(float radius, GVector3& position, float& heading, float accuracy,
                     bool viewTest, const JumpProbe& probe) {
    if (viewTest && probe.inView && probe.inView(position)) {
        return kNothing;
    }
    // The jump ends short of the last point by the accuracy. The negated test also turns away NaN.
    const float total = Length() - accuracy;
    if (!(total > 0.0f)) {
        return kNothing;
    }
    // Steps of at least one unit keep a hostile radius from looping forever.
    const float stride = std::max(radius, 1.0f);
    // h runs one stride above the floor. From height 0 with stride 30 the first probe starts at y
    // 90, and a hit at 5 makes h 35, so the actor stands at 5. A probe that misses keeps the last
    // height.
    float h = position.y + stride;
    float d = 0.0f;
    GFloatPoint point;
    float pointHeading = 0.0f;
    int segment = 0;
    int result = kEndOfPath;
    while (d < total) {
        segment = PointAtDistance(d, point, pointHeading);
        float hitY = 0.0f;
        if (probe.floor && probe.floor(GVector3(point.x, h + 2.0f * stride, point.y), hitY)) {
            h = hitY + stride;
        }
        const GVector3 at(point.x, h - stride, point.y);
        if (viewTest && probe.inView && probe.inView(at)) {
            result = kStoppedInView;
            break;
        }
        if (probe.entersTrigger && probe.entersTrigger(at)) {
            result = kStoppedAtTrigger;
            break;
        }
        d += stride;
    }
    if (result != kEndOfPath && d == 0.0f) {
        return result;
    }
    // Probes fall on multiples of the stride, so the end is placed separately: with length 200,
    // accuracy 20 and stride 30 the last probe is at 150 and the actor is put at 180.
    if (result == kEndOfPath) {
        segment = PointAtDistance(total, point, pointHeading);
    }
    const int last = static_cast<int>(pathPoints.size()) - 1;
    currPathPoint = std::min(segment + 1, last);
    const GFloatPoint target = pathPoints[static_cast<std::size_t>(currPathPoint)];
    // A stop close to a point is moved onto it, and the index goes on so that the next Advance
    // does not aim at a point already reached.
    if (Distance(point, target) < CloseEnoughToPoint) {
        point = target;
        if (currPathPoint < last) {
            ++currPathPoint;
        }
        heading = HeadingBetween(pathPoints[static_cast<std::size_t>(currPathPoint) - 1],
                                 pathPoints[static_cast<std::size_t>(currPathPoint)]);
    } else {
        heading = pointHeading;
    }
    position = GVector3(point.x, h - stride, point.y);
    return result;
}

bool PathWalker::PersistFields(GPersistState& s) {
    bool ok = PersistSequence(s, "pathPoints", pathPoints);
    // The call stands to the left of ok, so the remaining members are still processed after a
    // failure.
    ok = PersistFloatPoint(s, "currPos", currPos, GFloatPoint()) && ok;
    ok = PersistFloat(s, "currHeading", currHeading, 0.0f) && ok;
    ok = PersistInt(s, "currPathPoint", currPathPoint, 1) && ok;
    ok = PersistFloatPoint(s, "currPosOnPath", currPosOnPath, GFloatPoint()) && ok;
    ok = PersistFloat(s, "currPathHeading", currPathHeading, 0.0f) && ok;
    ok = PersistFloat(s, "desiredHeading", desiredHeading, 0.0f) && ok;
    ok = PersistFloat(s, "CloseEnoughToPoint", CloseEnoughToPoint, 18.0f) && ok;
    if (!s.IsSaving()) {
        if (!std::isfinite(CloseEnoughToPoint) || CloseEnoughToPoint < 0.0f) {
            CloseEnoughToPoint = 18.0f;
        }
        std::erase_if(pathPoints, [](const GFloatPoint& p) {
            return !std::isfinite(p.x) || !std::isfinite(p.y);
        });
        // Computed after the erase, which may have shortened the path; an empty path gives index
        // 0.
        const int last = std::max(static_cast<int>(pathPoints.size()) - 1, 0);
        currPathPoint = std::clamp(currPathPoint, 0, last);
    }
    return ok;
}

bool PathWalker::PersistMembers(void* object, GPersistState& state, int) {
    return static_cast<PathWalker*>(object)->PersistFields(state);
}
