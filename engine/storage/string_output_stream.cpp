#include "engine/storage/string_output_stream.h"

int32_t GStringOutputStream::Write(const void* buffer, int32_t size, int32_t count) {
    if (size < 0 || count < 0)
        return -1;
    const auto bytes = static_cast<std::size_t>(size) * static_cast<std::size_t>(count);
    if (mPosition + bytes > 0x7FFFFFFFu)
        return -1;
    if (mPosition == mData.size()) {
        // Savers write a few bytes at a time: those go in byte by byte, which the compiler keeps
        // inline, rather than through a library copy call each.
        if (bytes <= 8) {
            const char* p = static_cast<const char*>(buffer);
            for (std::size_t i = 0; i < bytes; ++i)
                mData.push_back(p[i]);
        } else {
            mData.append(static_cast<const char*>(buffer), bytes);
        }
        mPosition += bytes;
        return count;
    }
    if (mPosition + bytes > mData.size())
        mData.resize(mPosition + bytes);
    if (bytes > 0)
        mData.replace(mPosition, bytes, static_cast<const char*>(buffer), bytes);
    mPosition += bytes;
    return count;
}

int32_t GStringOutputStream::Seek(int32_t offset, int32_t origin) {
    const long long base = origin == 0   ? 0
                           : origin == 1 ? static_cast<long long>(mPosition)
                                         : static_cast<long long>(mData.size());
    const long long target = base + offset;
    if (target < 0 || target > static_cast<long long>(mData.size()))
        return -1;
    mPosition = static_cast<std::size_t>(target);
    return static_cast<int32_t>(mPosition);
}
