#pragma once
// The engine object's part of a save: its resource tables, written among the class blocks,
// and resource handles written as resource names.
#include "engine/core/rect.h"
#include "engine/storage/persist_graph.h"

#include <cstdint>
#include <string>
#include <vector>

class Ventrix;

// Growable arrays of model and animation handles, each handle as its resource's name (models
// with "/" and their creator number); on reading a model is found or made by name.
bool PersistModelArray(GPersistState& state, const char* name, std::vector<std::uint32_t>& v);
bool PersistAnimationArray(GPersistState& state, const char* name, std::vector<std::uint32_t>& v);

// The viewport (origin, origin + size) clipped to the screen (0, 0, gScreenWidth,
// gScreenHeight); the empty rectangle when nothing of it is left.
GRect ClipViewportToScreen(const GPoint& origin, const GSize& viewSize);

// Hands a save or load the engine object's resource sections.
class GVentrixPersistEngine final : public GPersistEngine {
public:
    explicit GVentrixPersistEngine(Ventrix& engine) : mEngine(engine) {}
    int CountResources(GPersistState& state) override;
    void PersistEngine(GPersistState& state, GPersistProgressStep& step) override;
    void ResourcesLoaded(GPersistState& state) override;

private:
    Ventrix& mEngine;
};
