#include "engine/storage/entry_reader.h"

#include "engine/storage/archive_error.h"
#include "engine/storage/compression.h"
#include "engine/storage/copy_line.h"
#include "engine/storage/vorn_format.h"

#include <zlib.h>
#if TQ5_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

uint16_t NextSerial(std::atomic<uint16_t>& counter) {
    uint16_t serial = ++counter;
    while (serial == 0) {
        serial = ++counter;
    }
    return serial;
}

std::atomic<uint16_t> gReaderSerial{0};
std::atomic<uint16_t> gRegionSerial{0};

constexpr uint32_t kZlibPiece = 10240;
constexpr uint32_t kCopyPiece = 51200;

} // namespace

class EntryDecoder {
public:
    virtual ~EntryDecoder() = default;
    // Decodes into `out`, the entry's own memory, until at least `target` bytes exist (or the
    // end); returns the bytes available. The memory is asked for only here, on first need.
    virtual uint32_t Fill(uint8_t* out, uint32_t target) = 0;
    // Decodes the whole entry into `out` (a caller's buffer of the declared size) in one pass
    // and leaves the decoder as it was, so the entry's own memory can still be filled later;
    // false where this decoder cannot. Throws on damaged data.
    virtual bool DecodeWholeInto(uint8_t*) { return false; }
    // The packed bytes moved to `in` (the same bytes at another address).
    void MoveInput(const uint8_t* in) { mpIn = in; }

protected:
    explicit EntryDecoder(const uint8_t* in) : mpIn(in) {}

    const uint8_t* mpIn;
};

namespace {

class ZlibEntryDecoder : public EntryDecoder {
public:
    ZlibEntryDecoder(const uint8_t* in, uint32_t inSize, uint32_t outSize,
                     const EntryReader& reader)
        : EntryDecoder(in), mInSize(inSize), mOutSize(outSize), mReader(reader) {
        UseEngineAllocator(mStream);
        if (inflateInit(&mStream) != Z_OK) {
            Fail();
        }
    }
    ~ZlibEntryDecoder() override { inflateEnd(&mStream); }

    uint32_t Fill(uint8_t* out, uint32_t target) override {
        target = std::min(target, mOutSize);
        if (mProduced == 0 && target == mOutSize) {
            mConsumed = InflateWholeInto(out);
            mProduced = mOutSize;
            mbEnded = true;
            return mProduced;
        }
        while (mProduced < target) {
            const uint32_t piece = std::min(kZlibPiece, mInSize - mConsumed);
            if (piece == 0) {
                Fail();
            }
            const int result = Inflate(piece, out + mProduced, mOutSize - mProduced);
            if (result == Z_STREAM_END) {
                // The stream must deliver exactly the declared size.
                if (mProduced != mOutSize) {
                    Fail();
                }
                mbEnded = true;
                break;
            }
            if (mConsumed == mInSize) {
                Fail();
            }
        }
        if (mProduced == mOutSize && !mbEnded) {
            // Everything declared is out: the stream must end here, not hold more.
            uint8_t extra = 0;
            const uint32_t before = mProduced;
            if (Inflate(mInSize - mConsumed, &extra, 1) != Z_STREAM_END || mProduced != before) {
                Fail();
            }
            mProduced = before;
            mbEnded = true;
        }
        return mProduced;
    }

    bool DecodeWholeInto(uint8_t* out) override {
        if (mProduced != 0) {
            return false;
        }
        InflateWholeInto(out);
        return true;
    }

private:
    // The whole stream in one call, by libdeflate where the build has it: it must deliver
    // exactly the declared size and end there, as the piecewise path demands; nothing past the
    // declared size is written. Gives the bytes of input it used; the stream is left as it was.
    uint32_t InflateWholeInto(uint8_t* out) {
#if TQ5_HAVE_LIBDEFLATE
        struct Free {
            void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
        };
        // One per thread: it holds some 10 KB of tables, made once rather than per entry.
        thread_local std::unique_ptr<libdeflate_decompressor, Free> decompressor(
            libdeflate_alloc_decompressor());
        if (decompressor) {
            // Bytes after the stream's end are left unread, as zlib leaves them.
            size_t consumed = 0, produced = 0;
            if (libdeflate_zlib_decompress_ex(decompressor.get(), mpIn, mInSize, out, mOutSize,
                                              &consumed, &produced) != LIBDEFLATE_SUCCESS ||
                produced != mOutSize) {
                Fail();
            }
            return uint32_t(consumed);
        }
#endif
        mStream.next_in = const_cast<Bytef*>(mpIn);
        mStream.avail_in = mInSize;
        mStream.next_out = out;
        mStream.avail_out = mOutSize;
        const int result = inflate(&mStream, Z_FINISH);
        const uint32_t consumed = mInSize - mStream.avail_in;
        const bool whole = result == Z_STREAM_END && mStream.avail_out == 0;
        inflateReset(&mStream);
        if (!whole) {
            Fail();
        }
        return consumed;
    }

    // One inflate call; a library error, or a call that uses no input, is a damaged stream.
    int Inflate(uint32_t inBytes, uint8_t* out, uint32_t outBytes) {
        mStream.next_in = const_cast<Bytef*>(mpIn + mConsumed);
        mStream.avail_in = inBytes;
        mStream.next_out = out;
        mStream.avail_out = outBytes;
        const int result = inflate(&mStream, Z_NO_FLUSH);
        const uint32_t used = inBytes - mStream.avail_in;
        mConsumed += used;
        mProduced += outBytes - mStream.avail_out;
        if ((result != Z_OK && result != Z_STREAM_END) || (result == Z_OK && used == 0)) {
            Fail();
        }
        return result;
    }

    [[noreturn]] void Fail() const {
        throw ArchiveReadError(kZlibCorruptText, mReader.Where());
    }

    bool mbEnded = false;
    z_stream mStream{};
    uint32_t mInSize;
    uint32_t mOutSize;
    uint32_t mConsumed = 0;
    uint32_t mProduced = 0;
    const EntryReader& mReader;
};

// LZO has no streaming form: the whole entry is decoded in one pass (when the entry opens).
class LzoEntryDecoder : public EntryDecoder {
public:
    LzoEntryDecoder(const uint8_t* in, uint32_t inSize, uint32_t outSize, const EntryReader& reader)
        : EntryDecoder(in), mInSize(inSize), mOutSize(outSize), mReader(reader) {}

    uint32_t Fill(uint8_t* out, uint32_t) override {
        if (!mbDone) {
            if (LzoDecompress(out, int(mOutSize), mpIn, int(mInSize)) != int(mOutSize)) {
                throw ArchiveReadError(kLzoCorruptText, mReader.Where());
            }
            mbDone = true;
        }
        return mOutSize;
    }

private:
    uint32_t mInSize;
    uint32_t mOutSize;
    const EntryReader& mReader;
    bool mbDone = false;
};

class CopyEntryDecoder : public EntryDecoder {
public:
    CopyEntryDecoder(const uint8_t* in, uint32_t size) : EntryDecoder(in), mSize(size) {}

    uint32_t Fill(uint8_t* out, uint32_t target) override {
        target = std::min(target, mSize);
        while (mCopied < target) {
            const uint32_t piece = std::min(kCopyPiece, mSize - mCopied);
            std::memcpy(out + mCopied, mpIn + mCopied, piece);
            mCopied += piece;
        }
        return mCopied;
    }

private:
    uint32_t mSize;
    uint32_t mCopied = 0;
};

} // namespace

EntryReader::EntryReader(std::shared_ptr<DataSource> source, std::string name, std::string path,
                         uint32_t offset, uint32_t size)
    : mSerial(NextSerial(gReaderSerial)), mpSource(std::move(source)), mName(std::move(name)),
      mPath(std::move(path)), mBaseOffset(offset), mSize(size) {
    mEntryView.AttachOrEmpty(mpSource.get(), offset, size);
    mpSource->AddView(this);
}

EntryReader::~EntryReader() {
    mpDecoder.reset();
    mPackedView.Detach();
    mEntryView.Detach();
    if (mpSource) {
        mpSource->RemoveView(this);
    }
}

std::string EntryReader::Where() const {
    return "entry '" + mName + "'" + (mPath.empty() ? "" : " of '" + mPath + "'");
}

const uint8_t* EntryReader::Data() {
    return mEntryView.GetData();
}

void EntryReader::StartDecoding(int kind, bool decodeNow) {
    if (mSize == 0) {
        return;
    }
    mpPackedSource = mpSource;
    mPackedView.AttachCopy(mEntryView);
    const uint8_t* packed = mPackedView.GetData();
    if (!packed) {
        ReportStorage(true, CriticalResourceMessage(mName, mPath));
        throw ArchiveReadError(kCriticalResourceText, Where());
    }

    // The decoded bytes' memory is only named here: its buffer is allocated when the first
    // piece is decoded into it (EnsureAvailable).
    auto useMemory = [&](uint32_t bytes) {
        auto memory = std::make_shared<MemoryDataSource>(bytes);
        mpSource->RemoveView(this);
        mpSource = memory;
        mpSource->AddView(this);
        mEntryView.AttachOrEmpty(mpSource.get(), 0, bytes, true);
        mBaseOffset = 0;
        mSize = bytes;
        mPosition = 0;
    };

    if (kind == kDecodeZlib || kind == kDecodeLzo) {
        const char* text = kind == kDecodeZlib ? kZlibCorruptText : kLzoCorruptText;
        if (mSize < vorn::kPackedPrefix) {
            throw ArchiveReadError(text, Where());
        }
        const uint32_t plain = vorn::ReadU32(packed);
        const uint32_t compressed = vorn::ReadU32(packed + 4);
        if (uint64_t(mSize) != uint64_t(compressed) + vorn::kPackedPrefix) {
            throw ArchiveReadError(text, Where());
        }
        // A declared size beyond what the stream could expand to is a lie: refuse it before
        // it sets an allocation.
        if (plain > kMaxDecodedEntry || plain > uint64_t(compressed) * 1040 + 4096) {
            throw ArchiveReadError(text, Where());
        }
        if (kind == kDecodeZlib) {
            useMemory(plain);
            mDecodeKind = kDecodeZlib;
            if (plain == 0) {
                FinishDecoding();
                return;
            }
            mpDecoder = std::make_unique<ZlibEntryDecoder>(packed + vorn::kPackedPrefix, compressed,
                                                           plain, *this);
        } else {
            useMemory(plain);
            mDecodeKind = kDecodeLzo;
            if (plain == 0) {
                FinishDecoding();
                return;
            }
            mpDecoder = std::make_unique<LzoEntryDecoder>(packed + vorn::kPackedPrefix, compressed,
                                                          plain, *this);
            // Whole at once: the archive is let go of as soon as the entry is open.
            decodeNow = true;
        }
    } else if (kind == kDecodeCopy) {
        const uint32_t size = mSize;
        useMemory(size);
        mDecodeKind = kDecodeCopy;
        mpDecoder = std::make_unique<CopyEntryDecoder>(packed, size);
    } else {
        throw ArchiveReadError(kUnknownFormatText, Where());
    }
    if (decodeNow) {
        DecodeAll();
    }
}

void EntryReader::FinishDecoding() {
    mAvailable = mSize;
    mpDecoder.reset();
    mPackedView.Detach();
    mpPackedSource.reset();
    mbPackedKept = false;
}

void EntryReader::EnsureAvailable(uint32_t offset, uint32_t length) {
    if (!mpDecoder) {
        return;
    }
    const uint64_t target = std::min<uint64_t>(uint64_t(offset) + length, mSize);
    if (mAvailable >= target) {
        return;
    }
    // The packed bytes may have been unmapped when their source was closed; map them again.
    if (!mPackedView.GetData()) {
        throw ArchiveReadError(kCriticalResourceText, Where());
    }
    uint8_t* out = mEntryView.GetData();
    if (!out) {
        throw ArchiveReadError(kUnknownFormatText, Where() + ": out of memory");
    }
    mAvailable = mpDecoder->Fill(out, uint32_t(target));
    if (mAvailable >= mSize) {
        FinishDecoding();
    }
}

int EntryReader::Read(void* buffer, int length) {
    const int64_t n = std::min<int64_t>(length, int64_t(mSize) - mPosition);
    if (n <= 0) {
        return 0;
    }
    if (mpDecoder && mAvailable == 0 && mPosition == 0 && uint32_t(n) == mSize &&
        DecodeWholeInto(static_cast<uint8_t*>(buffer))) {
        mPosition = mSize;
        return int(n);
    }
    // Otherwise the whole entry is decoded into its own memory first, so the decoder, the
    // packed bytes and the archive under them are let go of at once (a disc can come out), and
    // a read after a seek back finds the bytes again.
    DecodeAll();
    const uint8_t* data = Data();
    if (!data) {
        return 0;
    }
    std::memcpy(buffer, data + mPosition, size_t(n));
    mPosition += uint32_t(n);
    return int(n);
}

bool EntryReader::DecodeWholeInto(uint8_t* out) {
    if (mDecodeKind != kDecodeZlib) {
        return false;
    }
    const uint8_t* packed = mPackedView.GetData();
    if (!packed) {
        throw ArchiveReadError(kCriticalResourceText, Where());
    }
    if (mbPackedKept) {
        return mpDecoder->DecodeWholeInto(out);
    }
    // The packed bytes, a fraction of the entry's size, move to memory of their own, so that
    // the archive is let go of as at the end of any decoding and a read after a seek back
    // decodes them again. Without that memory the entry takes the usual path.
    const uint32_t packedLength = mPackedView.GetLength();
    auto kept = std::make_shared<MemoryDataSource>(packedLength);
    DataView keptView;
    keptView.Attach(kept.get(), 0, packedLength, true);
    uint8_t* copy = keptView.GetData();
    if (!copy || !mpDecoder->DecodeWholeInto(out)) {
        return false;
    }
    std::memcpy(copy, packed, packedLength);
    mpDecoder->MoveInput(copy + vorn::kPackedPrefix);
    mPackedView.AttachCopy(keptView);
    mpPackedSource = std::move(kept);
    mbPackedKept = true;
    return true;
}

int EntryReader::ReadLine(char* buffer, int bufferSize) {
    if (bufferSize < 1 || !buffer) {
        return 0;
    }
    DecodeAll();
    const uint8_t* data = Data();
    if (!data) {
        buffer[0] = '\0';
        return 0;
    }
    const int32_t count = CopyLine(reinterpret_cast<const char*>(data) + mPosition,
                                   int64_t(mSize) - mPosition, buffer, bufferSize);
    mPosition += uint32_t(count);
    return count;
}

int EntryReader::Seek(int offset, int origin) {
    int64_t target;
    switch (origin) {
    case 0:
        target = offset;
        break;
    case 1:
        target = int64_t(mPosition) + offset;
        break;
    case 2:
        target = int64_t(mSize) - offset;
        break;
    default:
        return -1;
    }
    if (target < 0 || target > int64_t(mSize)) {
        return -1;
    }
    mPosition = uint32_t(target);
    return 0;
}

std::shared_ptr<EntryRegion> EntryReader::MapRegion(int offset, int length) {
    if (offset < 0 || uint32_t(offset) > mSize) {
        return nullptr;
    }
    if (length == -1 || length == 0) {
        length = int(mSize - uint32_t(offset));
    }
    if (length < 0 || int64_t(offset) + length > int64_t(mSize)) {
        return nullptr;
    }
    EnsureAvailable(uint32_t(offset), uint32_t(length));
    auto region = std::make_shared<EntryRegion>(shared_from_this(), mpSource.get(),
                                                mBaseOffset + uint32_t(offset), uint32_t(length));
    mRegions.push_back(region.get());
    AddUser();
    return region;
}

void EntryReader::RemoveRegion(EntryRegion* region) {
    auto it = std::find(mRegions.begin(), mRegions.end(), region);
    if (it != mRegions.end()) {
        mRegions.erase(it);
        ReleaseUser();
    }
}

EntryRegion::EntryRegion(std::shared_ptr<EntryReader> owner, DataSource* source, uint32_t offset,
                         uint32_t length)
    : mSerial(NextSerial(gRegionSerial)), mpOwner(std::move(owner)) {
    mView.AttachOrEmpty(source, offset, length);
}

EntryRegion::~EntryRegion() {
    Release();
}

void EntryRegion::Release() {
    mView.Detach();
    if (mpOwner) {
        auto owner = std::move(mpOwner);
        owner->RemoveRegion(this);
    }
}
