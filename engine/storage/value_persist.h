#pragma once
// The engine's compound values, field by field inside a member scope, so a text save shows
// each field by name and a binary save holds them in a fixed order. A missing field reads
// as zero; each helper is true only when every field was transferred.

#include "engine/core/float_rect.h"
#include "engine/core/rect.h"
#include "engine/storage/container_persist.h"

#include <vector>

struct GMatrix;
struct GMatrix2D;
struct GBox;
struct GPlane;
struct GSystemTime;

bool PersistMatrix(GPersistState& s, const char* name, GMatrix& m);
bool PersistMatrix3x2(GPersistState& s, const char* name, GMatrix2D& m);
bool PersistBox(GPersistState& s, const char* name, GBox& box);
bool PersistFloatRectCorners(GPersistState& s, const char* name, GFloatRect& rect);
bool PersistPlane(GPersistState& s, const char* name, GPlane& plane);
bool PersistSystemTime(GPersistState& s, const char* name, GSystemTime& time);

template <> struct GPersistElement<GRect> {
    static bool Persist(GPersistState& s, const char* n, GRect& v) {
        return PersistRect(s, n, v, GRect());
    }
};
template <> struct GPersistElement<GFloatRect> {
    static bool Persist(GPersistState& s, const char* n, GFloatRect& v) {
        return PersistFloatRect(s, n, v, GFloatRect());
    }
};

// Container shortcuts: a group scope named by the member.
bool PersistRectVector(GPersistState& s, const char* name, std::vector<GRect>& v);
bool PersistFloatRectVector(GPersistState& s, const char* name, std::vector<GFloatRect>& v);
bool PersistIntArray(GPersistState& s, const char* name, std::vector<int>& v);
bool PersistUIntArray(GPersistState& s, const char* name, std::vector<uint32_t>& v);
bool PersistStringArray(GPersistState& s, const char* name, std::vector<std::string>& v);
