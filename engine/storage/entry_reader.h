#pragma once
// The object behind one open archive entry: it keeps the read position, decodes compressed
// entries into memory (incrementally for zlib, at once for LZO when the entry opens) or, when a
// zlib entry is read whole, straight into the reader's buffer, and hands out regions.

#include "engine/storage/data_source.h"
#include "engine/storage/data_view.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class EntryDecoder;
class EntryRegion;

class EntryReader : public DataSourceUser, public std::enable_shared_from_this<EntryReader> {
public:
    enum DecodeKind { kDecodeNone = 0, kDecodeZlib = 1, kDecodeLzo = 2, kDecodeCopy = 3 };

    EntryReader(std::shared_ptr<DataSource> source, std::string name, std::string path,
                uint32_t offset, uint32_t size);
    ~EntryReader() override;

    int AddUser() { return ++mUserCount; }
    int ReleaseUser() { return mUserCount > 0 ? --mUserCount : 0; }
    int GetUserCount() const { return mUserCount; }
    uint16_t GetSerial() const { return mSerial; }

    // Throws ArchiveReadError with the format's fixed text on damaged data.
    void StartDecoding(int kind, bool decodeNow);
    bool IsDecoding() const { return mpDecoder != nullptr; }
    void EnsureAvailable(uint32_t offset, uint32_t length);
    void DecodeAll() { EnsureAvailable(0, GetSize()); }

    // A compressed entry read whole at once, before any of it was decoded, goes straight into
    // `buffer`. On damaged data the read throws (ArchiveReadError, the format's text) and leaves
    // the position where it was; `buffer` may then hold part of the entry but nothing past the
    // entry's size is written, and a read again throws again.
    int Read(void* buffer, int length);
    int ReadLine(char* buffer, int bufferSize);
    int Seek(int offset, int origin);
    int Tell() const { return int(mPosition); }
    uint32_t GetSize() const { return mSize; }

    std::shared_ptr<EntryRegion> MapRegion(int offset, int length);
    void RemoveRegion(EntryRegion* region);
    bool HasRegions() const { return !mRegions.empty(); }

    const std::shared_ptr<DataSource>& GetSource() const { return mpSource; }
    const std::shared_ptr<DataSource>& GetPackedSource() const { return mpPackedSource; }
    const std::string& GetName() const { return mName; }
    const std::string& GetPath() const { return mPath; }
    uint32_t GetBaseOffset() const { return mBaseOffset; }
    // The entry and its archive as error texts name them.
    std::string Where() const;

    void Unmap() override {}

private:
    void FinishDecoding();
    // A zlib entry into a caller's buffer of its whole size; false where it cannot go that way.
    bool DecodeWholeInto(uint8_t* out);
    const uint8_t* Data();

    int mUserCount = 0;
    uint16_t mSerial;
    int mDecodeKind = kDecodeNone;
    std::shared_ptr<DataSource> mpSource;
    std::vector<EntryRegion*> mRegions;
    DataView mEntryView;
    std::string mName;
    std::string mPath;
    uint32_t mBaseOffset;
    uint32_t mSize;
    uint32_t mPosition = 0;
    std::shared_ptr<DataSource> mpPackedSource;
    DataView mPackedView;
    // The packed bytes were moved off the archive into memory of their own (a whole read).
    bool mbPackedKept = false;
    uint32_t mAvailable = 0;
    std::unique_ptr<EntryDecoder> mpDecoder;
};

// One mapped window of an entry.
class EntryRegion {
public:
    EntryRegion(std::shared_ptr<EntryReader> owner, DataSource* source, uint32_t offset,
                uint32_t length);
    ~EntryRegion();

    uint16_t GetSerial() const { return mSerial; }
    uint32_t GetLength() const { return mView.GetLength(); }
    uint8_t* GetData() { return mView.GetData(); }
    DataView& GetView() { return mView; }
    const std::shared_ptr<EntryReader>& GetOwner() const { return mpOwner; }
    // Detaches the region from its reader (the reader's user goes).
    void Release();

private:
    uint16_t mSerial;
    std::shared_ptr<EntryReader> mpOwner;
    DataView mView;
};

// The largest entry the reader decodes into memory, and the ratio above which a declared
// size is a lie (zlib cannot expand more than about 1032 to 1).
constexpr uint64_t kMaxDecodedEntry = 1ull << 30;
