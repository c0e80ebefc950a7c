// mkline: makes one dialogue line of the demo from its description: the voice spoken by
// espeak-ng (kept as PCM, or turned into MPEG audio by lame and kept inside a WAVE file) and
// the ".yak" animation that plays it with its speaker, caption and the mouth keys heard in it.
//   mkline <PLATE.line> <out-dir> [--espeak PROGRAM] [--lame PROGRAM]
// writes "E<PLATE>.wav" and "E<PLATE>.yak". Without espeak-ng the voice is silence as long as
// the text would take to say (the caption and the timing stay right).
#include "tools/line_tools/line_maker.h"
#include "tools/wave_writer/wave_writer.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Arguments are file names this tool made and words the description checked, so single
// quotes are enough.
int Run(const std::vector<std::string>& words) {
    std::string command;
    for (const std::string& word : words)
        command += "'" + word + "' ";
    command += ">/dev/null 2>&1";
    return std::system(command.c_str());
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string espeak, lame;
    std::vector<std::string> files;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--espeak" && i + 1 < args.size())
            espeak = args[++i];
        else if (args[i] == "--lame" && i + 1 < args.size())
            lame = args[++i];
        else
            files.push_back(args[i]);
    }
    if (files.size() != 2) {
        std::fprintf(stderr,
                     "usage: mkline PLATE.line OUT-DIR [--espeak PROGRAM] [--lame PROGRAM]\n");
        return 2;
    }
    const std::filesystem::path source = files[0], dir = files[1];
    const std::string plate = source.stem().string();
    std::ifstream in(source);
    std::stringstream text;
    text << in.rdbuf();
    LineDescription line;
    std::string error;
    if (!in || !ParseLineDescription(text.str(), line, error)) {
        std::fprintf(stderr, "mkline: %s: %s\n", source.c_str(),
                     in ? error.c_str() : "cannot read");
        return 1;
    }
    const std::string key = "E" + plate;
    const std::filesystem::path work = dir / (key + ".work");
    std::filesystem::create_directories(work);
    const std::string spoken = (work / "spoken.wav").string();
    PcmVoice voice;
    if (!espeak.empty()) {
        std::ofstream((work / "text.txt").string()) << line.text << "\n";
        if (Run({espeak, "-v", line.voice, "-s", std::to_string(line.speed), "-p",
                 std::to_string(line.pitch), "-w", spoken, "-f", (work / "text.txt").string()}) !=
                0 ||
            !ReadPcmWave(ReadFile(spoken), voice)) {
            std::fprintf(stderr, "mkline: %s: espeak-ng made no voice\n", source.c_str());
            return 1;
        }
    } else {
        voice.sampleRate = 22050;
        voice.samples.assign(line.text.size() * voice.sampleRate * 6 / 100, 0);
    }
    WaveFormat format;
    format.sampleRate = voice.sampleRate;
    std::vector<std::uint8_t> samples(voice.samples.size() * 2);
    for (std::size_t i = 0; i < voice.samples.size(); ++i) {
        samples[2 * i] = static_cast<std::uint8_t>(voice.samples[i]);
        samples[2 * i + 1] = static_cast<std::uint8_t>(voice.samples[i] >> 8);
    }
    std::vector<std::uint8_t> stored;
    if (line.mpeg && !lame.empty()) {
        const std::string pcm = (work / "pcm.wav").string(), mp3 = (work / "voice.mp3").string();
        WriteFileBytes(pcm, MakeWave(format, samples));
        if (Run({lame, "--quiet", "-t", "-b", "32", "-m", "m", pcm, mp3}) != 0) {
            std::fprintf(stderr, "mkline: %s: lame made no MPEG audio\n", source.c_str());
            return 1;
        }
        format.formatTag = 0x55;
        format.bitsPerSample = 0;
        format.plainFormat = false;
        stored = MakeWave(format, ReadFile(mp3));
    } else {
        stored = MakeWave(format, samples);
    }
    std::filesystem::remove_all(work);
    const std::string wave = (dir / (key + ".wav")).string();
    if (!WriteFileBytes(wave, stored)) {
        std::fprintf(stderr, "mkline: cannot write %s\n", wave.c_str());
        return 1;
    }
    std::ofstream yak(dir / (key + ".yak"), std::ios::binary);
    yak << MakeLineAnimation(line, key + ".wav", LineFrames(voice), HearMouthKeys(voice));
    if (!yak) {
        std::fprintf(stderr, "mkline: cannot write %s.yak\n", key.c_str());
        return 1;
    }
    return 0;
}
