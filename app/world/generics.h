#pragma once
// The script commands the interface needs before the full command set: the display gamma and
// screen shots.
class Generics {
public:
    // The render settings' gamma.
    float GetGamma() const;
    // For 0.5 <= gamma <= 4.0: applies it, keeps it in the settings when asked and announces
    // it (UI message 1130); 1 for a gamma outside that range, which changes nothing.
    int SetGamma(float gamma, int flag, bool save);
    // Writes the next free numbered screen shot of the back buffer (front: the front buffer);
    // 1 when none could be written.
    int ScreenShot(bool front);
};
