#pragma once

#include <cstdint>

// Scoped floating-point mode. The engine wants single precision and float-to-int
// conversions that truncate. On x86-64 float arithmetic already runs at single precision,
// and every conversion in the engine truncates explicitly (TruncateToInt), so no global
// mode is changed: a process-wide rounding mode would also alter the maths library.
class GFpuControl {
public:
    GFpuControl(uint16_t mask, uint16_t value) : mMask(mask), mValue(value) {}
    GFpuControl(const GFpuControl&) = delete;
    GFpuControl& operator=(const GFpuControl&) = delete;

    uint16_t GetMask() const { return mMask; }
    uint16_t GetValue() const { return mValue; }

private:
    uint16_t mMask;
    uint16_t mValue;
};
