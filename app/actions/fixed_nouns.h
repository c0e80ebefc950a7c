#pragma once
// Noun ids the code relies on: every game's vocabulary gives these nouns these ids.

// Fallbacks for inventory items, the fingerprint kit and the scanner, by the actor's sex.
inline constexpr int kNounAnyFemaleChar = 63;
inline constexpr int kNounAnyMaleChar = 65;
inline constexpr int kNounAnyObject = 67;
// The two playable characters as ego.
inline constexpr int kNounTobiah = 507;
inline constexpr int kNounTobiahDisguised = 508;
inline constexpr int kNounWren = 529;
// The speaker of voice-over captions.
inline constexpr int kNounVoiceOver = 1289;
// The scene itself, whose enter action a stage runs.
inline constexpr int kNounScene = 1037;
