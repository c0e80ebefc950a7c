// The cycler on the virtual clock: single plays forward and back and forth, late updates,
// stops, rates that cannot play, and its saved form.
#include "app/ui/anim_persist.h"
#include "app/ui/anim_sequence.h"
#include "app/ui/cycler_control.h"
#include "engine/core/ventrix.h"
#include "engine/storage/member_persist.h"
#include "tests/app/ui_fixture.h"
#include "tests/support/persist_roundtrip.h"

namespace {

class CyclerTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // Four 10 x 10 cels of their own colours.
        const std::uint32_t strip = MakeSprite("cycler_strip", 40, 10, 0);
        for (int i = 0; i < 4; ++i) {
            const GRect cel(i * 10, 0, i * 10 + 10, 10);
            engine->FillSprite(strip, kColors[i], &cel, 1.0f);
        }
        sequence = std::make_unique<StripSequence>("cycler_strip", 4, 10);
    }
    // Updates at each time (ms after 1000) and delivers what they post.
    void At(CyclerControl& c, int ms) {
        c.OnUpdate(1000 + ms);
        engine->DeliverNotifications();
    }
    static constexpr std::uint32_t kColors[4] = {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF};
    std::unique_ptr<StripSequence> sequence;
    NotifyLog log;
};

TEST_F(CyclerTest, ForwardPlayNotifiesAfterThreeFramesShowingTheLast) {
    CyclerControl c(GPoint(20, 30), *sequence, CyclerControl::kForward);
    c.Show(true);
    EXPECT_EQ(c.GetRect(), GRect(20, 30, 30, 40));
    const GNotification done(&log, 7);
    c.Play(&done);
    for (int t : {0, 100, 200, 299}) {
        At(c, t);
        EXPECT_TRUE(log.mCodes.empty()) << t;
    }
    At(c, 300);
    EXPECT_EQ(log.mCodes, std::vector<int>{7});
    EXPECT_EQ(c.GetCurrentFrame(), 3);
    EXPECT_FALSE(c.IsCycling());
    At(c, 1000);
    EXPECT_EQ(log.mCodes.size(), 1u);

    ClearScreen();
    c.Draw(Screen(), nullptr);
    EXPECT_EQ(Pixel(25, 35), To565(kColors[3]));
}

TEST_F(CyclerTest, PingPongEndsOnFrameOne) {
    CyclerControl c(GPoint(0, 0), *sequence, CyclerControl::kPingPong);
    c.Show(true);
    const GNotification done(&log, 1);
    c.Play(&done);
    std::vector<int> frames;
    for (int t = 0; t <= 600; t += 100) {
        At(c, t);
        frames.push_back(c.GetCurrentFrame());
    }
    EXPECT_EQ(frames, (std::vector<int>{1, 2, 3, 2, 1, 0, 1}));
    EXPECT_EQ(log.mCodes, std::vector<int>{1});
    EXPECT_FALSE(c.IsCycling());
}

TEST_F(CyclerTest, LateUpdateAdvancesSeveralFramesButAtMostOneCycle) {
    CyclerControl c(GPoint(0, 0), *sequence, CyclerControl::kForward);
    c.Show(true);
    c.Loop();
    At(c, 0); // frame 1, the clock starts
    At(c, 250);
    EXPECT_EQ(c.GetCurrentFrame(), 3);
    // Hours late: one cycle at most, and the next frame is due within a period.
    At(c, 250 + 3600 * 1000);
    EXPECT_TRUE(c.IsCycling());
    const int frame = c.GetCurrentFrame();
    At(c, 250 + 3600 * 1000 + 100);
    EXPECT_EQ(c.GetCurrentFrame(), (frame + 1) % 4);
}

// A late update shows the frame the play has reached, whole cycles or not.
TEST_F(CyclerTest, LateUpdateShowsTheFrameThePlayHasReached) {
    struct Case {
        int cycle;
        bool loop;
        int late; // frame periods after the first step
        int frame;
        bool cycling;
    };
    // Forward loop from frame 1: 1 + 6 = 7 -> 3; back and forth over 0 1 2 3 2 1 0 1 ...: from 1,
    // 7 steps reach 2 going up (period 6); a single back-and-forth play ends on frame 1 however
    // late, in that very update.
    for (const Case& k : {Case{CyclerControl::kForward, true, 6, 3, true},
                          Case{CyclerControl::kForward, true, 9, 2, true},
                          Case{CyclerControl::kPingPong, true, 7, 2, true},
                          Case{CyclerControl::kPingPong, false, 3600 * 10, 1, false},
                          Case{CyclerControl::kForward, false, 3600 * 10, 3, false}}) {
        CyclerControl c(GPoint(0, 0), *sequence, k.cycle);
        c.Show(true);
        const GNotification done(&log, 5);
        if (k.loop)
            c.Loop();
        else
            c.Play(&done);
        log.mCodes.clear();
        At(c, 0); // frame 1, the clock starts
        ASSERT_EQ(c.GetCurrentFrame(), 1);
        At(c, k.late * 100);
        EXPECT_EQ(c.GetCurrentFrame(), k.frame) << k.cycle << " " << k.late;
        EXPECT_EQ(c.IsCycling(), k.cycling) << k.cycle << " " << k.late;
        EXPECT_EQ(log.mCodes, k.cycling ? std::vector<int>{} : std::vector<int>{5}) << k.cycle;
    }
}

TEST_F(CyclerTest, BackwardStartsOnTheLastFrame) {
    CyclerControl c(GPoint(0, 0), *sequence, CyclerControl::kBackward);
    c.Show(true);
    EXPECT_EQ(c.GetCurrentFrame(), 3);
    c.Play(nullptr);
    At(c, 0);
    EXPECT_EQ(c.GetCurrentFrame(), 2);
}

TEST_F(CyclerTest, StopDeliversOnlyWhenAsked) {
    CyclerControl c(GPoint(0, 0), *sequence, CyclerControl::kForward);
    c.Show(true);
    const GNotification a(&log, 1), b(&log, 2);
    c.Play(&a);
    c.Stop(false);
    c.Play(&b);
    c.Stop(true);
    engine->DeliverNotifications();
    EXPECT_EQ(log.mCodes, std::vector<int>{2});
}

TEST_F(CyclerTest, OneFrameOrNoRateNeverPlays) {
    MakeSprite("one_cel", 10, 10, 0x123456);
    StripSequence one("one_cel", 1, 10);
    CyclerControl single(GPoint(0, 0), one, CyclerControl::kForward);
    single.Show(true);
    const GNotification done(&log, 1);
    single.Play(&done);
    single.Loop();
    EXPECT_FALSE(single.IsCycling());

    CyclerControl stopped(GPoint(0, 0), *sequence, CyclerControl::kForward);
    stopped.Show(true);
    stopped.mSequence->mFrameRate = 0;
    stopped.Loop();
    At(stopped, 0);
    At(stopped, 500);
    EXPECT_EQ(stopped.GetCurrentFrame(), 0);
}

TEST_F(CyclerTest, CycleNamesRoundTrip) {
    for (int t = 0; t < CyclerControl::kCycleTypeCount; ++t)
        EXPECT_EQ(CyclerControl::CycleOfName(CyclerControl::CycleName(t)), t);
    EXPECT_EQ(CyclerControl::CycleOfName("pingpong"), CyclerControl::kPingPong);
    EXPECT_EQ(CyclerControl::CycleOfName("Sideways"), -1);
    EXPECT_STREQ(CyclerControl::CycleName(3), "");
}

// A save of the first version, which held the sequence's description inline, still loads and
// the play goes on where it was.
TEST_F(CyclerTest, AFirstVersionSavedPlayGoesOnWhereItWas) {
    for (bool text : {true, false}) {
        SCOPED_TRACE(text ? "text" : "binary");
        CyclerControl c(GPoint(0, 0), *sequence, CyclerControl::kPingPong);
        c.Show(true);
        const GNotification done(&log, 4);
        c.Play(&done);
        for (int t = 0; t <= 300; t += 100)
            At(c, t); // on its way back: frame 2
        const std::string data = PersistWrite(text, "CyclerControl", [&](GPersistState& s) {
            PersistSequenceDescription(s, "mSequence", c.mSequence);
            c.mNotify.Persist(s, "mNotify");
            PersistInt(s, "mCurrentFrame", c.mCurrentFrame, 0);
            PersistUInt(s, "mNextUpdate", c.mNextUpdate, 0);
            PersistValueName(s, "mCycle", c.mCycle, &CyclerControl::CycleName,
                             CyclerControl::kCycleTypeCount, c.mCycle);
            PersistBool(s, "mbCycling", c.mbCycling, false);
            PersistBool(s, "mbLooping", c.mbLooping, false);
            PersistBool(s, "mForwardCycle", c.mForwardCycle, true);
        });
        CyclerControl back;
        back.Show(true);
        PersistRead(data, text, "CyclerControl",
                    [&](GPersistState& s) { CyclerControl::PersistMembers(&back, s, 1); });
        EXPECT_EQ(back.mCycle, CyclerControl::kPingPong);
        EXPECT_EQ(back.GetCurrentFrame(), 2);
        EXPECT_FALSE(back.mForwardCycle);
        EXPECT_TRUE(back.IsCycling());
        EXPECT_EQ(back.mNotify, done);
        log.mCodes.clear();
        for (int t = 400; t <= 600; t += 100)
            At(back, t);
        EXPECT_EQ(back.GetCurrentFrame(), 1);
        EXPECT_EQ(log.mCodes, std::vector<int>{4});
        c.Stop(false);
    }
}

} // namespace
