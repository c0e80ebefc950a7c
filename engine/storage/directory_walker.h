#pragma once
// Walks a ";"-separated list of directories. An entry ending in "\*" (or "/*") is recursive:
// the directory comes first, then each subdirectory before its own subdirectories, all
// before the next entry. Subdirectory paths are the entry's text + "/" + the name on disk.

#include <memory>
#include <string>
#include <vector>

class FileFinder;

class DirectoryWalker {
public:
    DirectoryWalker();
    explicit DirectoryWalker(const char* list);
    ~DirectoryWalker();
    DirectoryWalker(const DirectoryWalker&) = delete;
    DirectoryWalker& operator=(const DirectoryWalker&) = delete;

    // Starts over with a new list.
    void Reset(const char* list);
    // The next existing directory; false when the list is used up. Directories that do
    // not exist are appended to `failures` (when given), separated by ";".
    bool Next(std::string& directory, std::string* failures);

private:
    std::vector<std::string> mEntries;
    size_t mNextEntry = 0;
    std::string mCurrent; // the recursive directory being expanded
    std::string mPattern; // its subdirectory pattern
    std::unique_ptr<FileFinder> mFinder;
    std::unique_ptr<DirectoryWalker> mChild;
};
