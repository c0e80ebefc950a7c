#pragma once

// The engine's clocks as the core services read them: 0 while no engine object exists.
int EngineGameTime(); // Ventrix::GetGameTime
int EngineRealTime(); // Ventrix::GetRealTime
int EngineTime();     // Ventrix::GetTime, the top layer's clock in the game
