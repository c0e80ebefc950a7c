#pragma once
// Walks a ";"-separated list of directories. An entry ending in "\*" (or "/*") is recursive:
// the directory comes first, then each subdirectory before its own subdirectories, all
// before the next entry. Subdirectory paths are the entry's text + "/" + the name on disk.
// Symbolic links are followed, but a directory already met under the same entry is not
// walked again (links that lead back up end there), and the walk goes at most kMaxDepth
// levels below the entry.

#include "platform/os/native_path.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

class FileFinder;

class DirectoryWalker {
public:
    static constexpr int kMaxDepth = 32;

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
    using Visited = std::set<plat::DirectoryIdentity>;
    // One subdirectory of a recursive walk, with the walk's record of what it has met.
    DirectoryWalker(const std::string& subdirectory, std::shared_ptr<Visited> visited, int depth);

    std::vector<std::string> mEntries;
    std::shared_ptr<Visited> mVisited; // of the recursive entry being expanded
    int mDepth = 0;
    size_t mNextEntry = 0;
    std::string mCurrent; // the recursive directory being expanded
    std::string mPattern; // its subdirectory pattern
    std::unique_ptr<FileFinder> mFinder;
    std::unique_ptr<DirectoryWalker> mChild;
};
