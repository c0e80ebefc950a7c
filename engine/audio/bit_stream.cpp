/*
 * Packs values of 1 to 32 bits into 32-bit words and unpacks them again, over whatever byte stream
 * implements Read and Write. bitBuffer and bitCount hold the word in progress, for reading or for
 * writing but not for both at once, and bytes move only when a word is used up or full.
 * GMemoryBitStream supplies the bytes from a block that it either owns or borrows.
 */
#include "engine/audio/bit_stream.h"

#include "engine/storage/file_mgr.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {
// The low n bits (n in 0..32) without a shift by the word's width.
std::uint32_t LowBits(std::uint32_t value, int n) {
    return n >= 32 ? value : value & ((std::uint32_t{1} << n) - 1);
}
} // namespace

// Pads an unfinished word with zeros, since written bits leave only in whole words. With 5 bits
// pending, 27 zero bits complete the word and send it out.
void GBitStream::Close() {
    if (mode == 0)
        return;
    if ((mode == 2 || mode == 3) && bitCount > 0)
        WriteBits(0, 32 - bitCount);
    bitBuffer = 0;
    bitCount = 0;
    mode = 0;
}

bool GBitStream::ReadWord(std::uint32_t& word) {
    std::uint8_t b[4];
    if (Read(b, 4) != 4)
        return false;
    word = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    return true;
}

bool GBitStream::WriteWord(std::uint32_t word) {
    const std::uint8_t b[4] = {
        static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8),
        static_cast<std::uint8_t>(word >> 16), static_cast<std::uint8_t>(word >> 24)};
    return Write(b, 4) == 4;
}

// Works on bytes and passes by the bits held in either stream's bitBuffer. 10000 bytes go as two
// pieces of 4096 and one of 1808; a piece that fails is not counted in the result.
int GBitStream::CopyTo(GBitStream& other, int count) {
    std::uint8_t buffer[4096];
    int copied = 0;
    while (count - copied > 4096) {
        if (Read(buffer, 4096) != 4096 || other.Write(buffer, 4096) != 4096)
            return copied;
        copied += 4096;
    }
    const int rest = count - copied;
    if (rest > 0 && Read(buffer, rest) == rest && other.Write(buffer, rest) == rest)
        copied += rest;
    return copied;
}

bool GBitStream::ReadBit(std::uint32_t& bit) {
    if (bitCount == 0) {
        if (!ReadWord(bitBuffer))
            return false;
        bitCount = 32;
    }
    bit = bitBuffer & 1;
    bitBuffer >>= 1;
    --bitCount;
    return true;
}

// Returns n, or 0 for a bad n or when the next word cannot be read; value and the bits still held
// are then left as they were.
int GBitStream::ReadBits(std::uint32_t& value, int n) {
    if (n <= 0 || n > 32)
        return 0;
    if (bitCount == 0) {
        std::uint32_t word = 0;
        if (!ReadWord(word))
            return 0;
        value = LowBits(word, n);
        bitBuffer = n >= 32 ? 0 : word >> n;
        bitCount = 32 - n;
        return n;
    }
    if (bitCount >= n) {
        value = LowBits(bitBuffer, n);
        bitBuffer = n >= 32 ? 0 : bitBuffer >> n;
        bitCount -= n;
        return n;
    }
    const int c = bitCount;
    std::uint32_t word = 0;
    if (!ReadWord(word))
        return 0;
    const int rest = n - c;
    // The bits left in the old word are the high part of the value, matching the split in
    // WriteBits. With binary 10 left and 110 lowest in the new word, a 5-bit read gives 10110.
    value = (LowBits(bitBuffer, c) << rest) | LowBits(word, rest);
    bitBuffer = word >> rest; // rest is 1..31 here
    bitCount = 32 - rest;
    return n;
}

bool GBitStream::WriteBit(std::uint32_t bit) {
    return WriteBits(bit & 1, 1);
}

bool GBitStream::WriteBits(std::uint32_t value, int n) {
    if (n <= 0 || n > 32)
        return false;
    value = LowBits(value, n);
    // Pending bits sit at the top of bitBuffer; a new value enters at the top as the buffer
    // shifts right, so the first bits written end up lowest in the word.
    const int space = 32 - bitCount;
    if (n < space) {
        bitBuffer = (bitBuffer >> n) | (value << (32 - n));
        bitCount += n;
        return true;
    }
    // Writing 5 in 3 bits and then 1 in 29 bits gives 5 | (1 << 3) = 13. An empty buffer with n of
    // 32 is handled apart, as a shift by 32 is undefined.
    if (n == space) {
        const std::uint32_t word =
            (n >= 32 ? 0 : bitBuffer >> n) | (n >= 32 ? value : value << (32 - n));
        bitBuffer = 0;
        bitCount = 0;
        return WriteWord(word);
    }
    // Overflow: the high bits complete this word, the low bits start the next.
    const int low = n - space;
    const std::uint32_t high = value >> low;
    const std::uint32_t word = (space >= 32 ? 0 : bitBuffer >> space) | (high << (32 - space));
    // The remaining low bits are stored even if this word fails to go out, so a false result means
    // the word is lost.
    const bool ok = WriteWord(word);
    bitBuffer = LowBits(value, low) << (32 - low);
    bitCount = low;
    return ok;
}

void GMemoryBitStream::Close() {
    if (ownsBlock)
        delete[] block;
    block = nullptr;
    blockSize = 0;
    blockPos = 0;
    ownsBlock = false;
    bitBuffer = 0;
    bitCount = 0;
    mode = 0;
}

int GMemoryBitStream::Tell() {
    return block ? blockPos : 0;
}

// The end itself is no valid target, so an empty block refuses even 0; only reading or writing
// brings blockPos to blockSize.
bool GMemoryBitStream::Seek(int position) {
    if (!block || position < 0 || position >= blockSize)
        return false;
    blockPos = position;
    return true;
}

int GMemoryBitStream::Read(void* buffer, int count) {
    if (!block || count <= 0)
        return 0;
    count = std::min(count, blockSize - blockPos);
    std::memcpy(buffer, block + blockPos, static_cast<std::size_t>(count));
    blockPos += count;
    return count;
}

int GMemoryBitStream::Write(const void* buffer, int count) {
    if (!block || count <= 0)
        return 0;
    count = std::min(count, blockSize - blockPos);
    std::memcpy(block + blockPos, buffer, static_cast<std::size_t>(count));
    blockPos += count;
    return count;
}

bool GMemoryBitStream::Allocate(int count) {
    Close();
    if (count < 0)
        return false;
    // The block is zeroed and has one byte more than blockSize tells. Running out of memory gives
    // false, not an exception.
    block = new (std::nothrow) std::uint8_t[static_cast<std::size_t>(count) + 1]();
    if (!block)
        return false;
    blockSize = count;
    ownsBlock = true;
    return true;
}

bool GMemoryBitStream::OpenFromStream(GBitStream& stream, int count) {
    if (!Allocate(count) || stream.Read(block, count) != count)
        return false;
    mode = 1;
    return true;
}

bool GMemoryBitStream::OpenFromFile(std::uint32_t fileHandle, int count) {
    if (!Allocate(count) || !gFileMgr || gFileMgr->Read(fileHandle, block, count, 1) != 1)
        return false;
    mode = 1;
    return true;
}

bool GMemoryBitStream::Attach(void* pointer, int size, bool owns, int m) {
    Close();
    if (!pointer) {
        Allocate(size);
    } else {
        block = static_cast<std::uint8_t*>(pointer);
        blockSize = size;
        // An owned pointer must come from new std::uint8_t[], because Close frees it with
        // delete[].
        ownsBlock = owns;
    }
    blockPos = 0;
    // Set last, since Close, also called inside Allocate, puts the mode back to 0.
    mode = m;
    return true;
}

// Growing moves the data to a new owned block with a zeroed tail and leaves borrowed memory to its
// owner, so older copies of the block pointer no longer apply. Shrinking only lowers blockSize:
// from position 80, a resize to 50 moves blockPos to 49.
void GMemoryBitStream::Resize(int size) {
    if (size < 0)
        return;
    if (size > blockSize) {
        auto* bigger = new std::uint8_t[static_cast<std::size_t>(size)]();
        if (block)
            std::memcpy(bigger, block, static_cast<std::size_t>(blockSize));
        if (ownsBlock)
            delete[] block;
        block = bigger;
        ownsBlock = true;
    }
    blockSize = size;
    if (blockPos > size)
        blockPos = size > 0 ? size - 1 : 0;
}
