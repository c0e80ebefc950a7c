/*
 * Asks the kernel, the dynamic loader and the environment where the process lives, and uses the
 * answers to choose places for its files. Failures come back as an empty string or false, so
 * callers test the result. Nothing is cached: a changed variable or current directory shows at the
 * next call. The executable's, state and current directories feed a candidate list, which is then
 * probed in order by creating and deleting a real temporary file.
 */
#include "platform/os/process_paths.h"

#include "platform/os/file.h"
#include "platform/os/native_path.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

std::string ExecutablePath() {
    char buffer[PATH_MAX];
    // readlink writes no terminating null, so the string is built from the returned count.
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return {};
    return std::string(buffer, static_cast<size_t>(n));
}

std::string ModulePath(const void* address) {
    if (!address)
        return ExecutablePath();
    Dl_info info;
    if (::dladdr(address, &info) == 0 || !info.dli_fname || !*info.dli_fname)
        return {};
    // The program reports the name it was started by; its file comes from the system. This
    // layer is linked into the program, so its own functions tell which module that is.
    Dl_info self;
    // Two addresses belong to the same module when the loader reports the same base address for
    // both.
    if (::dladdr(reinterpret_cast<const void*>(&ExecutablePath), &self) != 0 &&
        self.dli_fbase == info.dli_fbase)
        return ExecutablePath();
    char buffer[PATH_MAX];
    // When realpath fails, the loader's own name is returned as it stands, which may be relative.
    return ::realpath(info.dli_fname, buffer) ? std::string(buffer) : std::string(info.dli_fname);
}

std::string CurrentDirectory() {
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

bool ChangeDirectory(const std::string& path) {
    return !path.empty() && ::chdir(NativePath(path).c_str()) == 0;
}

std::string GetEnv(const char* name) {
    const char* value = name ? std::getenv(name) : nullptr;
    return value ? std::string(value) : std::string();
}

std::string TempDirectory() {
    std::string dir = GetEnv("TMPDIR");
    // The size test keeps a lone "/" from becoming empty: "/var/tmp//" gives "/var/tmp", "/" stays
    // "/".
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return dir.empty() ? std::string("/tmp") : dir;
}

std::string StateDirectory() {
    std::string base = GetEnv("XDG_STATE_HOME");
    // A relative value counts as unset, so the result does not depend on the current directory.
    if (base.empty() || base[0] != '/') {
        std::string home = GetEnv("HOME");
        if (home.empty())
            return {};
        base = home + "/.local/state";
    }
    return base + "/tq5";
}

namespace {
// Ours alone: a real directory (not a link to one) of this user that nobody else may enter.
bool IsPrivateDirectory(const std::string& path) {
    // lstat does not follow a link, so a link to a directory fails S_ISDIR. The mask 077 covers
    // the group and other bits: mode 0700 passes, 0750 leaves 050 and fails.
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 077) == 0;
}
} // namespace

std::string RuntimeDirectory() {
    const std::string runtime = GetEnv("XDG_RUNTIME_DIR");
    if (!runtime.empty() && runtime[0] == '/' && IsPrivateDirectory(runtime))
        return runtime;
    const std::string own = TempDirectory() + "/tq5-" + std::to_string(::geteuid());
    // An existing entry is no error yet; the check below judges it exactly like one just made.
    if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    return IsPrivateDirectory(own) ? own : std::string();
}

namespace {

// The directory a temporary file is made in, ready for the file's name to follow.
std::string TempFileDirectory(const std::string& directory) {
    // The "." for an empty argument means the current directory.
    std::string dir = NativePath(directory.empty() ? std::string(".") : directory);
    if (dir.back() != '/')
        dir += '/';
    return dir;
}

} // namespace

bool MakeTempFile(const std::string& directory, const std::string& prefix, unsigned unique,
                  std::string& name) {
    if (unique != 0) {
        // Four hex digits hold the low 16 bits, so 0x12345 gives "2345.tmp" and values that differ
        // above them share a name.
        char tail[16];
        std::snprintf(tail, sizeof tail, "%04X.tmp", unique & 0xFFFFu);
        name = TempFileDirectory(directory) + prefix + tail;
        return true;
    }
    File file;
    return MakeTempFile(directory, prefix, file, name);
}

bool MakeTempFile(const std::string& directory, const std::string& prefix, File& file,
                  std::string& name) {
    file.Close();
    // mkostemp replaces the six X in place, so the pattern must be writable and afterwards holds
    // the real name.
    std::string pattern = TempFileDirectory(directory) + prefix + "XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    file.Adopt(fd);
    name = pattern;
    return true;
}

bool RemoveFile(const std::string& path) {
    return ::unlink(path.c_str()) == 0;
}

bool MakeDirectories(const std::string& path) {
    if (path.empty())
        return false;
    std::string partial;
    size_t pos = 0;
    // Makes one level per turn: "/a/b" tries "/a", then "/a/b". Searching from pos + 1 skips the
    // leading slash, and the turn that finds no further slash takes the whole path.
    while (pos != std::string::npos) {
        pos = path.find('/', pos + 1);
        partial = path.substr(0, pos);
        // EEXIST also comes for a plain file in the way; the final IsDirectory catches that for
        // the last component.
        if (!partial.empty() && ::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return IsDirectory(path);
}

std::vector<WritableCandidate> WritableDirectoryCandidates() {
    std::vector<WritableCandidate> list;
    // Trimming comes before the comparison, so "/tmp/" and "/tmp" count as one. A repeated
    // directory keeps its first place and its first create flag.
    auto add = [&list](std::string dir, bool create) {
        while (dir.size() > 1 && dir.back() == '/')
            dir.pop_back();
        if (dir.empty())
            return;
        for (const WritableCandidate& c : list)
            if (c.directory == dir)
                return;
        list.push_back({std::move(dir), create});
    };
    std::string exe = ExecutablePath();
    size_t cut = exe.rfind('/');
    // For a program directly under the root the cut is 0; taking one character then yields "/"
    // instead of an empty string, which add would drop.
    if (cut != std::string::npos)
        add(exe.substr(0, cut == 0 ? 1 : cut), false);
    add(StateDirectory(), true);
    add(CurrentDirectory(), false);
    add(GetEnv("TMPDIR"), false);
    add(GetEnv("TEMP"), false);
    add(GetEnv("TMP"), false);
    add("/tmp", false);
    return list;
}

std::string FindWritableDirectory(const std::vector<WritableCandidate>& candidates) {
    for (const WritableCandidate& c : candidates) {
        if (c.create && !IsDirectory(c.directory) && !MakeDirectories(c.directory))
            continue;
        std::string probe;
        // The 0 asks for a file that is really created, so a directory counts as writable only
        // once a file has been made in it.
        if (MakeTempFile(c.directory, "", 0, probe)) {
            RemoveFile(probe);
            return c.directory;
        }
    }
    return {};
}

std::string FindWritableDirectory() {
    return FindWritableDirectory(WritableDirectoryCandidates());
}

} // namespace plat
