#include "platform/os/atomic_file.h"

#include "platform/os/file.h"
#include "platform/os/native_path.h"
#include "platform/os/process_paths.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace plat {

bool WriteFileAtomically(const std::string& path, std::string_view data) {
    const std::size_t slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (slash != std::string::npos && slash > 0 && !IsDirectory(directory))
        MakeDirectories(directory);
    std::string temp;
    if (!MakeTempFile(directory, "." + base + ".", 0, temp))
        return false;
    bool ok = false;
    {
        File file;
        if (file.Open(temp, OpenMode::CreateForWrite)) {
            ok = data.empty() ||
                 file.Write(data.data(), data.size()) == static_cast<int64_t>(data.size());
            ok = ok && ::fsync(file.Descriptor()) == 0;
            ok = file.Close() && ok;
        }
    }
    ok = ok && ReplaceFile(temp, path);
    if (!ok) {
        const int error = LastError();
        RemoveFile(temp);
        SetLastError(error);
    }
    return ok;
}

bool ReplaceFile(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

} // namespace plat
