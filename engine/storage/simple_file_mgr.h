#pragma once
// Plain files of the operating system. Files opened for reading are mapped whole, so reads
// are memory copies and regions are pointers into the view; other files go through the
// system's read, write and seek calls. Every operation runs under the manager's recursive
// lock, so one manager serves several threads.

#include "engine/storage/file_mgr.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace plat {
class File;
class MappedView;
} // namespace plat

class GSimpleFileMgr : public GFileMgr {
public:
    static GRuntimeClass sRuntimeClass;

    GSimpleFileMgr();
    ~GSimpleFileMgr() override;
    GSimpleFileMgr(const GSimpleFileMgr&) = delete;
    GSimpleFileMgr& operator=(const GSimpleFileMgr&) = delete;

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
    void MapRegion(uint32_t& region, uint32_t file, int32_t offset, int32_t length) override;
    const void* GetRegionData(uint32_t region, int32_t* length) override;
    int32_t TouchRegion(uint32_t region, int32_t offset, int32_t length) override;
    int32_t LockRegion(uint32_t region) override;
    int32_t UnlockRegion(uint32_t region) override;
    int32_t GetRegionLockCount(uint32_t region) override;
    bool FindFile(const char* name, char* path, int32_t length) override;
    GRuntimeClass* GetRuntimeClass() const override;

    // Check values come from one counter shared by every simple manager; it never yields
    // 0, so a handle is never 0. Seeding exists for tests of the wrap-around.
    static uint16_t NextCheckValue();
    static void SeedCheckCounter(uint16_t value);

protected:
    // Open for a path that is already native and spelt as on disk (no case resolution).
    void OpenNative(uint32_t& file, const std::string& path, int32_t mode);

    // Held by every operation (and by derived managers around their own work).
    std::recursive_mutex mLock;

private:
    struct FileSlot;
    struct RegionSlot;

    FileSlot* FindFileSlot(uint32_t file);
    RegionSlot* FindRegionSlot(uint32_t region);
    void CloseRegionsOf(uint32_t file);

    std::vector<std::unique_ptr<FileSlot>> mFiles;
    std::vector<RegionSlot> mRegions;
};
