// wavtone OUT.wav HZ MS [RATE [BITS [CHANNELS]]]: writes a PCM tone (the demo's sounds).
#include "tools/wave_writer/wave_writer.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: wavtone OUT.wav HZ MS [RATE [BITS [CHANNELS]]]\n");
        return 2;
    }
    WaveSpec spec;
    spec.sampleRate = argc > 4 ? static_cast<std::uint32_t>(std::atoi(argv[4])) : 22050;
    spec.bitsPerSample = argc > 5 ? static_cast<std::uint16_t>(std::atoi(argv[5])) : 16;
    spec.channels = argc > 6 ? static_cast<std::uint16_t>(std::atoi(argv[6])) : 1;
    const double hz = std::atof(argv[2]);
    const auto frames = static_cast<std::uint32_t>(std::atof(argv[3]) * spec.sampleRate / 1000);
    if (!WriteFileBytes(argv[1], MakeWave(spec, MakeTone(spec, hz, frames, 0.5)))) {
        std::fprintf(stderr, "wavtone: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
