/*
 * Makes packer input for tests and opens stored entries of a finished archive. The entry builders
 * set a few fields of a fresh PackEntry and leave the rest at its defaults. OpenEntry works from
 * the other end: it turns a name into an index position, checks what the archive's tables say, and
 * hands back a reader or null.
 */
#include "tests/storage/vorn_fixture.h"

#include "engine/storage/archive_error.h"

#include <random>

namespace vornfixture {

vornpack::PackEntry Entry(const std::string& name, const std::string& bytes, uint8_t compression) {
    vornpack::PackEntry e;
    e.name = name;
    e.bytes = bytes;
    e.compression = compression;
    return e;
}

vornpack::PackEntry Loose(const std::string& name, const std::string& directory) {
    vornpack::PackEntry e;
    e.name = name;
    e.kind = vorn::kEntryLoose;
    e.looseDir = directory;
    return e;
}

vornpack::PackEntry Hidden(const std::string& name) {
    vornpack::PackEntry e;
    e.name = name;
    e.kind = vorn::kEntryHidden;
    return e;
}

// The seed fixes the mt19937 sequence, so equal arguments give equal bytes.
std::string SampleText(size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::string text;
    while (text.size() < size) {
        text += "line " + std::to_string(rng() % 1000) + " of the sample text\n";
        if (rng() % 4 == 0) {
            text += char('A' + rng() % 26);
        }
    }
    // The loop stops at or past `size`, so the last line may be cut. A size of 0 gives an empty
    // string.
    text.resize(size);
    return text;
}

std::shared_ptr<EntryReader> OpenEntry(const std::shared_ptr<VornArchive>& archive,
                                       uint32_t indexId, const std::string& name, bool decodeNow,
                                       bool startDecoding) {
    const int64_t at = archive->Lookup(indexId, name);
    VornEntryInfo entry;
    VornDirectoryInfo dir;
    uint32_t base = 0;
    // The sign test comes before the cast: a result of -1 would otherwise become position
    // 4294967295.
    if (at < 0 || !archive->ReadEntry(indexId, uint32_t(at), entry) ||
        entry.kind != vorn::kEntryStored || !archive->GetDirectoryInfo(indexId, dir) ||
        !archive->FindDataSection(dir.dataSectionId, base)) {
        return nullptr;
    }
    // Widening `base` first keeps the sum from wrapping: 0xFFFFFFF0 + 0x20 is 0x100000010 here,
    // not 0x10.
    if (uint64_t(base) + entry.dataOffset + entry.storedSize > archive->GetSize()) {
        return nullptr;
    }
    auto reader = std::make_shared<EntryReader>(archive, entry.name, archive->GetFullPath(),
                                                base + entry.dataOffset, entry.storedSize);
    reader->AddUser();
    if (startDecoding && entry.compression != vorn::kCompressNone) {
        reader->StartDecoding(entry.compression, decodeNow);
    }
    return reader;
}

} // namespace vornfixture
