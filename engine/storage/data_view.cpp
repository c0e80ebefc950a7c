/*
 * Gives access to a window of a data source, fetching its bytes only when they are asked for.
 * Attaching records the window and registers with the source; GetData then maps on demand, by
 * pointing into a memory source, by copying a small range or by mapping a file range. Unmap drops
 * the bytes but keeps the window, so the next GetData fetches them again, whereas Detach also
 * gives up the source.
 */
#include "engine/storage/data_view.h"

#include "engine/storage/archive_error.h"
#include "platform/os/file.h"

#include <cstdio>

DataView::DataView() : mpMapping(std::make_unique<plat::MappedView>()) {}

DataView::~DataView() {
    Detach();
}

void DataView::Attach(DataSource* source, uint32_t offset, uint32_t length, bool writable) {
    Detach();
    const auto granularity = uint32_t(plat::AllocationGranularity());
    // Mappings start at a multiple of the granularity, and mDelta leads back to the requested
    // byte: with a granularity of 65536, offset 70000 maps from 65536 with a delta of 4464.
    mMappedOffset = offset - offset % granularity;
    mDelta = offset - mMappedOffset;
    mbWritable = writable;
    mpSource = source;
    if (length == 0 || length == kToEnd) {
        // GetSize opens the source if it can; when that fails the size is 0 and the view ends up
        // empty.
        const uint32_t size = source ? source->GetSize() : 0;
        length = offset < size ? size - offset : 0;
    }
    mLength = length;
    if (mpSource) {
        mpSource->AddView(this);
    }
    ++mUseCount;
}

void DataView::AttachOrEmpty(DataSource* source, uint32_t offset, uint32_t length, bool writable) {
    if (length > 0 && length != kToEnd) {
        Attach(source, offset, length, writable);
        return;
    }
    Detach();
    mpSource = source;
    mbWritable = writable;
    if (mpSource) {
        mpSource->AddView(this);
    }
    ++mUseCount;
}

void DataView::AttachCopy(const DataView& other) {
    // Attach would take a length of 0 as "to the end", so an empty view is copied the other way.
    if (other.mLength == 0) {
        AttachOrEmpty(other.mpSource, 0, 0, other.mbWritable);
    } else {
        Attach(other.mpSource, other.GetOffset(), other.mLength, other.mbWritable);
    }
}

void DataView::Detach() {
    mUseCount = 0;
    // The mapping goes first, because RemoveView may release the last user and close the source.
    Unmap();
    if (mpSource) {
        DataSource* source = mpSource;
        mpSource = nullptr;
        source->RemoveView(this);
    }
    mLength = 0;
    mDelta = 0;
    mMappedOffset = 0;
}

bool DataView::IsMapped() const {
    return mpMemory || (mpMapping && mpMapping->IsMapped());
}

bool DataView::Map() {
    if (mLength == 0 || IsMapped()) {
        return true;
    }
    if (!mpSource) {
        return false;
    }
    // The span also covers the bytes before the requested offset: 100 bytes with a delta of 4464
    // need 4564.
    const int64_t span = int64_t(mLength) + mDelta;
    // The second attempt is reached only when address space ran out and the source could release
    // some.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int range = mpSource->CheckRange(mMappedOffset, span);
        if (range == 2) {
            mpMemory = mpSource->GetMemory() + mMappedOffset;
            return true;
        }
        if (range != 1) {
            return false;
        }
        if (span <= kCopyLimit) {
            mpCopy.reset(new uint8_t[size_t(span)]);
            if (mpSource->ReadRange(mMappedOffset, size_t(span), mpCopy.get())) {
                mpMemory = mpCopy.get();
                return true;
            }
            mpCopy.reset();
        }
        int error = 0;
        const auto result =
            mpSource->MapRange(mMappedOffset, size_t(span), mbWritable, *mpMapping, error);
        if (result == DataSource::kMapped) {
            return true;
        }
        if (result == DataSource::kOutOfAddressSpace && attempt == 0 &&
            mpSource->ReleaseAddressSpace()) {
            continue;
        }
        char text[128];
        std::snprintf(text, sizeof text,
                      "Failed to map view (offset 0x%08X, size %d) of data "
                      "source - error code 0x%08X ('",
                      mMappedOffset, int(span), unsigned(error));
        ReportStorage(true,
                      text + plat::ErrorText(error) + "'). You should reboot your machine.\n");
        return false;
    }
    return false;
}

uint8_t* DataView::GetData() {
    if (mLength == 0 || !Map()) {
        return nullptr;
    }
    uint8_t* base = mpMemory ? mpMemory : static_cast<uint8_t*>(mpMapping->Data());
    return base ? base + mDelta : nullptr;
}

// The source calls this while walking its view list, so it must not add or remove views.
void DataView::Unmap() {
    mpMemory = nullptr;
    mpCopy.reset();
    if (mpMapping) {
        mpMapping->Unmap();
    }
}

void DataView::Touch(uint32_t offset, uint32_t length) {
    uint8_t* data = GetData();
    if (!data || offset >= mLength) {
        return;
    }
    // The sum is taken in 64 bits so that it cannot wrap; in a view of 10000 bytes, offset 9000
    // with length 5000 is cut to 1000.
    if (length == 0 || length == kToEnd || uint64_t(offset) + length > mLength) {
        length = mLength - offset;
    }
    const size_t page = plat::PageSize();
    // Being volatile, the sink keeps the compiler from dropping reads whose results are not used.
    volatile uint8_t sink = 0;
    for (uint64_t at = offset; at < uint64_t(offset) + length; at += page) {
        sink = sink + data[at];
    }
    (void)sink;
}
