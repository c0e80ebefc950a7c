#pragma once
// The visibility cookies' models and scene models, in the engine's tables.
#include "engine/display/state_cookies.h"

#include <cstdint>
#include <string>

// Models by handle and scene models by scene handle. The scene shown is the one named last
// (0 until one is named).
class GameModelVisibility : public GModelVisibility {
public:
    GameModelVisibility() = default;
    explicit GameModelVisibility(std::uint32_t scene) : mCurrentScene(scene) {}
    bool IsModelVisible(std::uint32_t model) override;
    void SetModelVisible(std::uint32_t model, bool visible) override;
    std::uint32_t GetCurrentScene() override { return mCurrentScene; }
    void SetCurrentScene(std::uint32_t scene) { mCurrentScene = scene; }
    bool IsSceneModelVisible(std::uint32_t scene, const std::string& model) override;
    void SetSceneModelVisible(std::uint32_t scene, const std::string& model, bool visible) override;

private:
    std::uint32_t mCurrentScene = 0;
};
