#pragma once
// What an actor looks at: a point in the world that may move. Targets that follow something
// (a model, the camera, the mouse) work their position out again each time it is asked.
#include "engine/core/vector3.h"

#include <cstdint>
#include <functional>

class LookTarget {
public:
    LookTarget() = default;
    explicit LookTarget(const GVector3& point) : mPosition(point) {}
    virtual ~LookTarget() = default;

    GVector3 GetPosition();
    void MarkDirty() { mDirty = true; }
    void SetPosition(const GVector3& position) { mPosition = position; }
    virtual void Update() {}

protected:
    GVector3 mPosition;
    bool mDirty = false;
    bool mAlwaysRecompute = false;
};

// Anchors of a model target's box: 0 centre, 1 top, 2 bottom.
enum : int { kLookAnchorCenter = 0, kLookAnchorTop = 1, kLookAnchorBottom = 2 };

// "none", "center" or "" (centre), "top", "bottom"; false for any other text.
bool ParseLookAnchor(const char* text, int& anchor);

// A model as a whole (mesh -1) or one of its meshes, at a point of its box plus an offset.
class ModelLookTarget : public LookTarget {
public:
    ModelLookTarget(std::uint32_t model, int mesh, int anchor, const GVector3& offset);
    void Update() override;

private:
    std::uint32_t mModel;
    int mMesh;
    int mAnchor;
    GVector3 mOffset;
};

// A target that asks someone else where it is each time (the camera, the mouse ray's near
// point); a false answer keeps the last position.
class FollowLookTarget : public LookTarget {
public:
    using Source = std::function<bool(GVector3& position)>;
    explicit FollowLookTarget(Source source);
    void Update() override;

private:
    Source mSource;
};
