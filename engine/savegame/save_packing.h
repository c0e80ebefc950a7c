#pragma once
// How a save's objects are packed and unpacked. Saving gathers them and deflates them in one
// step at the end into one zlib stream at level 6, which the target gets in pieces of at most
// 1024 bytes: a whole-buffer compressor is several times faster than feeding deflate piece by
// piece, and a save is built in memory anyway. Loading inflates them once, up front, and reads
// them from memory, whatever level wrote them (earlier builds wrote the fastest level).

#include "engine/storage/input_stream.h"
#include "engine/storage/memory_input_stream.h"
#include "engine/storage/output_stream.h"

#include <cstddef>
#include <string>

// What deflates a save: libdeflate where the build has it (several times faster), zlib
// otherwise. Both write the same kind of zlib stream.
enum class SaveDeflater { kLibdeflate, kZlib };

// The deflater saves use in this build.
SaveDeflater DefaultSaveDeflater();
// False for libdeflate in a build without it.
bool IsSaveDeflaterBuilt(SaveDeflater deflater);

class GSaveDeflateStream : public GOutputStream {
public:
    explicit GSaveDeflateStream(GOutputStream* target,
                                SaveDeflater deflater = DefaultSaveDeflater())
        : mpTarget(target), mDeflater(deflater) {}
    // The append target points into the object itself.
    GSaveDeflateStream(const GSaveDeflateStream&) = delete;
    GSaveDeflateStream& operator=(const GSaveDeflateStream&) = delete;

    void BeginCompression();
    // Deflates what was gathered and writes it to the target; false when either fails.
    bool EndCompression();

    int32_t Write(const void* buffer, int32_t size, int32_t count) override;
    int32_t Seek(int32_t offset, int32_t origin) override { return mpTarget->Seek(offset, origin); }
    int32_t Tell() override { return mpTarget->Tell(); }

private:
    GOutputStream* mpTarget;
    SaveDeflater mDeflater;
    bool mbCompressing = false;
    std::string mGathered;
};

// The zlib stream of `size` bytes at `data`; empty when compression fails or `deflater` is not
// built.
std::string DeflateWhole(const void* data, std::size_t size,
                         SaveDeflater deflater = DefaultSaveDeflater());

// Appends the zlib stream at `data` inflated to `out`. False when the stream is damaged, cut
// short, or inflates past `limit` bytes.
bool InflateWhole(const char* data, std::size_t size, std::size_t limit, std::string& out);

// A save file's bytes as a stream whose readers can be moved, after the header, onto the
// objects' inflated copy (which holds the header's bytes too, so positions stay the file's).
class GSaveInputStream : public GInputStream {
public:
    explicit GSaveInputStream(const std::string& file) : mFile(file.data(), int32_t(file.size())) {
        mpMemoryView = &mFile;
    }
    // The current stream points into the object itself.
    GSaveInputStream(const GSaveInputStream&) = delete;
    GSaveInputStream& operator=(const GSaveInputStream&) = delete;

    // Goes on at the same position in `unpacked`, which the stream does not own.
    void SwitchTo(const std::string& unpacked);

    int32_t Read(void* buffer, int32_t size, int32_t count) override {
        return mpCurrent->Read(buffer, size, count);
    }
    int32_t ReadLine(char* buffer, int32_t bufferSize) override {
        return mpCurrent->ReadLine(buffer, bufferSize);
    }
    int32_t Seek(int32_t offset, int32_t origin) override {
        return mpCurrent->Seek(offset, origin);
    }
    int32_t GetSize() override { return mpCurrent->GetSize(); }
    int32_t Tell() override { return mpCurrent->Tell(); }

private:
    GMemoryInputStream mFile;
    GMemoryInputStream mUnpacked{nullptr, 0};
    GMemoryInputStream* mpCurrent = &mFile;
};
