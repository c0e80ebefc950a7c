/*
 * Expands a list of directories one result per call to Next. Each level of a recursive entry is a
 * walker of its own: the parent keeps a finder open on its directory and passes calls to its child
 * until that is used up, so results come depth first. Parent and children share one set of
 * directory identities, by which a link back to a directory already met is recognised.
 */
#include "engine/storage/directory_walker.h"

#include "engine/storage/file_finder.h"
#include "engine/storage/file_system.h"

DirectoryWalker::DirectoryWalker() = default;

DirectoryWalker::DirectoryWalker(const char* list) {
    Reset(list);
}

DirectoryWalker::DirectoryWalker(const std::string& subdirectory, std::shared_ptr<Visited> visited,
                                 int depth)
    : mEntries{subdirectory + "/*"}, mVisited(std::move(visited)), mDepth(depth) {}

DirectoryWalker::~DirectoryWalker() = default;

void DirectoryWalker::Reset(const char* list) {
    mEntries.clear();
    mNextEntry = 0;
    mCurrent.clear();
    mPattern.clear();
    mFinder.reset();
    mChild.reset();
    mVisited.reset();
    mDepth = 0;
    mEntries = SplitDirectoryList(list);
}

bool DirectoryWalker::Next(std::string& directory, std::string* failures) {
    if (mChild) {
        if (mChild->Next(directory, failures))
            return true;
        mChild.reset();
    }
    if (mFinder) {
        while (mFinder->Next()) {
            const std::string& name = mFinder->GetName();
            if (!mFinder->IsDirectory() || name == "." || name == "..")
                continue;
            const std::string subdirectory = mCurrent + "/" + name;
            plat::DirectoryIdentity identity;
            // The order matters: insert comes last, so only a directory that is within the depth
            // limit and could be identified enters the record. It yields false for one already
            // there.
            if (mDepth >= kMaxDepth || !plat::GetDirectoryIdentity(subdirectory, identity) ||
                !mVisited->insert(identity).second)
                continue;
            mChild.reset(new DirectoryWalker(subdirectory, mVisited, mDepth + 1));
            if (mChild->Next(directory, failures))
                return true;
            mChild.reset();
        }
        mFinder.reset();
    }
    while (mNextEntry < mEntries.size()) {
        std::string entry = mEntries[mNextEntry++];
        bool recursive = false;
        char last = entry.back();
        if (last == '\\' || last == '/') {
            entry.pop_back();
        } else if (entry.size() >= 2 && last == '*' &&
                   (entry[entry.size() - 2] == '\\' || entry[entry.size() - 2] == '/')) {
            recursive = true;
            mPattern = entry;
            entry.resize(entry.size() - 2);
        }
        if (!entry.empty() && DirectoryExists(entry.c_str())) {
            if (recursive) {
                // A list entry starts a walk of its own; a subdirectory's walk goes on with
                // its parent's record.
                if (mDepth == 0) {
                    mVisited = std::make_shared<Visited>();
                    plat::DirectoryIdentity identity;
                    if (plat::GetDirectoryIdentity(entry, identity))
                        mVisited->insert(identity);
                }
                mCurrent = entry;
                // The finder is only opened here. The directory itself is returned first, and the
                // next call goes on from the finder.
                mFinder = std::make_unique<FileFinder>(mPattern.c_str());
            }
            directory = entry;
            return true;
        }
        if (failures) {
            if (!failures->empty())
                *failures += ';';
            *failures += entry;
        }
    }
    mEntries.clear();
    mNextEntry = 0;
    return false;
}
