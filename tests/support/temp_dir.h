#pragma once
// A fresh directory under the system's temporary directory, removed with everything in it
// when the object goes. Tests write their fixtures here and never change the current
// directory.

#include <string>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The directory (absolute, no trailing separator).
    const std::string& Path() const { return mPath; }
    // Path() + "/" + relative.
    std::string operator/(const std::string& relative) const { return mPath + "/" + relative; }

    // Writes a file (parents created), returning its full path.
    std::string Write(const std::string& relative, const std::string& bytes) const;
    // Creates a directory (parents created), returning its full path.
    std::string MakeDir(const std::string& relative) const;

private:
    std::string mPath;
};
