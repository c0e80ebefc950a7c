#pragma once
// Data sources: a file that is opened and memory-mapped on demand, or a heap buffer that holds
// decoded data. Users (views and entry readers) keep a source open; when the last one goes
// the source closes, and it opens again on its next use.

#include <cstdint>
#include <memory>
#include <vector>

namespace plat {
class MappedView;
}

// Something attached to a source that must let go of its mapping when the source closes.
class DataSourceUser {
public:
    virtual ~DataSourceUser() = default;
    virtual void Unmap() = 0;
};

class DataSource {
public:
    enum MapResult { kMapped, kOutOfAddressSpace, kMapFailed };

    DataSource() = default;
    virtual ~DataSource();
    DataSource(const DataSource&) = delete;
    DataSource& operator=(const DataSource&) = delete;

    int AddUser();
    int ReleaseUser();
    int GetUserCount() const { return mUserCount; }

    // While suppressed the source does not open (a disc is being waited for).
    void Suppress() { ++mSuppressCount; }
    void Unsuppress() { mSuppressCount -= mSuppressCount > 0 ? 1 : 0; }
    virtual bool IsSuppressed() const { return mSuppressCount > 0; }

    virtual bool IsOpen() const = 0;
    uint32_t GetSize();
    // 1 (file) or 2 (memory) when [offset, offset + length) lies inside the source and length
    // is not 0; 0 otherwise.
    virtual int CheckRange(int64_t offset, int64_t length);
    virtual uint8_t* GetMemory() { return nullptr; }
    // Maps a file range whose offset is a multiple of the allocation granularity.
    virtual MapResult MapRange(uint64_t offset, size_t length, bool writable,
                               plat::MappedView& view, int& error);
    // Copies a file range for a view too small to be worth a mapping of its own; false when
    // the source cannot, and the view is mapped instead.
    virtual bool ReadRange(uint64_t offset, size_t length, uint8_t* out) {
        (void)offset;
        (void)length;
        (void)out;
        return false;
    }
    // Asked when a mapping ran out of address space; true when something was released and the
    // mapping is worth trying again.
    virtual bool ReleaseAddressSpace() { return false; }

    void AddView(DataSourceUser* view);
    void RemoveView(DataSourceUser* view);

    bool EnsureOpen();
    void CloseSource();

protected:
    virtual void OnFirstUser() {}
    virtual void OnUser() {}
    virtual void OnRelease() {}
    virtual void OnLastUser();
    virtual bool Open(uint32_t& size) = 0;
    virtual void Close() = 0;

private:
    int mUserCount = 0;
    int mSuppressCount = 0;
    uint32_t mSize = 0;
    std::vector<DataSourceUser*> mViews;
};

// A heap buffer of fixed size, allocated when the source opens.
class MemoryDataSource : public DataSource {
public:
    explicit MemoryDataSource(uint32_t bufferSize) : mBufferSize(bufferSize) {}
    ~MemoryDataSource() override;

    bool IsOpen() const override { return mpBuffer != nullptr; }
    int CheckRange(int64_t offset, int64_t length) override;
    uint8_t* GetMemory() override { return mpBuffer.get(); }

protected:
    bool Open(uint32_t& size) override;
    void Close() override { mpBuffer.reset(); }

private:
    uint32_t mBufferSize;
    std::unique_ptr<uint8_t[]> mpBuffer;
};
