#pragma once
// The engine object's part of a save: its resource tables, written among the class blocks,
// and resource handles written as resource names.
#include "engine/storage/persist_graph.h"

#include <cstdint>
#include <string>

class Ventrix;

// The name of the animation a handle names, empty for none (or no engine).
std::string AnimationHandleName(Ventrix* engine, std::uint32_t handle);
// The handle of the animation of that name in the engine's table, 0 for none.
std::uint32_t AnimationHandleFromName(Ventrix* engine, const std::string& name);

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
