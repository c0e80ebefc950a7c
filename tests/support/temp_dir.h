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

// A one-pixel, 24-bit bitmap file: the least picture a sprite of the game can be made from.
inline std::string OnePixelBitmap() {
    static const unsigned char kBytes[] = {
        'B', 'M', 58, 0, 0, 0, 0, 0, 0,    0,    54, 0, 0,    0, // file header
        40,  0,   0,  0, 1, 0, 0, 0, 1,    0,    0,  0, 1,    0,
        24,  0, // size, width, height, planes, bits
        0,   0,   0,  0, 4, 0, 0, 0, 0x13, 0x0B, 0,  0, 0x13, 0x0B,
        0,   0,                      // compression, image size, dpi
        0,   0,   0,  0, 0, 0, 0, 0, // colours
        0,   0,   0,  0};            // the pixel, padded
    return std::string(reinterpret_cast<const char*>(kBytes), sizeof kBytes);
}
