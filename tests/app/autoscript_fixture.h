/*
 * A test harness that lets an autoscript run without real animations or walks. Make writes script
 * text to a file and loads it. Once started, the script reaches the installed RecordingHost, which
 * logs the request and keeps the notification that came with it. Play advances the clock and lets
 * EndDue send the notifications of animations whose time is up, which moves the script on to its
 * next step. Walks have no duration here: a test ends one by sending the actor's mWalkNotify
 * itself.
 */
#pragma once
// Autoscripts on the stepped clock with a recording host: animations are names that last a
// given time on the script's layer clock, nouns and flags are tables of the test, and actors
// are recording fakes.
#include "app/actors/actor.h"
#include "app/anim/autoscript.h"
#include "app/anim/autoscript_host.h"
#include "app/ui/layer.h"
#include "tests/app/script_clock_fixture.h"

#include <map>
#include <string>
#include <vector>

// Notes each notification it receives.
class NotifyRecorder : public GNotifyTarget {
public:
    void Notify(int code) override { mCodes.push_back(code); }
    std::vector<int> mCodes;
};

class RecordingHost : public AutoScriptHost {
public:
    // One running animation: end is an absolute time on the mNow clock, not a length.
    struct Playing {
        render::GAnimationHandle handle;
        int end;
        GNotification notify;
    };
    explicit RecordingHost(std::function<int()> now) : mNow(std::move(now)) {}

    // A name not seen before is added, so a lookup by name never fails. The handle is the index
    // plus one, which keeps 0 free to mean no animation: the first name gets 1, the second 2.
    // Names must not be removed or reordered, or handles already given out would point at other
    // names.
    render::GAnimationHandle FindAnimation(const char* name, bool) override {
        auto it = std::find(mNames.begin(), mNames.end(), name);
        if (it == mNames.end())
            it = mNames.insert(mNames.end(), name);
        return static_cast<render::GAnimationHandle>(it - mNames.begin() + 1);
    }
    // The name MISSING still gets a handle from FindAnimation but is reported absent here, so a
    // test can script an animation that does not exist.
    bool HasAnimation(render::GAnimationHandle h) override {
        return h != 0 && AnimationName(h) != "MISSING";
    }
    std::string AnimationName(render::GAnimationHandle h) override {
        return h != 0 && h <= mNames.size() ? mNames[h - 1] : std::string();
    }
    bool StartAnimation(render::GAnimationHandle h, const GNotification& n, bool move) override {
        Note("anim " + AnimationName(h) + (move ? " move" : ""));
        const auto length = mLengths.find(AnimationName(h));
        // A name without an entry in mLengths lasts 1000: started at 4001, it is due at 5001.
        mPlaying.push_back({h, mNow() + (length != mLengths.end() ? length->second : 1000), n});
        return true;
    }
    // The stopped animation's notification is dropped, not sent.
    void StopAnimation(render::GAnimationHandle h) override {
        // Only an animation still playing is worth noting.
        if (std::erase_if(mPlaying, [&](const Playing& p) { return p.handle == h; }) != 0)
            Note("stop " + AnimationName(h));
    }
    // The model is ignored: anything playing on this host counts as animating.
    bool IsAnimating(const ModelObject&) override { return !mPlaying.empty(); }
    bool IsModelNameAnimating(const char*) override { return !mPlaying.empty(); }
    void BlendToEnd(const ModelObject&) override {}
    bool LookupNoun(const char* name, int& noun) override {
        auto it = mNouns.find(name);
        if (it == mNouns.end())
            return false;
        noun = it->second;
        return true;
    }
    Actor* FindActorByNoun(int) override { return nullptr; }
    int FindFlag(const char* name) override { return std::string(name) == "DOORFLAG" ? 5 : -1; }
    void SetGameFlag(int flag, bool set) override {
        Note("flag " + std::to_string(flag) + (set ? " on" : " off"));
    }
    bool FindLocation(const char*, int&) override { return false; }
    // When the noun has no entry, out is left untouched.
    bool FindNounPosition(int noun, GVector3& out) override {
        auto it = mPositions.find(noun);
        if (it == mPositions.end())
            return false;
        out = it->second;
        return true;
    }
    // Posts the end of every animation whose time is up.
    void EndDue() {
        // Due entries leave mPlaying before any notification is sent, because a notified script
        // may start its next animation at once, and that push_back would invalidate the iteration
        // over mPlaying.
        std::vector<GNotification> due;
        std::erase_if(mPlaying, [&](const Playing& p) {
            // An animation is due at exactly its end time, not one tick later.
            if (p.end > mNow())
                return false;
            due.push_back(p.notify);
            return true;
        });
        for (GNotification& n : due)
            n.Send();
    }
    // Entries read as time, space, request, such as "5001 anim B"; tests compare or search this
    // text.
    void Note(const std::string& what) { mCalls.push_back(std::to_string(mNow()) + " " + what); }

    std::function<int()> mNow;
    std::vector<std::string> mNames;
    std::map<std::string, int> mLengths;
    std::vector<Playing> mPlaying;
    std::map<std::string, int> mNouns;
    std::map<int, GVector3> mPositions;
    std::vector<std::string> mCalls;
};

// An actor that notes what its autoscript asks of it; walks end when the test says so.
class RecordingActor : public Actor {
public:
    explicit RecordingActor(RecordingHost& host) : Actor("EGO", kTypeActor, 0, 0), mHost(host) {}
    bool WalkTo(const char* to, const GNotification& n, bool, bool, bool) override {
        mHost.Note(std::string("walk ") + to);
        // Only the latest walk's notification is kept; a new walk replaces it unsent.
        mWalkNotify = n;
        return true;
    }
    bool WalkToPoint(const GVector3& p, const GNotification& n, bool, bool, bool) override {
        mHost.Note("walk " + std::to_string(static_cast<int>(p.x)));
        mWalkNotify = n;
        return true;
    }
    void ClearMood() override { mHost.Note("clearmood"); }
    void RequestNewIdle(const char* file) override { mHost.Note(std::string("newidle ") + file); }
    RecordingHost& mHost;
    GNotification mWalkNotify;
};

// A prop that only animates.
class TestProp : public AnimProp {
public:
    TestProp() : AnimProp("CRATE", kTypeProp, 0, 0) {}
    // Answers at once, so whoever interrupts the prop is not kept waiting.
    void Interrupt(GAutoNotification n) override { n.Send(); }
};

class AutoScriptTest : public ScriptClockTest {
protected:
    void SetUp() override {
        ScriptClockTest::SetUp();
        gameLayer = std::make_unique<Layer>(GetScreenRect());
        // The clock function reads gameLayer when called, so the layer must exist whenever the
        // host notes or times something.
        host = std::make_unique<RecordingHost>([this] { return Now(); });
        InstallAutoScriptHost(host.get());
        ui->Push(gameLayer.get(), 2);
        // An interface that was never built ignores the push, and the layer's clock stands still.
        ASSERT_EQ(ui->GetCurrentLayer(), gameLayer.get()) << "the game layer was not pushed";
        // A fixed seed makes the scripts' random choices repeat from run to run.
        std::srand(3);
    }
    void TearDown() override {
        // The layer leaves the interface before it is destroyed, since ui was only given a raw
        // pointer to it.
        ui->Pop(true);
        gameLayer.reset();
        InstallAutoScriptHost(nullptr);
        ScriptClockTest::TearDown();
    }
    // A script for the prop (or actor) read from text; the test owns it.
    template <class Owner>
    std::unique_ptr<AutoScript> Make(const std::string& text, Owner* owner,
                                     bool restricted = true) {
        // Each call overwrites the same file, so a script that reads its file again later gets the
        // text of the latest Make.
        mDir.Write("t.gas", text);
        auto script = std::make_unique<AutoScript>(owner);
        // A failed load still returns the script; the result is left in loaded for the test to
        // check.
        loaded = script->Load("t.gas", restricted);
        return script;
    }
    void Play(int ms) {
        Run(ms, [this] { host->EndDue(); });
    }
    int Now() const { return gameLayer->GetTime(); }

    std::unique_ptr<Layer> gameLayer;
    std::unique_ptr<RecordingHost> host;
    bool loaded = false;
};
