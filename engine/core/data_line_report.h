#pragma once
// A line of a game data file that a reader skips, refuses or cuts short is named with its file
// and line on the serious-error stream: a modder whose edit was not taken learns where, and a
// damaged file never changes the game without a word.

// Writes "<file>, line <line>: <what>" and a line break.
void ReportDataLine(const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
