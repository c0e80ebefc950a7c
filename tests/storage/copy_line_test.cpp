// The line copy under every line read from memory: where it stops (after the line end, at the
// buffer's room, at the end of the data), what it counts, and that it always terminates.
#include "engine/storage/copy_line.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(CopyLine, StopsAfterTheLineEndAtTheRoomOrAtTheEndOfTheData) {
    const struct {
        const char* what;
        std::string data;
        int64_t available; // -1: all of data
        int32_t bufferSize;
        std::string stored;
    } cases[] = {
        {"a line and the next", "scene = room\nfloor", -1, 100, "scene = room\n"},
        {"the last line without an end", "floor = f", -1, 100, "floor = f"},
        {"an empty line", "\nnext", -1, 100, "\n"},
        {"a carriage return kept", "a\r\nb", -1, 100, "a\r\n"},
        {"no data left", "", -1, 100, ""},
        {"less available than the text", "abcdef\n", 3, 100, "abc"},
        {"nothing available", "abc\n", 0, 100, ""},
        {"more than the room", "abcdefgh\n", -1, 5, "abcd"},
        {"the line end just past the room", "abcd\n", -1, 5, "abcd"},
        {"the line end just within the room", "abc\nd", -1, 5, "abc\n"},
        {"a buffer with room for the terminator only", "abc\n", -1, 1, ""},
        {"a NUL inside the line", std::string("a\0b\nc", 5), -1, 100, std::string("a\0b\n", 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        char buffer[128];
        std::memset(buffer, 'x', sizeof buffer);
        const int64_t available =
            c.available < 0 ? static_cast<int64_t>(c.data.size()) : c.available;
        const int32_t stored = CopyLine(c.data.data(), available, buffer, c.bufferSize);
        ASSERT_EQ(stored, static_cast<int32_t>(c.stored.size()));
        EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(stored)), c.stored);
        EXPECT_EQ(buffer[stored], '\0');
        EXPECT_EQ(buffer[stored + 1], 'x') << "written past the terminator";
    }
}

} // namespace
