/*
 * Moves data between a caller's buffer and a fixed memory block while keeping a position from 0 to
 * the block's size. Reads and writes turn size and count into a 64-bit byte total, test it against
 * the space left, and only then copy and advance. Both seeks share one rule for the target.
 */
#include "engine/storage/copy_line.h"
#include "engine/storage/memory_input_stream.h"
#include "engine/storage/memory_output_stream.h"

#include <cstring>

namespace {

// The new position for a seek within [0, limit], or -1; origin 2 counts back from the end.
int64_t SeekTarget(int32_t position, int32_t limit, int32_t offset, int32_t origin) {
    int64_t target;
    switch (origin) {
    case 0:
        target = offset;
        break;
    case 1:
        target = static_cast<int64_t>(position) + offset;
        break;
    case 2:
        // With a limit of 100, offset 10 lands on 90; a negative offset would pass the end and is
        // refused.
        target = static_cast<int64_t>(limit) - offset;
        break;
    default:
        return -1;
    }
    return target < 0 || target > limit ? -1 : target;
}

// The byte count of size x count elements, or -1 when either is negative; 64-bit so the
// product cannot wrap past a bound check.
int64_t ByteCount(int32_t size, int32_t count) {
    return size < 0 || count < 0 ? -1 : static_cast<int64_t>(size) * count;
}

} // namespace

int32_t GMemoryInputStream::Read(void* buffer, int32_t size, int32_t count) {
    int64_t bytes = ByteCount(size, count);
    // At position 6 of 10, two elements of 4 bytes would end at 14, so the read fails and the
    // position stays.
    if (bytes < 0 || mPosition + bytes > mSize || (bytes > 0 && !buffer))
        return -1;
    if (bytes > 0)
        std::memcpy(buffer, mData + mPosition, static_cast<size_t>(bytes));
    mPosition += static_cast<int32_t>(bytes);
    // Success reports elements, not bytes, so a zero size still returns the full count.
    return count;
}

int32_t GMemoryInputStream::ReadLine(char* buffer, int32_t bufferSize) {
    if (!buffer || bufferSize <= 0)
        return 0;
    // The position advances by exactly what CopyLine reports, and the caller gets that same
    // number.
    int32_t stored = CopyLine(mData + mPosition, mSize - mPosition, buffer, bufferSize);
    mPosition += stored;
    return stored;
}

int32_t GMemoryInputStream::Seek(int32_t offset, int32_t origin) {
    int64_t target = SeekTarget(mPosition, mSize, offset, origin);
    if (target < 0)
        return -1;
    mPosition = static_cast<int32_t>(target);
    return 0;
}

int32_t GMemoryOutputStream::Write(const void* buffer, int32_t size, int32_t count) {
    int64_t bytes = ByteCount(size, count);
    if (bytes < 0 || mPosition + bytes > mCapacity || (bytes > 0 && !buffer))
        return -1;
    if (bytes > 0)
        std::memcpy(mBuffer + mPosition, buffer, static_cast<size_t>(bytes));
    mPosition += static_cast<int32_t>(bytes);
    return count;
}

int32_t GMemoryOutputStream::Seek(int32_t offset, int32_t origin) {
    int64_t target = SeekTarget(mPosition, mCapacity, offset, origin);
    if (target < 0)
        return -1;
    mPosition = static_cast<int32_t>(target);
    return 0;
}
