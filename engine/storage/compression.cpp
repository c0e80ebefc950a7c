/*
 * Wraps zlib and LZO in calls that answer a byte count, or -1 on failure. The one-shot calls pass
 * CheckBlocks and then handle a whole block; LZO compression shares one locked state for its
 * buffers. ZCompressor and ZDecompressor work in steps: Init makes a stream through StartStream,
 * Process runs StepStream as often as needed, and End frees the stream and gives the total output.
 * Without a stream, Process and End answer -1.
 */
#include "engine/storage/compression.h"

#include <lzo/lzo1x.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace {

constexpr size_t kLzoWorkMemorySize = 0x70000;
static_assert(LZO1X_999_MEM_COMPRESS <= kLzoWorkMemorySize);

// lzo1x_999 writes without checking its output bound, so it always gets a scratch buffer of
// the library's documented worst case; the result is copied out only when it fits.
size_t LzoWorstCase(size_t n) {
    // 1600 bytes give 1600 + 100 + 67 = 1767.
    return n + n / 16 + 64 + 3;
}

struct LzoState {
    std::mutex lock; // the work memory makes compression non-reentrant
    std::vector<unsigned char> workMemory;
    std::vector<unsigned char> scratch;
    bool libraryReady = false;
};

LzoState& Lzo() {
    static LzoState state;
    return state;
}

// The caller must hold the lock. Each step runs only when needed, so a failed lzo_init is tried
// again next time and the work memory comes back after LzoShutdown.
void LzoInitLocked(LzoState& state) {
    if (!state.libraryReady) {
        state.libraryReady = lzo_init() == LZO_E_OK;
    }
    if (state.workMemory.size() != kLzoWorkMemorySize) {
        state.workMemory.assign(kLzoWorkMemorySize, 0);
    }
}

// Answers null instead of throwing, since an exception must not pass through zlib's C code; zlib
// reports the failed allocation as an error.
voidpf EngineAlloc(voidpf, uInt items, uInt size) {
    if (size != 0 && items > SIZE_MAX / size) {
        return Z_NULL;
    }
    return ::operator new(static_cast<size_t>(items) * size, std::nothrow);
}

void EngineFree(voidpf, voidpf block) {
    ::operator delete(block);
}

// Points the stream at the buffers and runs one step; answers the output made, or -1 when the
// step fails. Input given as 0 bytes leaves what the stream still holds from the last call.
template <class Step>
int StepStream(z_stream* z, void* out, int outSize, const void* in, int inSize, int& consumed,
               Step step) {
    consumed = 0;
    if (z == nullptr || outSize < 0 || inSize < 0)
        return -1;
    // New input replaces whatever the stream still holds, so pass it only when the last lot is
    // fully consumed.
    if (inSize != 0) {
        z->next_in = static_cast<Bytef*>(const_cast<void*>(in));
        z->avail_in = static_cast<uInt>(inSize);
    }
    z->next_out = static_cast<Bytef*>(out);
    z->avail_out = static_cast<uInt>(outSize);
    // Includes input left from earlier calls: 1000 bytes held before the step and 400 after it
    // make 600 consumed.
    const uInt inBefore = z->avail_in;
    const int result = step(z);
    consumed = static_cast<int>(inBefore - z->avail_in);
    // Z_BUF_ERROR, zlib's answer when no progress is possible, counts as a failure too.
    if (result != Z_OK && result != Z_STREAM_END)
        return -1;
    return outSize - static_cast<int>(z->avail_out);
}

// Frees the stream's state; answers the total output, or -1.
int EndStream(std::unique_ptr<z_stream>& z, int (*end)(z_streamp)) {
    if (!z)
        return -1;
    // Read before reset destroys the z_stream. deflateEnd reports an error for a stream freed in
    // mid-compression, so ending an unfinished one can give -1.
    const auto total = static_cast<int>(z->total_out);
    const int result = end(z.get());
    z.reset();
    return result == Z_OK ? total : -1;
}

// Frees a stream's state without finishing it.
void DropStream(std::unique_ptr<z_stream>& z, int (*end)(z_streamp)) {
    if (z) {
        end(z.get());
        z.reset();
    }
}

// Makes a stream whose allocations count in the memory in use and runs its init; answers 0,
// or -1 leaving no stream.
template <class InitFn> int StartStream(std::unique_ptr<z_stream>& z, InitFn init) {
    // zlib's state points back at its z_stream, so the struct stays put on the heap and only the
    // pointer moves. make_unique also zeroes the input fields, which inflateInit reads.
    auto stream = std::make_unique<z_stream>();
    UseEngineAllocator(*stream);
    if (init(stream.get()) != Z_OK)
        return -1;
    z = std::move(stream);
    return 0;
}

// The common checks of the one-shot calls: 0 when there is nothing to do (an empty source),
// -1 for a bad argument, 1 to go on.
int CheckBlocks(const void* destination, int destinationSize, const void* source, int sourceSize) {
    // Tested first, so an empty source gives 0 even with null pointers.
    if (sourceSize == 0)
        return 0;
    if (sourceSize < 0 || destinationSize < 0 || !destination || !source)
        return -1;
    return 1;
}

} // namespace

// The division drops the fraction: 10,000 bytes give 10 + 10,000 + 13 = 10,023.
int ZlibCompressBound(int n) {
    return n / 1000 + n + 13;
}

// Call before zlib's init function, which already allocates through these.
void UseEngineAllocator(z_stream_s& stream) {
    stream.zalloc = &EngineAlloc;
    stream.zfree = &EngineFree;
    stream.opaque = Z_NULL;
}

int ZlibCompress(void* destination, int destinationSize, const void* source, int sourceSize,
                 int level) {
    if (const int check = CheckBlocks(destination, destinationSize, source, sourceSize);
        check != 1) {
        return check;
    }
    z_stream stream{};
    UseEngineAllocator(stream);
    if (deflateInit(&stream, level) != Z_OK) {
        return -1;
    }
    stream.next_in = static_cast<Bytef*>(const_cast<void*>(source));
    stream.avail_in = static_cast<uInt>(sourceSize);
    stream.next_out = static_cast<Bytef*>(destination);
    stream.avail_out = static_cast<uInt>(destinationSize);
    // A destination that is too small stops this single call short of Z_STREAM_END, which gives -1
    // and leaves partial output behind.
    const int result = deflate(&stream, Z_FINISH);
    const auto produced = static_cast<int>(stream.total_out);
    // deflateEnd stands first in the test so that it runs whatever deflate answered.
    if (deflateEnd(&stream) != Z_OK || result != Z_STREAM_END) {
        return -1;
    }
    return produced;
}

// Less than LzoWorstCase: 6400 bytes give 6519 here and 6867 there.
int LzoCompressBound(int n) {
    return n + n / 64 + 19;
}

void LzoInit() {
    auto& state = Lzo();
    std::lock_guard guard(state.lock);
    LzoInitLocked(state);
}

// libraryReady stays set; a later LzoCompress only makes the buffers anew.
void LzoShutdown() {
    auto& state = Lzo();
    std::lock_guard guard(state.lock);
    std::vector<unsigned char>().swap(state.workMemory);
    std::vector<unsigned char>().swap(state.scratch);
}

int LzoCompress(void* destination, int destinationSize, const void* source, int sourceSize) {
    if (const int check = CheckBlocks(destination, destinationSize, source, sourceSize);
        check != 1) {
        return check;
    }
    auto& state = Lzo();
    std::lock_guard guard(state.lock);
    LzoInitLocked(state);
    if (!state.libraryReady) {
        return -1;
    }
    const size_t worst = LzoWorstCase(static_cast<size_t>(sourceSize));
    if (state.scratch.size() < worst) {
        state.scratch.resize(worst);
    }
    lzo_uint outLength = worst;
    const int result = lzo1x_999_compress_level(
        static_cast<const lzo_bytep>(source), static_cast<lzo_uint>(sourceSize),
        state.scratch.data(), &outLength, state.workMemory.data(), nullptr, 0, nullptr, 9);
    // The destination is untouched on failure. The lock is still held for the copy, as scratch is
    // shared.
    if (result != LZO_E_OK || outLength > static_cast<lzo_uint>(destinationSize)) {
        return -1;
    }
    std::memcpy(destination, state.scratch.data(), outLength);
    return static_cast<int>(outLength);
}

// Takes no lock, as it uses neither the work memory nor scratch. outLength goes in as the room and
// comes back as the bytes written. Input left over after the end of the data is an error, so
// sourceSize must be exact.
int LzoDecompress(void* destination, int destinationSize, const void* source, int sourceSize) {
    if (const int check = CheckBlocks(destination, destinationSize, source, sourceSize);
        check != 1) {
        return check;
    }
    // The checking decompressor: archive entries are untrusted input.
    lzo_uint outLength = static_cast<lzo_uint>(destinationSize);
    const int result = lzo1x_decompress_safe(
        static_cast<const lzo_bytep>(source), static_cast<lzo_uint>(sourceSize),
        static_cast<lzo_bytep>(destination), &outLength, nullptr);
    if (result != LZO_E_OK) {
        return -1;
    }
    return static_cast<int>(outLength);
}

ZCompressor::ZCompressor() = default;

ZCompressor::~ZCompressor() {
    Abandon();
}

void ZCompressor::Abandon() {
    DropStream(mpStream, &deflateEnd);
}

// Drops any earlier stream, so one object can serve several in turn.
int ZCompressor::Init(int level) {
    Abandon();
    return StartStream(mpStream, [level](z_stream* z) { return deflateInit(z, level); });
}

// To finish, call with `finish` set until the answer is 0; until then more output may be waiting.
int ZCompressor::Process(void* out, int outSize, const void* in, int inSize, bool finish,
                         int& consumed) {
    const int flush = finish ? Z_FINISH : Z_NO_FLUSH;
    return StepStream(mpStream.get(), out, outSize, in, inSize, consumed,
                      [flush](z_stream* z) { return deflate(z, flush); });
}

int ZCompressor::End() {
    return EndStream(mpStream, &deflateEnd);
}

ZDecompressor::ZDecompressor() = default;

ZDecompressor::~ZDecompressor() {
    DropStream(mpStream, &inflateEnd);
}

int ZDecompressor::Init() {
    DropStream(mpStream, &inflateEnd);
    mbFinished = false;
    return StartStream(mpStream, [](z_stream* z) { return inflateInit(z); });
}

int ZDecompressor::Process(void* out, int outSize, const void* in, int inSize, int& consumed) {
    return StepStream(mpStream.get(), out, outSize, in, inSize, consumed, [this](z_stream* z) {
        const int result = inflate(z, Z_NO_FLUSH);
        if (result != Z_STREAM_END)
            return result;
        // The flag is how callers learn of the end, since the answer is only an output count.
        mbFinished = true;
        return Z_OK;
    });
}

int ZDecompressor::End() {
    return EndStream(mpStream, &inflateEnd);
}
