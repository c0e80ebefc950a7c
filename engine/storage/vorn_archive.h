#pragma once
// A Vorn archive: the file data source plus the header and sections it holds. The structure
// is read at the first open and checked in full, so that every later lookup stays inside the
// mapped blocks; a later open maps the same sections again and must find the same archive.

#include "engine/storage/file_data_source.h"
#include "engine/storage/vorn_format.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct VornDirectoryInfo {
    std::string dataArchive; // "" when the data is in this archive
    uint32_t directoryId = 0;
    std::string name;
    uint32_t dataSectionId = 0;
    uint32_t entryCount = 0;
    uint32_t disc = 0;
    uint32_t defaultPriority = 0;
};

struct VornEntryInfo {
    uint32_t storedSize = 0;
    uint32_t dataOffset = 0;
    uint8_t kind = 0;
    uint8_t compression = 0;
    std::string name;
    std::string path; // kind 1: the loose file's directory
};

class VornArchive : public FileDataSource {
public:
    struct Section {
        uint32_t kind = 0;
        uint16_t minor = 0, major = 0;
        uint32_t id = 0;
        uint32_t blockSize = 0, blockOffset = 0, headerEnd = 0;
        uint32_t version = 0; // the reader's format version for this kind
        bool hasTrailer = false;
        std::shared_ptr<plat::MappedView> map;
        uint32_t delta = 0;
        const uint8_t* Data() const;
    };

    VornArchive(std::string directory, std::string fileName);
    ~VornArchive() override;

    // Opens on demand; false when the file is absent or not a valid archive.
    bool Ready() { return EnsureOpen(); }
    const std::string& GetError() const { return mError; }

    uint32_t GetPatchLevel() const { return mPatchLevel; }
    uint32_t GetArchiveId() const { return mArchiveId; }
    const vorn::BuildTime& GetBuildTime() const { return mBuildTime; }

    // Name indexes, one per directory, keyed by the directory section's id.
    std::vector<uint32_t> GetIndexIds() const;
    bool HasIndex(uint32_t indexId) const { return mIndexes.count(indexId) != 0; }
    void RemoveIndex(uint32_t indexId) { mIndexes.erase(indexId); }
    bool GetDirectoryInfo(uint32_t indexId, VornDirectoryInfo& info);
    // The offset of the entry named `upperName` in the directory block, or -1.
    int64_t Lookup(uint32_t indexId, const std::string& upperName);
    bool ReadEntry(uint32_t indexId, uint32_t entryOffset, VornEntryInfo& entry);
    std::vector<std::string> ListNames(uint32_t indexId);
    bool HasLooseEntries(uint32_t indexId);

    bool HasPathTable() const { return mFirstPath >= 0; }
    // The data section with that id: its block offset, or false.
    bool FindDataSection(uint32_t sectionId, uint32_t& blockOffset) const;
    // Directory id -> directory name, for every directory of the archive.
    const std::map<uint32_t, std::string>& GetDirectoryNames() const { return mDirectoryNames; }
    const std::vector<Section>& GetSections() const { return mSections; }

protected:
    bool Open(uint32_t& size) override;
    void Close() override;

private:
    struct NameIndex {
        uint32_t id = 0;
        int section = -1;    // the SrtA or DDir searched
        int directory = -1;  // the paired DDir
        bool sorted = false; // a SrtA
    };
    struct Structure;

    bool ReadStructure(uint32_t fileSize, Structure& out);
    bool CheckDirectory(const Section& section);
    bool CheckSortIndex(const Section& index, const Section& directory);
    const uint8_t* Block(int section, uint32_t& size) const;
    bool Reject(const std::string& why);

    bool mbStructureRead = false;
    std::string mError;
    uint32_t mPatchLevel = 0;
    uint32_t mArchiveId = 0;
    vorn::BuildTime mBuildTime;
    std::string mSectionTable; // as first read; a re-open must find the same
    std::vector<Section> mSections;
    std::map<uint32_t, NameIndex> mIndexes;
    std::map<uint32_t, std::string> mDirectoryNames;
    int mFirstPath = -1;
};

// Which of two archives holding the same directory is preferred: > 0 when a wins, < 0 when b
// wins, 0 when they rank the same (higher patch level, then later build time).
int CompareArchives(const VornArchive& a, const VornArchive& b);
