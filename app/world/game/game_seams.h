#pragma once
// The game's implementations of the engine's scoped-state and save seams, over what the engine
// has: the renderer's camera, models and scenes, the sound manager, and the game's own screens
// for a save or load.
#include "app/anim/game_model.h"
#include "app/world/game/game_input_state.h"
#include "engine/display/state_cookies.h"
#include "engine/render/model.h"
#include "engine/savegame/save_game.h"

#include <memory>

class GameEngine;

namespace render {
class GCamera;
}

// The view cookie's camera values on the renderer's orbit camera.
class GameViewCamera : public GViewCamera {
public:
    explicit GameViewCamera(render::GCamera& camera) : mCamera(camera) {}
    float GetHorizontalAngle() const override;
    float GetVerticalAngle() const override;
    GVector3 GetTarget() const override;
    float GetDistance() const override;
    void SetHorizontalAngle(float radians) override;
    void SetVerticalAngle(float radians) override;
    void SetTarget(const GVector3& target) override;
    void SetDistance(float distance) override;
    void UpdateCamera() override;

private:
    render::GCamera& mCamera;
};

// The incremental-rendering switch of the game engine, unsaved in the settings.
class GameIncrementalRendering : public GIncrementalRendering {
public:
    explicit GameIncrementalRendering(GameEngine& game) : mGame(game) {}
    bool IsIncrementalRendering() override;
    void SetIncrementalRendering(bool on) override;

private:
    GameEngine& mGame;
};

// Sound categories on the engine's sound manager: the four sound types and its global switch.
class GameSoundCategories : public GSoundCategories {
public:
    bool IsSoundCategoryEnabled(int category) override;
    void EnableSoundCategories(int category, bool enabled) override;
    void StopSoundsOfType(int category) override;
    void StopAllSounds() override;
};

// The game's side of a save or load: its overlays are closed first, its current disc goes
// into the header, its progress screen is shown, and a load played at another screen size
// tells the interface to scale.
class GameSaveHost : public EngineSaveHost {
public:
    explicit GameSaveHost(GameEngine& game);
    ~GameSaveHost() override;
    std::string GetSaveDirectory() override;
    void PrepareForSaveOrLoad() override;
    void CaptureGameState(SaveGameHeader& header) override;
    void Broadcast(int message, int value1 = 0, int value2 = 0) override;
    // The player's input (buttons held, pointer positions, a drag under way) is kept while the
    // running game is given up, and given back to the loaded one.
    void ReleaseGame() override;
    void OnGameLoaded() override;
    void ResumeAfterLoad() override;
    GPersistProgress* BeginProgress(bool saving) override;
    void EndProgress() override;
    // Kept until a later load has replaced what the game's managers held, or the managers
    // are gone (GameEngine::ReleaseGivenUpLoads).
    void KeepGivenUpLoad(std::unique_ptr<GPersistLoader> loader) override;

private:
    GameEngine& mGame;
    std::unique_ptr<GPersistProgress> mProgress;
    GameInputState mInputBeforeLoad;
};
