#pragma once
// The three volume scales of the sound side and their conversions: loudness (0..100, each step
// below 100 is 0.4 dB quieter), level percent (linear amplitude) and millibels (the device's
// hundredths of a decibel, -10000..0). Float-to-int steps truncate toward zero.

int PercentToMillibels(float level);
float MillibelsToPercent(int millibels);
int LoudnessToMillibels(float loudness);
float MillibelsToLoudness(int millibels);
float LoudnessToPercent(float loudness);
float PercentToLoudness(float level);

// Truncates toward zero after clamping into the int range; NaN gives `nanValue`.
int TruncateClamped(double value, int nanValue = 0);
