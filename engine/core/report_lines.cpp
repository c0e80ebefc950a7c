#include "engine/core/report_lines.h"

#include "platform/os/log_file.h"

#include <array>
#include <memory>
#include <mutex>

namespace {

// Few files take lines at once (the error file and the log file); the one written longest ago
// makes room for a new path.
struct KeptFile {
    std::string path;
    std::unique_ptr<plat::LogFile> file;
    unsigned long lastUse = 0;
};

struct KeptFiles {
    std::mutex lock;
    std::array<KeptFile, 4> files;
    unsigned long uses = 0;
};

KeptFiles& Kept() {
    static KeptFiles kept;
    return kept;
}

} // namespace

void AppendReportLine(const std::string& path, const std::string& line) {
    KeptFiles& kept = Kept();
    std::lock_guard<std::mutex> guard(kept.lock);
    KeptFile* slot = nullptr;
    for (KeptFile& f : kept.files)
        if (f.file != nullptr && f.path == path)
            slot = &f;
    if (slot == nullptr) {
        slot = &kept.files[0];
        for (KeptFile& f : kept.files)
            if (f.file == nullptr || f.lastUse < slot->lastUse)
                slot = &f;
        slot->file = std::make_unique<plat::LogFile>();
        slot->path = path;
        if (!slot->file->Open(path, false)) {
            slot->file.reset();
            return;
        }
    }
    slot->lastUse = ++kept.uses;
    // A file that takes no more (a full disk, a removed device) is opened again next time.
    if (!slot->file->Write(line.data(), line.size()))
        slot->file.reset();
}

void CloseReportLineFiles() {
    KeptFiles& kept = Kept();
    std::lock_guard<std::mutex> guard(kept.lock);
    for (KeptFile& f : kept.files)
        f.file.reset();
}
