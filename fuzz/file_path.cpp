// Paths from settings and save names: parse, check and rebuild any text. A valid path must
// rebuild to a text that parses back to the same path.

#include "engine/storage/file_path.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    FilePath path;
    path.Set(text);
    bool valid = path.IsValid();
    std::string full = path.GetFullPath();
    path.GetDirectory(false);
    path.Exists();
    if (valid && !path.IsEmpty()) {
        FilePath again;
        again.Set(full);
        if (again.GetFullPath() != full || !again.IsValid())
            std::abort();
    }
    DirectoryPath directory;
    directory.Set(text);
    directory.IsValid();
    directory.GetDirectory(true);
    return 0;
}
