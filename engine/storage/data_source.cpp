/*
 * Opens a data source when it is first needed and, by default, closes it when its last user goes.
 * Size and range queries go through EnsureOpen, so asking is enough to open the source, while
 * registering a view only counts a user. Closing, or failing to open, makes the attached views
 * drop their mappings but leaves them registered, so they can map again later.
 */
#include "engine/storage/data_source.h"

#include "platform/os/file.h"

#include <algorithm>
#include <new>

DataSource::~DataSource() {
    // Views outlive nothing: they are detached by their owners first, but a source destroyed
    // with views still attached must not leave them pointing at freed mappings.
    for (auto* view : mViews) {
        view->Unmap();
    }
}

int DataSource::AddUser() {
    if (mUserCount++ == 0) {
        OnFirstUser();
    }
    OnUser();
    return mUserCount;
}

int DataSource::ReleaseUser() {
    // The count never drops below 0, and a surplus release skips OnLastUser but still reaches
    // OnRelease.
    if (mUserCount > 0 && --mUserCount == 0) {
        OnLastUser();
    }
    OnRelease();
    return mUserCount;
}

void DataSource::OnLastUser() {
    if (IsOpen()) {
        CloseSource();
    }
}

uint32_t DataSource::GetSize() {
    return EnsureOpen() ? mSize : 0;
}

int DataSource::CheckRange(int64_t offset, int64_t length) {
    if (!EnsureOpen() || length == 0 || offset < 0 || length < 0) {
        return 0;
    }
    // With a size of 100, offset 90 and length 10 end exactly at 100 and pass, while length 11
    // fails.
    return offset + length <= int64_t(mSize) ? 1 : 0;
}

DataSource::MapResult DataSource::MapRange(uint64_t offset, size_t length, bool writable,
                                           plat::MappedView& view, int& error) {
    (void)offset;
    (void)length;
    (void)writable;
    (void)view;
    error = 0;
    return kMapFailed;
}

void DataSource::AddView(DataSourceUser* view) {
    mViews.push_back(view);
    AddUser();
}

void DataSource::RemoveView(DataSourceUser* view) {
    auto it = std::find(mViews.begin(), mViews.end(), view);
    if (it != mViews.end()) {
        mViews.erase(it);
        ReleaseUser();
    }
}

bool DataSource::EnsureOpen() {
    if (IsOpen()) {
        return true;
    }
    if (IsSuppressed()) {
        return false;
    }
    uint32_t size = 0;
    if (Open(size)) {
        mSize = size;
        return true;
    }
    for (auto* view : mViews) {
        view->Unmap();
    }
    mSize = 0;
    return false;
}

void DataSource::CloseSource() {
    if (!IsOpen()) {
        return;
    }
    // A copy: unmapping never changes the list, but a view's owner might.
    const auto views = mViews;
    // Views let go before Close, which in a memory source frees the buffer they point into.
    for (auto* view : views) {
        view->Unmap();
    }
    mSize = 0;
    Close();
}

MemoryDataSource::~MemoryDataSource() = default;

int MemoryDataSource::CheckRange(int64_t offset, int64_t length) {
    return DataSource::CheckRange(offset, length) ? 2 : 0;
}

bool MemoryDataSource::Open(uint32_t& size) {
    // The bytes start uninitialised, and a source opened again gets a new buffer without its
    // earlier contents.
    mpBuffer.reset(new (std::nothrow) uint8_t[mBufferSize ? mBufferSize : 1]);
    if (!mpBuffer) {
        return false;
    }
    size = mBufferSize;
    return true;
}
