#pragma once
// A file opened read-only and mapped on demand: a loose file, or the file under an archive.

#include "engine/storage/data_source.h"

#include <functional>
#include <memory>
#include <string>

namespace plat {
class File;
}

class FileDataSource : public DataSource {
public:
    // `directory` and `fileName` are data names; the file is found without regard to case.
    FileDataSource(std::string directory, std::string fileName);
    ~FileDataSource() override;

    bool IsOpen() const override;
    bool ReadRange(uint64_t offset, size_t length, uint8_t* out) override;
    MapResult MapRange(uint64_t offset, size_t length, bool writable, plat::MappedView& view,
                       int& error) override;
    bool ReleaseAddressSpace() override;

    // As given until the first open, then as found on disk.
    const std::string& GetDirectory() const { return mDirectory; }
    const std::string& GetFileName() const { return mFileName; }
    std::string GetFullPath() const;
    // Upper-cased directory and name: the keys archives are compared by.
    std::string GetDirectoryKey() const;
    std::string GetFileNameKey() const;

    // Called when a mapping runs out of address space (the archive manager installs it).
    void SetReleaseHook(std::function<bool(const std::string& fileName)> hook) {
        mReleaseHook = std::move(hook);
    }

protected:
    bool Open(uint32_t& size) override;
    void Close() override;

private:
    std::string mDirectory;
    std::string mFileName;
    bool mbPathSplit = false;
    std::unique_ptr<plat::File> mpFile;
    std::function<bool(const std::string&)> mReleaseHook;
};

std::string UpperCase(std::string text);
