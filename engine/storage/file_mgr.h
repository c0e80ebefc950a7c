#pragma once
// The one interface through which the program reads and writes files by name. Handles are
// 32-bit values whose meaning is private to each manager; 0 is never a valid handle.
// Managers never throw or log: handles are 0 on failure, positions, sizes and statuses -1,
// element and character counts 0.

#include <cstdint>

class GRuntimeClass;
struct GInstanceRecord;

class GFileMgr {
public:
    static GRuntimeClass sRuntimeClass;

    // Open modes.
    static constexpr int32_t kModeRead = 1;      // an existing file
    static constexpr int32_t kModeCreate = 2;    // create or truncate, for writing
    static constexpr int32_t kModeReadWrite = 3; // open, or create when absent
    // Seek origins.
    static constexpr int32_t kSeekBegin = 0;
    static constexpr int32_t kSeekCurrent = 1;
    static constexpr int32_t kSeekEnd = 2;

    GFileMgr();
    virtual ~GFileMgr();
    GFileMgr(const GFileMgr&) = delete;
    GFileMgr& operator=(const GFileMgr&) = delete;

    virtual void Open(uint32_t& file, const char* name, int32_t mode) = 0;
    virtual int32_t CloseRegion(uint32_t region) = 0;
    virtual int32_t Close(uint32_t file) = 0;
    // Both return whole elements transferred.
    virtual int32_t Read(uint32_t file, void* buffer, int32_t size, int32_t count) = 0;
    virtual int32_t Write(uint32_t file, const void* buffer, int32_t size, int32_t count) = 0;
    // Stores the next line with its "\n" (when there is one) and a NUL; characters stored.
    virtual int32_t ReadLine(uint32_t file, char* buffer, int32_t bufferSize) = 0;
    virtual int32_t Seek(uint32_t file, int32_t offset, int32_t origin) = 0;
    virtual int32_t Tell(uint32_t file) = 0;
    virtual int32_t GetRegionSize(uint32_t region) = 0;
    virtual int32_t GetSize(uint32_t file);
    virtual int32_t Rewind(uint32_t file);
    // A length of -1 or 0 maps up to the end of the file.
    virtual void MapRegion(uint32_t& region, uint32_t file, int32_t offset, int32_t length) = 0;
    virtual const void* GetRegionData(uint32_t region, int32_t* length) = 0;
    virtual int32_t TouchRegion(uint32_t region, int32_t offset, int32_t length) = 0;
    virtual int32_t LockRegion(uint32_t region) = 0;
    virtual int32_t UnlockRegion(uint32_t region) = 0;
    virtual int32_t GetRegionLockCount(uint32_t region) = 0;
    // Writes the path found into `path` (always NUL-terminated when length > 0).
    virtual bool FindFile(const char* name, char* path, int32_t length) = 0;
    virtual bool Exists(const char* name);
    // True when the file can be had without asking for another disc.
    virtual bool IsAvailable(const char* name);
    virtual GRuntimeClass* GetRuntimeClass() const = 0;
    // The class registry's record of this object, found through GetRuntimeClass.
    virtual GInstanceRecord* GetInstanceRecord() const;
};

// The current file manager; null until the game's start-up sets it.
extern GFileMgr* gFileMgr;
