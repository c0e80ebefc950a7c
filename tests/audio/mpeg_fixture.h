#pragma once
// MPEG audio fixtures made at test time: tones written as WAV files and encoded with Debian's
// `lame`, and the reference decoding by the `mpg123` program. Tests skip when either is missing.
#include "tests/support/temp_dir.h"
#include "tools/wave_writer/wave_writer.h"

#include <cstdint>
#include <string>
#include <vector>

bool HaveMpegTools();
// Encodes a tone of `ms` at `rate` and `channels` with the given lame options; empty on failure.
std::vector<std::uint8_t> EncodeTone(const TempDir& dir, const std::string& stem,
                                     std::uint32_t rate, std::uint16_t channels, int ms,
                                     const std::string& options);
// The mpg123 program's 16-bit output of the file, without gapless trimming.
std::vector<std::int16_t> ReferenceDecode(const TempDir& dir, const std::vector<std::uint8_t>& mp3);
std::vector<std::uint8_t> ReadFileBytes(const std::string& path);
