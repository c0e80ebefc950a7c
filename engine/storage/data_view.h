#pragma once
// One window of a data source, mapped lazily at the allocation granularity.

#include "engine/storage/data_source.h"

#include <cstdint>
#include <memory>

namespace plat {
class MappedView;
}

class DataView : public DataSourceUser {
public:
    static constexpr uint32_t kToEnd = 0xFFFFFFFF;

    DataView();
    ~DataView() override;
    DataView(const DataView&) = delete;
    DataView& operator=(const DataView&) = delete;

    // A length of 0 or kToEnd means up to the end of the source.
    void Attach(DataSource* source, uint32_t offset, uint32_t length, bool writable = false);
    // Attach when length > 0, otherwise an empty view registered with the source.
    void AttachOrEmpty(DataSource* source, uint32_t offset, uint32_t length, bool writable = false);
    void AttachCopy(const DataView& other);
    void Detach();

    bool Map();
    // The first requested byte; null when the view is empty or cannot be mapped.
    uint8_t* GetData();
    void Unmap() override;
    // Reads one byte of every page in the range so that the pages are brought in.
    void Touch(uint32_t offset, uint32_t length);

    DataSource* GetSource() const { return mpSource; }
    uint32_t GetOffset() const { return mMappedOffset + mDelta; }
    uint32_t GetLength() const { return mLength; }
    uint32_t GetDelta() const { return mDelta; }
    uint32_t GetMappedOffset() const { return mMappedOffset; }
    int GetUseCount() const { return mUseCount; }
    int Lock() { return ++mUseCount; }
    int Unlock() { return --mUseCount; }
    bool IsMapped() const;

private:
    int mUseCount = 0;
    uint32_t mDelta = 0;
    uint32_t mMappedOffset = 0;
    uint32_t mLength = 0;
    DataSource* mpSource = nullptr;
    std::unique_ptr<plat::MappedView> mpMapping;
    uint8_t* mpMemory = nullptr;
    // A small view's bytes, read rather than mapped: unmapping costs every thread of the
    // program a flush of its address translations, far more than copying a few pages.
    std::unique_ptr<uint8_t[]> mpCopy;
    static constexpr int64_t kCopyLimit = 256 * 1024;
    bool mbWritable = false;
};
