/*
 * Saves go to a temporary file beside the target, which is flushed, closed and renamed over it;
 * the directory is flushed last when the caller waits. The temporary shares the target's directory
 * because a rename cannot cross file systems. Two sweeps delete temporaries left by interrupted
 * saves, finding them by name pattern: one for a single target, one for a whole directory with
 * further checks on each file.
 */
#include "platform/os/atomic_file.h"

#include "platform/os/file.h"
#include "platform/os/native_path.h"
#include "platform/os/process_paths.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

bool WriteFileAtomically(const std::string& path, std::string_view data, NameSync name) {
    const std::size_t slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    // The root directory (slash at 0) and a bare file name need no parent made.
    if (slash != std::string::npos && slash > 0 && !IsDirectory(directory))
        MakeDirectories(directory);
    std::string temp;
    File file;
    if (!MakeTempFile(directory, "." + base + ".", file, temp))
        return false;
    bool ok =
        data.empty() || file.Write(data.data(), data.size()) == static_cast<int64_t>(data.size());
    // Flushed before the rename; otherwise a power cut could leave the new name on data that never
    // reached the disk.
    ok = ok && ::fsync(file.Descriptor()) == 0;
    // Close stands first in the expression so that it runs even when the write or flush has
    // failed.
    ok = file.Close() && ok;
    ok = ok && ReplaceFile(temp, path, name);
    if (!ok) {
        // Kept across the removal, which may set an error of its own and hide the one the caller
        // needs.
        const int error = LastError();
        RemoveFile(temp);
        SetLastError(error);
    }
    return ok;
}

namespace {

bool SyncDescriptorOf(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // "/x" gives "/", not an empty string; "a/b" gives "a".
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

bool ReplaceFile(const std::string& from, const std::string& to, NameSync name) {
    if (std::rename(from.c_str(), to.c_str()) != 0)
        return false;
    if (name == NameSync::Later)
        return true;
    // The rename itself must reach the disk; a directory that cannot be synced (some file
    // systems refuse) still holds the new file.
    SyncDescriptorOf(DirectoryOf(to), O_RDONLY | O_DIRECTORY);
    return true;
}

bool SyncFile(const std::string& path) {
    return SyncDescriptorOf(path, O_RDONLY);
}

int RemoveStaleTemporaries(const std::string& path) {
    const std::string directory = DirectoryOf(path);
    const std::size_t slash = path.rfind('/');
    const std::string prefix =
        "." + (slash == std::string::npos ? path : path.substr(slash + 1)) + ".";
    DIR* d = ::opendir(directory.c_str());
    if (d == nullptr)
        return 0;
    int removed = 0;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        // For "save.dat" the prefix ".save.dat." has 10 characters, so just 16-character names
        // match. Only files actually unlinked are counted.
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0 &&
            ::unlink((directory + "/" + name).c_str()) == 0)
            ++removed;
    }
    ::closedir(d);
    return removed;
}

namespace {

// "." + a name + "." + six letters or digits, as MakeTempFile names the temporaries.
bool IsTemporaryName(const std::string& name) {
    constexpr std::size_t kTail = 6;
    // The 3 stands for two dots and at least one character of name, so the shortest match is nine
    // long, such as ".a.Xy12Z9".
    if (name.size() < kTail + 3 || name[0] != '.' || name[name.size() - kTail - 1] != '.')
        return false;
    for (std::size_t i = name.size() - kTail; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (!(c >= '0' && c <= '9') && !(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z'))
            return false;
    }
    return true;
}

} // namespace

int RemoveStaleTemporariesIn(const std::string& directory) {
    DIR* d = ::opendir(directory.empty() ? "." : directory.c_str());
    if (d == nullptr)
        return 0;
    const std::string base = directory.empty() ? "./" : directory + "/";
    int removed = 0;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (!IsTemporaryName(name))
            continue;
        const std::string path = base + name;
        struct stat st;
        // lstat judges a symbolic link itself, not its target, so links fail the regular-file
        // test. The 07777 mask takes in the set-id and sticky bits, so the mode must be exactly
        // 0600.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid() ||
            (st.st_mode & 07777) != 0600)
            continue;
        if (::unlink(path.c_str()) == 0)
            ++removed;
    }
    ::closedir(d);
    return removed;
}

} // namespace plat
