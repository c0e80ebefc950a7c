/*
 * Helpers for the fields, names and ids of Vorn archives, and for rebasing a loaded block. The
 * functions keep no state between calls and work on the caller's buffers. Build times are read and
 * written as eight consecutive 16-bit fields, and compared separately by value. The relocation
 * step checks its table and reports failure through its result, while the byte readers and writers
 * take no size, so their callers must supply enough room.
 */
#include "engine/storage/vorn_format.h"

#include "platform/os/guid.h"

#include <zlib.h>

#include <iterator>

namespace vorn {

int CompareBuildTime(const BuildTime& a, const BuildTime& b) {
    // The day of the week is left out because it follows from the date; two times that differ only
    // there compare equal. The order runs from year down to millisecond, so the first difference
    // decides.
    const uint16_t left[] = {a.year, a.month, a.day, a.hour, a.minute, a.second, a.millisecond};
    const uint16_t right[] = {b.year, b.month, b.day, b.hour, b.minute, b.second, b.millisecond};
    for (size_t i = 0; i < std::size(left); ++i) {
        if (left[i] != right[i]) {
            return left[i] < right[i] ? -1 : 1;
        }
    }
    return 0;
}

BuildTime ReadBuildTime(const uint8_t* p) {
    BuildTime t;
    t.year = ReadU16(p);
    t.month = ReadU16(p + 2);
    t.dayOfWeek = ReadU16(p + 4);
    t.day = ReadU16(p + 6);
    t.hour = ReadU16(p + 8);
    t.minute = ReadU16(p + 10);
    t.second = ReadU16(p + 12);
    t.millisecond = ReadU16(p + 14);
    return t;
}

void WriteBuildTime(uint8_t* p, const BuildTime& t) {
    const uint16_t fields[] = {t.year, t.month,  t.dayOfWeek, t.day,
                               t.hour, t.minute, t.second,    t.millisecond};
    for (size_t i = 0; i < std::size(fields); ++i) {
        WriteU16(p + 2 * i, fields[i]);
    }
}

std::string KindText(uint32_t kind, bool memoryOrder) {
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i) {
        // For 0x41424344 the text is "ABCD" by default, highest byte first, and "DCBA" in memory
        // order.
        const int shift = memoryOrder ? 8 * i : 24 - 8 * i;
        text[size_t(i)] = char((kind >> shift) & 0xFF);
    }
    return text;
}

namespace {
template <size_t N> const char* NameOf(const char* const (&names)[N], int value) {
    // An out-of-range value gives an empty string, not null, so callers can print the result
    // unchecked.
    return value >= 0 && size_t(value) < N ? names[value] : "";
}
} // namespace

const char* ErrorKindName(int kind) {
    static const char* const names[] = {"Duplicate", "Not Found", "Access Error"};
    return NameOf(names, kind);
}

const char* WarningKindName(int kind) {
    static const char* const names[] = {"Time Mismatch",      "Compression Failure",
                                        "Compression Wasted", "Filter-Specific Warning",
                                        "Filter Aborted",     "Scanner Aborted"};
    return NameOf(names, kind);
}

const char* PatchLevelName(int level) {
    static const char* const names[] = {"Factory", "Patch", "CustomLow", "CustomHigh"};
    return NameOf(names, level);
}

const char* ProgressStageName(int stage) {
    static const char* const names[] = {
        "Streaming",         "Mapping Input",       "Applying Filters", "Filtering",    "Scanning",
        "Converting Format", "Generating Checksum", "Writing Output",   "End Streaming"};
    return NameOf(names, stage);
}

uint32_t MakeArchiveId(const std::string& name, uint32_t salt) {
    const auto crc = crc32(0L, reinterpret_cast<const Bytef*>(name.data()), uInt(name.size()));
    // The same name and salt give the same id again, and different salts keep equal names apart.
    return uint32_t(crc) ^ salt;
}

uint32_t MakeNewArchiveId(const std::string& name, uint32_t salt) {
    uint8_t guid[16];
    // Name and salt matter only when no GUID can be made; otherwise each call gives a fresh id.
    if (!plat::CreateGuid(guid))
        return MakeArchiveId(name, salt);
    return uint32_t(crc32(0L, guid, uInt(sizeof guid)));
}

bool RelocateBlock(uint8_t* block, size_t blockSize, const uint8_t* table, size_t tableSize,
                   uint32_t base) {
    if (tableSize < 8)
        return false;
    const uint64_t groups = ReadU32(table);
    const uint64_t singles = ReadU32(table + 4);
    // The table holds two counts, then a (count, offset) pair per group, then the single offsets.
    // One group and two singles need 8 + 8 + 8 = 24 bytes. The 64-bit counts keep this sum from
    // wrapping.
    if (8 + groups * 8 + singles * 4 > tableSize)
        return false;
    const auto inside = [&](uint64_t offset, uint64_t count) {
        // Testing the offset first keeps the subtraction from wrapping, and dividing avoids
        // overflow in count * 4. With a 16-byte block, offset 8 allows two words.
        return offset <= blockSize && count <= (blockSize - offset) / 4;
    };
    // Everything is checked before anything changes, so a bad table leaves the block as it was.
    for (uint64_t g = 0; g < groups; ++g)
        if (!inside(ReadU32(table + 8 + g * 8 + 4), ReadU32(table + 8 + g * 8)))
            return false;
    for (uint64_t i = 0; i < singles; ++i)
        if (!inside(ReadU32(table + 8 + groups * 8 + i * 4), 1))
            return false;
    const auto add = [&](uint64_t offset) {
        // The sum wraps at 32 bits, and a word listed twice gets the base twice.
        WriteU32(block + offset, ReadU32(block + offset) + base);
    };
    for (uint64_t g = 0; g < groups; ++g) {
        const uint64_t count = ReadU32(table + 8 + g * 8);
        const uint64_t offset = ReadU32(table + 8 + g * 8 + 4);
        for (uint64_t k = 0; k < count; ++k)
            add(offset + k * 4);
    }
    for (uint64_t i = 0; i < singles; ++i)
        add(ReadU32(table + 8 + groups * 8 + i * 4));
    return true;
}

} // namespace vorn
