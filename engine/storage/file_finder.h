#pragma once
// Iterates the entries that match a pattern such as "dir\*" or "data\*.vrn": the last
// component may hold "*" and "?", the letter case is ignored, and entries come in the order
// of plat::ListDirectory (".", "..", then by name ignoring case).

#include <string>
#include <vector>

class FileFinder {
public:
    explicit FileFinder(const char* pattern) : mPattern(pattern ? pattern : "") {}

    // Starts the search on the first call and continues afterwards; false (and the search
    // closed) when nothing more is found.
    bool Next();
    bool NextName(std::string& name);
    void Close();

    const std::string& GetName() const { return mName; }
    bool IsDirectory() const { return mIsDirectory; }

private:
    struct Entry {
        std::string name;
        bool isDirectory;
    };

    std::string mPattern;
    bool mSearching = false;
    std::vector<Entry> mEntries;
    size_t mNext = 0;
    std::string mName;
    bool mIsDirectory = false;
};
