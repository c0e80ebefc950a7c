// Each game event at its frame on the recording fakes, and the lip-sync track played with its
// speech sound.
#include "engine/core/sound_services.h"
#include "tests/anim/anim_fixture.h"

namespace {

// Each test here reads event lines into an animation, plays it past its end and compares what the
// fakes recorded. Reading and playing share one log, so it is cleared between the two.
class Events : public AnimFixture {
protected:
    // Reads one "[TQ5]" line into an animation of the kind and plays it to the end.
    std::string Play(int type, const std::string& line) {
        // Four frames of 50 ms last 200 ms, so an event at frame 1 falls due at 50 ms and the
        // single update of 1000 ms runs past the end. Some events log a second call by then, such
        // as the stop of PlaySoundTrackTBS or the removal of a caption.
        AnimBase* a = Read(type, "[TQ5]\n1\n" + line + "\n", 4);
        a->m_FrameRate = 50;
        log.calls.clear();
        a->Play(false, nullptr);
        a->Update(0, 0);
        a->Update(1000, 0);
        return log.Joined();
    }
};

TEST_F(Events, EachEventMakesItsCallsAtItsFrame) {
    // Frame counts are expected in milliseconds: GLANCE over 3 frames logs 3 * 50 = 150, and a
    // SpeakerCaption of 2 frames gets a timeout of 100. A GLANCE with one point uses it as both
    // start and end.
    struct Case {
        const char* line;
        const char* calls;
    } cases[] = {
        {"1,MOOD,BOB,happy", "mood happy"},
        {"1,EXPRESSION,BOB,smile", "expression smile"},
        {"1,BLINK,BOB", "blink 0"},
        {"1,BLINK,BOB,fast", "blink 1"},
        {"1,GLANCE,BOB,1,2,3", "glance 1,2 1,2 150 1"},
        {"1,GLANCE,BOB,1,2,3,4,5", "glance 1,2 4,5 150 1"},
        {"1,SPEAKER,BOB", "speaker A* actor BOB"},
        {"1,SPEAKER,UNKNOWN", "speaker A* none"},
        {"1,CAPTION,Hello, you", "caption A* Hello, you"},
        {"1,DIALOGUE,A0000000001", "dialogue A0000000001"},
        {"1,DIALOGUECUE", "cue A*"},
        {"1,CAMERA,door", "cut door"},
        {"1,CAMERA,door,GLIDE", "glide door"},
        {"1,FOOTSTEP,BOB", "footstep"},
        {"1,FOOTSCUFF,BOB", "scuff"},
        {"1,ACTORCUE,BOB", "interrupt"},
        {"1,FACETEX,BOB,skin,E,RL", "facetex 8 3 skin"},
        {"1,UNFACETEX,BOB,M", "unfacetex 16"},
        {"1,PlaySoundTrack,rain", "play track rain"},
        {"1,StopSoundTrack,rain", "stop track rain"},
        {"1,StopAllSoundTracks", "stop all tracks"},
        {"1,PlaySoundTrackTBS,rain", "play track rain; stop track rain"},
        {"1,SpeakerCaption,0,BOB,Early", "add caption 11 Early; timeout 5 0; remove caption 5"},
        {"1,SpeakerCaption,2,BOB,Hi there",
         "add caption 11 Hi there; timeout 5 100; remove caption 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The entry name changes with each animation read, so it is rewritten to A* before
        // comparing. The A0000000001 of the DIALOGUE line is left alone, because the fixture's
        // numbers have no leading zero.
        std::string calls = Play(0, c.line);
        // The dialogue entry is the animation's own name.
        for (std::size_t at; (at = calls.find(" A" + lastPath.substr(1, lastPath.find('.') - 1))) !=
                             std::string::npos;)
            calls.replace(at, lastPath.find('.') + 1, " A*");
        EXPECT_EQ(calls, c.calls);
    }
}

TEST_F(Events, VexilLinesRunThroughTheScriptEngine) {
    // The mask of -1 has every bit set. It is needed because none of the three kinds accepts a
    // VEXIL line from a file.
    render::GAnimEvent* e =
        AnimBase::BuildEvent(0, "[TQ5]", "VEXIL", "Print(\"a,b\");", -1, ".anm");
    ASSERT_NE(e, nullptr);
    std::unique_ptr<render::GAnimEvent> owned(e);
    render::GAnimation a("x");
    e->Execute(a);
    EXPECT_EQ(log.Joined(), "run AnimVexilEvent Print(\"a,b\");");
}

TEST_F(Events, EventsOfAMissingActorDoNothing) {
    AnimBase* a = Read(0, "[TQ5]\n3\n1,MOOD,BOB,happy\n1,FOOTSTEP,BOB\n1,ACTORCUE,BOB\n", 4);
    // BOB goes only after the lines are read, so the events exist and find no actor when they run.
    // world.actors still lists him; it is the animator that has lost him.
    animator.RemoveActors();
    log.calls.clear();
    a->Play(false, nullptr);
    a->Update(0, 0);
    a->Update(1000, 0);
    EXPECT_TRUE(log.calls.empty());
}

// Speech levels and positions of one sound, as a sound manager would report them.
class SpeechSounds : public GSoundMgr {
public:
    // Every sound gets id 9, the one id for which GetPlayPosition reports the test's values.
    int PlaySound(int, const char*, float, bool, int, const GNotification*) override { return 9; }
    void GetPlayPosition(int id, int& ms, int& level) override {
        ms = id == 9 ? position : 0;
        level = id == 9 ? loudness : 0;
    }
    int position = 0;
    int loudness = 0;
};

class LipSync : public AnimFixture {
protected:
    // The engine takes over the manager, so sounds is a borrowed pointer, good only while the
    // engine keeps it.
    LipSync() {
        auto owned = std::make_unique<SpeechSounds>();
        sounds = owned.get();
        engine.m_SoundMgr = std::move(owned);
    }
    SpeechSounds* sounds = nullptr;
};

TEST_F(LipSync, KeysShowTheirMouthsTheCueFiresOnceAndTheMouthCloses) {
    AnimBase* a = Read(2,
                       "[TQ5]\n5\n0,SPEAKER,BOB\n4,DIALOGUECUE\n0,LIPSYNCH,BOB,A\n"
                       "10,LIPSYNCH,BOB,Mouth03\n20,LIPSYNCH,BOB,O\n"
                       "[SOUNDS]\n1\n0,line.mp3,100\n",
                       30);
    a->m_FrameRate = 67;
    a->Play(false, nullptr);
    a->Update(0, 0);
    // The mouths and the cue follow the sound's position, not the frames. By the third step the
    // animation has advanced at most 3 * 67 = 201 ms, short of the cue's 333, yet the cue is
    // expected there because the sound stands at 340.
    for (int ms : {1, 100, 340, 700, 1400, 2000}) {
        sounds->position = ms;
        world.engine_time = ms;
        a->Update(67, 0);
    }
    a->Update(5000, 0);
    std::vector<std::string> order;
    // Runs of the same mouth count once, so the check holds however often the track sets a shape
    // again.
    for (const std::string& m : ego.face.mouths)
        if (order.empty() || order.back() != m)
            order.push_back(m);
    EXPECT_EQ(order, (std::vector<std::string>{"A", "Mouth03", "O", "Mouth00"}));
    EXPECT_EQ(world.cueTimes, std::vector<int>{340});
}

TEST_F(LipSync, WithoutKeysSilenceClosesTheMouthAndLoudSpeechHoldsEachShape) {
    AnimLipSyncTrack track(11);
    // A static needs no capture in the lambda, and the reset makes a repeated run draw the same
    // numbers again: 0, 5000, 10000 and so on.
    static int draws = 0;
    draws = 0;
    track.mRandom = [] { return (draws++ * 5000) % 32768; };
    EXPECT_EQ(track.ChooseMouth(100, 1000), 0);
    const int first = track.ChooseMouth(120, 40000);
    EXPECT_NE(first, 0);
    EXPECT_EQ(track.ChooseMouth(300, 40000), first); // held for 200 ms
    // 320 is exactly 200 ms after the shape chosen at 120, so a new one is due. The quiet level at
    // 330 then closes the mouth at once, without waiting for the hold to end.
    const int second = track.ChooseMouth(320, 40000);
    EXPECT_NE(second, first);
    EXPECT_EQ(track.ChooseMouth(330, 10), 0);
    // The largest random number still picks an entry of the table.
    track.mRandom = [] { return 32767; };
    EXPECT_EQ(track.ChooseMouth(900, 40000), 7);
}

} // namespace
