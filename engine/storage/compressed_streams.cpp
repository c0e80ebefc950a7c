/*
 * Moves bytes between callers and zlib through small buffers, or straight to the wrapped stream
 * while no compression is under way. Small writes gather in mPending, larger ones go directly
 * through Deflate, and the output reaches the target in pieces; EndCompression must run to write
 * what is still held. In the other direction, Read refills mBuffer from the source and inflates
 * until the request is met. The file stream just forwards to gFileMgr and reports failure when
 * there is none.
 */
#include "engine/storage/compressed_streams.h"

#include "engine/storage/file_mgr.h"

#include <algorithm>

namespace {
constexpr int32_t kPiece = 1024;
constexpr std::size_t kGather = 32 * 1024;
// Larger writes go to deflate at once, so a failing target shows in the write that met it.
constexpr int64_t kSmallWrite = 512;
} // namespace

int32_t GFileOutputStream::Write(const void* buffer, int32_t size, int32_t count) {
    return gFileMgr ? gFileMgr->Write(mFile, buffer, size, count) : 0;
}

int32_t GFileOutputStream::Seek(int32_t offset, int32_t origin) {
    return gFileMgr ? gFileMgr->Seek(mFile, offset, origin) : -1;
}

int32_t GFileOutputStream::Tell() {
    return gFileMgr ? gFileMgr->Tell(mFile) : -1;
}

// A second call while compressing changes nothing. After a failed Init the flag is cleared, so
// writes reach the target uncompressed. mBuffer must have its size before Write runs, because the
// loop there advances by it.
bool GDeflateOutputStream::BeginCompression() {
    if (mbCompressing) {
        return true;
    }
    mbCompressing = true;
    if (mCompressor.Init(6) == -1) {
        mbCompressing = false;
        return false;
    }
    mBuffer.assign(kPiece, 0);
    mPending.clear();
    mPending.reserve(kGather);
    return true;
}

// The bytes are dropped even when Deflate fails, so they are not sent twice.
int32_t GDeflateOutputStream::DeflatePending() {
    if (mPending.empty())
        return 0;
    const int32_t result = Deflate(mPending.data(), int32_t(mPending.size()), false);
    mPending.clear();
    return result;
}

int32_t GDeflateOutputStream::Write(const void* buffer, int32_t size, int32_t count) {
    if (!mbCompressing) {
        return mpTarget->Write(buffer, size, count);
    }
    const int64_t total = int64_t(size) * count;
    if (size < 0 || count < 0 || total > INT32_MAX) {
        return 0;
    }
    const auto* data = static_cast<const uint8_t*>(buffer);
    // With 32,700 bytes gathered, a write of 100 would make 32,800, over the limit of 32,768, so
    // it falls through: the gathered bytes are deflated first, which keeps the order, then these.
    // A gathered write answers count before the target has seen it; a failure shows in a later
    // write or in EndCompression.
    if (total < kSmallWrite && mPending.size() + std::size_t(total) <= kGather) {
        mPending.insert(mPending.end(), data, data + total);
        return count;
    }
    if (DeflatePending() < 0) {
        return 0;
    }
    for (int64_t at = 0; at < total; at += int64_t(mBuffer.size())) {
        const auto piece = int32_t(std::min<int64_t>(int64_t(mBuffer.size()), total - at));
        if (Deflate(data + at, piece, false) < 0) {
            return 0;
        }
    }
    return count;
}

// Deflate produces nothing for a while under Z_NO_FLUSH while it gathers input: only a zlib
// error or a short write of the target is a failure. A finishing call ends when no more
// output comes.
int32_t GDeflateOutputStream::Deflate(const uint8_t* data, int32_t length, bool finish) {
    // Input is handed over once; in later rounds zlib goes on from the pointer it already holds.
    bool first = true;
    while (finish || length > 0) {
        int consumed = 0;
        const int n =
            mCompressor.Process(mBuffer.data(), int(mBuffer.size()), first ? data : nullptr,
                                first ? length : 0, finish, consumed);
        first = false;
        if (n < 0) {
            return -1;
        }
        // When finishing, 1500 bytes of output come as 1024, 476 and then 0, which ends the loop.
        if (n == 0 && (finish || consumed == 0)) {
            break;
        }
        if (n > 0) {
            const int32_t written = mpTarget->Write(mBuffer.data(), n, 1);
            if (written < 1) {
                return written < 0 ? written : -1;
            }
        }
        data += consumed;
        length -= consumed;
    }
    return length > 0 ? -1 : 0;
}

bool GDeflateOutputStream::EndCompression() {
    if (!mbCompressing) {
        return true;
    }
    mbCompressing = false;
    const bool flushed = DeflatePending() >= 0 && Deflate(nullptr, 0, true) >= 0;
    // Kept apart from the flush so that zlib's state is freed even when the flush failed.
    const bool ended = mCompressor.End() != -1;
    std::vector<uint8_t>().swap(mBuffer);
    std::vector<uint8_t>().swap(mPending);
    return flushed && ended;
}

GInflateInputStream::~GInflateInputStream() {
    EndDecompression();
}

bool GInflateInputStream::BeginDecompression() {
    if (mbDecompressing) {
        return true;
    }
    mbDecompressing = true;
    if (mDecompressor.Init() == -1) {
        mbDecompressing = false;
        return false;
    }
    mBuffer.clear();
    mPosition = 0;
    return true;
}

// Drops what was read ahead: the source stays where the last refill left it, which can be past the
// end of the compressed data.
bool GInflateInputStream::EndDecompression() {
    if (!mbDecompressing) {
        return true;
    }
    mbDecompressing = false;
    const bool ended = mDecompressor.End() != -1;
    std::vector<uint8_t>().swap(mBuffer);
    mPosition = 0;
    return ended;
}

// All or nothing: answers count or 0, and on 0 the caller's buffer may be partly filled.
int32_t GInflateInputStream::Read(void* buffer, int32_t size, int32_t count) {
    if (!mbDecompressing) {
        return mpSource->Read(buffer, size, count);
    }
    const int64_t total = int64_t(size) * count;
    if (size < 0 || count < 0 || total > INT32_MAX) {
        return 0;
    }
    auto* out = static_cast<uint8_t*>(buffer);
    int64_t produced = 0;
    while (produced < total) {
        // A stream that ended before the bytes asked for is truncated data, not a wait.
        if (mDecompressor.IsFinished()) {
            return 0;
        }
        bool fresh = false;
        // Refill only once the whole buffer is consumed, because zlib keeps a pointer into it
        // between calls; until then no new input is passed.
        if (mPosition >= int32_t(mBuffer.size())) {
            const int32_t remaining = mpSource->GetRemaining();
            const int32_t length = std::min(remaining, kPiece);
            if (length <= 0) {
                return 0;
            }
            mBuffer.resize(size_t(length));
            if (mpSource->Read(mBuffer.data(), length, 1) != 1) {
                return 0;
            }
            mPosition = 0;
            fresh = true;
        }
        int consumed = 0;
        const int n = mDecompressor.Process(
            out + produced, int(total - produced), fresh ? mBuffer.data() + mPosition : nullptr,
            fresh ? int32_t(mBuffer.size()) - mPosition : 0, consumed);
        // With no output and no input used, the loop would never end. Using input without making
        // output is normal.
        if (n < 0 || (n == 0 && consumed == 0)) {
            return 0;
        }
        produced += n;
        mPosition += consumed;
    }
    return count;
}
