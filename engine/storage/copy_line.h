#pragma once
// The line reader shared by mapped files and memory streams: copies from `data` (with
// `available` bytes) up to and including the first "\n", at most bufferSize - 1 characters,
// NUL-terminates and returns the number of characters stored. bufferSize must be above 0.

#include <cstdint>

inline int32_t CopyLine(const char* data, int64_t available, char* buffer, int32_t bufferSize) {
    int64_t room = bufferSize - 1;
    int64_t limit = available < room ? available : room;
    int32_t stored = 0;
    while (stored < limit) {
        char c = data[stored];
        buffer[stored++] = c;
        if (c == '\n')
            break;
    }
    buffer[stored] = '\0';
    return stored;
}
