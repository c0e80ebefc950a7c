#pragma once
// A source of zero bytes in memory that every view maps read-write and shares: what one view
// writes the others see. Nothing in the archive manager makes one; it serves callers that need
// scratch data behind the data-source interface.
#include "engine/storage/data_source.h"

#include <cstdint>
#include <memory>

namespace plat {
class File;
}

class SharedMemoryDataSource : public DataSource {
public:
    explicit SharedMemoryDataSource(uint32_t size);
    ~SharedMemoryDataSource() override;

    bool IsOpen() const override;
    MapResult MapRange(uint64_t offset, size_t length, bool writable, plat::MappedView& view,
                       int& error) override;

protected:
    bool Open(uint32_t& size) override;
    void Close() override;

private:
    uint32_t mSize;
    std::unique_ptr<plat::File> mpMemory;
};
