/*
 * Creates a uniquely named directory on construction, lets tests add files and folders below it,
 * and deletes the whole tree on destruction.
 */
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "tq5-test-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs a writable buffer with its own
    // terminating null; the final name is read back from it.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data()))
        throw std::runtime_error("cannot create a temporary directory");
    mPath = buffer.data();
}

TempDir::~TempDir() {
    // Errors are collected here instead of thrown, because an exception leaving a destructor would
    // end the program.
    std::error_code ec;
    // Tests may leave read-only directories behind; make them writable to remove them.
    for (auto it = fs::recursive_directory_iterator(mPath, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_directory(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(mPath, ec);
}

std::string TempDir::Write(const std::string& relative, const std::string& bytes) const {
    fs::path path = fs::path(mPath) / relative;
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path.string();
}

std::string TempDir::MakeDir(const std::string& relative) const {
    fs::path path = fs::path(mPath) / relative;
    fs::create_directories(path);
    return path.string();
}
