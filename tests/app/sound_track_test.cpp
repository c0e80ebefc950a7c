// Sound tracks on a recording sound manager and the pausing global layer's stepped clock: the
// schedule of sounds, waits and random sets, stopping, names, the pause of a pushed layer and
// the pause cookie of a save.
#include "app/anim/anim_world.h"
#include "app/anim/model_object.h"
#include "app/world/sound/sound_track.h"
#include "app/world/sound/sound_track_mgr.h"
#include "engine/core/sound_services.h"
#include "engine/core/ventrix.h"
#include "engine/savegame/save_game.h"
#include "engine/storage/g_config_file.h"
#include "tests/app/log_host.h"
#include "tests/app/quiet_save_host.h"
#include "tests/app/script_clock_fixture.h"
#include "tests/support/temp_dir.h"

#include <algorithm>
#include <cstdlib>
#include <map>

namespace {

// Sounds that last `mLength` ms of the pausing layer's clock (loops for ever), noting each call.
class RecordingSounds : public GSoundMgr {
public:
    struct Sound {
        std::string name;
        int type = 0;
        float volume = 0.0f;
        bool loop = false;
        bool paused = false;
        int end = 0; // pausing-layer time; the time left while paused
        GNotification notify;
    };
    explicit RecordingSounds(std::function<int()> now) : mNow(std::move(now)) {}

    int Start(int type, const char* name, float volume, bool loop, const GNotification* n) {
        const int id = ++mNext;
        mSounds[id] =
            Sound{name, type, volume, loop, false, mNow() + mLength, n ? *n : GNotification()};
        return id;
    }
    int PlaySound(int type, const char* name, float volume, bool loop, int priority,
                  const GNotification* n) override {
        Note("play " + std::string(name) + " type " + std::to_string(type) + " prio " +
             std::to_string(priority) + " vol " + std::to_string(static_cast<int>(volume)));
        return Start(type, name, volume, loop, n);
    }
    int PlaySound3D(int type, const char* name, float volume, bool loop, int, const GVector3* at,
                    float minDist, float maxDist, const GNotification* n) override {
        Note("play3d " + std::string(name) + " at " + std::to_string(static_cast<int>(at->x)) +
             " dist " + std::to_string(static_cast<int>(minDist)) + "-" +
             std::to_string(static_cast<int>(maxDist)));
        return Start(type, name, volume, loop, n);
    }
    void StopSound(int id, bool post) override {
        Note("stop " + std::to_string(id) + (post ? " post" : ""));
        auto it = mSounds.find(id);
        if (it == mSounds.end())
            return;
        if (post)
            it->second.notify.Send();
        mSounds.erase(it);
    }
    void FadeSound(int id, float target, int ms, int end, const GNotification*) override {
        Note("fade " + std::to_string(id) + " to " + std::to_string(static_cast<int>(target)) +
             " in " + std::to_string(ms) + " end " + std::to_string(end));
        auto it = mSounds.find(id);
        if (it == mSounds.end())
            return;
        it->second.volume = target;
        if (end == 2 && !it->second.paused) {
            it->second.paused = true;
            it->second.end -= mNow();
        }
    }
    void ResumeSound(int id) override {
        Note("resume " + std::to_string(id));
        auto it = mSounds.find(id);
        if (it != mSounds.end() && it->second.paused) {
            it->second.paused = false;
            it->second.end += mNow();
        }
    }
    void SetSoundNotification(int id, const GNotification* n) override {
        if (auto it = mSounds.find(id); it != mSounds.end())
            it->second.notify = n ? *n : GNotification();
    }
    void SetSoundPosition(int, const GVector3*) override { ++mPositions; }
    bool HasSound(int id) override { return mSounds.count(id) != 0; }
    int GetSoundType(int id) override {
        auto it = mSounds.find(id);
        return it != mSounds.end() ? it->second.type : -1;
    }
    float GetSoundVolume(int id) override {
        auto it = mSounds.find(id);
        return it != mSounds.end() ? it->second.volume : 0.0f;
    }
    int FindSoundByName(const char* name) override {
        for (const auto& [id, s] : mSounds)
            if (s.name == name)
                return id;
        return 0;
    }
    // Posts the end of every sound whose time is up.
    void EndDue() {
        for (auto it = mSounds.begin(); it != mSounds.end();) {
            if (!it->second.loop && !it->second.paused && it->second.end <= mNow()) {
                it->second.notify.Send();
                it = mSounds.erase(it);
            } else {
                ++it;
            }
        }
    }
    void Note(const std::string& what) { mCalls.push_back(std::to_string(mNow()) + " " + what); }

    std::function<int()> mNow;
    int mLength = 500;
    int mNext = 0;
    int mPositions = 0;
    std::map<int, Sound> mSounds;
    std::vector<std::string> mCalls;
};

// A scene holding one model, "lamp", for followed sounds.
class LampWorld : public AnimWorld {
public:
    LampWorld() : mLamp("lamp", ModelObject::kTypeModel, 0, 0) {}
    std::vector<ModelObject*> GetSceneModels() override { return {&mLamp}; }
    ModelObject mLamp;
};

class SoundTrackTest : public ScriptClockTest {
protected:
    void SetUp() override {
        ScriptClockTest::SetUp();
        auto sounds = std::make_unique<RecordingSounds>([this] { return PausingTime(); });
        rec = sounds.get();
        engine->m_SoundMgr = std::move(sounds);
        tracks = app->mSoundTrackMgr;
        std::srand(7);
    }
    void TearDown() override {
        InstallAnimWorld(nullptr);
        tracks->StopAllSoundTracks();
        engine->m_SoundMgr.reset();
        ScriptClockTest::TearDown();
    }
    void Play(int ms) {
        Run(ms, [this] { rec->EndDue(); });
    }
    std::string State(SndTrack& track) {
        GConfigFile file(track.GetName().c_str());
        track.WriteState(file);
        return file.WriteToString();
    }
    RecordingSounds* rec = nullptr;
    SoundTrackMgr* tracks = nullptr;
};

} // namespace

TEST_F(SoundTrackTest, PlaysSoundsWaitsAndRandomSetsOnTheHandComputedSchedule) {
    mDir.Write("amb.stk", "[SoundTrack]\nSoundType=Ambient\n"
                          "[SOUND]\nName=a.wav\nRepeat=2\n"
                          "[WAIT]\nMinWaitMS=1000\nMaxWaitMS=3000\nRepeat=-1\n"
                          "[PRS]\nName=b.wav\n[PRS]\nName=c.wav\n"
                          "[SOUND]\nName=d.wav\n3D=1\nMinDist=10\nX=5\nFollow=lamp\n");
    LampWorld world;
    InstallAnimWorld(&world);
    // The draws of the seeded generator, in the order the track makes them: per pass the
    // wait's length, then the random set's member.
    std::srand(11);
    std::vector<int> draws;
    for (int i = 0; i < 16; ++i)
        draws.push_back(std::rand() & 0x7FFF);
    std::srand(11);
    const int t0 = PausingTime();
    tracks->PlaySoundTrack("AMB", true);
    ASSERT_EQ(tracks->GetRunningTracks().size(), 1u);
    Play(16000);
    // A wake-up is due after its target (a strict comparison on a 1 ms clock): a sound's end
    // leads to the next entry 2 ms later, a wait of w ms ends w + 1 ms after it began, and a
    // finished sound ends 500 ms after it started.
    std::vector<std::string> expected;
    int t = t0;
    int d = 0;
    const char* setNames[] = {"b.wav", "c.wav"};
    for (int pass = 0; t < t0 + 16000; ++pass) {
        if (pass < 3) { // "Repeat" 2: three plays
            expected.push_back(std::to_string(t) + " play a.wav type 2 prio 20 vol 100");
            t += 502;
        }
        t += 1000 + draws[d++] % 2000 + 1;
        if (t >= t0 + 16000)
            break;
        expected.push_back(std::to_string(t) + " play " + setNames[draws[d++] % 2] +
                           " type 2 prio 20 vol 100");
        t += 502;
        if (pass < 1) { // d.wav plays once
            expected.push_back(std::to_string(t) + " play3d d.wav at 0 dist 10-11");
            t += 502;
        }
    }
    EXPECT_EQ(rec->mCalls, expected);
    // The seed gives both members of the random set.
    for (const char* member : {"play b.wav", "play c.wav"})
        EXPECT_TRUE(std::any_of(expected.begin(), expected.end(), [&](const std::string& call) {
            return call.find(member) != std::string::npos;
        })) << member;
    // The followed sound's position follows the model at every update while it plays.
    EXPECT_GE(rec->mPositions, 400);
    EXPECT_LE(rec->mPositions, 500);
}

TEST_F(SoundTrackTest, StoppingATrackStopsOrFadesItsSoundByStopMethod) {
    const struct {
        const char* keys;
        const char* call; // the call stopping makes, "" none
    } cases[] = {
        {"Loop=1\n", "stop 1 post"},
        {"StopMethod=1\nFadeOutMS=2000\n", "fade 1 to 0 in 2000 end 1"},
        {"StopMethod=1\n", "stop 1 post"},
        {"StopMethod=7\n", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        rec->mCalls.clear();
        rec->mNext = 0;
        mDir.Write("one.stk", std::string("[SOUND]\nName=one.wav\n") + c.keys);
        tracks->PlaySoundTrack("one", true);
        ASSERT_EQ(rec->mCalls.size(), 1u);
        rec->mCalls.clear();
        tracks->StopSoundTrack("ONE.STK", GAutoNotification());
        std::vector<std::string> want;
        if (*c.call != '\0')
            want.push_back(std::to_string(PausingTime()) + " " + c.call);
        EXPECT_EQ(rec->mCalls, want);
        tracks->StopAllSoundTracks();
        rec->mSounds.clear();
    }
}

TEST_F(SoundTrackTest, NamesGainTheExtensionAndCompareWithoutCase) {
    mDir.Write("rain.stk", "[sound]\nName=rain.wav\nRepeat=-1\n");
    tracks->PlaySoundTrack("Rain", true);
    ASSERT_EQ(tracks->GetRunningTracks().size(), 1u);
    EXPECT_EQ(tracks->FindRunningTrack("RAIN.STK"), tracks->GetRunningTracks()[0].get());
    // Playing it again finds the running track instead of starting a second one.
    tracks->PlaySoundTrack("rain", true);
    EXPECT_EQ(tracks->GetRunningTracks().size(), 1u);
    EXPECT_EQ(rec->mCalls.size(), 1u);
    // A track that is not there does nothing but say so, in the error log.
    TempDir logs;
    LogHost reports(logs.Path());
    SetReportHost(&reports);
    tracks->PlaySoundTrack("nothing", true);
    const std::string log = reports.Read();
    SetReportHost(nullptr);
    EXPECT_EQ(tracks->GetRunningTracks().size(), 1u);
    EXPECT_NE(log.find("Sound track \"nothing.stk\" could not be loaded"), std::string::npos)
        << log;
}

// A key a section does not read, as a cut leaves the last line ("Rep"), or a known one without
// its value, is named with the file and its own line; the sound still plays with the default.
TEST_F(SoundTrackTest, KeysATrackDoesNotReadAreNamedWithTheirLineAndTheSoundStillPlays) {
    mDir.Write("cut.stk", "[SoundTrack]\nSoundType=Ambient\n\n[SOUND]\nName=hum.wav\n"
                          "Colour=red\n; a comment\nVolume\n[WAIT]\nMinWaitMS=10\nRep");
    TempDir logs;
    LogHost reports(logs.Path());
    SetReportHost(&reports);
    tracks->PlaySoundTrack("cut", true);
    const std::string log = reports.Read();
    SetReportHost(nullptr);
    ASSERT_EQ(tracks->GetRunningTracks().size(), 1u);
    ASSERT_EQ(rec->mSounds.size(), 1u);
    EXPECT_EQ(rec->mSounds.begin()->second.name, "hum.wav");
    EXPECT_EQ(rec->mSounds.begin()->second.volume, 100.0f);
    for (const char* told : {"cut.stk, line 6: unknown key \"Colour\" in [SOUND]",
                             "cut.stk, line 8: \"Volume\" without a value",
                             "cut.stk, line 11: unknown key \"Rep\" in [WAIT]"})
        EXPECT_NE(log.find(told), std::string::npos) << told << " not in: " << log;
    EXPECT_EQ(log.find("line 2"), std::string::npos) << log;
}

TEST_F(SoundTrackTest, AOnceOnlyTrackEndsAndIsDeletedByItsManager) {
    // Sections without a name (or with a "Name" key without a value) add nothing.
    mDir.Write("once.stk", "[SOUND]\nName=once.wav\n[SOUND]\n[PRS]\nName\n[WAIT]\nMinWaitMS=100\n");
    tracks->PlaySoundTrack("once", true);
    Play(700);
    EXPECT_EQ(rec->mCalls.size(), 1u);
    EXPECT_TRUE(tracks->GetRunningTracks().empty());
}

TEST_F(SoundTrackTest, RandomSetsFormFromConsecutiveSectionsAndLongNamesWriteBackWhole) {
    GConfigFile file("sets.stk");
    ASSERT_TRUE(file.ParseText("[PRS]\nName=a.wav\nRepeat=4\n[PRS]\nName=b.wav\n[WAIT]\n"
                               "[PRS]\nName=c.wav\n[NOISE]\nName=x\n[SOUND]\nName=" +
                               std::string(400, 'n') + "\n"));
    SndTrack track("sets.stk", ui->GetPausingGlobalLayer());
    track.ReadFromConfig(file);
    const auto& entries = track.GetEntries();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0]->mKind, SoundTrackNode::kRandomSet);
    EXPECT_EQ(static_cast<SoundTrackRandomSet&>(*entries[0]).mMembers.size(), 2u);
    EXPECT_EQ(static_cast<SoundTrackRandomSet&>(*entries[0]).mMembers[0]->mParams.mRepeat, 0);
    EXPECT_EQ(entries[1]->mKind, SoundTrackNode::kWait);
    EXPECT_EQ(entries[2]->mKind, SoundTrackNode::kRandomSet);
    GConfigFile written("sets.stk");
    track.WriteState(written);
    std::string text = written.WriteToString();
    std::erase(text, '\r');
    EXPECT_NE(text.find("Name=" + std::string(400, 'n')), std::string::npos);
}

TEST_F(SoundTrackTest, APushedLayerFadesTheTrackOutAndItsPopResumesIt) {
    mDir.Write("amb.stk", "[SoundTrack]\nSoundType=Ambient\n[SOUND]\nName=a.wav\nRepeat=-1\n");
    Layer game(GetScreenRect()), menu(GetScreenRect());
    ui->Push(&game, 2);
    tracks->PlaySoundTrack("amb", true);
    Play(200);
    const int id = rec->mNext;
    rec->mCalls.clear();
    menu.Push(0);
    EXPECT_TRUE(tracks->GetRunningTracks().empty());
    ASSERT_EQ(rec->mCalls.size(), 1u);
    EXPECT_EQ(rec->mCalls[0], std::to_string(PausingTime()) + " fade " + std::to_string(id) +
                                  " to 0 in 1250 end 2");
    Play(5000);
    EXPECT_EQ(rec->mCalls.size(), 1u) << "nothing plays while the menu covers the game";
    rec->mCalls.clear();
    menu.Pop();
    ASSERT_EQ(tracks->GetRunningTracks().size(), 1u);
    EXPECT_EQ(rec->mCalls, (std::vector<std::string>{
                               std::to_string(PausingTime()) + " resume " + std::to_string(id),
                               std::to_string(PausingTime()) + " fade " + std::to_string(id) +
                                   " to 100 in 1250 end 0"}));
    // The sound plays out its remaining 300 ms, then the next pass starts.
    rec->mCalls.clear();
    Play(299);
    EXPECT_TRUE(rec->mCalls.empty());
    Play(3);
    ASSERT_EQ(rec->mCalls.size(), 1u);
    EXPECT_NE(rec->mCalls[0].find("play a.wav"), std::string::npos);
    ui->Pop(true);
}

TEST_F(SoundTrackTest, ASaveTurnsTracksIntoACookieAndBackWithTheSameState) {
    mDir.Write("amb.stk", "[SOUND]\nName=a.wav\nRepeat=3\n[WAIT]\nMinWaitMS=4000\n"
                          "[PRS]\nName=b.wav\n[PRS]\nName=c.wav\n");
    for (int end : {SoundTrackMgr::kMsgSaveEnded, SoundTrackMgr::kMsgLoadEnded}) {
        SCOPED_TRACE(end);
        tracks->PlaySoundTrack("amb", true);
        // Once in the sound, once in the wait.
        for (int at : {100, 1500}) {
            Play(at);
            SndTrack& before = *tracks->GetRunningTracks()[0];
            const std::string state = State(before);
            ui->DispatchMessage(RefHolder<UIMessage>(new UIMessage(SoundTrackMgr::kMsgSaveStarts)));
            EXPECT_TRUE(tracks->GetRunningTracks().empty());
            ASSERT_NE(tracks->GetPersistCookie(), nullptr);
            ASSERT_EQ(tracks->GetPersistCookie()->pausedSndTracks.size(), 1u);
            ui->DispatchMessage(RefHolder<UIMessage>(new UIMessage(end)));
            EXPECT_EQ(tracks->GetPersistCookie(), nullptr);
            ASSERT_EQ(tracks->GetRunningTracks().size(), 1u);
            EXPECT_EQ(State(*tracks->GetRunningTracks()[0]), state);
        }
        tracks->StopAllSoundTracks();
        rec->mSounds.clear();
    }
}

TEST_F(SoundTrackTest, ASavedTrackComesBackFromTheFileMidWaitAndPlaysOnTime) {
    mDir.Write("amb.stk", "[SOUND]\nName=a.wav\n[WAIT]\nMinWaitMS=3000\nMaxWaitMS=3000\n"
                          "[SOUND]\nName=b.wav\nRepeat=1\n");
    mDir.Write("other.stk", "[SOUND]\nName=o.wav\nLoop=1\n");
    const auto playsOfB = [this] {
        std::vector<int> times;
        for (const std::string& call : rec->mCalls)
            if (call.find(" play b.wav") != std::string::npos)
                times.push_back(std::stoi(call));
        return times;
    };
    // An undisturbed run: when "b.wav" follows the wait.
    int start = PausingTime();
    tracks->PlaySoundTrack("amb", true);
    Play(5000);
    ASSERT_FALSE(playsOfB().empty());
    const int bAfter = playsOfB()[0] - start;
    tracks->StopAllSoundTracks();
    rec->mSounds.clear();

    QuietSaveHost host;
    SaveJournal journal;
    const std::string file = mDir / "track.tq5";
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        rec->mCalls.clear();
        start = PausingTime();
        tracks->PlaySoundTrack("amb", true);
        const int saveAt = 1500; // "a.wav" has played, the wait runs
        Play(saveAt);
        ASSERT_EQ(tracks->GetRunningTracks().size(), 1u);
        const std::string state = State(*tracks->GetRunningTracks()[0]);
        ASSERT_TRUE(SaveGame(host, journal, file, "track", binary, 0)) << host.mMessages;
        ASSERT_EQ(tracks->GetRunningTracks().size(), 1u);
        // The game goes on with another track; the load puts the saved one in its place.
        tracks->StopAllSoundTracks();
        tracks->PlaySoundTrack("other", true);
        Play(700);
        rec->mCalls.clear();
        ASSERT_TRUE(LoadGame(host, journal, file)) << host.mMessages;
        ASSERT_EQ(tracks->GetRunningTracks().size(), 1u);
        EXPECT_EQ(tracks->GetRunningTracks()[0]->GetName(), "amb.stk");
        EXPECT_EQ(tracks->GetPersistCookie(), nullptr);
        EXPECT_EQ(State(*tracks->GetRunningTracks()[0]), state);
        const int loadedAt = PausingTime();
        Play(bAfter - saveAt + 1000);
        // "a.wav" and the wait had their one turn and are gone: "b.wav" plays its two plays
        // one after the other, as in the unbroken track.
        const int first = loadedAt + bAfter - saveAt;
        EXPECT_EQ(playsOfB(), (std::vector<int>{first, first + 502}));
        tracks->StopAllSoundTracks();
        rec->mSounds.clear();
    }
}

// Tracks saved through the game's save at moments where the old form lost state play on as the
// unbroken track does: a once-only wait that had its turn is not waited again, a save in the
// frame after a sound ended neither plays it again nor skips the wait after it, a random set of
// one member stays a set that plays on every pass, and two sets that met when the once-only
// sound between them went stay two sets, the saved position on the second.
TEST_F(SoundTrackTest, TracksSavedAtAWaitOrRightAfterASoundPlayOnAsTheUnbrokenTrack) {
    const struct {
        const char* name;
        const char* text;
        int saveAt; // ms after the start; 0: the frame after the first sound has ended
    } cases[] = {
        {"once_wait",
         "[WAIT]\nMinWaitMS=2000\n[SOUND]\nName=drip.wav\nRepeat=-1\n"
         "[WAIT]\nMinWaitMS=2000\nRepeat=-1\n",
         1000},
        {"after_sound", "[SOUND]\nName=a.wav\nRepeat=-1\n[WAIT]\nMinWaitMS=3000\nRepeat=-1\n", 0},
        {"once_sound_then_loop",
         "[SOUND]\nName=tag.wav\n[WAIT]\nMinWaitMS=700\nRepeat=-1\n"
         "[SOUND]\nName=b.wav\nRepeat=-1\n",
         0},
        {"one_member_set", "[PRS]\nName=r.wav\n[WAIT]\nMinWaitMS=700\nRepeat=-1\n", 1000},
        {"sets_met",
         "[PRS]\nName=a.wav\n[PRS]\nName=b.wav\n[SOUND]\nName=tag.wav\n"
         "[PRS]\nName=c.wav\n[PRS]\nName=d.wav\n[WAIT]\nMinWaitMS=700\nRepeat=-1\n",
         1200},
    };
    constexpr int kLength = 9000;
    QuietSaveHost host;
    SaveJournal journal;
    const std::string file = mDir / "track.tq5";
    mDir.Write("other.stk", "[SOUND]\nName=o.wav\nLoop=1\n");
    // Plays since `start`, as "ms name".
    const auto plays = [this](int start) {
        std::vector<std::string> out;
        for (const std::string& call : rec->mCalls)
            if (const auto at = call.find(" play "); at != std::string::npos)
                out.push_back(std::to_string(std::stoi(call) - start) + " " +
                              call.substr(at + 6, call.find(' ', at + 6) - at - 6));
        return out;
    };
    for (const auto& c : cases) {
        mDir.Write("amb.stk", c.text);
        for (bool binary : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (binary ? " binary" : " text"));
            rec->mCalls.clear();
            // Both runs draw the same numbers for their random sets: the same seed at the start
            // and again where the other run saves (a save and a load may draw numbers of their
            // own).
            std::srand(7);
            int start = PausingTime();
            tracks->PlaySoundTrack("amb", true);
            if (c.saveAt > 0) {
                Play(c.saveAt);
                std::srand(11);
                Play(kLength - c.saveAt);
            } else {
                Play(kLength);
            }
            const std::vector<std::string> unbroken = plays(start);
            tracks->StopAllSoundTracks();
            rec->mSounds.clear();

            rec->mCalls.clear();
            std::srand(7);
            start = PausingTime();
            tracks->PlaySoundTrack("amb", true);
            if (c.saveAt > 0) {
                Play(c.saveAt);
            } else {
                Play(2);
                while (tracks->GetRunningTracks()[0]->GetCurrentSound() != nullptr)
                    Play(1);
            }
            const int savedAt = PausingTime() - start;
            std::vector<std::string> seen = plays(start);
            ASSERT_TRUE(SaveGame(host, journal, file, c.name, binary, 0)) << host.mMessages;
            tracks->StopAllSoundTracks();
            tracks->PlaySoundTrack("other", true);
            Play(300);
            rec->mCalls.clear();
            ASSERT_TRUE(LoadGame(host, journal, file)) << host.mMessages;
            std::srand(11);
            const int loadedAt = PausingTime();
            Play(kLength - savedAt);
            for (const std::string& p : plays(loadedAt - savedAt))
                seen.push_back(p);
            EXPECT_EQ(seen, unbroken);
            tracks->StopAllSoundTracks();
            rec->mSounds.clear();
        }
    }
}

// Two tracks whose paused sounds share a name each resume their own sound after a pushed layer
// is popped: none stays paused for ever and no second copy starts.
TEST_F(SoundTrackTest, TwoTracksPausedWithTheSameSoundNameEachResumeTheirOwn) {
    mDir.Write("one.stk", "[SoundTrack]\nSoundType=Ambient\n[SOUND]\nName=a.wav\nRepeat=-1\n");
    mDir.Write("two.stk", "[SoundTrack]\nSoundType=Ambient\n[SOUND]\nName=a.wav\nRepeat=-1\n");
    Layer game(GetScreenRect()), menu(GetScreenRect());
    ui->Push(&game, 2);
    tracks->PlaySoundTrack("one", true);
    Play(100);
    tracks->PlaySoundTrack("two", true);
    Play(100);
    ASSERT_EQ(rec->mSounds.size(), 2u);
    menu.Push(0);
    rec->mCalls.clear();
    menu.Pop();
    std::vector<std::string> resumed, played;
    for (const std::string& call : rec->mCalls) {
        if (call.find(" resume ") != std::string::npos)
            resumed.push_back(call.substr(call.find(" resume ") + 8));
        if (call.find(" play ") != std::string::npos)
            played.push_back(call);
    }
    EXPECT_EQ(resumed, (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(played, std::vector<std::string>{}) << "no second copy starts";
    EXPECT_EQ(rec->mSounds.size(), 2u);
    for (const auto& [id, sound] : rec->mSounds)
        EXPECT_FALSE(sound.paused) << id;
    ui->Pop(true);
}

// A sound that follows a model is put where that model stands as soon as a new place is entered,
// before the track's next step; a sound that follows nothing is left where it is.
TEST_F(SoundTrackTest, EnteringAPlacePutsAFollowingSoundAtItsModel) {
    mDir.Write("near.stk", "[SoundTrack]\nSoundType=Ambient\n"
                           "[SOUND]\nName=d.wav\n3D=1\nMinDist=10\nFollow=lamp\nLoop=1\n");
    mDir.Write("far.stk", "[SoundTrack]\nSoundType=Ambient\n[SOUND]\nName=e.wav\n3D=1\nLoop=1\n");
    LampWorld world;
    InstallAnimWorld(&world);
    tracks->PlaySoundTrack("FAR", true);
    Play(10);
    const int placed = rec->mPositions;
    tracks->OnSceneEntered();
    EXPECT_EQ(rec->mPositions, placed);
    tracks->PlaySoundTrack("NEAR", true);
    Play(10);
    const int following = rec->mPositions;
    tracks->OnSceneEntered();
    EXPECT_EQ(rec->mPositions, following + 1);
}
