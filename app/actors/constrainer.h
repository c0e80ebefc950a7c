#pragma once
// Keeps up to three points within a list of constraints: bounds on single coordinates, resting
// on the scene's floor, staying inside the scene's box. The constraints are data, so a
// constrainer can live in a saved game.
#include "engine/core/runtime_class.h"
#include "engine/core/vector3.h"

#include <cstdint>
#include <string>
#include <vector>

class GPersistState;

// What the constraints ask of the scene. The defaults are a world without a scene: no floor
// and no box, the models' boxes from the engine. The game's answers come from the current
// scene, installed by the world.
class ConstrainerWorld {
public:
    virtual ~ConstrainerWorld() = default;
    // Moves the point onto the floor straight below it; false when nothing is hit.
    virtual bool ProbeFloor(GVector3& point);
    // The model's world box; false without the model.
    virtual bool GetModelBounds(std::uint32_t model, GBox& box);
    // The scene's box, brought up to date; false when the scene has none.
    virtual bool GetSceneBox(GBox& box);

    // The installed world, or the world without a scene.
    static ConstrainerWorld& Game();
    // Null brings back the world without a scene.
    static void InstallGame(ConstrainerWorld* world);
};

class Constrainer {
    G_DECLARE_RUNTIME_CLASS()

public:
    Constrainer();
    virtual ~Constrainer();
    Constrainer(const Constrainer&) = delete;
    Constrainer& operator=(const Constrainer&) = delete;

    // True when any of the points was moved.
    virtual bool Constrain(GVector3& first, GVector3& second, GVector3& third) = 0;
};

class BasicConstrainer : public Constrainer {
    G_DECLARE_RUNTIME_CLASS()

public:
    // Code bits: the coordinate (0-1), an upper bound (2), the point (3-4), the kind (5-7) and
    // the value's index (16-31).
    enum : std::uint32_t {
        kCoordMask = 0x3,
        kUpper = 0x4,
        kVectorShift = 3,
        kVectorMask = 0x18,
        kKindShift = 5,
        kKindMask = 0xE0,
        kIndexShift = 16,
    };
    enum : std::uint32_t { kKindBound = 0, kKindFloor = 2, kKindSceneBounds = 4 };
    static constexpr std::uint32_t kFloor = kKindFloor << kKindShift;
    static constexpr std::uint32_t kSceneBounds = kKindSceneBounds << kKindShift;

    BasicConstrainer();
    ~BasicConstrainer() override;

    bool Constrain(GVector3& first, GVector3& second, GVector3& third) override;
    // Appends the code (its value index filled in) and the value; the constraint's index.
    int AddConstraint(std::uint32_t code, float value);
    // A lower and an upper bound at the value: the coordinate is held there.
    void AddFixedValue(std::uint32_t code, float value);
    // x, y and z of the code's point all held at the value.
    void AddFixedAll(std::uint32_t code, float value);

    // What the floor and scene constraints ask (none: the game's current scene).
    void SetWorld(ConstrainerWorld* world) { mWorld = world; }
    // Drops the point onto the floor below it (or above it, when it lies under the floor).
    bool DropToFloor(GVector3& point);

    static bool PersistMembers(void* object, GPersistState& state, int version);

    int mMaxTries = 0;
    std::vector<std::uint32_t> mConstraints;
    std::vector<float> mData;
    std::uint32_t mModel = 0; // model handle, 0 for none

private:
    bool Apply(std::uint32_t code, GVector3* points[3]);
    bool ApplyFloor(GVector3& point);
    bool ApplySceneBounds(GVector3& point);
    ConstrainerWorld& World();
    ConstrainerWorld* mWorld = nullptr;
};
