#pragma once
// Writes RIFF WAVE files: PCM samples, or compressed bytes (MPEG audio) under another format
// tag, with optional extra chunks. For fixtures, the demo's sounds and fuzz seeds.
#include <cstdint>
#include <string>
#include <vector>

struct WaveChunk {
    std::string id; // four characters
    std::vector<std::uint8_t> bytes;
};

struct WaveFormat {
    std::uint16_t formatTag = 1;
    std::uint16_t channels = 1;
    std::uint32_t sampleRate = 22050;
    std::uint16_t bitsPerSample = 16;
    std::vector<std::uint8_t> formatExtra; // bytes after the 18-byte record (with its size)
    bool plainFormat = true;               // a 16-byte "fmt " chunk for PCM without extra
    std::vector<WaveChunk> chunksBefore;   // between "fmt " and "data"
    bool dataFirst = false;                // "data" before "fmt "
};

std::vector<std::uint8_t> MakeWave(const WaveFormat& format, const std::vector<std::uint8_t>& data);

// Sample data: a tone of `hz` for `frames` frames at `format`'s rate, channels and bits (8-bit
// unsigned or 16-bit little-endian signed); `amplitude` is 0..1.
std::vector<std::uint8_t> MakeTone(const WaveFormat& format, double hz, std::uint32_t frames,
                                   double amplitude);

bool WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
