#include "engine/core/report_files.h"

void ReportFiles::AppendLine(const std::string& path, const std::string& line) {
    std::lock_guard<std::mutex> guard(mLock);
    KeptFile* slot = nullptr;
    for (KeptFile& f : mKept)
        if (f.file != nullptr && f.path == path)
            slot = &f;
    if (slot == nullptr) {
        slot = &mKept[0];
        for (KeptFile& f : mKept)
            if (f.file == nullptr || f.lastUse < slot->lastUse)
                slot = &f;
        slot->file = std::make_unique<plat::LogFile>();
        slot->path = path;
        if (!slot->file->Open(path, false)) {
            slot->file.reset();
            return;
        }
        NoteWritten(*slot->file);
    }
    slot->lastUse = ++mUses;
    // A file that takes no more (a full disk, a removed device) is opened again next time.
    if (!slot->file->Write(line.data(), line.size()))
        slot->file.reset();
}

bool ReportFiles::OpenStreamFile(plat::LogFile& file, const std::string& path, bool startEmpty) {
    std::lock_guard<std::mutex> guard(mLock);
    if (!file.Open(path, false))
        return false;
    // A file whose identity cannot be told is taken as written before: appending loses nothing.
    const bool first = NoteWritten(file);
    if (startEmpty && first && !file.Empty()) {
        file.Close();
        return false;
    }
    return true;
}

bool ReportFiles::NoteWritten(const plat::LogFile& file) {
    plat::FileIdentity identity;
    return file.GetIdentity(identity) && mWritten.insert(identity).second;
}
