#pragma once
// How many file managers the process has made so far. What was read through the current one
// stays good while this count and the current manager are as they were then: a manager made
// since may stand where an old one stood, at the same address.
#include <cstdint>

std::uint64_t FileMgrsMade();
