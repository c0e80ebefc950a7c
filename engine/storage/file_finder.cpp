/*
 * Lists the whole directory on the first call, keeps the matching entries, then hands them out one
 * per call. Later changes on disk go unseen until a new search.
 */
#include "engine/storage/file_finder.h"

#include "platform/os/native_path.h"

bool FileFinder::Next() {
    if (!mSearching) {
        mSearching = true;
        mNext = 0;
        mEntries.clear();
        // The separator stays with the directory: "data\*.vrn" gives "data\" and "*.vrn".
        size_t cut = mPattern.find_last_of("\\/");
        std::string dir = cut == std::string::npos ? std::string(".") : mPattern.substr(0, cut + 1);
        std::string pattern = cut == std::string::npos ? mPattern : mPattern.substr(cut + 1);
        std::vector<plat::DirEntry> listed;
        if (!pattern.empty() && dir.find_first_of("*?") == std::string::npos &&
            plat::ListDirectory(dir, listed))
            for (plat::DirEntry& e : listed)
                if (plat::MatchesPattern(pattern, e.name))
                    mEntries.push_back({std::move(e.name), e.isDirectory});
    }
    if (mNext >= mEntries.size()) {
        // Closing makes the following call search afresh; mName still holds the last entry.
        Close();
        return false;
    }
    mName = mEntries[mNext].name;
    mIsDirectory = mEntries[mNext].isDirectory;
    mNext++;
    return true;
}

bool FileFinder::NextName(std::string& name) {
    if (!Next())
        return false;
    name = mName;
    return true;
}

void FileFinder::Close() {
    mSearching = false;
    mEntries.clear();
    mNext = 0;
}
