/*
 * Sets up a small game world in which animations can be read from text and played without the real
 * game. AnimFixture builds the engine services, one actor and the world, and installs that world
 * for the animation code to call. Read turns text into an animation owned by the engine; playing
 * it calls the fakes, which append to one shared CallLog in the order of the calls. Tests compare
 * that list, or the engine's log file for reading errors. The installed world is global state, so
 * the fixture's destructor must take it out again.
 */
#pragma once
// Recording fakes of the game around the animation code: actors with walkers and faces, and a
// world whose dialogue, captions, camera angles, script engine and sound tracks write each call
// as a line of text into one list.
#include "app/actors/actor.h"
#include "app/actors/actor_face.h"
#include "app/anim/anim_base.h"
#include "app/anim/anim_events.h"
#include "app/anim/anim_lip_sync.h"
#include "app/anim/anim_world.h"
#include "app/anim/animator.h"
#include "engine/core/line_reader.h"
#include "engine/core/string_utils.h"
#include "engine/display/display_state.h"
#include "engine/display/image_reader.h"
#include "engine/display/image_writer.h"
#include "engine/display/pixel_format.h"
#include "engine/render/anim_ops.h"
#include "engine/render/model_ops.h"
#include "tests/display/surface_fixture.h"
#include "tests/render/model_fixture.h"

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// The fakes hold a reference to this object, so it must outlive them.
struct CallLog {
    std::vector<std::string> calls;
    void Add(std::string text) { calls.push_back(std::move(text)); }
    // Entries are separated by "; " with none at the ends, and an empty log gives an empty string,
    // so a test can compare a whole sequence at once.
    std::string Joined() const {
        std::string out;
        for (const std::string& c : calls)
            out += (out.empty() ? "" : "; ") + c;
        return out;
    }
};

class FakeFace : public ActorFace {
public:
    explicit FakeFace(CallLog& log) : mLog(log) {}
    void SetMood(const char* n) override { mLog.Add(std::string("mood ") + n); }
    void PlayExpression(const char* n) override { mLog.Add(std::string("expression ") + n); }
    // Only zero or not zero is logged, so expected texts need not know the number that a name such
    // as "fast" turns into.
    void Blink(std::uint32_t h) override { mLog.Add("blink " + std::to_string(h != 0)); }
    void Glance(GPoint a, GPoint b, int ms, int priority) override {
        mLog.Add("glance " + std::to_string(a.x) + "," + std::to_string(a.y) + " " +
                 std::to_string(b.x) + "," + std::to_string(b.y) + " " + std::to_string(ms) + " " +
                 std::to_string(priority));
    }
    // Mouths are also kept in a list of their own, so the lip-sync test can check their order
    // without picking them out of the other calls.
    void SetMouth(const char* n) override {
        mouths.emplace_back(n);
        mLog.Add(std::string("mouth ") + n);
    }
    // The options are not logged; a test that cares about them has to look at the event itself.
    void SetFaceTexture(int part, int extra, const char* tex, const FaceTextureOptions&) override {
        mLog.Add("facetex " + std::to_string(part) + " " + std::to_string(extra) + " " + tex);
    }
    void ClearFaceTexture(int part) override { mLog.Add("unfacetex " + std::to_string(part)); }
    std::vector<std::string> mouths;

private:
    CallLog& mLog;
};

// Moves its actor at once instead of walking, so position tests need no passing time.
class FakeWalker : public ActorWalker {
public:
    explicit FakeWalker(Actor& actor) : mActor(actor) {}
    void StopWalk() override { walking = false; }
    // The transform is copied either way, but with keep false it is marked as unusable and later
    // moves leave the actor where it is.
    void SavePosition(bool keep) override {
        saved = mActor.mTransform;
        hasSaved = keep;
    }
    // The saved position is not used up, so a second call moves the actor to the same place again.
    void MoveToSavedPosition() override {
        if (hasSaved)
            mActor.mTransform = saved;
    }
    void RestoreSavedPosition() override { MoveToSavedPosition(); }
    // Nothing in this class sets it; a test does so to see whether StopWalk gets called.
    bool walking = false;
    bool hasSaved = false;
    GMatrix saved;

private:
    Actor& mActor;
};

// An actor whose fidget stops only when the test says so.
class FakeActor : public Actor {
public:
    FakeActor(CallLog& log, const char* name, int noun, int type = kTypeActor)
        : Actor(name, type, noun, 0), face(log), walker(*this), mLog(log) {
        // The walker is a member of this object, so its address is set in the body, once the base
        // and the members exist.
        mpWalkerMgr = &walker;
    }
    // The notification is held back instead of sent, so a test can look at the state while the
    // fidget is still running and then call FinishFidgets.
    void StopFidget(const GNotification& n) override { pendingFidgets.push_back(n); }
    ActorFace* GetFace() override { return &face; }
    void PlayFootstep(bool scuff) override { mLog.Add(scuff ? "scuff" : "footstep"); }
    // Passes the notification on to the real Actor::Interrupt after logging, so the actor's own
    // handling still takes place.
    void Interrupt(GAutoNotification n) override {
        mLog.Add("interrupt");
        Actor::Interrupt(n);
    }
    // Records the time and does not run Actor::Update, so a test sees which updates reached the
    // actor.
    void Update(int time) override { updates.push_back(time); }
    void FinishFidgets() {
        for (GNotification& n : pendingFidgets)
            n.Send();
        pendingFidgets.clear();
    }
    FakeFace face;
    FakeWalker walker;
    std::vector<GNotification> pendingFidgets;
    std::vector<int> updates;

private:
    CallLog& mLog;
};

// Stands in for the sound tracks as well, so track calls land in the same list as the rest and
// their order can be compared.
class FakeWorld : public AnimWorld, public AnimSoundTracks {
public:
    explicit FakeWorld(CallLog& log) : mLog(log) {}
    bool HasApp() override { return true; }
    Animator* GetAnimator() override { return animator; }
    // Names match without regard to case and the first match wins. The pointers are borrowed, so
    // the tests keep the actors alive.
    Actor* FindActor(const char* name) override {
        for (Actor* a : actors)
            if (StrEqualNoCase(a->mName.c_str(), name))
                return a;
        return nullptr;
    }
    int GetActorNounByName(const char* name) override {
        Actor* a = FindActor(name);
        return a != nullptr ? a->mNoun : 0;
    }
    // LAMP is a noun without an actor, for code that must tell the two apart. When nothing
    // matches, id is still written, as 0.
    bool LookupNoun(const char* name, int& id) override {
        id = GetActorNounByName(name);
        if (id == 0 && StrEqualNoCase(name, "LAMP"))
            id = 77;
        return id != 0;
    }
    bool HasCurrentScene() override { return true; }
    std::vector<ModelObject*> GetSceneModels() override { return sceneModels; }
    bool HasCameraAngle(const char* name) override { return StrEqualNoCase(name, "door"); }
    void CutToCameraAngle(const char* n, bool) override { mLog.Add(std::string("cut ") + n); }
    void GlideToCameraAngle(const char* n, int) override { mLog.Add(std::string("glide ") + n); }
    bool RunCommand(const char* who, const char* text) override {
        mLog.Add(std::string("run ") + who + " " + text);
        return true;
    }
    void StartDialogue(const char* plate, GAutoNotification, bool) override {
        mLog.Add(std::string("dialogue ") + plate);
    }
    // Notes the time set by the test beside the log entry, so a test can check both when the cue
    // came and that it came once.
    void SignalDialogueCue(const char* entry) override {
        mLog.Add(std::string("cue ") + entry);
        cueTimes.push_back(engine_time);
    }
    void SetEntrySpeakerActor(const char* e, Actor* a) override {
        mLog.Add(std::string("speaker ") + e + " actor " + a->mName);
    }
    void SetEntrySpeakerNoun(const char* e, int n) override {
        mLog.Add(std::string("speaker ") + e + " noun " + std::to_string(n));
    }
    void ClearEntrySpeaker(const char* e) override {
        mLog.Add(std::string("speaker ") + e + " none");
    }
    void SetEntryCaption(const char* e, const char* t) override {
        mLog.Add(std::string("caption ") + e + " " + t);
    }
    // Every caption gets handle 5, which is the 5 seen in the expected timeout and removal texts.
    int AddCaptionForNoun(const char* t, int n) override {
        mLog.Add("add caption " + std::to_string(n) + " " + t);
        return 5;
    }
    void SetCaptionTimeout(int h, int ms) override {
        mLog.Add("timeout " + std::to_string(h) + " " + std::to_string(ms));
    }
    void RemoveCaption(int h) override { mLog.Add("remove caption " + std::to_string(h)); }
    AnimSoundTracks* GetSoundTrackMgr() override { return this; }
    bool GetDefaultSoundDistances(float& mn, float& mx) override {
        mn = 300.0f;
        mx = 3000.0f;
        return true;
    }
    void PlaySoundTrack(const char* n, bool) override { mLog.Add(std::string("play track ") + n); }
    void StopSoundTrack(const char* n, GAutoNotification) override {
        mLog.Add(std::string("stop track ") + n);
    }
    void StopAllSoundTracks() override { mLog.Add("stop all tracks"); }

    Animator* animator = nullptr;
    std::vector<Actor*> actors;
    std::vector<ModelObject*> sceneModels;
    std::vector<int> cueTimes;
    int engine_time = 0;

private:
    CallLog& mLog;
};

class AnimFixture : public RenderFixture {
protected:
    // The members are built in the order they are declared, so log must stay declared ahead of
    // world and ego, which take a reference to it.
    AnimFixture() : world(log), animator(engine), ego(log, "BOB", 11, ModelObject::kTypePlayer) {
        engine.SetLogFile((dir.Path() + "/log.txt").c_str());
        // Without this category the reader's errors would not reach log.txt, and tests that search
        // Log() would find nothing.
        engine.m_DebugCategories |= kDebugEnableLogs;
        GDisplayState& d = GetDisplayState();
        plat::DisplayDevice::Create(nullptr, d.mDirectDraw);
        d.mScreenFormat = plat::PixelFormat::Rgb565();
        d.mScreenInfo = GetFormatInfo(d.mScreenFormat);
        // Every sprite a test names without drawing it is this one.
        Write("default.bmp", EncodeImage(TestImage::Pattern(4, 4), kImageBmp24));
        render::InstallModelMaker();
        render::InstallAnimationMaker();
        // Must come before the first Read, since types 0 to 2 give game animations only once their
        // creators are registered.
        AnimBase::RegisterCreators(engine);
        world.animator = &animator;
        // BOB is entered twice because lookups by name go to the world, while the animator keeps a
        // list of its own; a test can remove him from one and leave the other.
        world.actors.push_back(&ego);
        animator.AddActor(&ego);
        InstallAnimWorld(&world);
    }
    ~AnimFixture() override {
        // The world is a member and is about to be destroyed, so the global pointer goes first.
        // The engine belongs to the base fixture and lives on past this point, so its sprites are
        // cleared by hand before the display device is released.
        InstallAnimWorld(nullptr);
        engine.m_Sprites.Clear();
        GetDisplayState().mDirectDraw.reset();
    }

    // An animation of the kind read from the text, with `frames` frames in its header.
    AnimBase* Read(int type, const std::string& body, int frames = 10) {
        const std::string name = "a" + std::to_string(++mCount);
        const render::GAnimationHandle h = engine.LoadAnimation(name.c_str(), type, false);
        auto* a = dynamic_cast<AnimBase*>(render::GetAnimation(engine, h));
        TextLineSource source("[HEADER]\n" + std::to_string(frames) + "\n" + body);
        lastPath = name + a->m_Extension;
        a->ReadText(source, lastPath.c_str());
        return a;
    }
    // Reads the file afresh on each call and returns everything logged since the fixture was
    // built, so tests compare with an earlier copy or search for lastPath.
    std::string Log() const {
        std::ifstream in(dir.Path() + "/log.txt");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The game events of an animation, as their event types.
    static std::vector<int> Types(const render::GAnimation& a) {
        std::vector<int> out;
        for (const auto& e : a.GetEvents())
            if (e->m_Kind == render::kEventGame)
                out.push_back(static_cast<const AnimGameEvent&>(*e).mEventType);
        return out;
    }

    CallLog log;
    std::string lastPath;
    FakeWorld world;
    Animator animator;
    FakeActor ego;

private:
    int mCount = 0;
};
