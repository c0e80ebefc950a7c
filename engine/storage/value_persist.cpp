/*
 * Transfers matrices, boxes, rectangles, planes and times by handing each field to a simpler
 * Persist call inside a member scope. The scope object opens the member and closes it when the
 * helper returns. Results are combined with the call on the left of "&& ok", so a failed field
 * does not stop the later ones from being transferred. The vector helpers pass straight on to
 * PersistSequence.
 */
#include "engine/storage/value_persist.h"

#include "engine/core/matrix.h"
#include "engine/core/matrix2d.h"
#include "engine/core/system_time.h"
#include "engine/core/vector3.h"

namespace {
// Row first, then column. The strings are the field names in the save, so changing one changes the
// format.
const char* const kMatrixNames[4][3] = {
    {"v00", "v01", "v02"}, {"v10", "v11", "v12"}, {"v20", "v21", "v22"}, {"v30", "v31", "v32"}};
} // namespace

// Transfers columns 0 to 2 of four rows, twelve floats in row order; nothing else in the matrix is
// touched.
bool PersistMatrix(GPersistState& s, const char* name, GMatrix& m) {
    GPersistScope scope(s, name, GPersistScope::kMember);
    bool ok = true;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            ok = PersistFloat(s, kMatrixNames[r][c], m.m[r][c], 0.0f) && ok;
    return ok;
}

// Uses the upper left part of the same name table, "v00" to "v21", for six floats.
bool PersistMatrix3x2(GPersistState& s, const char* name, GMatrix2D& m) {
    GPersistScope scope(s, name, GPersistScope::kMember);
    bool ok = true;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            ok = PersistFloat(s, kMatrixNames[r][c], m.m[r][c], 0.0f) && ok;
    return ok;
}

bool PersistBox(GPersistState& s, const char* name, GBox& box) {
    GPersistScope scope(s, name, GPersistScope::kMember);
    bool ok = PersistVector(s, "pmin", box.pmin, GVector3());
    ok = PersistVector(s, "pmax", box.pmax, GVector3()) && ok;
    return ok;
}

// Stores the rectangle as two corner points, so left and top appear under "pmin", right and bottom
// under "pmax".
bool PersistFloatRectCorners(GPersistState& s, const char* name, GFloatRect& rect) {
    GPersistScope scope(s, name, GPersistScope::kMember);
    GFloatPoint pmin(rect.left, rect.top);
    GFloatPoint pmax(rect.right, rect.bottom);
    bool ok = PersistFloatPoint(s, "pmin", pmin, GFloatPoint());
    ok = PersistFloatPoint(s, "pmax", pmax, GFloatPoint()) && ok;
    // The points are copies, so a load reaches the rectangle only through this line; on a save it
    // puts the same values back.
    rect = GFloatRect(pmin.x, pmin.y, pmax.x, pmax.y);
    return ok;
}

bool PersistPlane(GPersistState& s, const char* name, GPlane& plane) {
    GPersistScope scope(s, name, GPersistScope::kMember);
    bool ok = PersistVector(s, "N", plane.n, GVector3());
    ok = PersistFloat(s, "D", plane.d, 0.0f) && ok;
    return ok;
}

// The sequence of these calls is the field order of a binary save, so new or moved fields change
// its layout.
bool PersistSystemTime(GPersistState& s, const char* name, GSystemTime& t) {
    GPersistScope scope(s, name, GPersistScope::kMember);
    bool ok = PersistUShort(s, "wYear", t.wYear, 0);
    ok = PersistUShort(s, "wMonth", t.wMonth, 0) && ok;
    ok = PersistUShort(s, "wDayOfWeek", t.wDayOfWeek, 0) && ok;
    ok = PersistUShort(s, "wDay", t.wDay, 0) && ok;
    ok = PersistUShort(s, "wHour", t.wHour, 0) && ok;
    ok = PersistUShort(s, "wMinute", t.wMinute, 0) && ok;
    ok = PersistUShort(s, "wSecond", t.wSecond, 0) && ok;
    ok = PersistUShort(s, "wMilliseconds", t.wMilliseconds, 0) && ok;
    return ok;
}

bool PersistRectVector(GPersistState& s, const char* name, std::vector<GRect>& v) {
    return PersistSequence(s, name, v);
}
bool PersistFloatRectVector(GPersistState& s, const char* name, std::vector<GFloatRect>& v) {
    return PersistSequence(s, name, v);
}
bool PersistIntArray(GPersistState& s, const char* name, std::vector<int>& v) {
    return PersistSequence(s, name, v);
}
bool PersistUIntArray(GPersistState& s, const char* name, std::vector<uint32_t>& v) {
    return PersistSequence(s, name, v);
}
bool PersistStringArray(GPersistState& s, const char* name, std::vector<std::string>& v) {
    return PersistSequence(s, name, v);
}
