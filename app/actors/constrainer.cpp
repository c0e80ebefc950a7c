/*
 * Keeps up to three points within a list of limits: fixed bounds on single coordinates, the floor,
 * and the box of the scene. Each limit is a packed code in mConstraints whose index leads to a
 * value in mData, so the two lists belong together. Constrain applies the list in passes, and
 * Apply picks the action from the code. Floor heights, model bounds and the scene box come through
 * a ConstrainerWorld, either the object's own or the installed one, and a false answer from it
 * leaves the point as it was.
 */
#include "app/actors/constrainer.h"

#include "engine/core/ventrix.h"
#include "engine/render/model_ops.h"

#include <algorithm>
#include <cmath>

namespace {

void* CreateBasicConstrainer() {
    return new BasicConstrainer();
}

GRuntimeClass* const kBasicBases[] = {G_RUNTIME_CLASS(Constrainer)};

constexpr float kProbeLift = 6.0f;
constexpr float kProbeFromHigh = 1073741824.0f;
constexpr float kNoFloor = -2147483648.0f;
constexpr float kSettled = 1e-6f;

// Any axis other than 0 or 1 means z, so callers check or limit the range first.
float& Coordinate(GVector3& v, std::uint32_t axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

ConstrainerWorld* gInstalledWorld = nullptr;

} // namespace

bool ConstrainerWorld::ProbeFloor(GVector3&) {
    return false;
}

bool ConstrainerWorld::GetModelBounds(std::uint32_t model, GBox& box) {
    Ventrix* engine = GetEngine();
    if (engine == nullptr || render::GetModel(*engine, model) == nullptr) {
        return false;
    }
    box = render::GetModelBounds(*engine, model);
    return true;
}

bool ConstrainerWorld::GetSceneBox(GBox&) {
    return false;
}

// With nothing installed, a plain world answers that there is no floor and no scene box, so
// callers need no null check.
ConstrainerWorld& ConstrainerWorld::Game() {
    static ConstrainerWorld sceneless;
    return gInstalledWorld != nullptr ? *gInstalledWorld : sceneless;
}

// The pointer is kept without ownership: the world must outlive its installation, and null brings
// back the plain one.
void ConstrainerWorld::InstallGame(ConstrainerWorld* world) {
    gInstalledWorld = world;
}

GRuntimeClass Constrainer::sRuntimeClass("Constrainer", 1, sizeof(Constrainer), 500, nullptr,
                                         nullptr, nullptr, 0, nullptr);

Constrainer::Constrainer() {
    sRuntimeClass.AddInstance(this);
}

Constrainer::~Constrainer() {
    sRuntimeClass.RemoveInstance(this);
}

GRuntimeClass BasicConstrainer::sRuntimeClass("BasicConstrainer", 1, sizeof(BasicConstrainer), 500,
                                              &CreateBasicConstrainer,
                                              &BasicConstrainer::PersistMembers, nullptr, 1,
                                              kBasicBases, &DeleteInstance<BasicConstrainer>);

BasicConstrainer::BasicConstrainer() {
    sRuntimeClass.AddInstance(this);
}

BasicConstrainer::~BasicConstrainer() {
    sRuntimeClass.RemoveInstance(this);
}

ConstrainerWorld& BasicConstrainer::World() {
    return mWorld != nullptr ? *mWorld : ConstrainerWorld::Game();
}

int BasicConstrainer::AddConstraint(std::uint32_t code, float value) {
    // Taken before the push, so it is the position the new value will have. Only the low 16 bits
    // of the code are kept beside it. The returned number is the position in mConstraints.
    const auto index = static_cast<std::uint32_t>(mData.size());
    mConstraints.push_back((code & 0xFFFFu) | (index << kIndexShift));
    mData.push_back(value);
    return static_cast<int>(mConstraints.size()) - 1;
}

// A lower and an upper bound of the same value pin the coordinate. With value 5, a coordinate of 3
// is raised by the first and one of 9 lowered by the second. The code must come without kUpper, or
// both would be upper bounds.
void BasicConstrainer::AddFixedValue(std::uint32_t code, float value) {
    AddConstraint(code, value);
    AddConstraint(code | kUpper, value);
}

// The axis in the code is masked out and replaced by 0, 1 and 2 in turn.
void BasicConstrainer::AddFixedAll(std::uint32_t code, float value) {
    AddFixedValue(code & ~kCoordMask, value);
    AddFixedValue((code & ~kCoordMask) | 1u, value);
    AddFixedValue((code & ~kCoordMask) | 2u, value);
}

bool BasicConstrainer::Constrain(GVector3& first, GVector3& second, GVector3& third) {
    GVector3* points[3] = {&first, &second, &third};
    // A later limit may push a point back across an earlier one, so the list is repeated until a
    // pass reports no change or the tries run out. One pass is made even if mMaxTries is 0. True
    // means that something was changed, not that all limits hold.
    int tries = mMaxTries;
    bool result = false;
    for (;;) {
        bool changed = false;
        for (const std::uint32_t code : mConstraints) {
            // Apply stands on the left so that it runs for each code; after the || it would be
            // skipped once something had changed.
            changed = Apply(code, points) || changed;
        }
        if (!changed) {
            return result;
        }
        result = true;
        if (--tries <= 0) {
            return true;
        }
    }
}

bool BasicConstrainer::Apply(std::uint32_t code, GVector3* points[3]) {
    switch ((code & kKindMask) >> kKindShift) {
    case kKindBound: {
        const std::uint32_t index = code >> kIndexShift;
        const std::uint32_t which = (code & kVectorMask) >> kVectorShift;
        const std::uint32_t axis = code & kCoordMask;
        // A damaged list's selector 3 or a value past the data is no constraint at all.
        if (index >= mData.size() || which > 2 || axis > 2) {
            return false;
        }
        const float value = mData[index];
        float& c = Coordinate(*points[which], axis);
        // The comparisons are strict: a coordinate already on its bound counts as unchanged, which
        // lets the passes end.
        if ((code & kUpper) != 0 ? value < c : value > c) {
            c = value;
            return true;
        }
        return false;
    }
    // The floor and the scene box act on the first point only, whatever vector the code selects.
    case kKindFloor:
        return ApplyFloor(*points[0]);
    case kKindSceneBounds:
        return ApplySceneBounds(*points[0]);
    default:
        return false;
    }
}

bool BasicConstrainer::DropToFloor(GVector3& point) {
    ConstrainerWorld& world = World();
    // Starting 6 above the point still finds a floor that the point has sunk into slightly: a
    // point at height 10 probes from 16. Only if that fails is the probe rebuilt to start from far
    // above. On failure the point is untouched.
    GVector3 probe(point.x, point.y + kProbeLift, point.z);
    if (!world.ProbeFloor(probe)) {
        probe = GVector3(point.x, kProbeFromHigh, point.z);
        if (!world.ProbeFloor(probe)) {
            return false;
        }
    }
    point.y = probe.y;
    return true;
}

bool BasicConstrainer::ApplyFloor(GVector3& point) {
    if (mModel == 0) {
        return DropToFloor(point);
    }
    GBox box;
    if (!World().GetModelBounds(mModel, box)) {
        return false;
    }
    const float top = box.pmax.y;
    const GVector3 corners[4] = {{box.pmin.x, top, box.pmin.z},
                                 {box.pmax.x, top, box.pmin.z},
                                 {box.pmax.x, top, box.pmax.z},
                                 {box.pmin.x, top, box.pmax.z}};
    float best = kNoFloor;
    bool found = false;
    // Each corner is a copy, because DropToFloor overwrites its height.
    for (GVector3 corner : corners) {
        if (DropToFloor(corner)) {
            found = true;
            best = std::max(best, corner.y);
        }
    }
    if (!found) {
        return false;
    }
    // Rests the box on the highest floor under its corners, with the point at half its height. A
    // box 80 high over floors at 0, 0, 12 and 0 puts the point at 12 + 40 = 52.
    point.y = best + (box.pmax.y - box.pmin.y) * 0.5f;
    return true;
}

bool BasicConstrainer::ApplySceneBounds(GVector3& point) {
    GBox box;
    if (!World().GetSceneBox(box)) {
        return false;
    }
    const GVector3 before = point;
    for (std::uint32_t axis = 0; axis < 3; ++axis) {
        float& c = Coordinate(point, axis);
        c = std::max(c, Coordinate(box.pmin, axis));
        c = std::min(c, Coordinate(box.pmax, axis));
    }
    // Shifts of up to 1e-6 are written to the point but not reported, so rounding alone does not
    // cause another pass.
    return std::fabs(point.x - before.x) > kSettled || std::fabs(point.y - before.y) > kSettled ||
           std::fabs(point.z - before.z) > kSettled;
}
