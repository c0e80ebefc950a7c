// wavtone OUT.wav HZ MS [RATE [BITS [CHANNELS]]]: writes a PCM tone (the demo's sounds).
#include "tools/wave_writer/wave_writer.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: wavtone OUT.wav HZ MS [RATE [BITS [CHANNELS]]]\n");
        return 2;
    }
    WaveFormat format;
    format.sampleRate = argc > 4 ? static_cast<std::uint32_t>(std::atoi(argv[4])) : 22050;
    format.bitsPerSample = argc > 5 ? static_cast<std::uint16_t>(std::atoi(argv[5])) : 16;
    format.channels = argc > 6 ? static_cast<std::uint16_t>(std::atoi(argv[6])) : 1;
    const double hz = std::atof(argv[2]);
    const auto frames = static_cast<std::uint32_t>(std::atof(argv[3]) * format.sampleRate / 1000);
    if (!WriteFileBytes(argv[1], MakeWave(format, MakeTone(format, hz, frames, 0.5)))) {
        std::fprintf(stderr, "wavtone: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
