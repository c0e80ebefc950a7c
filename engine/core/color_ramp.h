#pragma once
// Steps between two colours, channel by channel (bytes 0, 1 and 2 of a 32-bit colour).

#include <cstdint>

class ColorRamp {
public:
    ColorRamp(uint32_t startColor, uint32_t endColor, int steps);
    uint32_t At(int i) const;
    uint32_t Next();

private:
    struct Channel {
        int steps = 0;
        uint8_t start = 0;
        uint8_t end = 0;
        float slope = 0.0f;
        uint8_t At(int i) const;
    };
    Channel mChannels[3];
    int mPosition = 0;
};
