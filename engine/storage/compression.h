#pragma once
// One-shot compression of memory blocks with zlib and LZO1X, and the incremental zlib
// compressor and decompressor that the compressing streams and the archive reader use.
// Every function reports a library failure as -1 and never throws.

#include <cstdint>
#include <memory>

int ZlibCompressBound(int n);
int ZlibCompress(void* destination, int destinationSize, const void* source, int sourceSize,
                 int level);

int LzoCompressBound(int n);
// The shared LZO work memory; LzoCompress creates it on first use when LzoInit was not called.
void LzoInit();
void LzoShutdown();
int LzoCompress(void* destination, int destinationSize, const void* source, int sourceSize);
int LzoDecompress(void* destination, int destinationSize, const void* source, int sourceSize);

struct z_stream_s;

// Points a zlib stream's own allocations (its state and window) at the program's global
// allocator, so they count in the memory in use and a failure can purge and retry. Called
// before the stream's init.
void UseEngineAllocator(z_stream_s& stream);

// Incremental deflate. Process continues the previous input when inSize is 0.
class ZCompressor {
public:
    ZCompressor();
    virtual ~ZCompressor();
    ZCompressor(const ZCompressor&) = delete;
    ZCompressor& operator=(const ZCompressor&) = delete;

    virtual int Init(int level);
    virtual int Process(void* out, int outSize, const void* in, int inSize, bool finish,
                        int& consumed);
    virtual int End();

    bool IsActive() const { return mpStream != nullptr; }
    // Frees the stream without flushing; used when a compressing stream is abandoned.
    void Abandon();

protected:
    std::unique_ptr<z_stream_s> mpStream;
};

// Incremental inflate; IsFinished reports that the zlib stream reached its end.
class ZDecompressor {
public:
    ZDecompressor();
    virtual ~ZDecompressor();
    ZDecompressor(const ZDecompressor&) = delete;
    ZDecompressor& operator=(const ZDecompressor&) = delete;

    virtual int Init();
    virtual int Process(void* out, int outSize, const void* in, int inSize, int& consumed);
    virtual int End();

    bool IsActive() const { return mpStream != nullptr; }
    bool IsFinished() const { return mbFinished; }

protected:
    std::unique_ptr<z_stream_s> mpStream;
    bool mbFinished = false;
};
