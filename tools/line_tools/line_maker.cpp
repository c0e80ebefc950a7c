/*
 * Turns a short text description and the recorded speech for it into the text of an animation. The
 * description is parsed into a record and the WAVE bytes into samples; the samples then give both
 * the mouth keys and the length in frames, counted at the same frame rate. All of it meets in
 * MakeLineAnimation, which sorts the events by frame and prints them. The functions share no state
 * and do not call one another, so the caller carries each result to the next step.
 */
#include "tools/line_tools/line_maker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <utility>

namespace {

std::uint32_t Le32(const std::uint8_t* p) {
    // The top byte is widened before the shift because 0x80 or more shifted by 24 does not fit a
    // signed int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t Le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

} // namespace

// Starts from the defaults, so a key that is absent keeps its default and a repeated key takes its
// last value. On failure the record holds whatever was read before the bad line.
bool ParseLineDescription(const std::string& text, LineDescription& out, std::string& error) {
    out = LineDescription();
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        // The cut comes before the key is known, so a caption cannot contain "#".
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string key;
        if (!(words >> key))
            continue;
        std::string rest;
        // Takes the rest of the line with its inner spaces, which the caption needs; a key without
        // a value leaves it empty.
        std::getline(words >> std::ws, rest);
        // The carriage return of a CRLF file has to go too, or "mp3" would not match.
        while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\r' || rest.back() == '\t'))
            rest.pop_back();
        auto fail = [&](const char* what) {
            error = "line " + std::to_string(number) + ": " + what;
            return false;
        };
        // The whole value must be a number: "160 wpm" stops at the space and is refused. A number
        // too large for long comes back as the largest long and fails the range test. The value is
        // stored only on success.
        auto number_in = [&](int low, int high, int& value) {
            char* end = nullptr;
            const long v = std::strtol(rest.c_str(), &end, 10);
            if (rest.empty() || *end != '\0' || v < low || v > high)
                return false;
            value = static_cast<int>(v);
            return true;
        };
        if (key == "speaker") {
            // The speaker is written between commas in the animation's events, so a comma inside
            // it would split the field.
            if (rest.empty() || rest.find_first_of(" ,") != std::string::npos)
                return fail("the speaker is one noun");
            out.speaker = rest;
        } else if (key == "voice") {
            if (rest.empty() || rest.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789+-_") !=
                                    std::string::npos)
                return fail("a voice is an espeak-ng voice name");
            out.voice = rest;
        } else if (key == "speed") {
            if (!number_in(80, 400, out.speed))
                return fail("the speed is 80 to 400 words a minute");
        } else if (key == "pitch") {
            if (!number_in(0, 99, out.pitch))
                return fail("the pitch is 0 to 99");
        } else if (key == "store") {
            if (rest != "wav" && rest != "mp3")
                return fail("a voice is stored as wav or mp3");
            out.mpeg = rest == "mp3";
        } else if (key == "voiceover") {
            if (rest != "yes" && rest != "no")
                return fail("voiceover is yes or no");
            out.voiceOver = rest == "yes";
        } else if (key == "text") {
            if (rest.empty() || rest.size() > 400)
                return fail("the text is 1 to 400 characters");
            out.text = rest;
        } else {
            return fail(("unknown key \"" + key + "\"").c_str());
        }
    }
    if (out.speaker.empty() || out.text.empty()) {
        error = "a line needs its speaker and its text";
        return false;
    }
    return true;
}

bool ReadPcmWave(const std::vector<std::uint8_t>& bytes, PcmVoice& out) {
    out = PcmVoice();
    if (bytes.size() < 12 || std::string(bytes.begin(), bytes.begin() + 4) != "RIFF" ||
        std::string(bytes.begin() + 8, bytes.begin() + 12) != "WAVE")
        return false;
    std::uint16_t channels = 0, bits = 0, tag = 0;
    std::size_t at = 12;
    // Needs a full 8-byte chunk header, which also keeps body within the bytes, so the subtraction
    // below cannot wrap.
    while (at + 8 <= bytes.size()) {
        const std::string id(bytes.begin() + at, bytes.begin() + at + 4);
        std::size_t size = Le32(&bytes[at + 4]);
        const std::size_t body = at + 8;
        // espeak-ng writing to a pipe leaves the sizes unknown: the data runs to the end.
        if (size > bytes.size() - body)
            size = bytes.size() - body;
        if (id == "fmt " && size >= 16) {
            tag = Le16(&bytes[body]);
            channels = Le16(&bytes[body + 2]);
            out.sampleRate = Le32(&bytes[body + 4]);
            bits = Le16(&bytes[body + 14]);
        } else if (id == "data") {
            // A data chunk ahead of the format chunk fails here, as the tag is still 0.
            if (tag != 1 || bits != 16 || channels == 0 || out.sampleRate == 0)
                return false;
            // One sample for each channel. In stereo a frame is 4 bytes and only the first 2 are
            // read; an incomplete frame at the end is dropped.
            const std::size_t frame = 2u * channels;
            for (std::size_t i = body; i + frame <= body + size; i += frame)
                out.samples.push_back(static_cast<std::int16_t>(Le16(&bytes[i])));
            return true;
        }
        // RIFF chunks are padded to an even length: a chunk at 12 with 5 bytes of data is followed
        // by one at 26.
        at = body + size + (size & 1);
    }
    return false;
}

std::vector<MouthKey> HearMouthKeys(const PcmVoice& voice) {
    std::vector<MouthKey> keys;
    if (voice.sampleRate == 0 || voice.samples.empty())
        return keys;
    // At 22050 samples a second this is 1470 samples a frame. The lower bound keeps the loop
    // moving for rates under 15.
    const std::size_t perFrame = std::max<std::size_t>(1, voice.sampleRate / kLineFramesPerSecond);
    std::vector<double> loudness;
    std::vector<double> crossings;
    for (std::size_t start = 0; start < voice.samples.size(); start += perFrame) {
        // The last frame may be short, so both measures are divided by its real length, which is
        // at least 1.
        const std::size_t end = std::min(voice.samples.size(), start + perFrame);
        double sum = 0;
        int crossed = 0;
        for (std::size_t i = start; i < end; ++i) {
            // Sums squares for the root mean square below.
            sum += static_cast<double>(voice.samples[i]) * voice.samples[i];
            if (i > start && (voice.samples[i] < 0) != (voice.samples[i - 1] < 0))
                ++crossed;
        }
        loudness.push_back(std::sqrt(sum / static_cast<double>(end - start)));
        crossings.push_back(static_cast<double>(crossed) / static_cast<double>(end - start));
    }
    const double loudest = *std::max_element(loudness.begin(), loudness.end());
    // Matches no mouth, so frame 0 always gets a key.
    int last = -1;
    for (std::size_t frame = 0; frame < loudness.size(); ++frame) {
        // In a silent recording every share is 0, which leaves one closed key at frame 0.
        const double share = loudest > 0 ? loudness[frame] / loudest : 0;
        int mouth = 0;
        // Frames under 0.12 of the loudest stay closed, however many crossings they have. A frame
        // at 4000 against a loudest of 10000 has share 0.4 and gets mouth 2, or 6 if more than a
        // quarter of its samples cross zero.
        if (share >= 0.12)
            mouth = crossings[frame] > 0.25 ? 6 : share < 0.35 ? 1 : share < 0.6 ? 2 : 3;
        if (mouth != last)
            keys.push_back({static_cast<int>(frame), mouth});
        last = mouth;
    }
    // Closes the mouth in the first frame after the speech.
    if (last != 0)
        keys.push_back({static_cast<int>(loudness.size()), 0});
    return keys;
}

int LineFrames(const PcmVoice& voice) {
    if (voice.sampleRate == 0)
        return kLineFramesPerSecond;
    const double seconds = static_cast<double>(voice.samples.size()) / voice.sampleRate;
    // Part of a frame counts as a whole one, and a third of a second follows: 2 seconds give 30 +
    // 5 = 35 frames.
    return static_cast<int>(std::ceil(seconds * kLineFramesPerSecond)) + kLineFramesPerSecond / 3;
}

std::string MakeLineAnimation(const LineDescription& line, const std::string& voiceFile, int frames,
                              const std::vector<MouthKey>& keys) {
    // The caption comes at frame 1 and the cue at the last frame, so two frames are the least that
    // hold both.
    frames = std::max(frames, 2);
    std::ostringstream out;
    out << "// " << line.speaker << ": " << line.text << "\n";
    out << "[HEADER]\n" << frames << "\n";
    out << "[SOUNDS]\n1\n0," << voiceFile << ",100\n";
    std::vector<std::pair<int, std::string>> events;
    events.emplace_back(0, "SPEAKER," + line.speaker + (line.voiceOver ? "_VO" : ""));
    events.emplace_back(1, "CAPTION," + line.text);
    char mouth[16];
    for (const MouthKey& key : keys) {
        // Keys at or past the cue's frame are dropped; with 35 frames the cue is at 34 and the
        // last possible key at 33.
        if (key.frame >= frames - 1 || line.voiceOver)
            continue;
        std::snprintf(mouth, sizeof mouth, "Mouth%02d", key.mouth);
        events.emplace_back(key.frame, "LIPSYNCH," + line.speaker + "," + mouth);
    }
    events.emplace_back(frames - 1, "DIALOGUECUE");
    // Stable, because order within a frame counts: the speaker stays ahead of the mouth key at
    // frame 0, and with two frames the caption stays ahead of the cue.
    std::stable_sort(events.begin(), events.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    out << "[TQ5]\n" << events.size() << "\n";
    for (const auto& [frame, event] : events)
        out << frame << "," << event << "\n";
    return out.str();
}
