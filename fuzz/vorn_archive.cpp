// Archive open and directory walk on arbitrary bytes: every directory is listed and every
// entry looked up, read and decoded. Damaged archives must fail cleanly: an archive that opens
// answers every entry with all its bytes or one of the fixed read-error texts, never with
// another exception (which ends the run as a crash).

#include "engine/storage/vorn_archive.h"
#include "engine/storage/archive_error.h"
#include "engine/storage/entry_reader.h"
#include "fuzz/run_directory.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

namespace {

void Walk(const std::shared_ptr<VornArchive>& archive) {
    for (uint32_t id : archive->GetIndexIds()) {
        VornDirectoryInfo info;
        if (!archive->GetDirectoryInfo(id, info)) {
            continue;
        }
        uint32_t base = 0;
        const bool hasData = archive->FindDataSection(info.dataSectionId, base);
        for (const auto& name : archive->ListNames(id)) {
            const int64_t at = archive->Lookup(id, name);
            VornEntryInfo entry;
            if (at < 0 || !archive->ReadEntry(id, uint32_t(at), entry) || !hasData ||
                entry.kind != 0) {
                continue;
            }
            const uint64_t offset = uint64_t(base) + entry.dataOffset;
            if (offset + entry.storedSize > archive->GetSize()) {
                continue;
            }
            try {
                auto reader = std::make_shared<EntryReader>(archive, entry.name, "",
                                                            uint32_t(offset), entry.storedSize);
                if (entry.compression != 0) {
                    reader->StartDecoding(entry.compression, true);
                }
                char line[256];
                reader->ReadLine(line, sizeof line);
                reader->Seek(0, 0);
                uint64_t total = 0;
                char piece[4096];
                for (int32_t n; (n = reader->Read(piece, sizeof piece)) > 0;) {
                    total += uint64_t(n);
                }
                if (total != reader->GetSize()) {
                    std::abort(); // an entry that decoded must give all its bytes
                }
                auto region = reader->MapRegion(0, -1);
                if (region) {
                    region->Release();
                }
            } catch (const ArchiveReadError& error) {
                const char* text = error.Text();
                if (text != kZlibCorruptText && text != kLzoCorruptText &&
                    text != kUnknownFormatText) {
                    std::abort(); // only the fixed texts reach the player
                }
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz_support::Directory() + "/input.vrn";
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    } else {
        return 0;
    }
    SetStorageReportSink([](bool, const std::string&) {});
    auto archive = std::make_shared<VornArchive>(fuzz_support::Directory(), "input.vrn");
    if (archive->Ready()) {
        Walk(archive);
    }
    return 0;
}
