/*
 * Lays out a set of archives as byte strings and can write them to disk. Build works in two
 * passes: the first encodes the entries and appends their payloads to data sections, noting each
 * offset and stored size; the second turns those notes into directory blocks, indexes and a
 * section table for each archive. The order matters because a directory may keep its data in
 * another archive of the set, so no image can be laid out until all payloads are placed. Names are
 * compared upper-cased throughout, and failures come back as false plus a text.
 */
#include "tools/vorn_pack/vorn_packer.h"

#include "engine/storage/compression.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <utility>

namespace vornpack {

namespace {

using namespace vorn;

// Changes ASCII letters only, so the result doesn't depend on the locale and other bytes pass
// through.
std::string Upper(std::string text) {
    for (auto& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = char(c - 'a' + 'A');
        }
    }
    return text;
}

void PutU32(std::string& out, uint32_t v) {
    uint8_t b[4];
    WriteU32(b, v);
    out.append(reinterpret_cast<const char*>(b), 4);
}

void PutU16(std::string& out, uint16_t v) {
    uint8_t b[2];
    WriteU16(b, v);
    out.append(reinterpret_cast<const char*>(b), 2);
}

// The text must be shorter than width, which Build checks beforehand; a longer one would make the
// field grow and shift everything after it.
void PutFixed(std::string& out, const std::string& text, size_t width) {
    std::string field(width, '\0');
    field.replace(0, text.size(), text);
    out += field;
}

// Overwrites four bytes already in the string, for offsets and sizes known only after their place
// was reserved. The caller guarantees that at + 4 lies within it.
void SetU32(std::string& out, size_t at, uint32_t v) {
    WriteU32(reinterpret_cast<uint8_t*>(out.data() + at), v);
}

// Where a directory's entries went in its data section.
struct Placed {
    // Counted from the start of the data section, not of the archive. Loose entries have no
    // payload and keep both zeros.
    uint32_t offset = 0;
    uint32_t storedSize = 0;
};

using DataKey = std::pair<std::string, uint32_t>; // archive key, section id

struct Section {
    uint32_t kind;
    uint16_t minor, major;
    uint32_t id;
    std::string block;
};

bool Fail(std::string& error, std::string text) {
    error = std::move(text);
    return false;
}

// Upper-cases before sorting, so names that differ only in case end up adjacent and the duplicate
// check needs to look at just one neighbour. Failure shows only in error, which must therefore be
// empty on entry; with several bad names the last one found is reported.
std::vector<PackEntry> SortedEntries(const PackDirectory& dir, std::string& error) {
    std::vector<PackEntry> entries = dir.entries;
    for (auto& e : entries) {
        e.name = Upper(e.name);
        // An empty file is stored: there is nothing to compress, and a compressed entry
        // would need a stream that decodes to nothing.
        if (e.kind == kEntryStored && e.bytes.empty())
            e.compression = kCompressNone;
    }
    std::sort(entries.begin(), entries.end(),
              [](const PackEntry& a, const PackEntry& b) { return a.name < b.name; });
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto& name = entries[i].name;
        // The length is written in a single byte, hence 255, and a zero byte ends the name in the
        // record.
        if (name.empty() || name.size() > 255 || name.find('\0') != std::string::npos) {
            error = "bad entry name '" + name + "'";
        } else if (name.find_first_of("\\/:") != std::string::npos) {
            // The file managers never serve a name with a separator or a drive.
            error = "entry name '" + name + "' holds a path; archives hold bare file names";
        } else if (i > 0 && entries[i - 1].name == name) {
            error = "duplicate entry name '" + name + "'";
        }
    }
    return entries;
}

// Entries and placed run in parallel. Offsets are relative to the block's start, and entryOffsets,
// passed in empty, receives one per entry for SortBlock to refer to.
std::string DirectoryBlock(const PackDirectory& dir, const std::vector<PackEntry>& entries,
                           const std::vector<Placed>& placed,
                           const std::map<std::string, uint32_t>& pathOffsets,
                           std::vector<uint32_t>& entryOffsets) {
    std::string block;
    PutFixed(block, dir.dataArchive, kDirDataArchiveSize);
    PutU32(block, dir.id);
    PutFixed(block, dir.name, kDirNameSize);
    PutU32(block, dir.dataSectionId);
    PutU32(block, uint32_t(entries.size()));
    const size_t offsetsAt = block.size();
    // Room for the offset table, filled in as each record's position becomes known.
    block.append(entries.size() * 4, '\0');
    if (dir.trailer) {
        PutU32(block, dir.disc);
        PutU32(block, dir.defaultPriority);
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto& e = entries[i];
        entryOffsets.push_back(uint32_t(block.size()));
        SetU32(block, offsetsAt + 4 * i, uint32_t(block.size()));
        // The sum is made in 64 bits and then cut to 32, so a negative adjustment works: 100
        // stored bytes with -1 are recorded as 99.
        PutU32(block, uint32_t(int64_t(placed[i].storedSize) + e.storedSizeAdjust));
        PutU32(block, placed[i].offset);
        PutU32(block, 0);
        block += char(e.kind);
        block += char(e.compression);
        block += char(uint8_t(e.name.size()));
        block += e.name;
        block += '\0';
        if (e.kind == kEntryLoose) {
            // The lookup throws for an unknown directory; Build has collected the paths from these
            // same entries.
            PutU32(block, pathOffsets.at(e.looseDir));
        }
    }
    return block;
}

// Relies on the entries being sorted already. Each record pairs a name with its record's offset in
// the directory block. With two entries the head and table take 12 + 8 bytes, so the first record
// starts at 20.
std::string SortBlock(const PackDirectory& dir, const std::vector<PackEntry>& entries,
                      const std::vector<uint32_t>& entryOffsets) {
    std::string block;
    PutU32(block, dir.id);
    PutU32(block, uint32_t(entries.size()));
    PutU32(block, 0);
    const size_t offsetsAt = block.size();
    block.append(entries.size() * 4, '\0');
    for (size_t i = 0; i < entries.size(); ++i) {
        SetU32(block, offsetsAt + 4 * i, uint32_t(block.size()));
        PutU32(block, entryOffsets[i]);
        block += char(uint8_t(entries[i].name.size()));
        block += entries[i].name;
        block += '\0';
    }
    return block;
}

} // namespace

// Uncompressed bytes are passed through without the two leading sizes. An unknown compression or a
// failed compressor returns false and leaves out empty.
bool EncodeEntry(uint8_t compression, const std::string& bytes, std::string& out) {
    out.clear();
    if (compression == kCompressNone) {
        out = bytes;
        return true;
    }
    const int n = int(bytes.size());
    const int bound = compression == kCompressZlib ? ZlibCompressBound(n) : LzoCompressBound(n);
    // LZO's own worst case is above the engine's bound for incompressible data.
    std::string packed(size_t(bound) + size_t(n) / 16 + 64, '\0');
    int produced = 0;
    if (compression == kCompressZlib) {
        produced = ZlibCompress(packed.data(), int(packed.size()), bytes.data(), n, 9);
    } else if (compression == kCompressLzo) {
        produced = LzoCompress(packed.data(), int(packed.size()), bytes.data(), n);
    } else {
        return false;
    }
    if (produced < 0) {
        return false;
    }
    PutU32(out, uint32_t(n));
    PutU32(out, uint32_t(produced));
    out.append(packed.data(), size_t(produced));
    return true;
}

bool VornPacker::Build(std::map<std::string, std::string>& images, std::string& error) const {
    std::map<std::string, size_t> byName;
    for (size_t i = 0; i < mArchives.size(); ++i) {
        // Keyed by upper-cased name, so "a.vrn" and "A.VRN" count as the same archive.
        if (!byName.emplace(Upper(mArchives[i].fileName), i).second) {
            return Fail(error, "archive '" + mArchives[i].fileName + "' given twice");
        }
    }

    // First every entry's bytes go into the data section that will hold them.
    std::map<DataKey, std::string> data;
    std::vector<std::vector<std::vector<PackEntry>>> sorted(mArchives.size());
    std::vector<std::vector<std::vector<Placed>>> placed(mArchives.size());
    for (size_t a = 0; a < mArchives.size(); ++a) {
        const auto& archive = mArchives[a];
        for (const auto& dir : archive.directories) {
            // A name as long as its field is refused too, which leaves room for at least one
            // closing zero.
            if (dir.name.size() >= kDirNameSize || dir.dataArchive.size() >= kDirDataArchiveSize) {
                return Fail(error, "directory name or data archive name too long");
            }
            const std::string target =
                dir.dataArchive.empty() ? Upper(archive.fileName) : Upper(dir.dataArchive);
            if (!byName.count(target)) {
                return Fail(error, "data archive '" + dir.dataArchive + "' is not packed here");
            }
            // Directories naming the same archive and section id share one section and append to
            // it in turn. The section is created here even if no entry turns out to be stored.
            auto& section = data[{target, dir.dataSectionId}];
            auto entries = SortedEntries(dir, error);
            if (!error.empty()) {
                return false;
            }
            std::vector<Placed> where;
            for (const auto& e : entries) {
                Placed p;
                if (e.kind == kEntryStored) {
                    std::string payload;
                    if (e.encoded) {
                        payload = e.bytes;
                    } else if (!EncodeEntry(e.compression, e.bytes, payload)) {
                        return Fail(error, "cannot compress '" + e.name + "'");
                    }
                    // Taken before the payload is appended: payloads of 100 and 40 bytes in a new
                    // section get offsets 0 and 100.
                    p.offset = uint32_t(section.size());
                    p.storedSize = uint32_t(payload.size());
                    section += payload;
                }
                where.push_back(p);
            }
            // Pushed once per directory, in order, so that sorted[a][d] and placed[a][d] match
            // archive.directories[d] in the second pass.
            sorted[a].push_back(std::move(entries));
            placed[a].push_back(std::move(where));
        }
    }

    for (size_t a = 0; a < mArchives.size(); ++a) {
        const auto& archive = mArchives[a];
        const std::string key = Upper(archive.fileName);

        // One path table per archive: each string preceded by one byte.
        std::string pathBlock;
        std::map<std::string, uint32_t> pathOffsets;
        for (const auto& entries : sorted[a]) {
            for (const auto& e : entries) {
                if (e.kind == kEntryLoose && !pathOffsets.count(e.looseDir)) {
                    // The offset points at the leading byte, not at the text. A first path of
                    // three characters takes five bytes, so the next one gets offset 5.
                    pathOffsets[e.looseDir] = uint32_t(pathBlock.size());
                    pathBlock += '\0';
                    pathBlock += e.looseDir;
                    pathBlock += '\0';
                }
            }
        }

        std::vector<Section> sections;
        for (size_t d = 0; d < archive.directories.size(); ++d) {
            const auto& dir = archive.directories[d];
            // DirectoryBlock fills this list, so it has to run before SortBlock for the same
            // directory.
            std::vector<uint32_t> entryOffsets;
            sections.push_back(
                {kKindDDir, uint16_t(dir.trailer ? 2 : 1), 1, dir.id,
                 DirectoryBlock(dir, sorted[a][d], placed[a][d], pathOffsets, entryOffsets)});
            if (dir.sortedIndex) {
                sections.push_back(
                    {kKindSrtA, 1, 1, dir.id, SortBlock(dir, sorted[a][d], entryOffsets)});
            }
        }
        if (!pathOffsets.empty()) {
            sections.push_back({kKindPath, 0, 1, 0, pathBlock});
        }
        // Picks up payloads from any archive's directories that target this one, in ascending
        // section id because the map is ordered.
        for (const auto& [dataKey, bytes] : data) {
            if (dataKey.first == key) {
                sections.push_back({kKindData, 0, 1, dataKey.second, bytes});
            }
        }
        for (const auto& raw : archive.rawSections) {
            sections.push_back({raw.kind, raw.minor, raw.major, raw.id, raw.block});
        }

        std::string image(kHeaderSize, '\0');
        SetU32(image, 0, kMagic1);
        SetU32(image, 4, kMagic2);
        SetU32(image, kHeaderSectionTable, kHeaderSize);
        SetU32(image, kHeaderPatchLevel, archive.patchLevel);
        // Derived from the upper-cased name, so the spelling's case doesn't change the id.
        SetU32(image, kHeaderArchiveId,
               archive.archiveId ? archive.archiveId : MakeArchiveId(key, 0x564F524E));
        WriteBuildTime(reinterpret_cast<uint8_t*>(image.data() + kHeaderBuildTime),
                       archive.buildTime);
        PutU32(image, uint32_t(sections.size()));
        const size_t tableAt = image.size();
        image.append(sections.size() * kSectionEntrySize, '\0');
        for (size_t s = 0; s < sections.size(); ++s) {
            // Starts each block on a multiple of four: one ending at 105 is followed by one at
            // 108. The padding isn't counted in the section's size.
            while (image.size() % 4) {
                image += '\0';
            }
            const auto& section = sections[s];
            std::string entry;
            PutU32(entry, section.kind);
            PutU16(entry, section.minor);
            PutU16(entry, section.major);
            PutU32(entry, section.id);
            PutU32(entry, 0);
            PutU32(entry, uint32_t(section.block.size()));
            PutU32(entry, uint32_t(image.size()));
            PutU32(entry, uint32_t(image.size())); // no leading data header
            // The entry built above is 28 bytes; kSectionEntrySize has to match, or the
            // replacement would move the blocks whose offsets are already recorded.
            image.replace(tableAt + s * kSectionEntrySize, kSectionEntrySize, entry);
            image += section.block;
        }
        if (image.size() < kProbeSize) {
            image.resize(kProbeSize, '\0');
        }
        // Also covers the 32-bit offsets cast earlier, since every data section ends up whole in
        // some image. On failure images may already hold the archives finished before this one.
        if (image.size() > 0x7FFFFFFF) {
            return Fail(error, "archive '" + archive.fileName + "' is too large");
        }
        // Set after the padding, so the recorded size includes it.
        SetU32(image, kHeaderRequiredSize, uint32_t(image.size()));
        images[archive.fileName] = std::move(image);
    }
    return true;
}

bool VornPacker::WriteAll(const std::string& directory, std::string& error) const {
    std::map<std::string, std::string> images;
    // All images are built before the first file is touched, so a bad list writes nothing.
    if (!Build(images, error)) {
        return false;
    }
    for (const auto& [name, image] : images) {
        const std::string path = directory.empty() ? name : directory + "/" + name;
        const std::string temp = path + ".tmp";
        {
            // Written under a temporary name and renamed once the stream has closed at the end of
            // this scope, so a failed write doesn't replace an existing archive.
            std::ofstream out(temp, std::ios::binary | std::ios::trunc);
            out.write(image.data(), std::streamsize(image.size()));
            if (!out) {
                return Fail(error, "cannot write '" + temp + "'");
            }
        }
        if (std::rename(temp.c_str(), path.c_str()) != 0) {
            std::remove(temp.c_str());
            return Fail(error, "cannot write '" + path + "'");
        }
    }
    return true;
}

bool PackOne(const PackArchive& archive, std::string& image, std::string& error) {
    VornPacker packer;
    PackArchive copy = archive;
    for (auto& dir : copy.directories) {
        // An empty name makes Build place the data in the archive itself; a name outside this set
        // of one would be refused.
        dir.dataArchive.clear();
    }
    packer.Add(std::move(copy));
    std::map<std::string, std::string> images;
    if (!packer.Build(images, error)) {
        return false;
    }
    // Exactly one archive was added, so a successful Build leaves exactly one image.
    image = std::move(images.begin()->second);
    return true;
}

} // namespace vornpack
