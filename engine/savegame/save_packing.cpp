#include "engine/savegame/save_packing.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "engine/storage/compression.h"

#include <zlib.h>

#if TQ5_HAVE_LIBDEFLATE
#include <libdeflate.h>
#else
#define TQ5_HAVE_LIBDEFLATE 0
#endif

namespace {
// A save file's objects are deflated at level 6 whichever library does it; a load reads a
// stream of any level, so saves written at another level by earlier builds still load.
constexpr int kLevel = 6;
constexpr std::size_t kPiece = 1024;

std::string DeflateWithLibdeflate([[maybe_unused]] const void* data,
                                  [[maybe_unused]] std::size_t size) {
#if TQ5_HAVE_LIBDEFLATE
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(kLevel);
    if (compressor == nullptr)
        return {};
    const std::size_t bound = libdeflate_zlib_compress_bound(compressor, size);
    // Only what the compressor writes is touched; the bound is several times the result.
    const std::unique_ptr<char[]> buffer(new char[bound]);
    const std::size_t n = libdeflate_zlib_compress(compressor, data, size, buffer.get(), bound);
    libdeflate_free_compressor(compressor);
    return std::string(buffer.get(), n);
#else
    return {};
#endif
}

std::string DeflateWithZlib(const void* data, std::size_t size) {
    uLongf n = compressBound(static_cast<uLong>(size));
    const std::unique_ptr<char[]> buffer(new char[n]);
    if (compress2(reinterpret_cast<Bytef*>(buffer.get()), &n, static_cast<const Bytef*>(data),
                  static_cast<uLong>(size), kLevel) != Z_OK)
        return {};
    return std::string(buffer.get(), n);
}
} // namespace

SaveDeflater DefaultSaveDeflater() {
    return IsSaveDeflaterBuilt(SaveDeflater::kLibdeflate) ? SaveDeflater::kLibdeflate
                                                          : SaveDeflater::kZlib;
}

bool IsSaveDeflaterBuilt(SaveDeflater deflater) {
    return deflater == SaveDeflater::kZlib || TQ5_HAVE_LIBDEFLATE;
}

std::string DeflateWhole(const void* data, std::size_t size, SaveDeflater deflater) {
    return deflater == SaveDeflater::kLibdeflate ? DeflateWithLibdeflate(data, size)
                                                 : DeflateWithZlib(data, size);
}

void GSaveDeflateStream::BeginCompression() {
    mbCompressing = true;
    mGathered.clear();
    mpAppendTarget = &mGathered;
}

int32_t GSaveDeflateStream::Write(const void* buffer, int32_t size, int32_t count) {
    if (!mbCompressing)
        return mpTarget->Write(buffer, size, count);
    const int64_t total = int64_t(size) * count;
    if (size < 0 || count < 0 || total > INT32_MAX ||
        mGathered.size() + std::size_t(total) > std::size_t(INT32_MAX))
        return 0;
    mGathered.append(static_cast<const char*>(buffer), std::size_t(total));
    return count;
}

bool GSaveDeflateStream::EndCompression() {
    if (!mbCompressing)
        return true;
    mbCompressing = false;
    mpAppendTarget = nullptr;
    const std::string packed = DeflateWhole(mGathered.data(), mGathered.size(), mDeflater);
    std::string().swap(mGathered);
    if (packed.empty())
        return false;
    for (std::size_t at = 0; at < packed.size(); at += kPiece) {
        const auto piece = int32_t(std::min(kPiece, packed.size() - at));
        if (mpTarget->Write(packed.data() + at, piece, 1) < 1)
            return false;
    }
    return true;
}

bool InflateWhole(const char* data, std::size_t size, std::size_t limit, std::string& out) {
    ZDecompressor inflater;
    if (inflater.Init() < 0)
        return false;
    // A save's objects pack some seven and a half to one: room for eight is reserved, not
    // filled, and the stream is appended a piece at a time, so only what it produces is
    // touched. A damaged stream mostly fails early, and filling the whole guess first cost more
    // than the inflation itself. A guess short of the whole grew the string once near the end,
    // copying all that came before into a block twice the size.
    out.reserve(out.size() + std::min(limit, std::max<std::size_t>(size * 8, 1 << 16)));
    char piece[1 << 14];
    std::size_t produced = 0;
    std::size_t consumed = 0;
    bool whole = false;
    while (produced < limit) {
        const std::size_t room = std::min(sizeof piece, limit - produced);
        const std::size_t left = std::min<std::size_t>(size - consumed, INT32_MAX);
        int used = 0;
        const int n = inflater.Process(piece, int(room), left > 0 ? data + consumed : nullptr,
                                       int(left), used);
        if (n < 0)
            break;
        out.append(piece, std::size_t(n));
        produced += std::size_t(n);
        consumed += std::size_t(used);
        if (inflater.IsFinished()) {
            whole = true;
            break;
        }
        if (n == 0 && used == 0)
            break;
    }
    inflater.End();
    return whole;
}

void GSaveInputStream::SwitchTo(const std::string& unpacked) {
    mUnpacked = GMemoryInputStream(unpacked.data(), int32_t(unpacked.size()));
    mUnpacked.Seek(mpCurrent->Tell(), 0);
    mpCurrent = &mUnpacked;
    mpMemoryView = mpCurrent;
}
