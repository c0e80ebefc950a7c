#pragma once
// The cursor's timers: a period on the engine's real time that the painter's updates run, so
// they keep ticking while the main thread is busy. The cursor holds them by value and saves none
// of them; it asks Fire and notifies itself with the code of the timer that fired.

class LocalTimer {
public:
    void Start(int now) { running = period > 0, start = now; }
    // Fires once a period has passed, and starts the next period.
    bool Fire(int now) {
        if (!running || now - start < period)
            return false;
        start = now;
        return true;
    }

    bool running = false;
    int start = 0;
    int period = 0;
};
