/*
 * Looks the engine up afresh on every call, so the readings follow its creation and removal with
 * nothing cached here.
 */
#include "engine/core/game_clock.h"

#include "engine/core/ventrix.h"

int EngineGameTime() {
    Ventrix* engine = GetEngine();
    return engine != nullptr ? engine->GetGameTime() : 0;
}

int EngineRealTime() {
    Ventrix* engine = GetEngine();
    return engine != nullptr ? engine->GetRealTime() : 0;
}

int EngineTime() {
    Ventrix* engine = GetEngine();
    return engine != nullptr ? engine->GetTime() : 0;
}
