#pragma once
// Turns the game's vocabulary lists (nouns with their groups and alias, verbs, cases with
// priorities, flags, variables, actors, inventory items, locations) into the C++ source of
// the compiled-in tables. Every table has a fixed size and a few rows whose id code relies
// on; the lists name those rows, the compiler fills the free ids with placeholders and
// refuses lists that would move a fixed row, overflow a table or repeat a name.

#include <functional>
#include <string>

// Reads a list by its file name ("nouns.txt", ...); false when it cannot be read.
using VocabReader = std::function<bool(const std::string& file, std::string& text)>;

// The generated source in `source`; on failure false and "file:line: message" in `error`.
bool CompileVocabulary(const VocabReader& read, std::string& source, std::string& error);
