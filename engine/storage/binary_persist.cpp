#include "engine/storage/binary_persist.h"

#include "engine/storage/input_stream.h"
#include "engine/storage/memory_input_stream.h"
#include "engine/storage/output_stream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

GBinaryPersistWriter::GBinaryPersistWriter(GPersistSaver* saver, GOutputStream& stream)
    : GPersistWriter(saver, stream, false) {
    m_pAppendOutput = &stream;
}

void GBinaryPersistWriter::WriteString(const char* text, std::size_t length) {
    if (length > GBinaryPersistReader::kMaxStringLength)
        throw kWriteError;
    const auto stored = static_cast<uint32_t>(length);
    unsigned char prefix[4] = {
        static_cast<unsigned char>(stored), static_cast<unsigned char>(stored >> 8),
        static_cast<unsigned char>(stored >> 16), static_cast<unsigned char>(stored >> 24)};
    WriteRaw(prefix, 4);
    if (length > 0)
        WriteRaw(text, length);
    WriteRaw("", 1);
}

bool GBinaryPersistWriter::PersistString(const char*, std::string& value, bool) {
    // The text up to its first NUL, as every reader sees it.
    WriteString(value.c_str(), std::strlen(value.c_str()));
    return true;
}

bool GBinaryPersistWriter::PersistStringAlloc(const char*, char*& value, bool) {
    WriteString(value != nullptr ? value : "", value != nullptr ? std::strlen(value) : 0);
    return true;
}

bool GBinaryPersistWriter::PersistStringBuffer(const char*, char* buffer, int size, bool) {
    const std::size_t length =
        buffer != nullptr && size > 0 ? strnlen(buffer, static_cast<std::size_t>(size)) : 0;
    WriteString(buffer, length);
    return true;
}

bool GBinaryPersistWriter::TransferBytes(const char*, void* data, int size) {
    if (size > 0)
        WriteRaw(data, static_cast<std::size_t>(size));
    return true;
}

GBinaryPersistReader::GBinaryPersistReader(GPersistLoader* loader, GInputStream& stream)
    : GPersistReader(loader, stream, false) {
    m_pTakeInput = &stream;
}

void GBinaryPersistReader::Read(void* data, std::size_t size) {
    // Straight from the block in memory when there is one: a save's strings came here three
    // reads each, every one two virtual calls deep, a tenth of a binary load.
    if (GMemoryInputStream* in = GetTakeSource();
        in != nullptr && data != nullptr && size <= INT32_MAX) {
        if (!in->Take(data, static_cast<int32_t>(size)))
            throw kReadError;
        return;
    }
    char* p = static_cast<char*>(data);
    while (size > 0) {
        const auto piece = static_cast<int32_t>(std::min<std::size_t>(size, 1u << 30));
        if (m_Input.Read(p, piece, 1) != 1)
            throw kReadError;
        p += piece;
        size -= static_cast<std::size_t>(piece);
    }
}

uint32_t GBinaryPersistReader::GetCountLimit() const {
    // Every element takes at least one byte; under a stream that cannot tell its
    // remainder, elements are still read one by one, so a lie ends at the first short read.
    const int32_t remaining = m_Input.GetRemaining();
    return remaining >= 0 ? static_cast<uint32_t>(remaining) : kMaxStringLength;
}

uint32_t GBinaryPersistReader::ReadLength() {
    unsigned char bytes[4];
    Read(bytes, 4);
    const uint32_t length =
        bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    if (length > kMaxStringLength)
        throw kReadError;
    const GMemoryInputStream* in = GetTakeSource();
    const int32_t remaining = in != nullptr ? in->GetRemainingInBlock() : m_Input.GetRemaining();
    if (remaining >= 0 && length >= static_cast<uint32_t>(remaining))
        throw kReadError;
    return length;
}

void GBinaryPersistReader::ReadText(std::string& out, uint32_t length) {
    // A length from ReadLength leaves room for the text and its NUL in a block in memory:
    // the text is copied from there in one piece, with no zeros written first, and the NUL
    // passed over.
    if (GMemoryInputStream* in = GetTakeSource();
        in != nullptr && int64_t{length} < in->GetRemainingInBlock()) {
        out.assign(in->GetData() + in->Tell(), length);
        in->Seek(static_cast<int32_t>(length) + 1, 1);
        return;
    }
    constexpr std::size_t kChunk = 1u << 16;
    out.clear();
    std::size_t done = 0;
    // Grow with the data actually read, so a lying length fails before much is reserved.
    while (done < length) {
        const std::size_t piece = std::min<std::size_t>(kChunk, length - done);
        out.resize(done + piece);
        Read(out.data() + done, piece);
        done += piece;
    }
    char nul = 0;
    Read(&nul, 1);
}

bool GBinaryPersistReader::PersistString(const char*, std::string& value, bool) {
    const uint32_t length = ReadLength();
    std::string text;
    ReadText(text, length);
    value = std::move(text);
    return true;
}

bool GBinaryPersistReader::PersistStringAlloc(const char*, char*& value, bool) {
    const uint32_t length = ReadLength();
    std::string text;
    ReadText(text, length);
    delete[] value;
    value = new char[text.size() + 1];
    std::memcpy(value, text.c_str(), text.size() + 1);
    return true;
}

bool GBinaryPersistReader::PersistStringBuffer(const char*, char* buffer, int size, bool) {
    const uint32_t length = ReadLength();
    std::string text;
    ReadText(text, length);
    if (buffer != nullptr && size > 0) {
        const std::size_t kept =
            std::min<std::size_t>(text.size(), static_cast<std::size_t>(size) - 1);
        std::memcpy(buffer, text.data(), kept);
        buffer[kept] = '\0';
    }
    return true;
}

bool GBinaryPersistReader::TransferBytes(const char*, void* data, int size) {
    if (size > 0)
        Read(data, static_cast<std::size_t>(size));
    return true;
}
