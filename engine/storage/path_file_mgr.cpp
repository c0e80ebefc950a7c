/*
 * Turns bare file names into files by trying search directories, either opening the file or
 * reporting its path. Directories sit in two lists until RebuildSearchPaths queues them; ScanNext
 * takes one off the queue, records its file names in an index and puts its subdirectories in front
 * of the rest. Lookup asks the override directories, the index and the unindexed directories, then
 * works through the queue until the name turns up. Searches and list changes run under one lock,
 * and the string views point into a pool that ClearSearchPaths resets.
 */
#include "engine/storage/path_file_mgr.h"

#include "engine/core/runtime_class.h"
#include "engine/core/scratch_buffer.h"
#include "engine/core/string_utils.h"
#include "engine/storage/file_system.h"
#include "platform/os/native_path.h"

#include <cstring>
#include <deque>
#include <set>
#include <string_view>
#include <unordered_map>

namespace {

GRuntimeClass* const kPathFileMgrBases[] = {&GSimpleFileMgr::sRuntimeClass};

// Composed paths must fit the 260 characters of the original, terminator included.
constexpr size_t kMaxPath = 260;

struct Entry {
    std::string_view path; // native, spelt as on disk
    std::string_view key;  // lower case: identity and set order
    int mode;
    int flag;
};

struct DirRef {
    std::string_view key;
    std::string_view path;
};

// Sets order by lower-case path, so "a" is probed before "b" whichever was added first, and two
// spellings of one path count as one.
struct KeyLess {
    bool operator()(const DirRef& a, const DirRef& b) const { return a.key < b.key; }
};

struct IndexValue {
    std::string_view dir;
    std::string_view name; // as on disk
};

std::string Lower(std::string_view text) {
    std::string out(text);
    LowerString(out);
    return out;
}

bool EndsWithPair(const std::string& text, char mark) {
    size_t n = text.size();
    return n > 2 && text[n - 1] == mark && (text[n - 2] == '\\' || text[n - 2] == '/');
}

} // namespace

struct PathFileMgr::State {
    GScratchBuffer pool{4096};
    std::vector<Entry> lists[2];
    std::deque<Entry> queue;
    std::set<DirRef, KeyLess> sets[3];
    std::unordered_map<std::string_view, IndexValue> index;
    // Directories scanned, by identity and flag: a symbolic link back to one of them is not
    // scanned again, so a tree with links that loop still ends.
    std::set<std::pair<plat::DirectoryIdentity, int>> scanned;

    // The copy ends in a zero and stays valid until the pool is reset, so views to it can be
    // shared freely between the lists, queue, sets and index.
    std::string_view Intern(std::string_view text) {
        char* p = pool.Alloc(text.size() + 1);
        std::memcpy(p, text.data(), text.size());
        p[text.size()] = '\0';
        return {p, text.size()};
    }

    // Drops what scanning learned but leaves the lists and the pool alone, because the list
    // entries still point into the pool.
    void Forget() {
        queue.clear();
        for (auto& set : sets)
            set.clear();
        index.clear();
        scanned.clear();
    }

    // The first directory to offer a name keeps it. `dir` is stored as it is and must already be
    // interned; key and name are copied, and just for a new key, so a repeated name takes no pool
    // space.
    void Remember(std::string_view key, std::string_view dir, std::string_view name) {
        if (!index.count(key))
            index.emplace(Intern(key), IndexValue{dir, Intern(name)});
    }
};

// Indexed by the Flag values, so the order must follow that enum.
const char* const PathFileMgr::kFlagNames[3] = {"indexed", "unindexed", "override"};

GRuntimeClass PathFileMgr::sRuntimeClass("PathFileMgr", 1, sizeof(PathFileMgr), 500, nullptr,
                                         nullptr, nullptr, 1, kPathFileMgrBases);

PathFileMgr::PathFileMgr() : mState(std::make_unique<State>()) {
    sRuntimeClass.AddInstance(this);
}

PathFileMgr::~PathFileMgr() {
    sRuntimeClass.RemoveInstance(this);
    ClearSearchPaths();
}

GRuntimeClass* PathFileMgr::GetRuntimeClass() const {
    return &sRuntimeClass;
}

// Marks are peeled from the end first, then from the front: "#mods\+" becomes directory "mods",
// mode 1, unindexed. The lock is taken again inside AddSearchPathEntry, so it has to be one the
// same thread can take twice.
std::string PathFileMgr::SetSearchPath(int list, const char* text, bool atFront) {
    std::lock_guard guard(mLock);
    std::string failures;
    for (std::string entry : SplitDirectoryList(text)) {
        int mode = 0;
        if (EndsWithPair(entry, '*')) {
            mode = 2;
            entry.resize(entry.size() - 2);
        } else if (EndsWithPair(entry, '+')) {
            mode = 1;
            entry.resize(entry.size() - 2);
        } else if (entry.back() == '\\' || entry.back() == '/') {
            entry.pop_back();
        }
        int flag = kIndexed;
        // A lone "#" or "!" has no directory behind it and is kept as a plain name.
        if (entry.size() >= 2 && (entry[0] == '#' || entry[0] == '!')) {
            flag = entry[0] == '#' ? kUnindexed : kOverride;
            entry.erase(0, 1);
        }
        if (entry.empty() || AddSearchPathEntry(list, entry.c_str(), mode, flag, atFront))
            continue;
        if (!failures.empty())
            failures += ';';
        // The name is reported as stripped, without its marks.
        failures += entry;
    }
    return failures;
}

bool PathFileMgr::AddSearchPathEntry(int list, const char* directory, int mode, int flag,
                                     bool atFront) {
    std::lock_guard guard(mLock);
    // Tested without entering the directory, so other threads' relative names are safe.
    if (list < kMainList || list > kFrontList || mode < 0 || mode > 2 || flag < kIndexed ||
        flag > kOverride || !DirectoryExists(directory))
        return false;
    std::string path = plat::NativePath(directory);
    // Trailing slashes go so that "data" and "data/" get the same key; a bare "/" stays.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (path.size() >= kMaxPath)
        return false;
    std::string key = Lower(path);
    State& s = *mState;
    // A directory lives in one list at most. Adding it again keeps its place and raises mode and
    // flag to the larger values: mode 0 added again with mode 2 becomes 2. Queued entries are
    // copies, so the change counts from the next RebuildSearchPaths.
    for (auto* entries : {&s.lists[kFrontList], &s.lists[kMainList]})
        for (Entry& e : *entries)
            if (e.key == key) {
                e.mode = std::max(e.mode, mode);
                e.flag = std::max(e.flag, flag);
                return true;
            }
    Entry entry{s.Intern(path), s.Intern(key), mode, flag};
    std::vector<Entry>& target = s.lists[list];
    if (atFront) {
        target.insert(target.begin(), entry);
        // Put ahead of the pending directories, so the next lookup that reaches the queue tries it
        // first.
        s.queue.push_front(entry);
    } else {
        target.push_back(entry);
    }
    return true;
}

void PathFileMgr::RebuildSearchPaths() {
    std::lock_guard guard(mLock);
    State& s = *mState;
    s.Forget();
    for (int list : {kFrontList, kMainList})
        for (const Entry& e : s.lists[list])
            s.queue.push_back(e);
}

void PathFileMgr::BuildIndexNow() {
    std::lock_guard guard(mLock);
    while (!mState->queue.empty())
        ScanNext();
}

void PathFileMgr::ClearSearchPaths() {
    std::lock_guard guard(mLock);
    State& s = *mState;
    // The views must be gone from every container before the pool they point into is reset.
    s.Forget();
    s.lists[kMainList].clear();
    s.lists[kFrontList].clear();
    s.pool.Reset();
}

std::vector<PathFileMgr::EntryInfo> PathFileMgr::GetSearchEntries(int list) {
    std::lock_guard guard(mLock);
    std::vector<EntryInfo> out;
    if (list == kMainList || list == kFrontList)
        for (const Entry& e : mState->lists[list])
            out.push_back({std::string(e.path), e.mode, e.flag});
    return out;
}

int32_t PathFileMgr::GetPendingCount() {
    std::lock_guard guard(mLock);
    return static_cast<int32_t>(mState->queue.size());
}

int32_t PathFileMgr::GetIndexSize() {
    std::lock_guard guard(mLock);
    return static_cast<int32_t>(mState->index.size());
}

// The caller holds the lock and has checked that the queue is not empty.
void PathFileMgr::ScanNext() {
    State& s = *mState;
    Entry e = s.queue.front();
    s.queue.pop_front();
    plat::DirectoryIdentity identity;
    // The flag is part of the identity, so a directory reached both as indexed and as override is
    // handled once for each. Where no identity can be read, the directory is scanned anyway.
    if (plat::GetDirectoryIdentity(e.path, identity) &&
        !s.scanned.insert({identity, e.flag}).second)
        return;
    s.sets[e.flag].insert({e.key, e.path});
    // Such a directory is probed by name, and without subdirectories to find there is no reason to
    // list it.
    if (e.flag != kIndexed && e.mode == 0)
        return;
    std::vector<plat::DirEntry> listed;
    if (!plat::ListDirectory(std::string(e.path), listed))
        return;
    std::vector<Entry> below;
    for (const plat::DirEntry& d : listed) {
        if (d.isDirectory) {
            if (e.mode == 0 || d.name == "." || d.name == "..")
                continue;
            std::string path = std::string(e.path) + "/" + d.name;
            if (path.size() >= kMaxPath)
                continue;
            // Mode 1 reaches one level down, so its children get mode 0; mode 2 is passed on
            // unchanged.
            below.push_back(
                {s.Intern(path), s.Intern(Lower(path)), e.mode == 1 ? 0 : e.mode, e.flag});
        } else if (e.flag == kIndexed) {
            s.Remember(Lower(d.name), e.path, d.name);
        }
    }
    // Depth first: what this scan found comes before the rest of the queue.
    s.queue.insert(s.queue.begin(), below.begin(), below.end());
}

// With `find` false `file` must be valid and receives the opened file; with `find` true `file` is
// not touched and `out`, if given, receives the path.
bool PathFileMgr::Try(const std::string& path, bool find, uint32_t* file, char* out,
                      int32_t length) {
    if (path.size() >= kMaxPath) {
        if (find && out && length > 0)
            out[0] = '\0';
        return false;
    }
    if (!find) {
        // Paths composed from the index are spelt as on disk already; resolve the case
        // only when the plain open fails.
        OpenNative(*file, path, kModeRead);
        if (*file == 0) {
            std::string native = plat::NativePath(path);
            if (native != path)
                OpenNative(*file, native, kModeRead);
        }
        return *file != 0;
    }
    std::string native = plat::NativePath(path);
    bool found = plat::IsFile(native);
    if (out && length > 0) {
        // The terminator must fit too: a path of 10 characters needs a length of 11. A shorter
        // buffer gets an empty string, yet the result still says that the file exists.
        if (found && native.size() < static_cast<size_t>(length))
            std::memcpy(out, native.c_str(), native.size() + 1);
        else
            out[0] = '\0';
    }
    return found;
}

bool PathFileMgr::Lookup(const char* name, bool find, uint32_t* file, char* out, int32_t length) {
    std::string text = name;
    // A name with a separator or drive colon is a path already and bypasses the search.
    if (text.find_first_of("/:\\") != std::string::npos)
        return Try(text, find, file, out, length);
    // A leading "#" asks for a search that does not consult the index.
    bool skipIndex = text[0] == '#';
    if (skipIndex)
        text.erase(0, 1);
    if (text.empty())
        return false;
    std::string key = Lower(text);
    State& s = *mState;
    auto tryIn = [&](std::string_view dir, std::string_view entry) {
        std::string path;
        path.reserve(dir.size() + 1 + entry.size());
        path.append(dir).append("/").append(entry);
        return Try(path, find, file, out, length);
    };
    // The name as it was found on disk, for the index.
    auto diskName = [&](std::string_view dir) {
        std::string native = plat::NativePath(std::string(dir) + "/" + text);
        return native.substr(native.rfind('/') + 1);
    };

    for (const DirRef& d : s.sets[kOverride])
        if (tryIn(d.path, text))
            return true;
    if (!skipIndex) {
        auto it = s.index.find(key);
        if (it != s.index.end()) {
            if (tryIn(it->second.dir, it->second.name))
                return true;
            if (!plat::IsFile(plat::NativePath(key)))
                s.index.erase(it);
            return false;
        }
    }
    for (const DirRef& d : s.sets[kUnindexed])
        if (tryIn(d.path, text)) {
            // Remembered so that the next lookup of this name is answered by the index instead of
            // by probing.
            s.Remember(key, d.path, diskName(d.path));
            return true;
        }
    // The front directory is probed before it is scanned. On a hit it stays queued, and its
    // listing is put off until a later miss. After a miss the index needs no second look, since
    // what the scan adds lies in the directory just probed.
    while (!s.queue.empty()) {
        Entry e = s.queue.front();
        if (tryIn(e.path, text)) {
            s.sets[e.flag].insert({e.key, e.path});
            s.Remember(key, e.path, diskName(e.path));
            return true;
        }
        ScanNext();
    }
    return false;
}

void PathFileMgr::Open(uint32_t& file, const char* name, int32_t mode) {
    std::lock_guard guard(mLock);
    // Zero tells the caller that nothing was opened.
    file = 0;
    if (!name || !*name)
        return;
    // Writing never searches: the name is taken as it stands.
    if (mode == kModeCreate || mode == kModeReadWrite) {
        GSimpleFileMgr::Open(file, name, mode);
        return;
    }
    Lookup(name, false, &file, nullptr, 0);
}

bool PathFileMgr::FindFile(const char* name, char* path, int32_t length) {
    std::lock_guard guard(mLock);
    return name && *name && Lookup(name, true, nullptr, path, length);
}
