#pragma once

// Sprite cycle types: 0 "Forward", 1 "Backward", 2 "PingPong".
const char* CycleTypeToString(int type);
// True and the type when the text names one (ignoring case); false and 0 otherwise.
bool CycleTypeFromString(const char* text, int& type);
