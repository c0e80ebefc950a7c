// The playing set: the voice limit, double removal, notification order of a stopped sound, the
// gate under two threads, and a walker that enters the gate again while an editor waits.
#include "engine/audio/sound_buffer.h"
#include "engine/audio/sound_channel_set.h"
#include "tests/audio/sound_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

class FakeSound : public GSoundBuffer {
public:
    FakeSound(const char* n, int prio, bool decoded, std::vector<std::string>* log = nullptr,
              GDirectSoundMgr* manager = nullptr)
        : GSoundBuffer(kSoundSFX, manager), mDecoded(decoded), mLog(log) {
        std::strncpy(name, n, sizeof name - 1);
        priority = prio;
    }
    ~FakeSound() override {
        if (mLog)
            mLog->push_back(std::string("delete ") + name);
    }
    void Lock() override { mLock.lock(); }
    void Unlock() override { mLock.unlock(); }
    bool LoadData() override { return true; }
    void PlayDevice() override {}
    void StopDevice() override {
        if (mLog)
            mLog->push_back(std::string("stop ") + name);
    }
    void PauseDevice(std::uint32_t) override {}
    void ResumeDevice(std::uint32_t) override {}
    void OnFadingChanged() override {}
    bool Service() override {
        ++services;
        return finished;
    }
    void SetDeviceVolume(int mb) override { volume = mb; }
    void SetDevicePosition(const GVector3*) override {}
    void SetDevicePan(int p) override { pan = p; }
    void SetDeviceDistances(float, float) override {}
    void GetDevicePlayPosition(int&, int&) override {}
    bool NeedsDecoding() override { return mDecoded; }

    int volume = 0;
    int pan = 0;
    std::atomic<int> services{0};
    std::atomic<bool> finished{false};

private:
    bool mDecoded;
    std::vector<std::string>* mLog;
    std::recursive_mutex mLock;
};

bool Suspended(GSoundBuffer* s) {
    return s->Has(GSoundBuffer::Suspended);
}

TEST(ChannelSet, VoiceLimitRanksDecodedStreamsAndSparesTheRest) {
    GSoundChannelSet set;
    auto* a = new FakeSound("b10", 10, true);
    auto* b = new FakeSound("a10", 10, true);
    auto* c = new FakeSound("c20", 20, true);
    auto* d = new FakeSound("d5", 5, true);
    auto* pcm = new FakeSound("pcm", 0, false);
    auto* urgent = new FakeSound("urgent", 90, true);
    for (GSoundBuffer* s : {static_cast<GSoundBuffer*>(a), static_cast<GSoundBuffer*>(b),
                            static_cast<GSoundBuffer*>(c), static_cast<GSoundBuffer*>(d),
                            static_cast<GSoundBuffer*>(pcm), static_cast<GSoundBuffer*>(urgent)})
        set.Add(s);
    set.LimitVoices(2);
    // Priority 5 goes, then of the two tens the one whose name starts lower.
    EXPECT_TRUE(Suspended(d));
    EXPECT_TRUE(Suspended(b));
    EXPECT_FALSE(Suspended(a));
    EXPECT_FALSE(Suspended(c));
    EXPECT_FALSE(Suspended(pcm));
    EXPECT_FALSE(Suspended(urgent));
    // An already suspended sound goes first among equals on the next pass, before the one whose
    // name starts lower: "b10", suspended while its priority was lower, stays suspended once it
    // is back at ten, and "a10" plays again.
    a->priority = 7;
    set.LimitVoices(2);
    ASSERT_TRUE(Suspended(a));
    a->priority = 10;
    set.LimitVoices(2);
    EXPECT_TRUE(Suspended(a));
    EXPECT_FALSE(Suspended(b));
    // A quiet sound (exactly 0.1 percent) is suspended whatever it is, and plays again once it
    // is no longer quiet.
    pcm->effectiveLevel = 0.1f;
    set.LimitVoices(2);
    EXPECT_TRUE(Suspended(pcm));
    pcm->effectiveLevel = 50.0f;
    set.LimitVoices(2);
    EXPECT_FALSE(Suspended(pcm));
    // A paused sound is skipped and keeps its state.
    {
        SoundHolder h(d);
        d->flags |= GSoundBuffer::Paused;
    }
    set.LimitVoices(10);
    EXPECT_TRUE(Suspended(d));
    EXPECT_FALSE(Suspended(b));
}

TEST_F(SoundFixture, RemovingTwiceStopsAndDeletesOnceAndStopPostsFadeFirst) {
    OpenManager();
    std::vector<std::string> log;
    GSoundChannelSet set;
    auto* s = new FakeSound("x", 0, false, &log, mgr.get());
    const GNotification ended = recorder.Make(1), faded = recorder.Make(2);
    s->Start(&ended);
    s->FadeTo(0.0f, 1000, 1, &faded);
    set.Add(s);
    set.Remove(s, true);
    set.Remove(s, true);
    EXPECT_EQ(set.PendingCount(), 1u);
    set.PurgeRemoved(false);
    EXPECT_EQ(log, (std::vector<std::string>{"stop x", "delete x"}));
    EXPECT_TRUE(set.GetIds().empty());
    // The fade's notification comes first, then the sound's own; each once.
    EXPECT_EQ(Delivered(), (std::vector<int>{2, 1}));

    // Removed without posting, a sound tells nobody.
    auto* quiet = new FakeSound("q", 0, false, &log, mgr.get());
    const GNotification quietEnd = recorder.Make(3);
    quiet->Start(&quietEnd);
    set.Add(quiet);
    set.Remove(quiet, false);
    set.PurgeRemoved(false);
    EXPECT_EQ(Delivered(), (std::vector<int>{2, 1}));
}

TEST(SoundBuffer, VolumeEmulated3DAndFades) {
    FakeSound s("s", 0, false);
    s.SetLevel(50.0f);
    EXPECT_EQ(s.volume, -601);
    EXPECT_NEAR(s.effectiveLevel, 50.0f, 0.1f);

    s.SetMode3D(2);
    s.minDistance = 10;
    s.maxDistance = 100;
    struct Case {
        GVector3 position;
        int pan;
        int total;
    };
    const Case cases[] = {
        {{0, 0, 5}, 0, -601},         // straight ahead: centred, the pan loss
        {{5, 0, 0}, 10000, 0},        // on the right
        {{-5, 0, 0}, -10000, 0},      // on the left
        {{20, 0, 0}, 10000, -600},    // twice the minimum distance
        {{100, 0, 0}, 10000, -10000}, // at the maximum: silent, pan unchanged
    };
    for (const Case& c : cases) {
        s.position = c.position;
        EXPECT_EQ(s.Emulate3D(0, GVector3{}, 0.0f, 0.0f), c.total) << c.position.x;
        EXPECT_EQ(s.pan, c.pan) << c.position.x;
    }
    s.minDistance = 0; // nothing audible beyond a minimum of 0, and no division by it
    s.position = {0, 0, 5};
    EXPECT_LE(s.Emulate3D(0, GVector3{}, 0.0f, 0.0f), -10000);

    s.SetMode3D(0);
    s.SetLevel(80.0f);
    s.FadeTo(80.0f, 0, 0, nullptr); // to the current level, duration 0: done at the next step
    EXPECT_TRUE(s.Has(GSoundBuffer::Fading));
    EXPECT_FALSE(s.FadeStep(50));
    EXPECT_FALSE(s.Has(GSoundBuffer::Fading));
    s.FadeTo(0.0f, 100, 1, nullptr);
    s.FadeTo(100.0f, 10, 0, nullptr); // ignored: a fade to a stop is running
    EXPECT_EQ(s.fadeEndMode, 1);
    EXPECT_FALSE(s.FadeStep(50));
    EXPECT_NEAR(s.level, 40.0f, 0.01f);
    EXPECT_TRUE(s.FadeStep(50));
    // Pausing a suspended sound lifts the suspension first.
    s.SetFlag(GSoundBuffer::Suspended);
    s.SetFlag(GSoundBuffer::Paused);
    EXPECT_FALSE(s.Has(GSoundBuffer::Suspended));
    EXPECT_TRUE(s.Has(GSoundBuffer::Paused));
}

// The main thread adds, finds, stops and purges while another walks the set as the update
// thread does; run under ThreadSanitizer this shows the gate and the sound locks hold.
TEST(ChannelSet, WalkersAndEditorsRunSideBySide) {
    GSoundChannelSet set;
    std::atomic<bool> done{false};
    std::thread walker([&] {
        while (!done) {
            set.ServicePass();
            set.FadePass(50);
            set.LimitVoices(4);
        }
    });
    std::vector<int> ids;
    for (int round = 0; round < 200; ++round) {
        auto* s = new FakeSound("w", round % 100, true);
        s->FadeTo(0.0f, 1000, round % 3, nullptr);
        if (round % 7 == 0)
            s->finished = true;
        set.Add(s);
        GSoundBuffer* found = nullptr;
        {
            // As the manager does: a sound's lock is never held while the gate is awaited.
            SoundHolder h;
            set.Find(s->id, h);
            found = h.Get();
        }
        if (found && round % 2)
            set.Remove(found, false);
        if (round % 10 == 0)
            set.PurgeRemoved(true);
    }
    done = true;
    walker.join();
    set.RemoveAll(false);
    set.PurgeRemoved(true);
    EXPECT_TRUE(set.GetIds().empty());
}

// Told by the gate when a thread starts to wait for it exclusively, so a test holds a walker
// until an editor waits behind it: the moment the deadlock needs, reached without a sleep.
struct EditorLatch {
    std::mutex lock;
    std::condition_variable changed;
    bool editorWaits = false;
    bool editorDone = false;

    static EditorLatch& Get() {
        static EditorLatch latch;
        return latch;
    }
    static void NoteWait(bool exclusive) {
        if (!exclusive)
            return;
        EditorLatch& l = Get();
        {
            std::lock_guard<std::mutex> g(l.lock);
            l.editorWaits = true;
        }
        l.changed.notify_all();
    }
    void Arm() {
        std::lock_guard<std::mutex> g(lock);
        editorWaits = editorDone = false;
        GWaitGate::SetWaitWatcher(&EditorLatch::NoteWait);
    }
    void Disarm() { GWaitGate::SetWaitWatcher(nullptr); }
    void Done() {
        {
            std::lock_guard<std::mutex> g(lock);
            editorDone = true;
        }
        changed.notify_all();
    }
    // Until an editor waits for the gate, or has been through it.
    void AwaitEditor() {
        std::unique_lock<std::mutex> g(lock);
        changed.wait(g, [this] { return editorWaits || editorDone; });
    }
};

// A deadlock never ends on its own: after a minute the test program says so and ends, rather
// than hanging the run that started it.
class DeadlockGuard {
public:
    explicit DeadlockGuard(const char* what)
        : mThread([this, what] {
              std::unique_lock<std::mutex> g(mLock);
              if (!mChanged.wait_for(g, std::chrono::minutes(1), [this] { return mDone; })) {
                  std::fprintf(stderr, "Deadlocked: %s\n", what);
                  std::_Exit(1);
              }
          }) {}
    ~DeadlockGuard() {
        {
            std::lock_guard<std::mutex> g(mLock);
            mDone = true;
        }
        mChanged.notify_all();
        mThread.join();
    }

private:
    std::mutex mLock;
    std::condition_variable mChanged;
    bool mDone = false;
    std::thread mThread;
};

TEST(WaitGate, AWalkerEntersAgainWhileAnEditorWaitsForIt) {
    DeadlockGuard guard("a walker entering the gate again behind a waiting editor");
    EditorLatch& latch = EditorLatch::Get();
    latch.Arm();
    GWaitGate gate;
    gate.EnterShared();
    std::thread editor([&] {
        GExclusiveGate g(gate);
        latch.Done();
    });
    latch.AwaitEditor();
    gate.EnterShared();
    gate.LeaveShared();
    gate.LeaveShared();
    editor.join();
    latch.Disarm();
    // The editor got in once the walker left; a new walker gets in after it.
    GSharedGate again(gate);
}

// The change of place: the stage fades its place's sounds out with a predicate that asks each
// sound's type of the manager, as the stage's does, while the update thread removes a sound
// whose fade ended. The update thread asks for the gate exclusively just when the predicate
// runs; the fade must still end.
struct FadeAtAChangeOfPlace {
    plat::headless::ManualClock* clock;
    GDirectSoundMgr* mgr;
    std::thread stepper;
    bool first = true;
};

bool IsFadedWhileTheUpdateThreadRemoves(int id, long user) {
    auto& scene = *reinterpret_cast<FadeAtAChangeOfPlace*>(user);
    if (scene.first) {
        scene.first = false;
        // The update thread's next step ends the short fade and removes that sound.
        scene.clock->Advance(100);
        scene.stepper = std::thread([&scene] {
            scene.mgr->GetUpdateThread().WaitForSteps(1);
            EditorLatch::Get().Done();
        });
        EditorLatch::Get().AwaitEditor();
    }
    const int type = scene.mgr->GetSoundType(id);
    return type == kSoundSFX || type == kSoundAmbient || type == kSoundDialogue;
}

TEST_F(SoundFixture, APlaceFadesItsSoundsWhileTheUpdateThreadRemovesOne) {
    DeadlockGuard guard("the fade at a change of place");
    OpenManager();
    files.Put("drip.wav", Wave(1, 22050, 16, 22050));
    const int drip = mgr->PlaySound(kSoundAmbient, "drip", 100.0f, true, 0, nullptr);
    const int door = mgr->PlaySound(kSoundSFX, "drip", 100.0f, true, 0, nullptr);
    const int music = mgr->PlaySound(kSoundMusic, "drip", 100.0f, true, 0, nullptr);
    ASSERT_NE(drip, 0);
    ASSERT_NE(door, 0);
    Run(100);
    // The door's own fade to a stop ends at the update thread's next fade step.
    mgr->FadeSound(door, 0.0f, 1, 1, nullptr);
    EditorLatch::Get().Arm();
    FadeAtAChangeOfPlace scene{&clock, mgr.get(), {}};
    mgr->FadeOutMatching(&IsFadedWhileTheUpdateThreadRemoves, reinterpret_cast<long>(&scene), 500);
    scene.stepper.join();
    EditorLatch::Get().Disarm();
    Run(700);
    EXPECT_FALSE(mgr->HasSound(door));
    EXPECT_FALSE(mgr->HasSound(drip)) << "the place's sound faded out and ended";
    EXPECT_TRUE(mgr->IsPlaying(music)) << "music plays on";
}

} // namespace
