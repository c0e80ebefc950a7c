#pragma once
// A line of a game data file that a reader skips, refuses or cuts short is named with its file
// and line on the serious-error stream: a modder whose edit was not taken learns where, and a
// damaged file never changes the game without a word.

#include <cstddef>
#include <string>
#include <string_view>

// Writes "<file>, line <line>: <what>" and a line break.
void ReportDataLine(const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// A line of data as a log shows it: at most `limit` characters, bytes outside printable ASCII
// as "\xNN" and a cut one ending in "...", so damaged or binary data never fills a log with
// raw bytes.
std::string PrintableExcerpt(std::string_view text, std::size_t limit = 80);
