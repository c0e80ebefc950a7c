// The beat of a journal replayed in a window: a fixed step of ticks per frame, frames held to
// the wall clock's pace, and the moments at which shots are taken.
#include "platform/os/replay_beat.h"

#include <gtest/gtest.h>

using namespace plat;

// The wall times repeat nothing of the tick: gaps of 3 ms and of nearly a minute both add one
// kStepMs, so replayed game time depends on the number of frames alone.
TEST(ReplayBeat, EachFrameMovesTheTickOneStepHoweverLongItTook) {
    ReplayBeat beat(1000);
    EXPECT_EQ(beat.Now(), 1000u);
    std::uint32_t expected = 1000;
    for (std::uint64_t wall : {0ull, 3ull, 900ull, 901ull, 60000ull}) {
        beat.Frame(wall);
        expected += ReplayBeat::kStepMs;
        EXPECT_EQ(beat.Now(), expected) << "frame at wall " << wall;
    }
}

TEST(ReplayBeat, FramesKeepTheWallsPaceAndALateOneIsNotCaughtUp) {
    // The waits show a 20 ms step, with each due moment counted from the previous due moment, not
    // from the call. The frame at 25 was due at 20, so the next is due at 40 and 15 is left. At
    // 200 the due moment was 80, so the count restarts and the next is 220.
    const struct {
        std::uint64_t wall;
        std::uint32_t wait;
        const char* why;
    } frames[] = {
        {0, 20, "the first frame starts the pace"},
        {25, 15, "5 ms of drawing: the rest of the step is waited"},
        {40, 20, "on time"},
        {75, 5, "15 ms past its moment, less than a step: the pace holds"},
        {200, 20, "late by more than a step: the pace starts again from now, no rush"},
        {225, 15, "and holds from there"},
    };
    // One beat runs through all rows, so each wait depends on the rows before it and their order
    // matters.
    ReplayBeat beat(0);
    for (const auto& f : frames)
        EXPECT_EQ(beat.Frame(f.wall), f.wait) << f.why;
}

TEST(ReplayBeat, MomentsReadAsAscendingMillisecondsOrNamesWhatIsWrong) {
    const struct {
        const char* text;
        std::vector<std::uint32_t> moments;
        const char* error;
    } cases[] = {
        {"", {}, ""},
        {"2000", {2000}, ""},
        {"8000,2000 4294967295", {2000, 8000, 4294967295u}, ""},
        {" 5,,6 ", {5, 6}, ""},
        {"12a", {}, "not a moment in milliseconds: \"12a\""},
        {"-5", {}, "not a moment in milliseconds: \"-5\""},
        {"+5", {}, "not a moment in milliseconds: \"+5\""},
        {"4294967296", {}, "moment out of range: 4294967296"},
        {"99999999999999999999", {}, "not a moment in milliseconds: \"99999999999999999999\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The 7 shows both outcomes: a failed read must leave it alone, and a good one must
        // replace it, even with the empty list.
        std::vector<std::uint32_t> out = {7};
        std::string error;
        const bool read = ParseMoments(c.text, out, error);
        EXPECT_EQ(read, *c.error == '\0');
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(out, read ? c.moments : std::vector<std::uint32_t>{7});
    }
}
