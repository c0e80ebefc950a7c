/*
 * Serves views of one anonymous file of fixed size, which Open creates and MapRange then maps for
 * each caller.
 */
#include "engine/storage/shared_memory_data_source.h"

#include "platform/os/file.h"

#include <cerrno>

SharedMemoryDataSource::SharedMemoryDataSource(uint32_t size)
    : mSize(size), mpMemory(std::make_unique<plat::File>()) {}

SharedMemoryDataSource::~SharedMemoryDataSource() {
    // Done here because this class's overrides can no longer be reached once the base destructor
    // runs.
    CloseSource();
}

bool SharedMemoryDataSource::IsOpen() const {
    return mpMemory->IsOpen();
}

bool SharedMemoryDataSource::Open(uint32_t& size) {
    // An empty source is refused, and the caller's size is set only on success.
    if (mSize == 0 || !mpMemory->CreateAnonymous(mSize))
        return false;
    size = mSize;
    return true;
}

void SharedMemoryDataSource::Close() {
    mpMemory->Close();
}

DataSource::MapResult SharedMemoryDataSource::MapRange(uint64_t offset, size_t length, bool,
                                                       plat::MappedView& view, int& error) {
    // Always read-write and shared, whatever the view asked: the memory is the source's.
    if (view.Map(*mpMemory, offset, length, plat::MapAccess::ReadWrite)) {
        error = 0;
        return kMapped;
    }
    error = plat::LastError();
    return error == ENOMEM ? kOutOfAddressSpace : kMapFailed;
}
