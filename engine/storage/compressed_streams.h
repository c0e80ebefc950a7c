#pragma once
// Streams that compress everything written through them (one zlib stream, level 6, in
// 1024-byte output pieces) or decompress everything read (1024-byte input refills), and the
// output stream over a file-manager handle.

#include "engine/storage/compression.h"
#include "engine/storage/input_stream.h"
#include "engine/storage/output_stream.h"

#include <cstdint>
#include <vector>

class GFileOutputStream : public GOutputStream {
public:
    explicit GFileOutputStream(uint32_t file) : mFile(file) {}
    int32_t Write(const void* buffer, int32_t size, int32_t count) override;
    int32_t Seek(int32_t offset, int32_t origin) override;
    int32_t Tell() override;

private:
    uint32_t mFile;
};

class GDeflateOutputStream : public GOutputStream {
public:
    explicit GDeflateOutputStream(GOutputStream* target) : mpTarget(target) {}
    ~GDeflateOutputStream() override = default; // an unfinished stream is dropped unflushed

    bool BeginCompression();
    bool EndCompression();
    bool IsCompressing() const { return mbCompressing; }

    int32_t Write(const void* buffer, int32_t size, int32_t count) override;
    int32_t Seek(int32_t offset, int32_t origin) override { return mpTarget->Seek(offset, origin); }
    int32_t Tell() override { return mpTarget->Tell(); }

private:
    int32_t Deflate(const uint8_t* data, int32_t length, bool finish);
    int32_t DeflatePending();

    GOutputStream* mpTarget;
    bool mbCompressing = false;
    std::vector<uint8_t> mBuffer;
    // Small writes gather here first: a save is many short fields, and each deflate call costs
    // far more than the copy.
    std::vector<uint8_t> mPending;
    ZCompressor mCompressor;
};

class GInflateInputStream : public GInputStream {
public:
    explicit GInflateInputStream(GInputStream* source) : mpSource(source) {}
    ~GInflateInputStream() override;

    bool BeginDecompression();
    bool EndDecompression();
    bool IsDecompressing() const { return mbDecompressing; }

    int32_t Read(void* buffer, int32_t size, int32_t count) override;
    int32_t ReadLine(char* buffer, int32_t bufferSize) override {
        return mpSource->ReadLine(buffer, bufferSize);
    }
    int32_t Seek(int32_t offset, int32_t origin) override { return mpSource->Seek(offset, origin); }
    int32_t GetSize() override { return mpSource->GetSize(); }
    int32_t Tell() override { return mpSource->Tell(); }
    // The bytes still to come cannot be told from the compressed bytes left (the source is
    // read ahead in pieces and every byte may stand for many): unknown while decompressing.
    int32_t GetRemaining() override { return mbDecompressing ? -1 : GInputStream::GetRemaining(); }

private:
    GInputStream* mpSource;
    bool mbDecompressing = false;
    std::vector<uint8_t> mBuffer;
    int32_t mPosition = 0;
    ZDecompressor mDecompressor;
};
