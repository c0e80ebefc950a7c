#pragma once
// A log file kept open between writes: opened for reading and writing with shared access,
// created empty or opened (created when missing), with every write at its end.

#include <cstddef>
#include <string>

namespace plat {

// What makes a file the same file whatever path reached it.
struct FileIdentity {
    unsigned long long device = 0;
    unsigned long long inode = 0;
    auto operator<=>(const FileIdentity&) const = default;
};

class LogFile {
public:
    LogFile() = default;
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    bool Open(const std::string& path, bool truncate);
    bool Write(const void* data, std::size_t size);
    // Empties the open file.
    bool Empty();
    // The open file's identity; false while closed.
    bool GetIdentity(FileIdentity& identity) const;
    void Close();
    bool IsOpen() const { return mFd >= 0; }

private:
    int mFd = -1;
};

} // namespace plat
