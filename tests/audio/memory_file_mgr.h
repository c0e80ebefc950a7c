#pragma once
// A file manager over named byte strings in memory, for the sound tests: names compare without
// regard to case, and it counts the files and mappings open so tests can see them closed.
#include "engine/storage/file_mgr.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class MemoryFileMgr : public GFileMgr {
public:
    MemoryFileMgr();
    ~MemoryFileMgr() override;

    void Put(const std::string& name, std::vector<std::uint8_t> bytes);
    int OpenFiles() const { return static_cast<int>(mOpen.size()); }
    int OpenRegions() const { return static_cast<int>(mRegions.size()); }

    void Open(uint32_t& file, const char* name, int32_t mode) override;
    int32_t CloseRegion(uint32_t region) override;
    int32_t Close(uint32_t file) override;
    int32_t Read(uint32_t file, void* buffer, int32_t size, int32_t count) override;
    int32_t Write(uint32_t, const void*, int32_t, int32_t) override { return 0; }
    int32_t ReadLine(uint32_t, char*, int32_t) override { return 0; }
    int32_t Seek(uint32_t file, int32_t offset, int32_t origin) override;
    int32_t Tell(uint32_t file) override;
    int32_t GetRegionSize(uint32_t region) override;
    void MapRegion(uint32_t& region, uint32_t file, int32_t offset, int32_t length) override;
    const void* GetRegionData(uint32_t region, int32_t* length) override;
    int32_t TouchRegion(uint32_t, int32_t, int32_t) override { return 0; }
    int32_t LockRegion(uint32_t) override { return 0; }
    int32_t UnlockRegion(uint32_t) override { return 0; }
    int32_t GetRegionLockCount(uint32_t) override { return 0; }
    bool FindFile(const char* name, char* path, int32_t length) override;
    GRuntimeClass* GetRuntimeClass() const override { return &GFileMgr::sRuntimeClass; }

private:
    std::map<std::string, std::vector<std::uint8_t>> mFiles;   // upper-cased names
    std::map<uint32_t, std::pair<std::string, int32_t>> mOpen; // name, position
    std::map<uint32_t, uint32_t> mRegions;                     // region -> file
    uint32_t mNext = 1;
};
