#pragma once
// A walker's planned path on the floor plane (points are x, z) and its progress along it:
// the heading to steer at while walking, and a jump along the rest of the path when a walk is
// skipped.
#include "engine/core/float_point.h"
#include "engine/core/runtime_class.h"
#include "engine/core/vector3.h"

#include <functional>
#include <vector>

class GPersistState;

class PathWalker {
    G_DECLARE_RUNTIME_CLASS()

public:
    // Results of Walk.
    enum : int { kNothing = 0, kStoppedAtTrigger = 1, kStoppedInView = 2, kEndOfPath = 3 };

    // What a jump along the path asks of the world at each probe point.
    struct JumpProbe {
        // A floor hit below (x, fromY, z): the hit's y.
        std::function<bool(const GVector3& from, float& hitY)> floor;
        // The actor would be seen standing here.
        std::function<bool(const GVector3& p)> inView;
        // The ego would newly enter a trigger here.
        std::function<bool(const GVector3& p)> entersTrigger;
    };

    PathWalker();
    ~PathWalker();
    PathWalker(const PathWalker& other);
    PathWalker& operator=(const PathWalker& other);

    void SetPath(const std::vector<GFloatPoint>& points);
    void Clear();
    void Reset();
    void SetPosition(const GVector3& position, float heading);
    // True when the last point has been reached. At most one point is passed per call.
    bool Advance();
    float GetDesiredHeading() const { return desiredHeading; }
    float DistanceToEnd(const GFloatPoint& p) const;
    // The point d along the path from its first point; the result is the segment's first
    // point's index.
    int PointAtDistance(float d, GFloatPoint& point, float& heading) const;
    bool PassesNear(const GFloatPoint& p, float distance) const;
    float Length() const;
    // Moves position at once along the path, probing the floor every radius units. accuracy is
    // the walk's destination accuracy; viewTest stops where the actor comes into view.
    int Walk(float radius, GVector3& position, float& heading, float accuracy, bool viewTest,
             const JumpProbe& probe);

    const std::vector<GFloatPoint>& GetPoints() const { return pathPoints; }
    int GetCurrentPoint() const { return currPathPoint; }
    bool HasPath() const { return pathPoints.size() >= 2; }

    static bool PersistMembers(void* object, GPersistState& state, int version);
    // The members inside the caller's scope (an embedded path walker).
    bool PersistFields(GPersistState& state);

private:
    std::vector<GFloatPoint> pathPoints;
    GFloatPoint currPos;
    float currHeading = 0.0f;
    int currPathPoint = 1;
    GFloatPoint currPosOnPath;
    float currPathHeading = 0.0f;
    float desiredHeading = 0.0f;
    float CloseEnoughToPoint = 18.0f;
};

// Heading of b - a on the ground plane in [0, 2 pi): 0 toward +z, growing toward +x.
float HeadingBetween(const GFloatPoint& a, const GFloatPoint& b);
// a brought into [0, 2 pi].
float WrapHeading(float a);
