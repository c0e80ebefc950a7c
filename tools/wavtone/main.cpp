// wavtone OUT.wav HZ MS [RATE [BITS [CHANNELS [LEVEL]]]]: writes a PCM tone (the demo's
// sounds); LEVEL is its amplitude, 0 to 1 of full scale (default 0.5).
// wavtone DESCRIPTION.tone OUT.wav: the same with the numbers read from the description's
// first line that is not a "#" comment.
#include "tools/wave_writer/wave_writer.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The numbers of the first line of the description that holds any.
std::vector<std::string> ReadDescription(const char* path) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line.substr(0, line.find('#')));
        std::vector<std::string> out;
        for (std::string word; words >> word;)
            out.push_back(word);
        if (!out.empty())
            return out;
    }
    return {};
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const std::string first = args.empty() ? "" : args[0];
    if (args.size() == 2 && first.size() > 5 && first.compare(first.size() - 5, 5, ".tone") == 0) {
        std::vector<std::string> numbers = ReadDescription(first.c_str());
        if (numbers.size() < 2) {
            std::fprintf(stderr, "wavtone: %s: no hertz and milliseconds\n", first.c_str());
            return 1;
        }
        args = {args[1]};
        args.insert(args.end(), numbers.begin(), numbers.end());
    }
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: wavtone OUT.wav HZ MS [RATE [BITS [CHANNELS [LEVEL]]]]\n"
                             "       wavtone DESCRIPTION.tone OUT.wav\n");
        return 2;
    }
    WaveFormat format;
    format.sampleRate =
        args.size() > 3 ? static_cast<std::uint32_t>(std::atoi(args[3].c_str())) : 22050;
    format.bitsPerSample =
        args.size() > 4 ? static_cast<std::uint16_t>(std::atoi(args[4].c_str())) : 16;
    format.channels = args.size() > 5 ? static_cast<std::uint16_t>(std::atoi(args[5].c_str())) : 1;
    const double hz = std::atof(args[1].c_str());
    const double ms = std::atof(args[2].c_str());
    const double level = args.size() > 6 ? std::atof(args[6].c_str()) : 0.5;
    if (hz <= 0 || ms <= 0 || ms > 600000 || !(level > 0 && level <= 1) ||
        format.sampleRate < 1000 || format.sampleRate > 192000 ||
        (format.bitsPerSample != 8 && format.bitsPerSample != 16) || format.channels < 1 ||
        format.channels > 2) {
        std::fprintf(stderr, "wavtone: unsupported tone\n");
        return 1;
    }
    const auto frames = static_cast<std::uint32_t>(ms * format.sampleRate / 1000);
    if (!WriteFileBytes(args[0].c_str(), MakeWave(format, MakeTone(format, hz, frames, level)))) {
        std::fprintf(stderr, "wavtone: cannot write %s\n", args[0].c_str());
        return 1;
    }
    return 0;
}
