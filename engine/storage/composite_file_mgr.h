#pragma once
// FileMgr: the file manager the game makes current. It owns no files: it keeps an ordered
// list of child managers (not owned) and hands every request to them; for opening, finding
// and the existence tests the first child that answers wins.
//
// Handles are the entry index in the low 16 bits and the entry's generation in the high 16
// bits, so a handle whose entry was freed and reused fails instead of reaching another file.
// The tables are guarded by a lock of their own (the sound thread streams through the
// manager while the main thread opens and closes files); calls into the children run outside
// it, and each child serialises its own work.

#include "engine/storage/file_mgr.h"

#include <mutex>
#include <vector>

class FileMgr : public GFileMgr {
public:
    static GRuntimeClass sRuntimeClass;

    FileMgr();
    ~FileMgr() override;

    // Inserts before the child at `position` (0..count); open handles keep their child.
    // False for a null manager or a position past the end.
    bool AddFileMgr(int32_t position, GFileMgr* mgr);
    bool AppendFileMgr(GFileMgr* mgr);
    int32_t GetFileMgrCount() const;
    GFileMgr* GetFileMgr(int32_t index) const;

    void Open(uint32_t& file, const char* name, int32_t mode) override;
    int32_t CloseRegion(uint32_t region) override;
    int32_t Close(uint32_t file) override;
    int32_t Read(uint32_t file, void* buffer, int32_t size, int32_t count) override;
    int32_t Write(uint32_t file, const void* buffer, int32_t size, int32_t count) override;
    int32_t ReadLine(uint32_t file, char* buffer, int32_t bufferSize) override;
    int32_t Seek(uint32_t file, int32_t offset, int32_t origin) override;
    int32_t Tell(uint32_t file) override;
    int32_t GetRegionSize(uint32_t region) override;
    int32_t GetSize(uint32_t file) override;
    int32_t Rewind(uint32_t file) override;
    void MapRegion(uint32_t& region, uint32_t file, int32_t offset, int32_t length) override;
    const void* GetRegionData(uint32_t region, int32_t* length) override;
    int32_t TouchRegion(uint32_t region, int32_t offset, int32_t length) override;
    int32_t LockRegion(uint32_t region) override;
    int32_t UnlockRegion(uint32_t region) override;
    int32_t GetRegionLockCount(uint32_t region) override;
    bool FindFile(const char* name, char* path, int32_t length) override;
    bool Exists(const char* name) override;
    bool IsAvailable(const char* name) override;
    GRuntimeClass* GetRuntimeClass() const override;

private:
    struct Entry {
        int32_t child = -1; // -1: free
        uint32_t handle = 0;
        uint16_t generation = 0;
    };
    struct Target {
        GFileMgr* mgr = nullptr;
        uint32_t handle = 0;
    };

    Target Resolve(const std::vector<Entry>& table, uint32_t handle) const;
    uint32_t Store(std::vector<Entry>& table, int32_t child, uint32_t handle);
    void Release(std::vector<Entry>& table, uint32_t handle);
    std::vector<GFileMgr*> Children() const;

    mutable std::mutex mLock;
    std::vector<GFileMgr*> mChildren;
    std::vector<Entry> mFiles;   // entry 0 is never handed out
    std::vector<Entry> mRegions; // likewise
};
