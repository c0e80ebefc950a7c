#pragma once
// The byte layout of Vorn resource archives (".vrn"): header, section table, directories
// (`DDir`), sorted name indexes (`SrtA`), path tables (`Path`) and data blocks (`Data`).
// All integers are little-endian. The reader and the packer in tools/ share these numbers.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace vorn {

// A section kind is four letters read from the most significant byte down.
constexpr uint32_t FourCC(char a, char b, char c, char d) {
    return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) |
           (uint32_t(uint8_t(c)) << 8) | uint32_t(uint8_t(d));
}

constexpr uint32_t kMagic1 = 0x21355154; // "TQ5!"
constexpr uint32_t kMagic2 = 0x6E726F56; // "Vorn"
constexpr uint32_t kKindDDir = FourCC('D', 'D', 'i', 'r');
constexpr uint32_t kKindSrtA = FourCC('S', 'r', 't', 'A');
constexpr uint32_t kKindPath = FourCC('P', 'a', 't', 'h');
constexpr uint32_t kKindData = FourCC('D', 'a', 't', 'a');

// The reader looks at this many leading bytes; a shorter file is not an archive.
constexpr uint32_t kProbeSize = 272;

// Header fields.
constexpr uint32_t kHeaderRequiredSize = 16;
constexpr uint32_t kHeaderSectionTable = 20;
constexpr uint32_t kHeaderPatchLevel = 28;
constexpr uint32_t kHeaderArchiveId = 32;
constexpr uint32_t kHeaderBuildTime = 36;
constexpr uint32_t kHeaderSize = 52;

// Section entries.
constexpr uint32_t kSectionEntrySize = 28;
constexpr uint32_t kSectionKind = 0;
constexpr uint32_t kSectionMinor = 4;
constexpr uint32_t kSectionMajor = 6;
constexpr uint32_t kSectionId = 8;
constexpr uint32_t kSectionBlockSize = 16;
constexpr uint32_t kSectionBlockOffset = 20;
constexpr uint32_t kSectionHeaderEnd = 24;

// Directory block.
constexpr uint32_t kDirDataArchive = 0;
constexpr uint32_t kDirDataArchiveSize = 32;
constexpr uint32_t kDirId = 32;
constexpr uint32_t kDirName = 36;
constexpr uint32_t kDirNameSize = 40;
constexpr uint32_t kDirDataSection = 76;
constexpr uint32_t kDirCount = 80;
constexpr uint32_t kDirOffsets = 84;
// Minor versions above this one carry the disc number and default priority trailer.
constexpr uint16_t kDirTrailerMinor = 1;

// Entry records.
constexpr uint32_t kEntryStoredSize = 0;
constexpr uint32_t kEntryDataOffset = 4;
constexpr uint32_t kEntryKind = 12;
constexpr uint32_t kEntryCompression = 13;
constexpr uint32_t kEntryNameLength = 14;
constexpr uint32_t kEntryName = 15;

// Sorted name index block and its records.
constexpr uint32_t kSortDirId = 0;
constexpr uint32_t kSortCount = 4;
constexpr uint32_t kSortOffsets = 12;
constexpr uint32_t kSortRecordEntry = 0;
constexpr uint32_t kSortRecordName = 5;

// Compressed entry data starts with the uncompressed and the compressed size.
constexpr uint32_t kPackedPrefix = 8;

enum EntryKind : uint8_t { kEntryStored = 0, kEntryLoose = 1, kEntryHidden = 2 };
enum Compression : uint8_t { kCompressNone = 0, kCompressZlib = 1, kCompressLzo = 2 };
enum PatchLevel : uint32_t { kFactory = 0, kPatch = 1, kCustomLow = 2, kCustomHigh = 3 };

// A Windows SYSTEMTIME: the build time of an archive.
struct BuildTime {
    uint16_t year = 0, month = 0, dayOfWeek = 0, day = 0;
    uint16_t hour = 0, minute = 0, second = 0, millisecond = 0;
};

// Negative, zero or positive as a is earlier than, equal to or later than b; the day of the
// week takes no part.
int CompareBuildTime(const BuildTime& a, const BuildTime& b);

inline uint16_t ReadU16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}
inline uint32_t ReadU32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline void WriteU16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void WriteU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        p[i] = uint8_t(v >> (8 * i));
    }
}

BuildTime ReadBuildTime(const uint8_t* p);
void WriteBuildTime(uint8_t* p, const BuildTime& t);

// Four-letter text of a section kind or directory id, from the most significant byte down,
// or in memory order.
std::string KindText(uint32_t kind, bool memoryOrder = false);

// The archive library's enumeration names; "" for a value out of range.
const char* ErrorKindName(int kind);
const char* WarningKindName(int kind);
const char* PatchLevelName(int level);
const char* ProgressStageName(int stage);

// Archive id from a name: CRC-32 of its characters XORed with a caller's value.
uint32_t MakeArchiveId(const std::string& name, uint32_t salt);
// A new archive id: CRC-32 of a fresh unique identifier's 16 bytes, or MakeArchiveId(name,
// salt) when none can be made.
uint32_t MakeNewArchiveId(const std::string& name, uint32_t salt);

// Turns offsets stored in a block into addresses: `table` is {u32 group count, u32 single
// count, group count x {u32 count, u32 offset}, single count x u32 offset}; `base` is added to
// `count` consecutive u32 at each group's offset and to the u32 at each single offset.
// Addresses are 32-bit in this layout, so the caller supplies the base that fits them. False,
// with the block untouched, when the table is short or names anything outside the block.
bool RelocateBlock(uint8_t* block, size_t blockSize, const uint8_t* table, size_t tableSize,
                   uint32_t base);

} // namespace vorn
