#pragma once
// PathFileMgr: a simple file manager that finds bare file names along search paths. A name
// index is built lazily: directories are scanned one at a time, only when a lookup has not
// yet found its name, so the first lookups after start-up stay cheap and the index fills as
// the game runs. Entries carry a mode (0 the directory, 1 with its immediate
// subdirectories, 2 the whole tree) and a flag (0 indexed, 1 "#" unindexed: probed after the
// index, 2 "!" override: probed before it). Directory and file names keep their on-disk
// spelling for opening; their lower-case forms are only lookup keys.

#include "engine/storage/simple_file_mgr.h"

#include <memory>
#include <string>
#include <vector>

class PathFileMgr : public GSimpleFileMgr {
public:
    static GRuntimeClass sRuntimeClass;

    enum List { kMainList = 0, kFrontList = 1 };
    enum Flag { kIndexed = 0, kUnindexed = 1, kOverride = 2 };
    static const char* const kFlagNames[3];

    struct EntryInfo {
        std::string directory;
        int mode;
        int flag;
    };

    PathFileMgr();
    ~PathFileMgr() override;

    // Adds each entry of the ";"-separated `text` ("dir", "dir\", "dir\+", "dir\*",
    // with "#" or "!" in front) to `list`; returns the entries whose directory does not
    // exist, joined by ";".
    std::string SetSearchPath(int list, const char* text, bool atFront);
    // True when the directory exists. Without atFront the entry is searched from the next
    // RebuildSearchPaths on; with it, it is also queued at once.
    bool AddSearchPathEntry(int list, const char* directory, int mode, int flag, bool atFront);
    // Makes every directory of both lists pending again, the front list first.
    void RebuildSearchPaths();
    // Scans every pending directory now.
    void BuildIndexNow();
    void ClearSearchPaths();

    std::vector<EntryInfo> GetSearchEntries(int list);
    int32_t GetPendingCount();
    int32_t GetIndexSize();

    void Open(uint32_t& file, const char* name, int32_t mode) override;
    bool FindFile(const char* name, char* path, int32_t length) override;
    GRuntimeClass* GetRuntimeClass() const override;

private:
    struct State;

    bool Lookup(const char* name, bool find, uint32_t* file, char* path, int32_t length);
    bool Try(const std::string& path, bool find, uint32_t* file, char* out, int32_t length);
    void ScanNext();

    std::unique_ptr<State> mState;
};
