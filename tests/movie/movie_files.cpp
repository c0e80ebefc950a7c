/*
 * Builds ffmpeg command lines and runs them through the shell, to generate test movies and to
 * decode single frames for comparison. Success is judged by the exit status alone, as the
 * program's output is discarded. A reference frame passes through a raw file written beside the
 * movie and is then reduced to 565 in memory.
 */
#include "tests/movie/movie_files.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

bool Run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

} // namespace

bool HaveFfmpeg() {
    // A function static, so the program is started once per process and later tests reuse the
    // answer.
    static const bool have = Run("ffmpeg -version");
    return have;
}

bool MakeTestMovie(const std::string& path, const TestMovieShape& shape) {
    std::string command =
        "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=" + std::to_string(shape.width) +
        "x" + std::to_string(shape.height) + ":rate=" + std::to_string(shape.rate);
    if (shape.sound)
        command += " -f lavfi -i sine=frequency=440:sample_rate=22050 -c:a pcm_s16le";
    command += " -frames:v " + std::to_string(shape.frames) + " -c:v " + shape.codec;
    if (shape.codec == "rawvideo")
        command += " -pix_fmt bgr24";
    else if (!shape.pixelFormat.empty())
        command += " -pix_fmt " + shape.pixelFormat;
    command += " -f avi '" + path + "'";
    return Run(command);
}

std::vector<std::uint16_t> ReferenceFrame565(const std::string& path, int index) {
    const std::string raw = path + ".ref" + std::to_string(index);
    const std::string command = "ffmpeg -nostdin -v error -y -i '" + path +
                                "' -vf 'select=eq(n\\," + std::to_string(index) +
                                ")' -frames:v 1 -f rawvideo -pix_fmt bgr24 '" + raw + "'";
    if (!Run(command))
        return {};
    std::ifstream in(raw, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Decoded in its own 24-bit form and reduced here, so no second colour conversion of
    // ffmpeg's own stands between the file and the comparison.
    std::vector<std::uint16_t> pixels(bytes.size() / 3);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // Bytes come in blue, green, red order; the casts keep values above 127 from turning
        // negative where char is signed.
        const auto b = static_cast<std::uint8_t>(bytes[3 * i]);
        const auto g = static_cast<std::uint8_t>(bytes[3 * i + 1]);
        const auto r = static_cast<std::uint8_t>(bytes[3 * i + 2]);
        // Low bits are cut, not rounded: red 255, green 128, blue 7 give 0xFC00.
        pixels[i] = static_cast<std::uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
    }
    return pixels;
}
