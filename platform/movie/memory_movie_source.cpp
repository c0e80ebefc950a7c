// Movie bytes held in memory (fuzzing, tests, movies unpacked by the caller).
#include "platform/movie/movie_decoder.h"

#include <algorithm>
#include <cstring>

namespace plat {
namespace {

// A read position over bytes it neither copies nor frees, so they must outlive it. Read clamps and
// Seek refuses, which keeps mAt between 0 and mSize and stops mSize - mAt from wrapping.
class MemoryMovieSource : public MovieSource {
public:
    MemoryMovieSource(const std::uint8_t* data, std::size_t size) : mData(data), mSize(size) {}

    int Read(void* buffer, int size) override {
        if (size <= 0)
            return 0;
        // With 10 bytes and mAt at 8, a request for 4 copies 2; the next returns 0, the end of the
        // data.
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(size), mSize - mAt);
        if (n > 0)
            std::memcpy(buffer, mData + mAt, n);
        mAt += n;
        return static_cast<int>(n);
    }

    std::int64_t Seek(std::int64_t offset, int origin) override {
        const std::int64_t base = origin == 1   ? static_cast<std::int64_t>(mAt)
                                  : origin == 2 ? static_cast<std::int64_t>(mSize)
                                                : 0;
        const std::int64_t to = base + offset;
        // Landing exactly on mSize is allowed. A refused seek leaves mAt where it was.
        if (to < 0 || to > static_cast<std::int64_t>(mSize))
            return -1;
        mAt = static_cast<std::size_t>(to);
        return to;
    }

    std::int64_t GetSize() override { return static_cast<std::int64_t>(mSize); }

private:
    const std::uint8_t* mData;
    std::size_t mSize;
    std::size_t mAt = 0;
};

} // namespace

std::unique_ptr<MovieSource> MakeMemoryMovieSource(const std::uint8_t* data, std::size_t size) {
    return std::make_unique<MemoryMovieSource>(data, size);
}

} // namespace plat
