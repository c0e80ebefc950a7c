/*
 * Opens files under Windows-style names and maps them into memory in three steps: file, mapping,
 * view. The mapping holds a reopened descriptor, a protection and a size; memory is mapped when a
 * view is made from it, within those bounds. Win32MappedFile runs the three steps in order for a
 * whole file and undoes them in reverse.
 */
#include "engine/storage/win32_file.h"

#include "platform/os/native_path.h"

#include <cerrno>

bool Win32File::Open(const char* name, plat::OpenMode mode) {
    return name && *name && mFile.Open(plat::NativePath(name), mode);
}

bool Win32FileMapping::Create(const Win32File& file, plat::MapAccess protection,
                              uint32_t maximumSize) {
    Close();
    int64_t size = file.Get().Size();
    if (size < 0)
        return false;
    auto own = std::make_unique<plat::File>();
    // A second descriptor of the same open file keeps the mapping valid on its own.
    if (!own->Open("/proc/self/fd/" + std::to_string(file.Get().Descriptor()),
                   protection == plat::MapAccess::ReadWrite ? plat::OpenMode::ReadWriteExisting
                                                            : plat::OpenMode::ReadExisting))
        return false;
    mFile = std::move(own);
    mProtection = protection;
    mSize = maximumSize ? maximumSize : static_cast<uint64_t>(size);
    return true;
}

bool Win32FileMapping::Close() {
    bool ok = !mFile || mFile->Close();
    mFile.reset();
    mSize = 0;
    return ok;
}

bool Win32MappedView::Map(const Win32FileMapping& mapping, plat::MapAccess access, uint32_t offset,
                          size_t bytes) {
    mView.Unmap();
    // Refusing an offset past the end here keeps the subtraction below from wrapping round. An
    // offset equal to the size passes.
    if (!mapping.IsOpen() || offset > mapping.GetSize() ||
        (access == plat::MapAccess::ReadWrite &&
         mapping.GetProtection() != plat::MapAccess::ReadWrite)) {
        plat::SetLastError(EACCES);
        return false;
    }
    // With a 10000-byte mapping and offset 4096, this gives 5904 bytes.
    if (bytes == 0)
        bytes = static_cast<size_t>(mapping.GetSize() - offset);
    if (offset + bytes > mapping.GetSize()) {
        plat::SetLastError(EINVAL);
        return false;
    }
    return mView.Map(*mapping.GetFile(), offset, bytes, access);
}

bool Win32MappedFile::Open(const char* name, int kind, bool* empty) {
    Close();
    plat::MapAccess access = kind == kReadWrite     ? plat::MapAccess::ReadWrite
                             : kind == kCopyOnWrite ? plat::MapAccess::CopyOnWrite
                                                    : plat::MapAccess::Read;
    bool ok =
        mFile.Open(name, access == plat::MapAccess::ReadWrite ? plat::OpenMode::ReadWriteExisting
                                                              : plat::OpenMode::ReadExisting) &&
        mMapping.Create(mFile, access, 0) && mView.Map(mMapping, access, 0, 0);
    // Read before the Close below: once the file is closed, an empty file would look the same as
    // one that could not be opened.
    if (empty)
        *empty = mFile.IsOpen() && mFile.Get().Size() == 0;
    if (!ok) {
        // Closing may itself change the last error, so the one that explains the failure is put
        // back afterwards.
        int error = plat::LastError();
        Close();
        plat::SetLastError(error);
    }
    return ok;
}

void Win32MappedFile::Close() {
    mView.Unmap();
    mMapping.Close();
    mFile.Close();
}
