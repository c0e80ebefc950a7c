#pragma once
// Dialogue lines for the demo: a line's description (speaker, voice, how the voice is stored,
// the caption), the mouth keys heard in its speech, and the ".yak" animation that plays it.
#include <cstdint>
#include <string>
#include <vector>

struct LineDescription {
    std::string speaker;      // the speaking noun
    std::string voice = "en"; // an espeak-ng voice
    int speed = 160;          // words a minute
    int pitch = 50;           // 0..99
    bool mpeg = false;        // stored as MPEG audio inside the WAVE file
    bool voiceOver = false;   // heard, not seen: no face in the room moves with it
    std::string text;         // what is said, and the caption
};

// Reads a description ("key value" lines, "#" comments); false with "line N: what" in `error`.
bool ParseLineDescription(const std::string& text, LineDescription& out, std::string& error);

struct PcmVoice {
    std::uint32_t sampleRate = 0;
    std::vector<std::int16_t> samples; // mono
};

// The samples of a 16-bit PCM RIFF WAVE (the first channel); false when it is not one.
bool ReadPcmWave(const std::vector<std::uint8_t>& bytes, PcmVoice& out);

// Frames of a line's animation run at this rate.
constexpr int kLineFramesPerSecond = 15;

struct MouthKey {
    int frame;
    int mouth; // 0 closed .. 3 wide open, 6 stretched (hissing sounds)
};

// One key at every frame whose mouth differs from the one before: the loudness of the frame's
// samples against the loudest frame opens the mouth, many zero crossings stretch it.
std::vector<MouthKey> HearMouthKeys(const PcmVoice& voice);

// The frames the line lasts: the speech and a short pause after it.
int LineFrames(const PcmVoice& voice);

// The ".yak" text: the voice from frame 0, the speaker, the caption, the mouth keys and a cue
// at the last frame. A voice-over's speaker carries "_VO" and it has no mouth keys: a speaker
// without a face has no mouth to key, and the animation would not load past such a key.
std::string MakeLineAnimation(const LineDescription& line, const std::string& voiceFile, int frames,
                              const std::vector<MouthKey>& keys);
