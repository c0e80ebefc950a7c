#include "engine/storage/file_system.h"

#include "engine/core/string_utils.h"
#include "engine/core/ventrix.h"
#include "engine/storage/disc_mgr.h"
#include "engine/storage/file_finder.h"
#include "engine/storage/file_path.h"
#include "platform/os/file.h"
#include "platform/os/native_path.h"
#include "platform/os/process_paths.h"

namespace {

std::string WithoutTrailingSeparators(std::string path) {
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\'))
        path.pop_back();
    return path;
}

} // namespace

std::vector<std::string> SplitDirectoryList(const char* text) {
    std::vector<std::string> entries;
    std::string all = text ? text : "";
    size_t start = 0;
    while (start <= all.size()) {
        size_t cut = all.find(';', start);
        if (cut == std::string::npos)
            cut = all.size();
        std::string entry = all.substr(start, cut - start);
        TrimString(entry);
        if (!entry.empty())
            entries.push_back(std::move(entry));
        start = cut + 1;
    }
    return entries;
}

bool FileExists(const char* path) {
    if (!path || !*path)
        return false;
    FileFinder finder(path);
    while (finder.Next())
        if (!finder.IsDirectory())
            return true;
    return false;
}

bool DirectoryExists(const char* directory) {
    if (!directory || !*directory)
        return false;
    return plat::IsDirectory(plat::NativePath(directory));
}

std::string GetCanonicalPath(const char* name) {
    return name && *name ? plat::CanonicalPath(name) : std::string();
}

std::string GetModulePath(const void* module) {
    return plat::ModulePath(module);
}

std::string GetModuleDirectory(const void* module, bool withSeparator) {
    std::string path = GetModulePath(module);
    size_t cut = path.find_last_of("\\/");
    if (cut == std::string::npos)
        return path;
    return path.substr(0, withSeparator ? cut + 1 : cut);
}

std::string MakeModulePath(const char* name) {
    std::string text = name ? name : "";
    if (text.find_first_of("\\/:") != std::string::npos)
        return text;
    return GetModuleDirectory(nullptr, true) + text;
}

std::string GetCurrentDirectoryPath() {
    return plat::CurrentDirectory();
}

bool SetCurrentDirectoryPath(const char* directory) {
    return directory && plat::ChangeDirectory(directory);
}

std::string GetEnvironmentString(const char* name) {
    return plat::GetEnv(name);
}

std::string GetTempDirectory() {
    return plat::TempDirectory() + "/";
}

std::string MakeTempFileName(const char* directory, const char* prefix, unsigned unique,
                             bool deleteAfter) {
    std::string name;
    if (!plat::MakeTempFile(directory ? directory : "", prefix ? prefix : "", unique, name))
        return {};
    if (deleteAfter)
        plat::RemoveFile(name);
    return name;
}

std::string MakeTempFileNameInTempDir(const char* prefix, unsigned unique, bool deleteAfter) {
    return MakeTempFileName(GetTempDirectory().c_str(), prefix, unique, deleteAfter);
}

std::string FindWritableDirectory(bool withSeparator,
                                  const std::vector<plat::WritableCandidate>& candidates) {
    std::string dir = plat::FindWritableDirectory(candidates);
    if (dir.empty())
        return {};
    dir = WithoutTrailingSeparators(dir);
    return withSeparator && dir != "/" ? dir + "/" : dir;
}

std::string FindWritableDirectory(bool withSeparator) {
    return FindWritableDirectory(withSeparator, plat::WritableDirectoryCandidates());
}

std::string FormatSystemMessage(int code) {
    return plat::ErrorText(code);
}

// On a drive of the engine's disc manager: a native path below a disc's directory, or a
// drive-rooted one whose letter is mounted there. An unmounted letter names no directory.
bool IsOnEngineDisc(const FilePath& parsed, const char* path) {
    Ventrix* engine = GetEngine();
    const GDiscMgr* discs = engine ? dynamic_cast<const GDiscMgr*>(engine->m_CDMgr.get()) : nullptr;
    if (discs == nullptr)
        return false;
    const PathRoot& root = parsed.GetRoot();
    if (root.mKind == PathRoot::kDrive && plat::MountedDriveRoot(root.mDrive[0]).empty())
        return false;
    return discs->IsOnDiscDrive(WithoutTrailingSeparators(plat::NativePath(path)));
}

bool IsOnDiscDrive(const char* path, const char* drives) {
    if (!path)
        return false;
    FilePath parsed;
    parsed.Set(path);
    const PathRoot& root = parsed.GetRoot();
    if (root.mKind != PathRoot::kDrive && root.mKind != PathRoot::kSystem)
        return false;
    if (!drives)
        return IsOnEngineDisc(parsed, path);
    const std::string letters = drives;
    if (root.mKind == PathRoot::kDrive) {
        for (char letter : letters)
            if (EqualNoCase(root.mDrive, std::string(1, letter) + ":"))
                return true;
        return false;
    }
    // A native path: on a disc when it lies below the directory mounted for a disc drive.
    std::string full = WithoutTrailingSeparators(plat::NativePath(path));
    for (char letter : letters) {
        std::string mount = WithoutTrailingSeparators(plat::MountedDriveRoot(letter));
        if (mount.empty() || mount == "/")
            continue;
        if (full == mount || full.compare(0, mount.size() + 1, mount + "/") == 0)
            return true;
    }
    return false;
}
