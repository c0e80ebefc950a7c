// The demo's dialogue lines as mkline makes them: descriptions are checked line by line, the
// mouth follows the loudness of the speech, and the ".yak" text names the voice, the speaker,
// the caption, the mouth keys in frame order and a cue at its last frame.
#include "tools/line_tools/line_maker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

TEST(LineMaker, ADescriptionIsReadWithItsVoiceAndStore) {
    LineDescription line;
    std::string error;
    ASSERT_TRUE(ParseLineDescription("# a line\nspeaker LANDLADY\nvoice en+f4\nspeed 140\n"
                                     "pitch 35\nstore mp3\ntext Good afternoon, my dear.\n",
                                     line, error))
        << error;
    EXPECT_EQ(line.speaker, "LANDLADY");
    EXPECT_EQ(line.voice, "en+f4");
    EXPECT_EQ(line.speed, 140);
    EXPECT_EQ(line.pitch, 35);
    EXPECT_TRUE(line.mpeg);
    EXPECT_FALSE(line.voiceOver);
    EXPECT_EQ(line.text, "Good afternoon, my dear.");
}

TEST(LineMaker, ABadDescriptionNamesItsLine) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"speaker WREN\ntext Hi.\nstore ogg\n", "line 3: a voice is stored as wav or mp3"},
        {"speaker WREN\npitch 120\n", "line 2: the pitch is 0 to 99"},
        {"speaker WREN\nspeed fast\n", "line 2: the speed is 80 to 400 words a minute"},
        {"speaker WREN SMITH\n", "line 1: the speaker is one noun"},
        {"voice en'; rm -rf x\n", "line 1: a voice is an espeak-ng voice name"},
        {"\n\ncolour red\n", "line 3: unknown key \"colour\""},
        {"speaker WREN\nvoiceover maybe\n", "line 2: voiceover is yes or no"},
        {"speaker WREN\n", "a line needs its speaker and its text"},
    };
    for (const Case& c : cases) {
        LineDescription line;
        std::string error;
        EXPECT_FALSE(ParseLineDescription(c.text, line, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

// A tenth of a second at 15 frames a second is a frame and a half: each part below lasts two
// frames' worth of samples (22050 / 15 = 1470 a frame).
std::vector<std::int16_t> Part(int frames, double amplitude, double hz) {
    std::vector<std::int16_t> out(static_cast<std::size_t>(frames) * 1470);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<std::int16_t>(
            amplitude * 32000.0 *
            std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / 22050.0));
    return out;
}

TEST(LineMaker, TheMouthOpensWithTheLoudnessAndStretchesOnHissing) {
    PcmVoice voice;
    voice.sampleRate = 22050;
    for (const auto& part : {Part(2, 0.0, 200), Part(2, 1.0, 200), Part(2, 0.2, 200),
                             Part(2, 0.45, 200), Part(2, 0.9, 6000), Part(1, 0.0, 200)})
        voice.samples.insert(voice.samples.end(), part.begin(), part.end());
    const std::vector<MouthKey> keys = HearMouthKeys(voice);
    std::vector<std::pair<int, int>> got;
    for (const MouthKey& key : keys)
        got.emplace_back(key.frame, key.mouth);
    EXPECT_EQ(got,
              (std::vector<std::pair<int, int>>{{0, 0}, {2, 3}, {4, 1}, {6, 2}, {8, 6}, {10, 0}}));
    EXPECT_EQ(LineFrames(voice), 11 + 5);
}

TEST(LineMaker, TheAnimationPlaysTheVoiceAndHasItsEventsInFrameOrder) {
    LineDescription line;
    line.speaker = "WREN";
    line.text = "It has rained all day.";
    const std::string yak =
        MakeLineAnimation(line, "Edmo000000B.wav", 20, {{0, 0}, {3, 2}, {25, 3}});
    EXPECT_EQ(yak, "// WREN: It has rained all day.\n"
                   "[HEADER]\n20\n"
                   "[SOUNDS]\n1\n0,Edmo000000B.wav,100\n"
                   "[TQ5]\n5\n"
                   "0,SPEAKER,WREN\n"
                   "0,LIPSYNCH,WREN,Mouth00\n"
                   "1,CAPTION,It has rained all day.\n"
                   "3,LIPSYNCH,WREN,Mouth02\n"
                   "19,DIALOGUECUE\n");
}

// A voice-over is heard, not seen: its speaker is named as a voice-over and no mouth keys are
// written, since the speaker (a narrator) may have no face to key.
TEST(LineMaker, AVoiceOverNamesItsSpeakerAsOneAndKeysNoMouth) {
    LineDescription line;
    std::string error;
    ASSERT_TRUE(ParseLineDescription("speaker NARRATOR\nvoiceover yes\ntext Score: 19 of 23.\n",
                                     line, error))
        << error;
    EXPECT_TRUE(line.voiceOver);
    EXPECT_EQ(MakeLineAnimation(line, "Elzr0000002.wav", 20, {{0, 0}, {3, 2}}),
              "// NARRATOR: Score: 19 of 23.\n"
              "[HEADER]\n20\n"
              "[SOUNDS]\n1\n0,Elzr0000002.wav,100\n"
              "[TQ5]\n3\n"
              "0,SPEAKER,NARRATOR_VO\n"
              "1,CAPTION,Score: 19 of 23.\n"
              "19,DIALOGUECUE\n");
}

} // namespace
