/*
 * Wraps a POSIX descriptor and an mmap region in move-only owners, with small helpers for the page
 * size and errno. A File keeps its descriptor in mFd, where -1 means closed, and each way of
 * taking on a new one closes the old one first. MappedView::Map borrows the descriptor of an open
 * File, and the mapping then lives on its own until Unmap. Open and CreateAnonymous carry errno
 * across their clean-up, so LastError and ErrorText still see the cause of the failure.
 */
#include "platform/os/file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

File& File::operator=(File&& other) noexcept {
    // Moving a file onto itself must do nothing, since Close would drop the very descriptor being
    // moved.
    if (this != &other) {
        Close();
        mFd = other.mFd;
        other.mFd = -1;
    }
    return *this;
}

void File::Adopt(int fd) {
    Close();
    mFd = fd;
}

bool File::CreateAnonymous(uint64_t size) {
    Close();
    const int fd = ::memfd_create("tq5-shared", MFD_CLOEXEC);
    if (fd < 0)
        return false;
    // A new memfd is empty; growing it here gives zero bytes. mFd is set only after this succeeds,
    // so a failure leaves the file closed.
    if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
        const int err = errno;
        ::close(fd);
        errno = err;
        return false;
    }
    mFd = fd;
    return true;
}

bool File::Open(const std::string& path, OpenMode mode) {
    Close();
    int flags = O_CLOEXEC;
    switch (mode) {
    case OpenMode::ReadExisting:
        flags |= O_RDONLY;
        break;
    case OpenMode::CreateForWrite:
        flags |= O_WRONLY | O_CREAT | O_TRUNC;
        break;
    case OpenMode::ReadWriteOrCreate:
        flags |= O_RDWR | O_CREAT;
        break;
    case OpenMode::ReadWriteExisting:
        flags |= O_RDWR;
        break;
    }
    // Without blocking: a FIFO put in place of a file would hold the open until a writer came.
    int fd;
    // A signal can interrupt the open before it completes; only that failure is tried again.
    do {
        fd = ::open(path.c_str(), flags | O_NONBLOCK, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    // Only regular files are files to the engine: directories open for reading on Linux, and
    // FIFOs, sockets and devices never end or never answer.
    struct stat st;
    const bool statted = ::fstat(fd, &st) == 0;
    if (!statted || !S_ISREG(st.st_mode)) {
        // errno has a meaning only if fstat itself failed; otherwise the code is chosen here,
        // EISDIR for a directory and EINVAL for the other kinds. It is kept aside because close
        // may overwrite errno.
        const int err = !statted ? errno : S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        errno = err;
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    mFd = fd;
    return true;
}

bool File::Close() {
    if (mFd < 0)
        return true;
    int rc = ::close(mFd);
    mFd = -1;
    // The descriptor is given up whatever close reports. Linux releases it even when close is
    // interrupted, so EINTR counts as success, and a second close could hit a number another
    // thread has since been given.
    return rc == 0 || errno == EINTR;
}

namespace {
// Keeps calling `read` (which reads at most n bytes at `done` bytes in) until `bytes` are in or
// the file ends, retrying on interruption.
template <typename ReadFn> int64_t ReadFully(int fd, void* buffer, size_t bytes, ReadFn read) {
    if (fd < 0) {
        errno = EBADF;
        return -1;
    }
    size_t done = 0;
    auto* out = static_cast<char*>(buffer);
    while (done < bytes) {
        // If 100 bytes are wanted and the first call gives 60, the next asks for 40 at out + 60
        // with done = 60, which ReadAt adds to its offset.
        ssize_t got = read(out + done, bytes - done, done);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            // An error after some bytes have arrived still gives -1, so the partial count is lost
            // to the caller.
            return -1;
        }
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    return static_cast<int64_t>(done);
}
} // namespace

int64_t File::ReadAt(void* buffer, size_t bytes, uint64_t offset) const {
    return ReadFully(mFd, buffer, bytes, [&](char* to, size_t n, size_t done) {
        return ::pread(mFd, to, n, static_cast<off_t>(offset + done));
    });
}

int64_t File::Read(void* buffer, size_t bytes) {
    return ReadFully(mFd, buffer, bytes,
                     [&](char* to, size_t n, size_t) { return ::read(mFd, to, n); });
}

// Loops because write may take fewer bytes than offered. When it returns -1, part of the data may
// already be in the file and the position moved.
int64_t File::Write(const void* buffer, size_t bytes) {
    if (mFd < 0) {
        errno = EBADF;
        return -1;
    }
    size_t done = 0;
    auto* in = static_cast<const char*>(buffer);
    while (done < bytes) {
        ssize_t put = ::write(mFd, in + done, bytes - done);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        done += static_cast<size_t>(put);
    }
    return static_cast<int64_t>(done);
}

int64_t File::Seek(int64_t offset, SeekFrom from) {
    int whence = from == SeekFrom::Begin     ? SEEK_SET
                 : from == SeekFrom::Current ? SEEK_CUR
                                             : SEEK_END;
    return mFd < 0 ? -1 : static_cast<int64_t>(::lseek(mFd, offset, whence));
}

int64_t File::Tell() const {
    return mFd < 0 ? -1 : static_cast<int64_t>(::lseek(mFd, 0, SEEK_CUR));
}

int64_t File::Size() const {
    struct stat st;
    if (mFd < 0 || ::fstat(mFd, &st) != 0)
        return -1;
    return static_cast<int64_t>(st.st_size);
}

MappedView::MappedView(MappedView&& other) noexcept : mData(other.mData), mLength(other.mLength) {
    other.mData = nullptr;
    other.mLength = 0;
}

MappedView& MappedView::operator=(MappedView&& other) noexcept {
    if (this != &other) {
        Unmap();
        mData = other.mData;
        mLength = other.mLength;
        other.mData = nullptr;
        other.mLength = 0;
    }
    return *this;
}

bool MappedView::Map(const File& file, uint64_t offset, size_t length, MapAccess access) {
    Unmap();
    // mmap wants a page-aligned offset: with 4096-byte pages 8192 passes and 5000 is refused. The
    // old view is already gone by then, so a refused call leaves nothing mapped.
    if (!file.IsOpen() || length == 0 || offset % AllocationGranularity() != 0) {
        errno = EINVAL;
        return false;
    }
    int prot = access == MapAccess::Read ? PROT_READ : PROT_READ | PROT_WRITE;
    // Only ReadWrite reaches the file. CopyOnWrite may write too, but its changes stay in this
    // process's private pages.
    int flags = access == MapAccess::ReadWrite ? MAP_SHARED : MAP_PRIVATE;
    void* data =
        ::mmap(nullptr, length, prot, flags, file.Descriptor(), static_cast<off_t>(offset));
    if (data == MAP_FAILED)
        return false;
    mData = data;
    mLength = length;
    return true;
}

bool MappedView::Unmap() {
    if (!mData)
        return true;
    int rc = ::munmap(mData, mLength);
    mData = nullptr;
    mLength = 0;
    return rc == 0;
}

size_t PageSize() {
    // The system is asked once, on the first call; later calls reuse the answer.
    static const size_t size = [] {
        long s = ::sysconf(_SC_PAGESIZE);
        return s > 0 ? static_cast<size_t>(s) : size_t{4096};
    }();
    return size;
}

size_t AllocationGranularity() {
    return PageSize();
}

int LastError() {
    return errno;
}

void SetLastError(int code) {
    errno = code;
}

std::string ErrorText(int code) {
    if (code == 0)
        code = errno;
    char buffer[256];
    // The GNU strerror_r may return a static text instead of filling the buffer.
    const char* text = ::strerror_r(code, buffer, sizeof buffer);
    std::string result = text ? text : "";
    // Line breaks become spaces, which keeps the result to one line.
    for (char& c : result)
        if (c == '\n' || c == '\r')
            c = ' ';
    return result;
}

} // namespace plat
