/*
 * Checks how the engine gives cached memory back and how it pauses and resumes what is playing.
 * The cache tests fill the engine's tables with fakes that own a heap block or count surface
 * bytes, date them through gFrame and Touch, then set off a purge and look at which are still
 * loaded. The pause tests put in animations and sounds that log their calls, pass one cookie to
 * PauseAnimations and then to ResumeAnimations, and compare the logs. gFrame and the count of
 * forced allocation failures are global, so the fixture puts both back after a test.
 */
#include "engine/core/frame_counter.h"
#include "engine/core/memory.h"
#include "engine/core/pause_cookie.h"
#include "engine/core/render_services.h"
#include "engine/core/sound_services.h"
#include "engine/core/ventrix.h"
#include "platform/backend/headless/manual_clock.h"
#include "tests/support/test_engine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A model whose data is a heap block.
class FakeModel : public GModel {
public:
    FakeModel(const char* name, std::size_t bytes) : GModel(name), mBytes(bytes) {}
    void Load() override {
        mData = std::make_unique<char[]>(mBytes);
        GModel::Load();
    }
    int Unload() override {
        const int count = GModel::Unload();
        // The base class decides whether this call really unloads. The block goes only once
        // m_Loaded is clear, so a model that stays loaded keeps its data.
        if (!m_Loaded) {
            mData.reset();
        }
        return count;
    }
    void Tick() override {}
    std::size_t mBytes;
    std::unique_ptr<char[]> mData;
};

// A surface-holding resource: its bytes count as surface memory while loaded.
class FakeSprite : public GModel {
public:
    FakeSprite(const char* name, std::int64_t bytes, bool system = false)
        : GModel(name), mBytes(bytes), mSystem(system) {}
    // Gives the bytes back to the global count when a loaded sprite is deleted. It has to happen
    // here, because by the time the base destructor runs this class's Unload can no longer be
    // reached.
    ~FakeSprite() override { FakeSprite::Unload(); }
    void Load() override {
        // Counts the bytes only on the change from unloaded to loaded. A second Load must add
        // nothing, since Unload subtracts them once.
        if (!m_Loaded) {
            AddSurfaceBytesInUse(mBytes);
        }
        GModel::Load();
    }
    int Unload() override {
        // Remembered before the base call, so that unloading a sprite that was not loaded does not
        // subtract bytes that were never added.
        const bool was = m_Loaded;
        const int count = GModel::Unload();
        if (was && !m_Loaded) {
            AddSurfaceBytesInUse(-mBytes);
        }
        return count;
    }
    bool IsPurgeable() const override { return !mSystem; }
    void Tick() override {}
    std::int64_t mBytes;
    bool mSystem;
};

class EngineCache : public ::testing::Test {
protected:
    void SetUp() override { mSavedFrame = gFrame; }
    void TearDown() override {
        // Disarms failures a test armed but did not use up, which would otherwise hit an unrelated
        // allocation later.
        FailNextAllocations(0);
        gFrame = mSavedFrame;
    }
    // Sets gFrame before Touch, so the model counts as last used in that frame. gFrame stays there
    // afterwards, so a test must set the current frame itself once its models are added.
    FakeModel* AddModel(GResourceTable& table, const char* name, int frame) {
        gFrame = frame;
        auto* model = new FakeModel(name, 200000);
        table.Add(model);
        model->Touch();
        return model;
    }
    plat::headless::ManualClock clock{5000};
    TestEngine engine;
    int mSavedFrame = 0;
};

// One model per reason to stay or go, with frame 2 as the current one. "scene" and "old" were last
// used in frame 1 and are dropped, "locked" is just as old but held by its lock, and "recent"
// belongs to the current frame.
TEST_F(EngineCache, FailedAllocationRunsTheEnginePurgeOnce) {
    FakeModel* scene = AddModel(engine.m_Scenes, "scene", 1);
    FakeModel* locked = AddModel(engine.m_Models, "locked", 1);
    FakeModel* recent = AddModel(engine.m_Models, "recent", 2);
    FakeModel* old = AddModel(engine.m_Animations, "old", 1);
    locked->Lock();
    gFrame = 2;
    // Exactly one allocation fails, so the retry after the purge succeeds and make_unique returns
    // a block instead of throwing.
    FailNextAllocations(1);
    auto block = std::make_unique<char[]>(64);
    EXPECT_NE(block.get(), nullptr);
    EXPECT_FALSE(scene->IsLoaded());
    EXPECT_FALSE(old->IsLoaded());
    EXPECT_TRUE(locked->IsLoaded());
    EXPECT_TRUE(recent->IsLoaded()); // used this frame
}

TEST(EngineMemory, FailedAllocationWithNothingToPurgeIsOutOfMemory) {
    struct RecordingEngine : TestEngine {
        void FatalError(const char* text) override {
            fatal.push_back(text);
            throw 0; // as the engine's fatal path ends the program
        }
        std::vector<std::string> fatal;
    } engine;
    FailNextAllocations(1);
    // The int is what FatalError throws above. A std::bad_alloc escaping instead would fail this
    // check.
    EXPECT_THROW((void)std::make_unique<char[]>(64), int);
    // Disarmed before the comparison, which allocates for its expected strings.
    FailNextAllocations(0);
    EXPECT_EQ(engine.fatal, std::vector<std::string>{"Out of memory."});
}

TEST_F(EngineCache, SurfaceBudgetIsEnforcedWhenSet) {
    auto add = [&](const char* name, std::int64_t bytes, int frame, bool system = false) {
        gFrame = frame;
        auto* sprite = new FakeSprite(name, bytes, system);
        engine.m_Sprites.Add(sprite);
        sprite->Touch();
        return sprite;
    };
    // The byte count is shared by the whole process, so the test measures growth from this
    // starting value.
    const std::size_t base = GetSurfaceBytesInUse();
    FakeSprite* sys = add("system", 3000000, 1, true);
    FakeSprite* a = add("a", 3000000, 2);
    FakeSprite* b = add("b", 3500000, 3);
    // Later than the frames of the three sprites, so none of them is kept merely for being used in
    // the current frame.
    gFrame = 5;
    // 18,000,000 at 50% gives a surface budget of 9,000,000; 9,500,000 in use is within
    // 10/9 of it.
    engine.SetMemoryBudget(18000000, 50, 0);
    EXPECT_EQ(engine.m_SurfaceBudget, 9000000u);
    EXPECT_TRUE(a->IsLoaded() && b->IsLoaded());
    // Brings the total to 3,000,000 + 3,000,000 + 3,500,000 + 1,000,000 = 10,500,000, above the
    // tolerated 10,000,000. "system" is the oldest but not purgeable, so "a" from frame 2 goes
    // next. That leaves 7,500,000, and the purge stops before "b" and "c".
    FakeSprite* c = add("c", 1000000, 4);
    gFrame = 5;
    engine.SetMemoryBudget(18000000, 50, 0); // 10,500,000 in use: a goes
    EXPECT_FALSE(a->IsLoaded());
    EXPECT_TRUE(b->IsLoaded());
    EXPECT_TRUE(c->IsLoaded());
    EXPECT_TRUE(sys->IsLoaded()); // never a candidate
    EXPECT_LE(GetSurfaceBytesInUse() - base, 10000000u);
}

TEST_F(EngineCache, UnloadCacheUsedBetweenFrames) {
    FakeModel* early = AddModel(engine.m_Models, "early", 3);
    FakeModel* middle = AddModel(engine.m_Scenes, "middle", 5);
    FakeModel* late = AddModel(engine.m_Models, "late", 9);
    gFrame = 10;
    // The models sit in two tables and both are searched. Frame 9 equals the upper bound and still
    // counts as inside, while frame 3 lies below the range.
    engine.UnloadCacheUsedBetween(4, 9);
    EXPECT_TRUE(early->IsLoaded());
    EXPECT_FALSE(middle->IsLoaded());
    EXPECT_FALSE(late->IsLoaded());
}

// Animations and sounds that record what the pause did.
class FakeAnimation : public GAnimation {
public:
    // Writes the flags straight into the base class, so a test can start from a chosen playing
    // state without going through the engine. The log belongs to the caller.
    FakeAnimation(std::vector<std::string>* log, const char* name, int flags)
        : GAnimation(name), mLog(log) {
        m_Flags = flags;
        Load();
    }
    void Update(int, int) override {}
    void Stop(int, int) override { mLog->push_back(std::string("stop ") + GetName()); }
    void Pause() override { mLog->push_back(std::string("pause ") + GetName()); }
    void Resume() override { mLog->push_back(std::string("resume ") + GetName()); }
    std::vector<std::string>* mLog;
};

// Reports three playing sounds of which number 2 is already paused. A correct pause leaves 2
// alone, and a correct resume does not wake it.
class FakeSounds : public GSoundMgr {
public:
    std::vector<int> GetPlayingSounds() override { return {1, 2, 3}; }
    bool IsSoundPaused(int id) override { return id == 2; }
    void PauseSound(int id) override { log.push_back("pause " + std::to_string(id)); }
    void StopSound(int id) override { log.push_back("stop " + std::to_string(id)); }
    void ResumeSound(int id) override { log.push_back("resume " + std::to_string(id)); }
    void Update() override { log.push_back("update"); }
    std::vector<std::string> log;
};

// Adds five animations, of which only "run" and "walk" are playing without being stopped or
// paused. Their order matters: "run" lands in slot 0, which the test of a reused slot relies on.
// The log shows names in upper case, as GetName returns them.
class EnginePause : public EngineCache {
protected:
    void SetUp() override {
        EngineCache::SetUp();
        auto sounds = std::make_unique<FakeSounds>();
        // Taken before the move, which leaves the local pointer empty. The engine owns the object
        // from then on.
        mSounds = sounds.get();
        engine.m_SoundMgr = std::move(sounds);
        engine.m_Animations.Add(new FakeAnimation(&mLog, "run", kAnimFlagPlaying));
        engine.m_Animations.Add(
            new FakeAnimation(&mLog, "stopped", kAnimFlagPlaying | kAnimFlagStopped));
        engine.m_Animations.Add(
            new FakeAnimation(&mLog, "paused", kAnimFlagPlaying | kAnimFlagPaused));
        engine.m_Animations.Add(new FakeAnimation(&mLog, "idle", 0));
        engine.m_Animations.Add(new FakeAnimation(&mLog, "walk", kAnimFlagPlaying));
    }
    std::vector<std::string> mLog;
    FakeSounds* mSounds = nullptr;
};

TEST_F(EnginePause, OnlyRunningAnimationsAndUnpausedSoundsAreRecorded) {
    GPauseCookie cookie;
    engine.PauseAnimations(&cookie);
    EXPECT_EQ(mLog, (std::vector<std::string>{"pause RUN", "pause WALK"}));
    EXPECT_EQ(cookie.mAnims.size(), 2u);
    EXPECT_EQ(mSounds->log, (std::vector<std::string>{"pause 1", "pause 3", "update"}));
    mLog.clear();
    mSounds->log.clear();
    // Time passes during the pause. Resuming must bring the last update time up to the present, so
    // that these 300 units do not later count as elapsed time.
    clock.Advance(300);
    engine.ResumeAnimations(&cookie);
    EXPECT_EQ(mLog, (std::vector<std::string>{"resume RUN", "resume WALK"}));
    EXPECT_EQ(mSounds->log, (std::vector<std::string>{"resume 1", "resume 3"}));
    EXPECT_TRUE(cookie.mAnims.empty());
    EXPECT_TRUE(cookie.mSounds.empty());
    EXPECT_EQ(engine.m_LastLocalUpdateTime, engine.GetGameTime());
}

// The cookie has the last word on sounds: with each one refused, the sound manager still gets its
// update but no pause. mStopInstead swaps Pause for Stop, yet the way back is still Resume.
TEST_F(EnginePause, CookieThatRefusesSoundsPausesOnlyAnimationsAndStopInsteadResumes) {
    struct AnimationsOnly : GPauseCookie {
        bool ShouldPauseSound(int) override { return false; }
    } cookie;
    cookie.mStopInstead = true;
    engine.PauseAnimations(&cookie);
    EXPECT_EQ(mLog, (std::vector<std::string>{"stop RUN", "stop WALK"}));
    EXPECT_EQ(mSounds->log, (std::vector<std::string>{"update"}));
    mLog.clear();
    engine.ResumeAnimations(&cookie);
    EXPECT_EQ(mLog, (std::vector<std::string>{"resume RUN", "resume WALK"}));
}

TEST_F(EnginePause, EmptyCookieStillResetsTheLocalUpdateTimeAndNullIsIgnored) {
    GPauseCookie cookie;
    // A value unlike the current game time, so the check proves that the call wrote the field even
    // with nothing to resume.
    engine.m_LastLocalUpdateTime = 12345;
    clock.Advance(50);
    engine.ResumeAnimations(&cookie);
    EXPECT_EQ(engine.m_LastLocalUpdateTime, engine.GetGameTime());
    engine.PauseAnimations(nullptr);
    engine.ResumeAnimations(nullptr);
    EXPECT_TRUE(mLog.empty());
}

TEST_F(EnginePause, AnimationGoneDuringThePauseIsNotResumed) {
    GPauseCookie cookie;
    engine.PauseAnimations(&cookie);
    mLog.clear();
    // RUN's slot is emptied and reused by another animation while paused.
    engine.m_Animations.Delete(engine.m_Animations.GetAt(0));
    // The newcomer is playing and sits in the slot the cookie saw "run" in. Resuming by slot
    // number alone would wake it.
    engine.m_Animations.SetAt(0, new FakeAnimation(&mLog, "other", kAnimFlagPlaying));
    engine.ResumeAnimations(&cookie);
    EXPECT_EQ(mLog, (std::vector<std::string>{"resume WALK"}));
}

TEST(CacheCookie, IsRegisteredInItsOwnList) {
    GCacheCookie cookie;
    EXPECT_NE(GCacheCookie::sRuntimeClass.FindInstance(&cookie), nullptr);
    // A lower-case name is enough to find the class.
    EXPECT_EQ(GRuntimeClass::FindClassByName("gpausecookie"), &GPauseCookie::sRuntimeClass);
    EXPECT_NE(GPauseCookie::sRuntimeClass.m_Factory, nullptr);
}

} // namespace
