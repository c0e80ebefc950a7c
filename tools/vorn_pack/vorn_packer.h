#pragma once
// Writes Vorn archives (".vrn") in the layout the engine's reader accepts. The program itself
// never writes archives; tests, benchmarks and the demo build pack theirs with this.

#include "engine/storage/vorn_format.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vornpack {

struct PackEntry {
    std::string name; // stored upper-cased; at most 255 characters
    uint8_t kind = vorn::kEntryStored;
    uint8_t compression = vorn::kCompressNone;
    std::string bytes; // the entry's contents (kind 0)
    // The bytes are the payload as stored, already in `compression`'s form: an entry copied
    // from another archive as it is, without decoding and encoding it again.
    bool encoded = false;
    std::string looseDir; // kind 1: the directory that holds the loose file
    // Broken archives for tests: added to the stored size written in the entry record.
    int32_t storedSizeAdjust = 0;
};

struct PackDirectory {
    uint32_t id = vorn::FourCC('C', 'O', 'R', 'E'); // also the DDir section id
    std::string name;                               // at most 39 characters
    std::string dataArchive; // file name of the archive that holds the data; "" = this one
    uint32_t dataSectionId = 1;
    bool trailer = true; // write the disc number and default priority (minor version 2)
    uint32_t disc = 0;
    uint32_t defaultPriority = 0;
    bool sortedIndex = true; // also write a SrtA index for this directory
    std::vector<PackEntry> entries;
};

// A section written as given, after the regular ones (unknown kinds, duplicate indexes).
struct RawSection {
    uint32_t kind = 0;
    uint16_t minor = 0, major = 1;
    uint32_t id = 0;
    std::string block;
};

struct PackArchive {
    std::string fileName; // how other archives name this one (upper-cased when compared)
    uint32_t patchLevel = vorn::kFactory;
    uint32_t archiveId = 0; // 0: derived from the file name
    vorn::BuildTime buildTime{2000, 1, 6, 1, 12, 0, 0, 0};
    std::vector<PackDirectory> directories;
    std::vector<RawSection> rawSections;
};

// Packs archives together, so that a directory may keep its data in another archive of the
// set. Returns false and sets error for names or sizes the layout cannot hold.
class VornPacker {
public:
    void Add(PackArchive archive) { mArchives.push_back(std::move(archive)); }
    bool Build(std::map<std::string, std::string>& images, std::string& error) const;
    // Builds and writes each archive as directory/fileName.
    bool WriteAll(const std::string& directory, std::string& error) const;

private:
    std::vector<PackArchive> mArchives;
};

// One archive on its own: every directory's data goes into this archive.
bool PackOne(const PackArchive& archive, std::string& image, std::string& error);

// The payload of a compressed entry: u32 uncompressed size, u32 compressed size, stream.
bool EncodeEntry(uint8_t compression, const std::string& bytes, std::string& out);

} // namespace vornpack
