/*
 * Reads a file at given offsets or maps ranges of it on demand. The first open resolves the path
 * and stores the directory and name found on disk, which later opens reuse. A failed mapping is
 * reported either as exhausted address space or as another failure, and an installed hook can be
 * asked to free space.
 */
#include "engine/storage/file_data_source.h"

#include "platform/os/file.h"
#include "platform/os/native_path.h"

#include <cerrno>

std::string UpperCase(std::string text) {
    // Only ASCII letters change, so keys do not depend on the locale.
    for (auto& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = char(c - 'a' + 'A');
        }
    }
    return text;
}

FileDataSource::FileDataSource(std::string directory, std::string fileName)
    : mDirectory(std::move(directory)), mFileName(std::move(fileName)),
      mpFile(std::make_unique<plat::File>()) {
    // Stopping at one character keeps a lone "/" as the root; "data//" becomes "data".
    while (mDirectory.size() > 1 && (mDirectory.back() == '\\' || mDirectory.back() == '/')) {
        mDirectory.pop_back();
    }
}

FileDataSource::~FileDataSource() {
    CloseSource();
}

bool FileDataSource::IsOpen() const {
    return mpFile->IsOpen();
}

std::string FileDataSource::GetFullPath() const {
    return mDirectory.empty() ? mFileName : mDirectory + "/" + mFileName;
}

std::string FileDataSource::GetDirectoryKey() const {
    return UpperCase(mDirectory);
}
std::string FileDataSource::GetFileNameKey() const {
    return UpperCase(mFileName);
}

bool FileDataSource::Open(uint32_t& size) {
    if (!mbPathSplit) {
        // A failed lookup leaves mbPathSplit false, so the next open resolves the path again.
        const std::string canonical = plat::CanonicalPath(GetFullPath());
        if (canonical.empty()) {
            return false;
        }
        // "/data/a.vrn" splits into "/data" and "a.vrn"; "/a.vrn" has its slash at 0.
        const auto slash = canonical.find_last_of('/');
        if (slash == std::string::npos) {
            mDirectory.clear();
            mFileName = canonical;
        } else {
            // A file in the root keeps "/" as its directory.
            mDirectory = canonical.substr(0, std::max<std::size_t>(slash, 1));
            mFileName = canonical.substr(slash + 1);
        }
        mbPathSplit = true;
    }
    // GetFullPath would join the root as "//name", so that case is built here.
    if (!mpFile->Open(mDirectory == "/" ? "/" + mFileName : GetFullPath(),
                      plat::OpenMode::ReadExisting)) {
        return false;
    }
    const int64_t fileSize = mpFile->Size();
    // Sizes and offsets in archives are 32-bit; a larger file cannot be one of ours.
    if (fileSize < 0 || fileSize > int64_t(0xFFFFFFFE)) {
        mpFile->Close();
        return false;
    }
    size = uint32_t(fileSize);
    return true;
}

void FileDataSource::Close() {
    mpFile->Close();
}

bool FileDataSource::ReadRange(uint64_t offset, size_t length, uint8_t* out) {
    // A short read counts as failure.
    return mpFile->ReadAt(out, length, offset) == int64_t(length);
}

DataSource::MapResult FileDataSource::MapRange(uint64_t offset, size_t length, bool writable,
                                               plat::MappedView& view, int& error) {
    // Copy-on-write keeps changes to the mapped bytes out of the file.
    const auto access = writable ? plat::MapAccess::CopyOnWrite : plat::MapAccess::Read;
    if (view.Map(*mpFile, offset, length, access)) {
        error = 0;
        return kMapped;
    }
    error = plat::LastError();
    return error == ENOMEM ? kOutOfAddressSpace : kMapFailed;
}

bool FileDataSource::ReleaseAddressSpace() {
    // Without a hook nothing can be freed, hence false.
    return mReleaseHook ? mReleaseHook(GetFileNameKey()) : false;
}
