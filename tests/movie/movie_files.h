#pragma once
// Test movies made on the spot with the system's ffmpeg program from its generated test
// pattern, and reference frames decoded by ffmpeg itself.
#include <cstdint>
#include <string>
#include <vector>

struct TestMovieShape {
    int width = 32;
    int height = 24;
    int frames = 5;
    int rate = 10;
    // "rawvideo" (exact pixels), "mjpeg", "mpeg4", ...
    std::string codec = "rawvideo";
    // The coded pixel format ("yuvj444p", "yuvj420p", ...); empty for the codec's own choice.
    std::string pixelFormat;
    bool sound = false;
};

// A quarter-screen movie of half a second (320 x 240, five frames at 10 a second, mjpeg).
inline TestMovieShape QuarterScreenMovie() {
    TestMovieShape shape;
    shape.width = 320;
    shape.height = 240;
    shape.codec = "mjpeg";
    return shape;
}

bool HaveFfmpeg();
// Writes an AVI container whatever the file's extension; true when ffmpeg succeeded.
bool MakeTestMovie(const std::string& path, const TestMovieShape& shape);
// Frame `index` (from 0) of the movie as ffmpeg decodes it, in 16-bit 565; empty on failure.
std::vector<std::uint16_t> ReferenceFrame565(const std::string& path, int index);
