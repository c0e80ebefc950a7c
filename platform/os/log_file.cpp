/*
 * Owns one file descriptor that stays open across writes, with -1 standing for closed. Open drops
 * the previous file first, and the destructor closes whatever is left. Failures, including use
 * while closed, come back as false.
 */
#include "platform/os/log_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

LogFile::~LogFile() {
    Close();
}

bool LogFile::Open(const std::string& path, bool truncate) {
    Close();
    // Appending, so that another writer of the same file (the engine's error lines and a
    // report stream share one) never has its lines written over.
    const int flags = O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | (truncate ? O_TRUNC : 0);
    mFd = ::open(path.c_str(), flags, 0644);
    if (mFd < 0)
        return false;
    // A pipe or similar cannot seek, so such a path is refused even though it opened.
    if (::lseek(mFd, 0, SEEK_END) < 0) {
        Close();
        return false;
    }
    return true;
}

bool LogFile::Write(const void* data, std::size_t size) {
    if (mFd < 0)
        return false;
    const char* p = static_cast<const char*>(data);
    // One write may take fewer bytes than asked, so the rest is sent in further turns; an
    // interrupted call is simply repeated.
    while (size > 0) {
        const ssize_t n = ::write(mFd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool LogFile::Empty() {
    return mFd >= 0 && ::ftruncate(mFd, 0) == 0;
}

bool LogFile::GetIdentity(FileIdentity& identity) const {
    struct stat info {};
    if (mFd < 0 || ::fstat(mFd, &info) != 0)
        return false;
    identity.device = static_cast<unsigned long long>(info.st_dev);
    identity.inode = static_cast<unsigned long long>(info.st_ino);
    return true;
}

void LogFile::Close() {
    if (mFd >= 0) {
        ::close(mFd);
        mFd = -1;
    }
}

} // namespace plat
