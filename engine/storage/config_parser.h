#pragma once

#include "engine/core/runtime_class.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Scanner of the descriptive text files (game.cfg, tq5.ini, font and cursor
// descriptions, ...): bracketed section lines, key = value lines and three comment
// styles. What it finds goes to the virtual hooks; a subclass decides what to keep.
class GPersistState;

class ConfigParser {
    G_DECLARE_RUNTIME_CLASS()

public:
    // Either name may be null. Without a base name it is the file name cut before
    // its last ".".
    ConfigParser(const char* filename, const char* basename);
    virtual ~ConfigParser();

    // Reads the whole file and scans it; false when it cannot be read.
    virtual bool Parse(bool reset);
    // A save keeps only the names; the text is read again on load.
    static bool PersistMembers(void* object, GPersistState& state, int version);
    virtual void Clear();
    virtual bool OnSection(const std::string& name);
    virtual bool OnKeyValue(const std::string& section, const std::string& key,
                            const std::string& value);

    // Scans text already in memory. A NUL byte ends it as the end of the buffer does.
    void Scan(std::string_view text);

    const std::string& GetFilename() const { return mFilename; }
    const std::string& GetBasename() const { return mBasename; }

    // Malformed lines are skipped; each one leaves a message naming the file and the
    // line here (the first few only, so hostile input cannot grow it without bound).
    const std::vector<std::string>& GetProblems() const { return mProblems; }

    static constexpr std::size_t kMaxProblems = 32;

protected:
    std::string mFilename;
    std::string mBasename;

private:
    void Problem(std::string_view text, std::size_t offset, const char* what);

    std::vector<std::string> mProblems;
};
