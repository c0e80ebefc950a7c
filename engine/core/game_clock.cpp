#include "engine/core/game_clock.h"

// Until the engine object lands, no engine exists and every clock stands at 0.
int EngineGameTime() {
    return 0;
}
int EngineRealTime() {
    return 0;
}
int EngineTime() {
    return 0;
}
