#pragma once
// While one lives the scene is not told of render-state changes: a test that shows hidden
// models for a moment is no change of the scene.
#include "app/world/base/game_host.h"

class IgnoreSceneChanges {
public:
    IgnoreSceneChanges() : mWas(GetGameHost().SetIgnoreSceneChanged(true)) {}
    ~IgnoreSceneChanges() { GetGameHost().SetIgnoreSceneChanged(mWas); }
    IgnoreSceneChanges(const IgnoreSceneChanges&) = delete;
    IgnoreSceneChanges& operator=(const IgnoreSceneChanges&) = delete;

private:
    bool mWas;
};
