// RIFF WAVE parsing and the PCM source on arbitrary bytes: parse, then read to the end in
// chunk sizes taken from the input, skip and rewind.
#include "engine/audio/sound_data.h"
#include "engine/audio/sound_source.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > (1u << 20))
        return 0;
    const int chunk = 1 + data[0] * 7;
    auto* entry = new GWaveData;
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[size - 1]);
    std::memcpy(copy.get(), data + 1, size - 1);
    entry->SetData(std::move(copy), static_cast<int>(size - 1));
    if (!entry->ParseWave() || !entry->format || !entry->format->IsPcm()) {
        delete entry;
        return 0;
    }
    GSoundSource source(nullptr);
    source.waveData = entry;
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(chunk));
    int got = 0;
    for (int i = 0; i < 100000 && !source.Read(buffer.data(), chunk, got); ++i) {
    }
    source.Rewind();
    source.Advance(data[0] * 10u);
    source.Read(buffer.data(), chunk, got);
    source.waveData = nullptr;
    delete entry;
    return 0;
}
