/*
 * Writes and seeks within a string held in memory. At the end, writes append and the position is
 * the data's size; elsewhere mPosition counts and writes overwrite. Write and Seek both switch
 * between the two through mpAppendTarget.
 */
#include "engine/storage/string_output_stream.h"

int32_t GStringOutputStream::Write(const void* buffer, int32_t size, int32_t count) {
    if (size < 0 || count < 0)
        return -1;
    const auto bytes = static_cast<std::size_t>(size) * static_cast<std::size_t>(count);
    const std::size_t position = Position();
    if (position + bytes > kMaxOutputStreamBytes)
        return -1;
    if (mpAppendTarget != nullptr) {
        mData.append(static_cast<const char*>(buffer), bytes);
        return count;
    }
    if (position + bytes > mData.size())
        mData.resize(position + bytes);
    if (bytes > 0)
        mData.replace(position, bytes, static_cast<const char*>(buffer), bytes);
    mPosition = position + bytes;
    // Reaching the end goes back to appending; from then on mPosition is not read.
    if (mPosition == mData.size())
        mpAppendTarget = &mData;
    return count;
}

int32_t GStringOutputStream::Seek(int32_t offset, int32_t origin) {
    const long long base = origin == 0   ? 0
                           : origin == 1 ? static_cast<long long>(Position())
                                         : static_cast<long long>(mData.size());
    const long long target = base + offset;
    // The end itself is a valid target, so a gap can never arise.
    if (target < 0 || target > static_cast<long long>(mData.size()))
        return -1;
    mPosition = static_cast<std::size_t>(target);
    mpAppendTarget = mPosition == mData.size() ? &mData : nullptr;
    return static_cast<int32_t>(mPosition);
}
