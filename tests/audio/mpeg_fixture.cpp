/*
 * Builds MPEG test data by running command-line programs through the shell on files in the
 * caller's temporary directory. EncodeTone writes a tone as a WAV file, has it encoded and returns
 * the MP3 bytes; ReferenceDecode writes such bytes back to a file and returns the decoder's
 * samples. A failed program run gives an empty vector, so callers have to check for one.
 */
#include "tests/audio/mpeg_fixture.h"

#include <cstdio>
#include <cstdlib>

bool HaveMpegTools() {
    return std::system("command -v lame >/dev/null 2>&1 && command -v mpg123 >/dev/null 2>&1") == 0;
}

std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
    std::vector<std::uint8_t> out;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return out;
    std::uint8_t buffer[65536];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        out.insert(out.end(), buffer, buffer + n);
    std::fclose(f);
    return out;
}

std::vector<std::uint8_t> EncodeTone(const TempDir& dir, const std::string& stem,
                                     std::uint32_t rate, std::uint16_t channels, int ms,
                                     const std::string& options) {
    WaveFormat format;
    format.sampleRate = rate;
    format.channels = channels;
    format.bitsPerSample = 16;
    // The division drops a partial frame: 1 ms at 22050 Hz gives 22 frames.
    const auto frames = static_cast<std::uint32_t>(static_cast<long>(rate) * ms / 1000);
    const std::string wav = dir / (stem + ".wav");
    const std::string mp3 = dir / (stem + ".mp3");
    if (!WriteFileBytes(wav, MakeWave(format, MakeTone(format, 523.25, frames, 0.5))))
        return {};
    // The options stay unquoted so that the shell splits them into separate arguments.
    const std::string command = "lame --quiet " + options + " '" + wav + "' '" + mp3 + "'";
    if (std::system(command.c_str()) != 0)
        return {};
    return ReadFileBytes(mp3);
}

std::vector<std::int16_t> ReferenceDecode(const TempDir& dir,
                                          const std::vector<std::uint8_t>& mp3) {
    const std::string in = dir / "reference.mp3";
    const std::string out = dir / "reference.raw";
    WriteFileBytes(in, mp3);
    const std::string command = "mpg123 -q --no-gapless -s '" + in + "' > '" + out + "'";
    if (std::system(command.c_str()) != 0)
        return {};
    const auto bytes = ReadFileBytes(out);
    // Two bytes make a sample, low byte first: 0x34 0x12 gives 0x1234, and 0xFF 0xFF becomes -1
    // through the cast. An odd last byte is dropped.
    std::vector<std::int16_t> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return samples;
}
