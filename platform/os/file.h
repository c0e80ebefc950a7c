#pragma once
// Plain files of the operating system: an owner for one open descriptor and an owner for
// one memory-mapped view. Paths given here are native; data names go through NativePath
// first (platform/os/native_path.h).

#include <cstddef>
#include <cstdint>
#include <string>

namespace plat {

// How a file is opened: the three ways the file managers need.
enum class OpenMode {
    ReadExisting,      // read an existing file
    CreateForWrite,    // create or truncate, write only
    ReadWriteOrCreate, // read and write, created when absent
    ReadWriteExisting  // read and write an existing file
};

enum class SeekFrom { Begin, Current, End };

class File {
public:
    File() = default;
    ~File() { Close(); }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    File(File&& other) noexcept : mFd(other.mFd) { other.mFd = -1; }
    File& operator=(File&& other) noexcept;

    // Opens `path` (native). Returns false and leaves the file closed on failure; the
    // reason stays in LastError().
    bool Open(const std::string& path, OpenMode mode);
    // Opens a new read-write file of `size` zero bytes that lives only in memory (and swap)
    // and has no name; it goes when the last descriptor and mapping of it go.
    bool CreateAnonymous(uint64_t size);
    // Takes charge of a descriptor opened elsewhere (closing the one held before).
    void Adopt(int fd);
    // Releases the descriptor; false when the system reported a failure.
    bool Close();
    bool IsOpen() const { return mFd >= 0; }

    // Bytes read (a short count at the end of the file), or -1 on failure. Retries on
    // interruption and keeps reading until `bytes` are in or the file ends.
    int64_t Read(void* buffer, size_t bytes);
    // As Read, from `offset` without moving the position: readers on other threads share it.
    int64_t ReadAt(void* buffer, size_t bytes, uint64_t offset) const;
    // Bytes written, or -1 on failure.
    int64_t Write(const void* buffer, size_t bytes);
    // The new position, or -1 on failure.
    int64_t Seek(int64_t offset, SeekFrom from);
    int64_t Tell() const;
    // The current size, or -1 on failure.
    int64_t Size() const;

    int Descriptor() const { return mFd; }

private:
    int mFd = -1;
};

enum class MapAccess { Read, ReadWrite, CopyOnWrite };

// One mapped view of an open file. The view stays valid after the file is closed.
class MappedView {
public:
    MappedView() = default;
    ~MappedView() { Unmap(); }
    MappedView(const MappedView&) = delete;
    MappedView& operator=(const MappedView&) = delete;
    MappedView(MappedView&& other) noexcept;
    MappedView& operator=(MappedView&& other) noexcept;

    // Maps `length` bytes from `offset` (a multiple of AllocationGranularity()). A length
    // of 0 cannot be mapped.
    bool Map(const File& file, uint64_t offset, size_t length, MapAccess access);
    bool Unmap();
    bool IsMapped() const { return mData != nullptr; }
    void* Data() const { return mData; }
    size_t Length() const { return mLength; }

private:
    void* mData = nullptr;
    size_t mLength = 0;
};

// The memory page size, and the alignment that offsets of mapped views must keep.
size_t PageSize();
size_t AllocationGranularity();

// The calling thread's last system error code (errno) and a way to restore it after
// clean-up calls that may change it.
int LastError();
void SetLastError(int code);
// The system's one-line text for an error code (0: the last error).
std::string ErrorText(int code);

} // namespace plat
