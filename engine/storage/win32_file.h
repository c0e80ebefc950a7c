#pragma once
// Owners of a file, a file mapping and a mapped view, and a class that maps a whole file:
// the handle owners the archive sources, the settings store and the crash journal share.
// Each releases its resource when asked and when destroyed. Names may use "\" or "/" and
// any letter case.

#include "platform/os/file.h"

#include <cstdint>
#include <memory>

class Win32File {
public:
    bool Open(const char* name, plat::OpenMode mode);
    bool Close() { return mFile.Close(); }
    bool IsOpen() const { return mFile.IsOpen(); }
    plat::File& Get() { return mFile; }
    const plat::File& Get() const { return mFile; }

private:
    plat::File mFile;
};

// A mapping of an open file: what may be mapped from it (protection) and how much (0: the
// whole file as it is now). It keeps its own reference to the file, so the file may be
// closed while the mapping lives.
class Win32FileMapping {
public:
    bool Create(const Win32File& file, plat::MapAccess protection, uint32_t maximumSize);
    bool Close();
    bool IsOpen() const { return mFile != nullptr; }
    plat::MapAccess GetProtection() const { return mProtection; }
    uint64_t GetSize() const { return mSize; }
    const plat::File* GetFile() const { return mFile.get(); }

private:
    std::unique_ptr<plat::File> mFile;
    plat::MapAccess mProtection = plat::MapAccess::Read;
    uint64_t mSize = 0;
};

class Win32MappedView {
public:
    // Maps `bytes` from `offset` (0 bytes: to the end of the mapping). The access must be
    // allowed by the mapping's protection.
    bool Map(const Win32FileMapping& mapping, plat::MapAccess access, uint32_t offset,
             size_t bytes);
    bool Unmap() { return mView.Unmap(); }
    void* GetData() const { return mView.Data(); }
    size_t GetLength() const { return mView.Length(); }

private:
    plat::MappedView mView;
};

class Win32MappedFile {
public:
    enum Kind { kReadOnly = 0, kReadWrite = 1, kCopyOnWrite = 2 };

    // Opens an existing file and maps all of it. Kind 1 writes through to the file, kind 2
    // keeps writes private, anything else maps read-only. When `empty` is given it says,
    // after success and failure alike, whether the file is open and has size 0 (an empty
    // file cannot be mapped). On failure the system's error stays readable.
    bool Open(const char* name, int kind, bool* empty = nullptr);
    void Close();
    void* GetData() const { return mView.GetData(); }
    size_t GetSize() const { return mView.GetLength(); }

private:
    Win32File mFile;
    Win32FileMapping mMapping;
    Win32MappedView mView;
};
