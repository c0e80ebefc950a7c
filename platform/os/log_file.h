#pragma once
// A log file kept open between writes: opened for reading and writing with shared access,
// created empty or opened (created when missing), with every write at its end.

#include <cstddef>
#include <string>

namespace plat {

class LogFile {
public:
    LogFile() = default;
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    bool Open(const std::string& path, bool truncate);
    bool Write(const void* data, std::size_t size);
    void Close();
    bool IsOpen() const { return mFd >= 0; }

private:
    int mFd = -1;
};

} // namespace plat
