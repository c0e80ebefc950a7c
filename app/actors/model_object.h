#pragma once
// A model of the current scene as the game layer sees it: its name, model type, noun and the
// engine's handle of its model. The world's scene models, props and actors derive from it.
#include "engine/core/matrix.h"

#include <cstdint>
#include <string>

class ModelObject {
public:
    // Model types: 0 the playable character, 1 other actors, 2 scene models an animation
    // places, 3 props driven by an autoscript.
    enum : int { kTypePlayer = 0, kTypeActor = 1, kTypeModel = 2, kTypeProp = 3 };

    ModelObject() = default;
    ModelObject(std::string name, int type, int noun, std::uint32_t handle)
        : mName(std::move(name)), mType(type), mNoun(noun), mHandle(handle) {}
    virtual ~ModelObject() = default;
    ModelObject(const ModelObject&) = delete;
    ModelObject& operator=(const ModelObject&) = delete;

    // The placement of the model in the world.
    virtual GMatrix GetModelTransform() const { return mTransform; }
    virtual void SetModelTransform(const GMatrix& transform) { mTransform = transform; }

    std::string mName;
    int mType = kTypeModel;
    int mNoun = 0;
    std::uint32_t mHandle = 0; // the engine's model handle
    GMatrix mTransform;
};
