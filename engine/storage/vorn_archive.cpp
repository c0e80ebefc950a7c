/*
 * Opens a Vorn archive, checks its header, section table and index blocks, and answers name
 * lookups from mapped views of those blocks. Open runs ReadStructure, keeps the result on the
 * first success and on later opens only renews the mappings after comparing the bytes. Lookup
 * turns a name into an entry offset, ReadEntry turns that offset into sizes, kind and path, and
 * FindDataSection gives the block offset of a data section. The readers do few checks of their
 * own, because CheckDirectory and CheckSortIndex have tested the offsets at each open.
 */
#include "engine/storage/vorn_archive.h"

#include "engine/storage/archive_error.h"
#include "platform/os/file.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string_view>

using namespace vorn;

// What one pass over the file yields. Open holds it apart from the members until it is accepted,
// so a rejected file does not overwrite what an earlier open stored.
struct VornArchive::Structure {
    uint32_t patchLevel = 0;
    uint32_t archiveId = 0;
    BuildTime buildTime;
    std::string table;
    std::vector<Section> sections;
};

namespace {

// One mapped window; views start at a multiple of the allocation granularity.
struct Window {
    std::shared_ptr<plat::MappedView> map;
    uint32_t delta = 0;
};

std::string_view NameAt(const uint8_t* p, size_t length) {
    return {reinterpret_cast<const char*>(p), length};
}

// A NUL-terminated text inside a fixed field; false when the field holds no NUL.
bool FixedText(const uint8_t* p, size_t width, std::string& out) {
    for (size_t i = 0; i < width; ++i) {
        if (p[i] == 0) {
            out.assign(reinterpret_cast<const char*>(p), i);
            return true;
        }
    }
    return false;
}

} // namespace

const uint8_t* VornArchive::Section::Data() const {
    // The view starts at a rounded-down offset, so delta leads to the block's first byte. The
    // result is null while the section is unmapped, as after Close, and pointers taken before that
    // are dead.
    return map && map->IsMapped() ? static_cast<const uint8_t*>(map->Data()) + delta : nullptr;
}

VornArchive::VornArchive(std::string directory, std::string fileName)
    : FileDataSource(std::move(directory), std::move(fileName)) {}

VornArchive::~VornArchive() {
    CloseSource();
}

// Always returns false, so a check can record its reason and fail in one statement.
bool VornArchive::Reject(const std::string& why) {
    mError = "'" + GetFullPath() + "' is not a usable Vorn archive: " + why;
    return false;
}

// The first success fills the section list, the name indexes and the directory names. Later opens
// keep those and only replace the mappings, so section numbers stored in the indexes stay valid.
bool VornArchive::Open(uint32_t& size) {
    if (!FileDataSource::Open(size)) {
        mError = "cannot open '" + GetFullPath() + "'";
        return false;
    }
    Structure read;
    bool ok = ReadStructure(size, read);
    if (ok && mbStructureRead) {
        // The table text holds the raw header and the raw section entries, so a change in either
        // is noticed even if the archive id stayed the same.
        if (read.archiveId != mArchiveId || read.table != mSectionTable) {
            ok = Reject("the archive changed since it was first opened");
        }
    }
    if (!ok) {
        FileDataSource::Close();
        return false;
    }
    if (!mbStructureRead) {
        mPatchLevel = read.patchLevel;
        mArchiveId = read.archiveId;
        mBuildTime = read.buildTime;
        mSectionTable = read.table;
        mSections = std::move(read.sections);
        // Name indexes: a SrtA ranks above a DDir; of two SrtA for one id the first stays.
        for (int i = 0; i < int(mSections.size()); ++i) {
            const auto& s = mSections[size_t(i)];
            const uint8_t* block = s.Data();
            if (s.kind == kKindPath && mFirstPath < 0) {
                mFirstPath = i;
            }
            if (s.kind != kKindDDir && s.kind != kKindSrtA) {
                continue;
            }
            const bool sorted = s.kind == kKindSrtA;
            // A sorted index names the directory it serves inside its block, whereas a directory
            // is found by the id in its section entry.
            const uint32_t id = sorted ? ReadU32(block + kSortDirId) : s.id;
            auto it = mIndexes.find(id);
            // A sorted index replaces a plain directory already noted for the id, whichever comes
            // first in the file. A second one for the same id finds sorted set and is ignored.
            if (it == mIndexes.end() || (sorted && !it->second.sorted)) {
                mIndexes[id] = NameIndex{id, i, -1, sorted};
            }
        }
        for (auto it = mIndexes.begin(); it != mIndexes.end();) {
            auto& index = it->second;
            // Pairs the index with the first directory section of the same id. This needs the full
            // section list, as a sorted index may precede its directory.
            for (int i = 0; i < int(mSections.size()); ++i) {
                if (mSections[size_t(i)].kind == kKindDDir && mSections[size_t(i)].id == index.id) {
                    index.directory = i;
                    break;
                }
            }
            if (index.directory < 0) {
                it = mIndexes.erase(it); // an index of no directory serves nothing
                continue;
            }
            if (index.sorted && !CheckSortIndex(mSections[size_t(index.section)],
                                                mSections[size_t(index.directory)])) {
                // With the lists emptied and mbStructureRead still false, the next Open reads the
                // structure afresh.
                mSections.clear();
                mIndexes.clear();
                FileDataSource::Close();
                return false;
            }
            ++it;
        }
        for (const auto& s : mSections) {
            if (s.kind == kKindDDir) {
                std::string name;
                FixedText(s.Data() + kDirName, kDirNameSize, name);
                mDirectoryNames[ReadU32(s.Data() + kDirId)] = name;
            }
        }
        mbStructureRead = true;
    } else {
        // Equal table bytes mean the same sections in the same order, so the lists can be paired
        // by position.
        for (size_t i = 0; i < mSections.size(); ++i) {
            mSections[i].map = std::move(read.sections[i].map);
            mSections[i].delta = read.sections[i].delta;
        }
        // The blocks were checked at the first open; the file may have been replaced since.
        for (const auto& [id, index] : mIndexes) {
            (void)id;
            if (!CheckDirectory(mSections[size_t(index.directory)]) ||
                (index.sorted && !CheckSortIndex(mSections[size_t(index.section)],
                                                 mSections[size_t(index.directory)]))) {
                Close();
                return false;
            }
        }
    }
    return true;
}

// Releases the views but keeps the section list and indexes, so GetIndexIds and FindDataSection
// still answer while the file is closed.
void VornArchive::Close() {
    for (auto& s : mSections) {
        s.map.reset();
    }
    FileDataSource::Close();
}

// Works from the outside in: header, section count, section table, then each block. Each range is
// compared with the file size before it is mapped, and the first failure ends the pass with its
// reason in mError.
bool VornArchive::ReadStructure(uint32_t fileSize, Structure& out) {
    if (fileSize < kProbeSize) {
        return Reject("shorter than 272 bytes");
    }
    auto mapWindow = [&](uint32_t offset, uint32_t length, Window& window) {
        const auto granularity = uint32_t(plat::AllocationGranularity());
        // Rounds down to where a view may start. With a granularity of 65536, offset 70000 gives
        // start 65536 and delta 4464, and a length of 100 needs a span of 4564.
        const uint32_t start = offset - offset % granularity;
        window.delta = offset - start;
        window.map = std::make_shared<plat::MappedView>();
        const size_t span = size_t(length) + window.delta;
        for (int attempt = 0; attempt < 2; ++attempt) {
            int error = 0;
            const auto result = MapRange(start, span, false, *window.map, error);
            if (result == kMapped) {
                return true;
            }
            // One more attempt is made, and only if address space ran out and some could be
            // released. Any other failure is reported at once.
            if (result == kOutOfAddressSpace && attempt == 0 && ReleaseAddressSpace()) {
                continue;
            }
            char text[96];
            std::snprintf(text, sizeof text, "Failed to map view (offset 0x%08X, size %d) of ",
                          offset, int(length));
            char code[16];
            std::snprintf(code, sizeof code, "0x%08X", unsigned(error));
            ReportStorage(true, text + std::string("vorn file '") + GetFullPath() +
                                    "' - error code " + code + " ('" + plat::ErrorText(error) +
                                    "'). You should reboot your machine.\n");
            return false;
        }
        return false;
    };

    Window probe;
    if (!mapWindow(0, kProbeSize, probe)) {
        return Reject("the header cannot be mapped");
    }
    const uint8_t* head = static_cast<const uint8_t*>(probe.map->Data()) + probe.delta;
    if (ReadU32(head) != kMagic1 || ReadU32(head + 4) != kMagic2) {
        return Reject("wrong magic words");
    }
    const uint32_t tableOffset = ReadU32(head + kHeaderSectionTable);
    // The sum is made in 64 bits, as an offset near the 32-bit limit would wrap to a small number
    // and pass.
    if (uint64_t(tableOffset) + 4 > fileSize) {
        return Reject("the section table lies beyond the end of the file");
    }
    // The required size is read as signed, so a stored value with the top bit set counts as
    // negative and does not reject the file.
    if (int64_t(fileSize) < int64_t(int32_t(ReadU32(head + kHeaderRequiredSize)))) {
        return Reject("smaller than its required size");
    }
    out.patchLevel = ReadU32(head + kHeaderPatchLevel);
    out.archiveId = ReadU32(head + kHeaderArchiveId);
    out.buildTime = ReadBuildTime(head + kHeaderBuildTime);

    Window countWindow;
    // The count is mapped alone first, because the length of the table window depends on it.
    if (!mapWindow(tableOffset, 4, countWindow)) {
        return Reject("the section table cannot be mapped");
    }
    const uint32_t count =
        ReadU32(static_cast<const uint8_t*>(countWindow.map->Data()) + countWindow.delta);
    // Once this 64-bit total fits the 32-bit file size, the product count * kSectionEntrySize
    // below cannot wrap.
    const uint64_t headerLength = uint64_t(tableOffset) + 4 + uint64_t(kSectionEntrySize) * count;
    if (headerLength > fileSize) {
        return Reject("the section table runs past the end of the file");
    }
    Window table;
    if (count > 0 && !mapWindow(tableOffset + 4, count * kSectionEntrySize, table)) {
        return Reject("the section table cannot be mapped");
    }
    // With no sections there is no window, so the pointer stays null and neither the append nor
    // the loop uses it.
    const uint8_t* entries =
        count ? static_cast<const uint8_t*>(table.map->Data()) + table.delta : nullptr;
    // Copied, since the windows are unmapped when this function returns; Open compares this text
    // on later opens.
    out.table.assign(reinterpret_cast<const char*>(head), kHeaderSize);
    if (count) {
        out.table.append(reinterpret_cast<const char*>(entries), count * kSectionEntrySize);
    }

    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* e = entries + size_t(i) * kSectionEntrySize;
        Section s;
        s.kind = ReadU32(e + kSectionKind);
        s.minor = ReadU16(e + kSectionMinor);
        s.major = ReadU16(e + kSectionMajor);
        s.id = ReadU32(e + kSectionId);
        s.blockSize = ReadU32(e + kSectionBlockSize);
        s.blockOffset = ReadU32(e + kSectionBlockOffset);
        s.headerEnd = ReadU32(e + kSectionHeaderEnd);
        // Data sections are not mapped here; only their offsets are kept, which is what
        // FindDataSection needs.
        if (s.kind == kKindData) {
            s.version = 0x10000;
            if (s.headerEnd < s.blockOffset || s.headerEnd > fileSize) {
                return Reject("a data section's header lies outside the file");
            }
        } else if (s.kind == kKindDDir || s.kind == kKindSrtA || s.kind == kKindPath) {
            s.version = s.kind == kKindDDir ? 0x10002 : s.kind == kKindSrtA ? 0x10001 : 0x10000;
            if (uint64_t(s.blockOffset) + s.blockSize > fileSize) {
                return Reject("section " + std::to_string(i) + " lies beyond the end of the file");
            }
            Window block;
            // An empty block has no mapping, so Data() gives null for it. Directories and sorted
            // indexes that small are rejected below.
            if (s.blockSize > 0 && !mapWindow(s.blockOffset, s.blockSize, block)) {
                return Reject("a section cannot be mapped");
            }
            // Sharing the view keeps it mapped after the local window is gone.
            s.map = block.map;
            s.delta = block.delta;
            // Must be set before CheckDirectory, which counts the trailer's 8 bytes in the fixed
            // part.
            s.hasTrailer = s.kind == kKindDDir && s.minor > kDirTrailerMinor;
            if (s.kind == kKindDDir && !CheckDirectory(s)) {
                return false;
            }
            if (s.kind == kKindSrtA && s.blockSize < kSortOffsets) {
                return Reject("a sorted index is too short");
            }
        } else {
            // A skipped section is not stored, so indexes into mSections can differ from positions
            // in the file's table.
            continue; // unknown kinds are skipped
        }
        out.sections.push_back(std::move(s));
    }
    return true;
}

// Proves that the offsets in the block stay inside it: both fixed names, the offset list with its
// trailer, and each entry with its name. Lookup, ListNames and HasLooseEntries read without
// repeating these checks.
bool VornArchive::CheckDirectory(const Section& s) {
    const uint8_t* b = s.Data();
    const uint64_t size = s.blockSize;
    if (!b || size < kDirOffsets) {
        return Reject("a directory block is too short");
    }
    std::string text;
    if (!FixedText(b + kDirDataArchive, kDirDataArchiveSize, text) ||
        !FixedText(b + kDirName, kDirNameSize, text)) {
        return Reject("a directory name is not terminated");
    }
    const uint64_t count = ReadU32(b + kDirCount);
    // The count comes from the file, so the end is worked out in 64 bits; four times a large count
    // would not fit in 32.
    const uint64_t fixedEnd = kDirOffsets + 4 * count + (s.hasTrailer ? 8 : 0);
    if (fixedEnd > size) {
        return Reject("a directory's entry count runs past its block");
    }
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t at = ReadU32(b + kDirOffsets + 4 * i);
        if (at + kEntryName > size) {
            return Reject("an entry lies outside its directory block");
        }
        const uint64_t nameLength = b[at + kEntryNameLength];
        // One past the NUL that follows the name: a name of 5 characters ends at kEntryName + 6
        // from the entry. The NUL must be there although the length is stored too.
        uint64_t end = at + kEntryName + nameLength + 1;
        if (end > size || b[end - 1] != 0) {
            return Reject("an entry name runs past its directory block");
        }
        // A loose entry carries a 4-byte path offset right after the NUL, which ReadEntry reads.
        if (b[at + kEntryKind] == kEntryLoose && end + 4 > size) {
            return Reject("a loose entry's path offset runs past its directory block");
        }
    }
    return true;
}

// Needs a directory that has passed CheckDirectory, as it walks that offset list without testing
// it. Each record must have a terminated name and point to an entry the directory lists.
bool VornArchive::CheckSortIndex(const Section& index, const Section& directory) {
    const uint8_t* b = index.Data();
    const uint64_t size = index.blockSize;
    const uint8_t* d = directory.Data();
    if (!b || !d || size < kSortOffsets) {
        return Reject("a sorted index is too short");
    }
    const uint64_t count = ReadU32(b + kSortCount);
    if (kSortOffsets + 4 * count > size) {
        return Reject("a sorted index's count runs past its block");
    }
    // Every record must lead to an entry the directory itself lists.
    std::set<uint32_t> entries;
    const uint32_t dirCount = ReadU32(d + kDirCount);
    for (uint32_t i = 0; i < dirCount; ++i) {
        entries.insert(ReadU32(d + kDirOffsets + 4 * size_t(i)));
    }
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t at = ReadU32(b + kSortOffsets + 4 * i);
        // The extra byte leaves room for at least the NUL of an empty name.
        if (at + kSortRecordName + 1 > size) {
            return Reject("a sorted index record lies outside its block");
        }
        bool terminated = false;
        for (uint64_t p = at + kSortRecordName; p < size; ++p) {
            if (b[p] == 0) {
                terminated = true;
                break;
            }
        }
        if (!terminated || !entries.count(ReadU32(b + at + kSortRecordEntry))) {
            return Reject("a sorted index record is damaged");
        }
    }
    return true;
}

// A negative or too large section number gives null and leaves size untouched, so callers can pass
// -1 for "none" and test only the pointer.
const uint8_t* VornArchive::Block(int section, uint32_t& size) const {
    if (section < 0 || size_t(section) >= mSections.size()) {
        return nullptr;
    }
    size = mSections[size_t(section)].blockSize;
    return mSections[size_t(section)].Data();
}

std::vector<uint32_t> VornArchive::GetIndexIds() const {
    std::vector<uint32_t> ids;
    for (const auto& [id, index] : mIndexes) {
        (void)index;
        ids.push_back(id);
    }
    return ids;
}

bool VornArchive::GetDirectoryInfo(uint32_t indexId, VornDirectoryInfo& info) {
    // Comes before the search, because the first open is what fills mIndexes.
    if (!EnsureOpen()) {
        return false;
    }
    auto it = mIndexes.find(indexId);
    uint32_t size = 0;
    const uint8_t* b = it == mIndexes.end() ? nullptr : Block(it->second.directory, size);
    if (!b) {
        return false;
    }
    FixedText(b + kDirDataArchive, kDirDataArchiveSize, info.dataArchive);
    info.directoryId = ReadU32(b + kDirId);
    FixedText(b + kDirName, kDirNameSize, info.name);
    info.dataSectionId = ReadU32(b + kDirDataSection);
    info.entryCount = ReadU32(b + kDirCount);
    // Directories without a trailer report zero for both values.
    info.disc = 0;
    info.defaultPriority = 0;
    if (mSections[size_t(it->second.directory)].hasTrailer) {
        // The trailer follows the last entry offset directly, so its place depends on the count.
        const uint8_t* trailer = b + kDirOffsets + 4 * size_t(info.entryCount);
        info.disc = ReadU32(trailer);
        info.defaultPriority = ReadU32(trailer + 4);
    }
    return true;
}

// Binary search that returns the entry's offset within its directory block, in the form ReadEntry
// expects, or -1. The 64-bit result keeps -1 apart from any 32-bit offset. The name must already
// be in upper case, and the names must be stored in ascending byte order, as compare decides which
// half to keep.
int64_t VornArchive::Lookup(uint32_t indexId, const std::string& upperName) {
    if (!EnsureOpen()) {
        return -1;
    }
    auto it = mIndexes.find(indexId);
    if (it == mIndexes.end()) {
        return -1;
    }
    const auto& index = it->second;
    uint32_t size = 0, dirSize = 0;
    const uint8_t* b = Block(index.section, size);
    const uint8_t* d = Block(index.directory, dirSize);
    if (!b || !d) {
        return -1;
    }
    // A sorted index has its own count and offset list; without one, index.section is the
    // directory itself.
    const uint32_t count = ReadU32(b + (index.sorted ? kSortCount : kDirCount));
    const uint8_t* offsets = b + (index.sorted ? kSortOffsets : kDirOffsets);
    const std::string_view wanted(upperName);
    size_t lo = 0, hi = count;
    // The candidates are those from lo up to but not including hi. With 5 names the first test is
    // number 2; a smaller wanted name leaves 0 and 1, a larger one 3 and 4.
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        const uint32_t at = ReadU32(offsets + 4 * mid);
        std::string_view name;
        if (index.sorted) {
            const auto* text = reinterpret_cast<const char*>(b + at + kSortRecordName);
            name = std::string_view(text, strnlen(text, size - at - kSortRecordName));
        } else {
            name = NameAt(b + at + kEntryName, b[at + kEntryNameLength]);
        }
        const int order = wanted.compare(name);
        if (order == 0) {
            // A sorted record stores the offset of its entry, while in a plain directory the
            // position found is the entry.
            return index.sorted ? int64_t(ReadU32(b + at + kSortRecordEntry)) : int64_t(at);
        }
        if (order < 0) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    return -1;
}

// Expects an offset that Lookup returned. The range is tested again here, but not that an entry
// really begins there. On false, entry may already be partly filled.
bool VornArchive::ReadEntry(uint32_t indexId, uint32_t entryOffset, VornEntryInfo& entry) {
    if (!EnsureOpen()) {
        return false;
    }
    auto it = mIndexes.find(indexId);
    uint32_t size = 0;
    const uint8_t* d = it == mIndexes.end() ? nullptr : Block(it->second.directory, size);
    if (!d || uint64_t(entryOffset) + kEntryName >= size) {
        return false;
    }
    const uint8_t* e = d + entryOffset;
    entry.storedSize = ReadU32(e + kEntryStoredSize);
    entry.dataOffset = ReadU32(e + kEntryDataOffset);
    entry.kind = e[kEntryKind];
    entry.compression = e[kEntryCompression];
    const size_t nameLength = e[kEntryNameLength];
    if (uint64_t(entryOffset) + kEntryName + nameLength + 1 > size) {
        return false;
    }
    entry.name.assign(reinterpret_cast<const char*>(e + kEntryName), nameLength);
    // Only loose entries have a path, so one left from an earlier call is cleared.
    entry.path.clear();
    if (entry.kind == kEntryLoose) {
        // The 5 bytes are the name's NUL and the 4-byte path offset behind it.
        if (uint64_t(entryOffset) + kEntryName + nameLength + 5 > size) {
            return false;
        }
        const uint64_t pathOffset = ReadU32(e + kEntryName + nameLength + 1);
        uint32_t pathSize = 0;
        // Without a path section mFirstPath is negative and Block returns null, so a loose entry
        // fails here.
        const uint8_t* p = Block(mFirstPath, pathSize);
        // The string starts one byte after the offset and must end inside the block.
        if (!p || pathOffset + 1 >= pathSize) {
            return false;
        }
        const auto* text = reinterpret_cast<const char*>(p + pathOffset + 1);
        // With a block of 100 bytes and a path offset of 89, the text starts at 90 and has 10
        // bytes of room. A length equal to the room means no NUL was found.
        const size_t room = size_t(pathSize - pathOffset - 1);
        const size_t length = strnlen(text, room);
        if (length == room) {
            return false;
        }
        entry.path.assign(text, length);
    }
    return true;
}

std::vector<std::string> VornArchive::ListNames(uint32_t indexId) {
    std::vector<std::string> names;
    VornDirectoryInfo info;
    if (!GetDirectoryInfo(indexId, info)) {
        return names;
    }
    uint32_t size = 0;
    // GetDirectoryInfo succeeded, so the id exists and the brackets do not insert a new index.
    const uint8_t* d = Block(mIndexes[indexId].directory, size);
    for (uint32_t i = 0; i < info.entryCount; ++i) {
        const uint8_t* e = d + ReadU32(d + kDirOffsets + 4 * size_t(i));
        // Copies each name, so the list stays usable after the archive is closed.
        names.emplace_back(NameAt(e + kEntryName, e[kEntryNameLength]));
    }
    return names;
}

// Stops at the first loose entry. False can also mean that the archive did not open or has no such
// index.
bool VornArchive::HasLooseEntries(uint32_t indexId) {
    VornDirectoryInfo info;
    if (!GetDirectoryInfo(indexId, info)) {
        return false;
    }
    uint32_t size = 0;
    const uint8_t* d = Block(mIndexes[indexId].directory, size);
    for (uint32_t i = 0; i < info.entryCount; ++i) {
        if (d[ReadU32(d + kDirOffsets + 4 * size_t(i)) + kEntryKind] == kEntryLoose) {
            return true;
        }
    }
    return false;
}

// Does not open the archive: before a first successful open the list is empty and the answer is
// false. If an id occurs twice, the first section is used.
bool VornArchive::FindDataSection(uint32_t sectionId, uint32_t& blockOffset) const {
    for (const auto& s : mSections) {
        if (s.kind == kKindData && s.id == sectionId) {
            blockOffset = s.blockOffset;
            return true;
        }
    }
    return false;
}

// The patch level decides first, and the build time only breaks a tie: level 3 against level 2
// gives 1 whatever the times are.
int CompareArchives(const VornArchive& a, const VornArchive& b) {
    if (a.GetPatchLevel() != b.GetPatchLevel()) {
        return a.GetPatchLevel() > b.GetPatchLevel() ? 1 : -1;
    }
    return CompareBuildTime(a.GetBuildTime(), b.GetBuildTime());
}
