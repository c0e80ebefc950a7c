#pragma once
// How points and vectors travel as elements of a walker's saved lists.
#include "engine/core/float_point.h"
#include "engine/core/vector3.h"
#include "engine/storage/container_persist.h"

template <> struct GPersistElement<GFloatPoint> {
    static bool Persist(GPersistState& s, const char* n, GFloatPoint& v) {
        return PersistFloatPoint(s, n, v, GFloatPoint());
    }
};
template <> struct GPersistElement<GVector3> {
    static bool Persist(GPersistState& s, const char* n, GVector3& v) {
        return PersistVector(s, n, v, GVector3());
    }
};
