/*
 * Builds a WAVE image in memory one byte at a time, so its numbers are little-endian whatever the
 * host's byte order. MakeTone produces interleaved samples, MakeWave wraps sample or compressed
 * bytes in chunks, and WriteFileBytes stores the result. MakeWave does not compare the data with
 * the format, so a tone needs the same WaveFormat in both calls.
 */
#include "tools/wave_writer/wave_writer.h"

#include <cmath>
#include <cstdio>
#include <numbers>

namespace {
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
// The size field leaves out the pad byte: 3 bytes give a size of 3 but a chunk of 12 bytes. The id
// must hold at least four characters.
void PutChunk(std::vector<std::uint8_t>& out, const std::string& id,
              const std::vector<std::uint8_t>& bytes) {
    out.insert(out.end(), id.begin(), id.begin() + 4);
    Put32(out, static_cast<std::uint32_t>(bytes.size()));
    out.insert(out.end(), bytes.begin(), bytes.end());
    if (bytes.size() & 1)
        out.push_back(0); // the pad byte RIFF requires
}
} // namespace

std::vector<std::uint8_t> MakeWave(const WaveFormat& format,
                                   const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> fmt;
    const std::uint16_t block =
        static_cast<std::uint16_t>(format.channels * format.bitsPerSample / 8);
    Put16(fmt, format.formatTag);
    Put16(fmt, format.channels);
    Put32(fmt, format.sampleRate);
    Put32(fmt, block * format.sampleRate);
    Put16(fmt, block);
    Put16(fmt, format.bitsPerSample);
    // With plainFormat false, the size field is written even when it is 0, which makes the record
    // 18 bytes.
    if (!format.plainFormat || !format.formatExtra.empty()) {
        Put16(fmt, static_cast<std::uint16_t>(format.formatExtra.size()));
        fmt.insert(fmt.end(), format.formatExtra.begin(), format.formatExtra.end());
    }
    std::vector<std::uint8_t> body;
    body.insert(body.end(), {'W', 'A', 'V', 'E'});
    if (format.dataFirst)
        PutChunk(body, "data", data);
    PutChunk(body, "fmt ", fmt);
    for (const WaveChunk& c : format.chunksBefore)
        PutChunk(body, c.id, c.bytes);
    if (!format.dataFirst)
        PutChunk(body, "data", data);
    std::vector<std::uint8_t> out{'R', 'I', 'F', 'F'};
    // Leaves out the 8 bytes of RIFF and this size: a 16-byte record and 4 data bytes give 4 + 24
    // + 12 = 40.
    Put32(out, static_cast<std::uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

std::vector<std::uint8_t> MakeTone(const WaveFormat& format, double hz, std::uint32_t frames,
                                   double amplitude) {
    std::vector<std::uint8_t> out;
    for (std::uint32_t i = 0; i < frames; ++i) {
        const double v = amplitude * std::sin(2 * std::numbers::pi * hz * i / format.sampleRate);
        for (int c = 0; c < format.channels; ++c) {
            // The second channel a little quieter, so the channels differ.
            const double s = c == 0 ? v : v * 0.5;
            if (format.bitsPerSample == 8) {
                // Silence is 128; full scale spans 1 to 255.
                out.push_back(static_cast<std::uint8_t>(std::lround(128 + 127 * s)));
            } else {
                // An s of -1 becomes -32767, stored as 01 80.
                Put16(out, static_cast<std::uint16_t>(
                               static_cast<std::int16_t>(std::lround(32767 * s))));
            }
        }
    }
    return out;
}

bool WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Closing comes first, so a short write still closes the file, and a failed final flush is
    // reported too.
    return std::fclose(f) == 0 && ok;
}
