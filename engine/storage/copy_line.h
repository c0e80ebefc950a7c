#pragma once
// The line reader shared by mapped files and memory streams: copies from `data` (with
// `available` bytes) up to and including the first "\n", at most bufferSize - 1 characters,
// NUL-terminates and returns the number of characters stored. bufferSize must be above 0.

#include <cstdint>
#include <cstring>

inline int32_t CopyLine(const char* data, int64_t available, char* buffer, int32_t bufferSize) {
    const int64_t room = bufferSize - 1;
    const int64_t limit = available < room ? available : room;
    int32_t stored = 0;
    if (limit > 0) {
        // The line end is found, then the line copied, in one pass of the library's each: every
        // description file is read a line at a time through here, and a loop over the
        // characters copying and testing each was most of its reading.
        const auto length = static_cast<std::size_t>(limit);
        const void* end = std::memchr(data, '\n', length);
        stored =
            static_cast<int32_t>(end != nullptr ? static_cast<const char*>(end) - data + 1 : limit);
        std::memcpy(buffer, data, static_cast<std::size_t>(stored));
    }
    buffer[stored] = '\0';
    return stored;
}
