#pragma once
// Reading committed pictures back: a file's bytes, and a PNG's pixels as B, G, R bytes, row
// after row.
#include "engine/display/image_reader.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

inline std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string DecodeRows(const std::string& png, int& width, int& height) {
    GImageFileReader reader(png.data(), png.size(), "png");
    width = reader.GetWidth();
    height = reader.GetHeight();
    std::string rows;
    std::string buffer(static_cast<std::size_t>(width) * 3, '\0');
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = reader.NextRow(reinterpret_cast<std::uint8_t*>(buffer.data()));
        rows.append(reinterpret_cast<const char*>(row), static_cast<std::size_t>(width) * 3);
    }
    return rows;
}
