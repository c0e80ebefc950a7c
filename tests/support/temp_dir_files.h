#pragma once
// A temporary folder that the game's file manager reads from for one test; the manager that
// was in place comes back afterwards.
#include "engine/storage/file_mgr.h"
#include "engine/storage/path_file_mgr.h"
#include "tests/support/temp_dir.h"

class TempDirFiles {
public:
    TempDirFiles() {
        mFiles.AddSearchPathEntry(PathFileMgr::kMainList, mDir.Path().c_str(), 0,
                                  PathFileMgr::kUnindexed, false);
        mFiles.RebuildSearchPaths();
        mSaved = gFileMgr;
        gFileMgr = &mFiles;
    }
    ~TempDirFiles() { gFileMgr = mSaved; }
    TempDirFiles(const TempDirFiles&) = delete;
    TempDirFiles& operator=(const TempDirFiles&) = delete;

    TempDir& Dir() { return mDir; }
    PathFileMgr& Files() { return mFiles; }

private:
    TempDir mDir;
    PathFileMgr mFiles;
    GFileMgr* mSaved = nullptr;
};
