/*
 * Turns names with backslashes, drive letters and careless case into paths that exist on a
 * case-sensitive disk. NativePath replaces the drive with its root, tries the spelling as given,
 * and searches directories ignoring case only when that fails. CanonicalPath, ListDirectory and
 * GetDirectoryIdentity start from its result, while IsFile and IsDirectory take a path that is
 * already native. The drive roots are shared by the whole process under their own lock.
 */
#include "platform/os/native_path.h"

#include "platform/os/process_paths.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <mutex>
#include <sys/stat.h>

namespace plat {

namespace {

// Folds ASCII letters alone, whatever the locale; the bytes of a multi-byte UTF-8 character pass
// unchanged.
char Fold(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

struct DriveTable {
    std::mutex lock;
    std::array<std::string, 26> roots;
};

// Built on first use, so a drive can be set even while other static objects are being constructed.
DriveTable& Drives() {
    static DriveTable table;
    return table;
}

int DriveIndex(char letter) {
    char c = Fold(letter);
    return (c >= 'a' && c <= 'z') ? c - 'a' : -1;
}

// Finds the entry of `dir` ("" for the current directory) that equals `name` ignoring case.
// Several spellings of one name can coexist on Linux; the smallest in byte order wins so the
// answer does not depend on the directory's internal order.
bool FindNoCase(const std::string& dir, const std::string& name, std::string& found) {
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d)
        return false;
    bool any = false;
    while (dirent* e = ::readdir(d)) {
        std::string_view entry = e->d_name;
        // The flag is tested before found is compared, because found may still hold the caller's
        // old text.
        if (EqualsNoCase(entry, name) && (!any || entry < std::string_view(found))) {
            found.assign(entry);
            any = true;
        }
    }
    ::closedir(d);
    return any;
}

} // namespace

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i]) != Fold(b[i]))
            return false;
    return true;
}

bool LessNoCase(std::string_view a, std::string_view b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Compared as unsigned, so bytes above 127 sort after ASCII instead of before it.
        auto x = static_cast<unsigned char>(Fold(a[i]));
        auto y = static_cast<unsigned char>(Fold(b[i]));
        if (x != y)
            return x < y;
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    // Names equal but for case still get a fixed order by their bytes: "A" comes before "a".
    return a < b;
}

void SetDriveRoot(char letter, const std::string& directory) {
    int index = DriveIndex(letter);
    if (index < 0)
        return;
    DriveTable& table = Drives();
    std::lock_guard guard(table.lock);
    table.roots[static_cast<size_t>(index)] = directory;
}

std::string MountedDriveRoot(char letter) {
    int index = DriveIndex(letter);
    if (index < 0)
        return {};
    DriveTable& table = Drives();
    std::lock_guard guard(table.lock);
    // The copy is made while the lock is held, so a later SetDriveRoot cannot change it under the
    // caller.
    return table.roots[static_cast<size_t>(index)];
}

std::string DriveRoot(char letter) {
    // An empty root counts as not set, and every such letter shares the one fallback directory.
    std::string root = MountedDriveRoot(letter);
    if (!root.empty())
        return root;
    // Probing creates and deletes a file, so it is done once per process.
    static const std::string fallback = FindWritableDirectory();
    return fallback;
}

std::string NativePath(std::string_view name) {
    std::string path(name);
    std::replace(path.begin(), path.end(), '\\', '/');

    std::string root;
    size_t pos = 0;
    if (path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':') {
        root = DriveRoot(path[0]);
        if (!root.empty() && root.back() != '/')
            root += '/';
        pos = 2;
    } else if (!path.empty() && path[0] == '/') {
        root = "/";
    }
    // Separators after the root are dropped, so "C:x" and "C:\x" both start at the drive's root.
    while (pos < path.size() && path[pos] == '/')
        pos++;

    // Split the rest, folding repeated separators.
    std::vector<std::string_view> parts;
    // The parts are views into path, which must not change from here on.
    std::string_view rest(path);
    rest.remove_prefix(pos);
    bool trailing = !rest.empty() && rest.back() == '/';
    while (!rest.empty()) {
        size_t cut = rest.find('/');
        std::string_view part = rest.substr(0, cut);
        if (!part.empty())
            parts.push_back(part);
        if (cut == std::string_view::npos)
            break;
        rest.remove_prefix(cut + 1);
    }

    std::string direct = root;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i)
            direct += '/';
        direct += parts[i];
    }
    if (trailing && !parts.empty())
        direct += '/';
    // An exact match wins and costs a single check, without opening a directory.
    if (parts.empty() || Exists(direct))
        return direct;

    // Some component differs in case from the disk: walk them one by one.
    std::string out = root;
    // Once a component is found in no spelling, the rest is added as given. With "Save" on disk
    // and no new.dat in it, "save/new.dat" becomes "Save/new.dat", so a new file lands in the
    // existing directory.
    bool resolving = true;
    for (size_t i = 0; i < parts.size(); ++i) {
        std::string part(parts[i]);
        if (resolving && part != "." && part != "..") {
            std::string candidate = out + part;
            std::string found;
            if (!Exists(candidate)) {
                // Here out is empty or ends in '/', which is what FindNoCase and the joining above
                // rely on.
                if (FindNoCase(out, part, found))
                    part = found;
                else
                    resolving = false;
            }
        }
        out += part;
        if (i + 1 < parts.size() || trailing)
            out += '/';
    }
    return out;
}

// Resolves links in the parent directory alone, so a last component that is itself a link keeps
// its own name. The result is empty when the path does not exist.
std::string CanonicalPath(std::string_view name) {
    std::string path = NativePath(name);
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (path.empty() || !Exists(path))
        return {};
    size_t cut = path.rfind('/');
    std::string dir = cut == std::string::npos ? "." : cut == 0 ? "/" : path.substr(0, cut);
    std::string entry = cut == std::string::npos ? path : path.substr(cut + 1);
    char buffer[PATH_MAX];
    if (!::realpath(dir.c_str(), buffer))
        return {};
    std::string result = buffer;
    // The path "/" leaves no entry after the cut, and the resolved directory is the whole answer.
    if (entry.empty())
        return result;
    // A parent of "/" already ends in a separator; adding another would give "//name".
    if (result.back() != '/')
        result += '/';
    return result + entry;
}

bool ListDirectory(std::string_view name, std::vector<DirEntry>& entries) {
    entries.clear();
    std::string dir = NativePath(name);
    if (dir.empty())
        dir.push_back('.');
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return false;
    if (dir.back() != '/')
        dir += '/';
    std::vector<DirEntry> found;
    while (dirent* e = ::readdir(d)) {
        std::string_view entry = e->d_name;
        if (entry == "." || entry == "..")
            continue;
        bool isDir = e->d_type == DT_DIR;
        // Some file systems do not report a type, and a link's type says nothing about its target,
        // so stat decides. The path is joined directly, which needs the '/' added to dir above.
        if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK)
            isDir = IsDirectory(dir + e->d_name);
        found.push_back({std::string(entry), isDir});
    }
    ::closedir(d);
    std::sort(found.begin(), found.end(),
              [](const DirEntry& a, const DirEntry& b) { return LessNoCase(a.name, b.name); });
    // Added after the sort so that these two lead the list, ahead of names such as "!a" that would
    // sort before them.
    entries.push_back({".", true});
    entries.push_back({"..", true});
    entries.insert(entries.end(), std::make_move_iterator(found.begin()),
                   std::make_move_iterator(found.end()));
    return true;
}

// Device and inode are the same whichever spelling or link led to the directory. On failure
// identity is left as it was.
bool GetDirectoryIdentity(std::string_view name, DirectoryIdentity& identity) {
    std::string dir = NativePath(name);
    if (dir.empty())
        dir.push_back('.');
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    identity.device = static_cast<unsigned long long>(st.st_dev);
    identity.inode = static_cast<unsigned long long>(st.st_ino);
    return true;
}

bool MatchesPattern(std::string_view pattern, std::string_view name) {
    // "*.*" also matches names without a dot, as on Windows.
    if (pattern == "*.*" || pattern == "*")
        return true;
    // Iterative match with one back-tracking point for the last "*".
    size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || Fold(pattern[p]) == Fold(name[n]))) {
            p++;
            n++;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = n;
        } else if (star != std::string_view::npos) {
            // On a mismatch the last star takes one more character and matching resumes behind it.
            // For "*.sav" and "a.b.sav" the first dot fits, then 's' meets 'b', so the star grows
            // until it covers "a.b".
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    // Stars left over match nothing, so "save*" accepts "save".
    while (p < pattern.size() && pattern[p] == '*')
        p++;
    return p == pattern.size();
}

bool IsFile(const std::string& path) {
    struct stat st;
    // Whatever exists and is not a directory counts, devices and pipes too. stat follows links, so
    // a dangling one is neither file nor directory.
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool IsDirectory(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace plat
