// Animations: a spinning cube built by code and read from a file, frame by frame, with
// interpolation, notifications, looping, stop, pause, morphs and saved games.
#include "engine/core/line_reader.h"
#include "engine/core/sound_services.h"
#include "engine/render/anim_ops.h"
#include "engine/render/model_action.h"
#include "engine/render/model_ops.h"
#include "engine/storage/core_persist.h"
#include "tests/render/model_fixture.h"
#include "tests/support/persist_roundtrip.h"
#include "tools/model_tools/act_writer.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace {

using render::GAnimation;

// Eight frames at 45 degrees a frame make one full turn, so the last frame, 7, stands at 315
// degrees and differs from frame 0. Several expectations below write the end out as a plain 7 or 8
// and must change with this value.
constexpr int kFrames = 8;
// Posted() counts notifications by this code, so other codes used in a test, such as 7, have to
// differ from it to be counted apart.
constexpr int kCode = 42;

// The cube's first group turned by 45 degrees a frame about the vertical axis.
std::vector<tools::Vec3> Turned(const std::vector<tools::Vec3>& points, int frame) {
    // 0.7853982 is a quarter of pi. Frame 2 gives 90 degrees, which takes (1, 0, 0) to (0, 0, -1);
    // y is left as it is. The angle grows with the frame number without wrapping.
    const float a = 0.7853982f * static_cast<float>(frame);
    std::vector<tools::Vec3> out;
    for (const tools::Vec3& p : points)
        out.push_back(
            {p.x * std::cos(a) + p.z * std::sin(a), p.y, -p.x * std::sin(a) + p.z * std::cos(a)});
    return out;
}

// What a test observed from outside the animation: note texts as "frame:text" in the order they
// fired, and sound manager calls in the order they were made.
struct Recorded {
    std::vector<std::string> notes;
    std::vector<std::string> sounds;
};
// Lets the note hook and the sound manager reach the running fixture's record without holding a
// reference to it. It is set in the fixture's constructor and cleared in its destructor, so both
// may be called only between the two.
Recorded* gRecorded = nullptr;

// The sound manager's calls, as text.
class RecordingSounds : public GSoundMgr {
public:
    int PlaySound(int type, const char* name, float volume, bool, int priority,
                  const GNotification*) override {
        // The volume is cut to a whole number, which keeps the expected strings free of decimals:
        // 70.0 is recorded as "70".
        Note("2D " + std::string(name) + " " + std::to_string(type) + " " +
             std::to_string(int(volume)) + " " + std::to_string(priority));
        // The 2D and 3D calls return different fixed non-zero ids, so a later "pause 7" or "fade
        // 7" shows that the id handed out here was stored and passed back. Zero has to stay
        // unused, as a sound event holds 0 once its sound is stopped.
        return 7;
    }
    int PlaySound3D(int, const char* name, float volume, bool, int, const GVector3* p, float, float,
                    const GNotification*) override {
        std::ostringstream text;
        // The position is read through the pointer unconditionally, so a 3D sound must come with
        // one. The stream prints 1.5 as "1.5", where std::to_string would give "1.500000".
        text << "3D " << name << " " << int(volume) << " " << p->x << "," << p->y << "," << p->z;
        Note(text.str());
        return 8;
    }
    void PauseSound(int id) override { Note("pause " + std::to_string(id)); }
    void ResumeSound(int id) override { Note("resume " + std::to_string(id)); }
    void SetSoundNotification(int id, const GNotification* n) override {
        // A null notification is recorded as " none", which tells a cancelled callback from a
        // newly set one.
        Note("notify " + std::to_string(id) + (n == nullptr ? " none" : ""));
    }
    void FadeSound(int id, float loudness, int ms, int mode, const GNotification*) override {
        Note("fade " + std::to_string(id) + " " + std::to_string(int(loudness)) + " " +
             std::to_string(ms) + " " + std::to_string(mode));
    }

private:
    void Note(const std::string& text);
};

void RecordingSounds::Note(const std::string& text) {
    gRecorded->sounds.push_back(text);
}

// Gives each test an engine with a recording sound manager, a cube model and an action file that
// turns it, all inside the fixture's directory. Tests drive time by hand through Update or
// UpdateAnimations, then compare vertices, recorded notes, sounds, delivered notifications and the
// log.
class Animations : public RenderFixture {
protected:
    Animations() {
        render::InstallModelMaker();
        render::InstallAnimationMaker();
        // The pointer is set before the hook and the sound manager are installed, since both write
        // through it.
        gRecorded = &recorded;
        render::RenderHooks().animationNote = [](render::GAnimationHandle, int frame,
                                                 const char* text) {
            gRecorded->notes.push_back(std::to_string(frame) + ":" + text);
        };
        engine.m_SoundMgr = std::make_unique<RecordingSounds>();
        cube = tools::MakeCubeModel();
        WriteModel("cube", cube);
        tools::ActionDesc action;
        action.modelName = "cube";
        const auto& points = cube.meshes[0].groups[0].positions;
        // One record a frame holds the positions of the first group already turned. ExpectPose
        // computes its reference from the same Turned function, so file and expectation agree
        // frame by frame.
        for (int f = 0; f < kFrames; ++f)
            action.frames.push_back({{0, {tools::PositionsRecord(0, Turned(points, f))}}});
        Write("spin.act", tools::WriteActFile(action));
        // Together with the debug category below, this sends the engine's messages to the file
        // that Log() reads back.
        engine.SetLogFile((dir.Path() + "/log.txt").c_str());
        engine.m_DebugCategories |= kDebugEnableLogs;
    }
    ~Animations() override { gRecorded = nullptr; }

    // The spinning cube built through the Add operations, ten milliseconds a frame.
    GAnimation* BuildSpin() {
        // The creation leaves one lock on the animation, which is why lock counts after a finished
        // or stopped play are compared with 1 and not 0. The handle is kept in the fixture for the
        // tests that work by handle.
        handle = render::CreateAnimation(engine, "spin", -1);
        render::AddAnimationModelAction(engine, handle, 0, "spin", nullptr, false);
        render::SetAnimationFrameCount(engine, handle, kFrames);
        // A note on each frame makes the passing of frames visible: a skipped, repeated or
        // reordered frame shows up in recorded.notes.
        for (int f = 0; f < kFrames; ++f)
            render::AddAnimationNote(engine, handle, f, ("note " + std::to_string(f)).c_str());
        GAnimation* a = render::GetAnimation(engine, handle);
        // Despite its name the field holds the milliseconds of one frame, so larger values play
        // slower. With 10, an elapsed time of 35 means frame 3.5.
        a->m_FrameRate = 10;
        return a;
    }
    // Looks the model up by name at each call, so a test sees the current state of the model that
    // the animation has posed.
    render::GModel& Cube() { return *render::GetModel(engine, engine.LoadModel("cube", -1, true)); }
    GVector3 Vertex(int v) { return Cube().GetGroup(0, 0)->m_Positions[v]; }
    // Checks the model against a possibly fractional frame. The expected pose blends the vertices
    // of two neighbouring frames in a straight line rather than turning by the partial angle: 3.5
    // gives the midpoints between the poses at 135 and 180 degrees.
    void ExpectPose(float frame) {
        const auto& points = cube.meshes[0].groups[0].positions;
        const int whole = static_cast<int>(frame);
        const auto a = Turned(points, whole);
        // The following frame is held at the last one, so frame 7 is compared with itself and not
        // with an eighth pose the action does not have.
        const auto b = Turned(points, std::min(whole + 1, kFrames - 1));
        const float t = frame - static_cast<float>(whole);
        for (std::size_t v = 0; v < points.size(); ++v) {
            SCOPED_TRACE(v);
            EXPECT_NEAR(Vertex(int(v)).x, a[v].x + (b[v].x - a[v].x) * t, 1e-5f);
            EXPECT_NEAR(Vertex(int(v)).y, a[v].y + (b[v].y - a[v].y) * t, 1e-5f);
            EXPECT_NEAR(Vertex(int(v)).z, a[v].z + (b[v].z - a[v].z) * t, 1e-5f);
        }
    }
    // Notifications are queued until delivered, so they are delivered before counting. The count
    // runs over the whole test and is not reset, so a second expected post reads as 2.
    int Posted() {
        engine.DeliverNotifications();
        return engine.Count("Notify " + std::to_string(kCode));
    }
    // Returns everything logged since the fixture was built, not just the messages since the last
    // call.
    std::string Log() {
        std::ifstream in(dir.Path() + "/log.txt");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    tools::ModelDesc cube;
    Recorded recorded;
    render::GAnimationHandle handle = 0;
    // Addressed to the engine itself, whose record of received notifications Posted() searches.
    // The engine belongs to the base class and therefore exists before this member is initialized.
    GNotification notify{&engine, kCode};
};

// Traces time to frames at 10 ms a frame: 30 ms reach frame 3, 5 more reach 3.5, and 35 more make
// 70 ms, which is exactly frame 7. Reaching the last frame ends the play at once.
TEST_F(Animations, SpinningCubePlaysItsFramesWithInterpolation) {
    GAnimation* a = BuildSpin();
    render::PlayAnimation(engine, handle, false, &notify);
    ExpectPose(0);
    a->Update(500, 0); // the tick of Play adds no time
    // -1 means that no frame has been stepped onto yet, although the model already shows the pose
    // of frame 0.
    EXPECT_EQ(a->m_CurFrame, -1);
    a->Update(30, 0);
    EXPECT_EQ(a->m_CurFrame, 3);
    ExpectPose(3);
    a->Update(5, 0);
    EXPECT_EQ(a->m_CurFrame, 3);
    EXPECT_FLOAT_EQ(a->m_Interp, 0.5f);
    ExpectPose(3.5f);
    a->Update(35, 0);
    ExpectPose(7);
    EXPECT_TRUE(render::IsAnimationStopped(engine, handle));
    EXPECT_EQ(a->m_CurFrame, 7);
    EXPECT_EQ(recorded.notes,
              (std::vector<std::string>{"0:note 0", "1:note 1", "2:note 2", "3:note 3", "4:note 4",
                                        "5:note 5", "6:note 6", "7:note 7"}));
    EXPECT_EQ(Posted(), 1);
    // Time passed to an animation that has ended must not post its notification again.
    a->Update(100, 0);
    EXPECT_EQ(Posted(), 1);
}

TEST_F(Animations, InterpolationOffShowsWholeFrames) {
    GAnimation* a = BuildSpin();
    a->SetInterpolation(false);
    // 100 ms at 67 ms a frame is about 1.49 frames. With interpolation off the remainder stays out
    // of both m_Interp and the pose, which remains that of frame 1.
    a->m_FrameRate = 67;
    render::PlayAnimation(engine, handle, false, nullptr);
    a->Update(0, 0);
    a->Update(100, 0);
    EXPECT_EQ(a->m_CurFrame, 1);
    EXPECT_EQ(a->m_Interp, 0.0f);
    ExpectPose(1);
}

TEST_F(Animations, LargeElapsedTimeFiresEveryFrameInOrder) {
    GAnimation* a = BuildSpin();
    a->Play(false, &notify);
    a->Update(0, 0);
    // A hundred thousand frames' worth of time in one step: the play ends at frame 7, but each of
    // the eight frames is still passed once, in order, so no event is lost to a slow tick.
    a->Update(1000000, 0);
    ASSERT_EQ(recorded.notes.size(), 8u);
    for (int f = 0; f < kFrames; ++f)
        EXPECT_EQ(recorded.notes[f], std::to_string(f) + ":note " + std::to_string(f));
    EXPECT_FALSE(a->IsPlaying());
    ExpectPose(7);
    EXPECT_EQ(Posted(), 1);
}

TEST_F(Animations, LoopingPostsAtEveryPass) {
    GAnimation* a = BuildSpin();
    a->Play(true, &notify);
    for (int pass = 1; pass <= 3; ++pass) {
        // Each replay begins like a fresh Play, whose first tick adds no time. Without this zero
        // tick the 80 ms below would be swallowed and the pass would not end.
        a->Update(0, 0);
        a->Update(80, 0);
        EXPECT_EQ(Posted(), pass);
        EXPECT_TRUE(a->IsPlaying());
        EXPECT_EQ(a->m_CurFrame, -1); // replayed from the start in the same update
    }
}

TEST_F(Animations, StopWithAndWithoutFiring) {
    GAnimation* a = BuildSpin();
    a->Play(false, &notify);
    a->Update(0, 0);
    a->Update(20, 0);
    // At 20 ms the frames 0, 1 and 2 have fired. This form of stop leaves the notes of frames 3 to
    // 7 unfired and posts no end notification.
    a->Stop(0xFFFF, false);
    EXPECT_EQ(recorded.notes.size(), 3u);
    EXPECT_EQ(Posted(), 0);
    EXPECT_FALSE(a->IsPlaying());
    EXPECT_EQ(a->m_CurFrame, 0);

    recorded.notes.clear();
    a->Play(false, &notify);
    a->Update(0, 0);
    a->Update(20, 0);
    // With true as second argument the stop runs the rest of the events: the five notes of frames
    // 3 to 7 follow the three already fired, and the end is posted.
    a->Stop(0, true);
    EXPECT_EQ(recorded.notes.size(), 8u);
    EXPECT_EQ(recorded.notes.back(), "7:note 7");
    EXPECT_EQ(Posted(), 1);
    EXPECT_EQ(a->GetLockCount(), 1); // only the lock of CreateAnimation is left
}

TEST_F(Animations, PauseHoldsTheFrameUntilResumed) {
    GAnimation* a = BuildSpin();
    a->Play(false, nullptr);
    a->Update(0, 0);
    a->Update(20, 0);
    render::PauseAnimation(engine, handle);
    EXPECT_TRUE(render::IsAnimationPaused(engine, handle));
    engine.UpdateAnimations(1000); // the engine skips paused animations
    // A direct Update is ignored as well, so the pause holds for callers that bypass the engine's
    // loop. The paused time is not made up later: after the resume, 10 ms move on by exactly one
    // frame.
    a->Update(1000, 0);
    EXPECT_EQ(a->m_CurFrame, 2);
    render::ResumeAnimation(engine, handle);
    engine.UpdateAnimations(10);
    EXPECT_EQ(a->m_CurFrame, 3);
    EXPECT_FALSE(render::IsAnimationPaused(engine, handle));
}

TEST_F(Animations, NoFramesPostsAtOnceAndOneFrameEndsAtItsFirstTick) {
    const render::GAnimationHandle empty = render::CreateAnimation(engine, "empty", -1);
    // With nothing to step through, the play ends inside the call, so the caller's notification is
    // posted without any update.
    render::PlayAnimation(engine, empty, false, &notify);
    EXPECT_EQ(Posted(), 1);
    EXPECT_TRUE(render::IsAnimationStopped(engine, empty));

    const render::GAnimationHandle one = render::CreateAnimation(engine, "one", -1);
    render::AddAnimationNotify(engine, one, 0, GNotification(&engine, 7));
    render::PlayAnimation(engine, one, false, &notify);
    engine.UpdateAnimations(0);
    engine.UpdateAnimations(1);
    EXPECT_TRUE(render::IsAnimationStopped(engine, one));
    // Two in total: one from the empty animation above and one from this play. The event's own
    // notification carries code 7 and is counted separately.
    EXPECT_EQ(Posted(), 2);
    EXPECT_EQ(engine.Count("Notify 7"), 1);
}

TEST_F(Animations, StaleHandlesNameNothing) {
    BuildSpin();
    // Flipping bit 16 changes the serial and keeps the slot in the lower bits, so the lookup finds
    // an occupied slot and has to reject it by the serial alone.
    const render::GAnimationHandle stale = handle ^ 0x10000u; // same slot, other serial
    EXPECT_EQ(render::GetAnimation(engine, stale), nullptr);
    render::PlayAnimation(engine, stale, false, &notify);
    EXPECT_EQ(Posted(), 1); // the caller still hears of the end
    EXPECT_TRUE(render::IsAnimationStopped(engine, handle));
    // Starts non-empty so that the check below proves the failed lookup wrote an empty string
    // instead of leaving the buffer untouched.
    char name[8] = "x";
    EXPECT_FALSE(render::GetAnimationName(engine, stale, name, sizeof name));
    EXPECT_STREQ(name, "");
}

TEST_F(Animations, SoundsFollowPauseResumeAndFadeWhenStopped) {
    GAnimation* a = BuildSpin();
    render::AddAnimationSound(engine, handle, 1, 1, "bell", 70);
    a->Play(false, nullptr);
    a->Update(0, 0);
    a->Update(10, 0);
    a->Pause();
    a->Resume();
    a->Stop(0xFFFF, false); // the sound plays on: only its owner silences it
    // Events are kept in the order they were added, not by frame. The bell was added after the
    // eight notes, so it is the last one and the cast is valid.
    auto& bell = static_cast<render::GSoundEvent&>(*a->GetEvents().back());
    EXPECT_EQ(bell.m_SoundId, 7);
    // Stopping first removes the sound's notification and then fades it to 0 over 500 ms, after
    // which the event forgets the id.
    bell.StopSound(false);
    EXPECT_EQ(recorded.sounds, (std::vector<std::string>{"2D BELL 1 70 10", "pause 7", "resume 7",
                                                         "notify 7 none", "fade 7 0 500 1"}));
    EXPECT_EQ(bell.m_SoundId, 0);
}

TEST_F(Animations, TextureEventsCheckTheirMeshAndGroup) {
    GAnimation* a = BuildSpin();
    const render::GModelHandle model = engine.LoadModel("cube", -1, true);
    // Both events fire at frame 1 on a model that exists, but name a mesh or group it lacks. They
    // are reported in the log and skipped, and the cube keeps its own texture.
    render::AddAnimationMeshTexture(engine, handle, 1, model, 3, 0, 5); // no mesh 3
    render::AddAnimationMeshTexture(engine, handle, 1, model, 0, 9, 5); // no group 9
    a->Play(false, nullptr);
    a->Update(0, 0);
    a->Update(100, 0);
    EXPECT_NE(Log().find("has no mesh 3, group 0"), std::string::npos);
    EXPECT_NE(Log().find("has no mesh 0, group 9"), std::string::npos);
    EXPECT_EQ(Cube().GetGroup(0, 0)->m_TextureName, "checker");
}

TEST_F(Animations, EngineOperationsByHandle) {
    Write("walk.anm", "[HEADER]\n8\n[ACTIONS]\n1\n0,spin\n[MVISIBILITY]\n1\n0,cube,0,off\n");
    const render::GAnimationHandle walk = render::LoadAnimation(engine, "walk", -1, false);
    // Names are matched without regard to case, and asking again returns the existing handle even
    // though the third argument differs.
    EXPECT_EQ(render::LoadAnimation(engine, "WALK", 5, false), walk); // one object per name
    int frames = 0;
    render::GetAnimationFrame(engine, walk, &frames); // loads it
    EXPECT_EQ(frames, 8);

    // Owner-driven animations are left alone by the engine's stop of all.
    render::PlayAnimation(engine, walk, false, nullptr);
    GAnimation* a = render::GetAnimation(engine, walk);
    a->m_Flags |= render::kAnimOwnerDriven;
    // The flag exempts the animation here, while the next PlayAnimation clears it, which puts the
    // animation back under the engine's UpdateAnimations used further down.
    render::StopAllAnimations(engine, 0xFFFF, false);
    EXPECT_FALSE(render::IsAnimationStopped(engine, walk));
    render::UnloadAnimation(engine, walk); // playing: Play holds a lock
    EXPECT_TRUE(a->IsLoaded());
    render::PlayAnimation(engine, walk, false, nullptr);
    EXPECT_FALSE(a->m_Flags & render::kAnimOwnerDriven);

    // Skipping lands on whole frames, completing a partial step first.
    a->m_FrameRate = 10;
    engine.UpdateAnimations(0);
    engine.UpdateAnimations(15);
    // At 15 ms the animation stands at 1.5. The skip first finishes the step to frame 2 and then
    // goes on to 4, leaving no fraction behind.
    render::SkipAnimationTo(engine, walk, 4, 0);
    EXPECT_EQ(render::GetAnimationFrame(engine, walk, nullptr), 4);
    EXPECT_EQ(a->m_Interp, 0.0f);
    ExpectPose(4);
    a->Update(5, 0);
    a->SetInterpolation(false); // a shown fraction moves on to the next whole frame
    ExpectPose(5);

    // Detaching poses the model at its first frame and replays the mesh events of frame 0.
    EXPECT_FALSE(Cube().IsMeshVisible(0));
    // Shown again by hand, so that a mesh found hidden after the detach can only come from the
    // replayed event of frame 0.
    Cube().SetMeshVisible(0, true);
    render::DetachAnimationModel(engine, walk, engine.LoadModel("cube", -1, false));
    ExpectPose(0);
    EXPECT_FALSE(Cube().IsMeshVisible(0));
    EXPECT_EQ(Cube().m_CurAction, nullptr);

    // The transform of a mesh at a frame, by model and by action name.
    const GMatrix byModel =
        render::GetAnimationModelTransform(engine, walk, engine.LoadModel("cube", -1, false), 3, 0);
    EXPECT_EQ(byModel, render::GetAnimationActionTransform(engine, walk, "SPIN", 3, 0));
    // An action name the animation lacks is a fatal error, not an empty result, so callers must
    // pass a name that it has.
    EXPECT_NE(FatalText([&] {
                  render::GetAnimationActionTransform(engine, walk, "run", 0, 0);
              }).find("Action run not found in animation WALK"),
              std::string::npos);

    // A clone keeps the kinds in the mask.
    std::unique_ptr<GAnimation> copy(a->Clone("copy", render::kEventMeshVisibility));
    EXPECT_EQ(copy->GetEvents().size(), 1u);
    EXPECT_TRUE(copy->GetModelActions().empty());
    EXPECT_FALSE(copy->m_Flags & render::kAnimBuiltIn);
    // One stop suffices although the animation was played twice: a repeated Play does not pile up
    // locks. With the lock gone, the unload of unlocked animations takes effect.
    render::StopAnimation(engine, walk, 0xFFFF, false);
    render::UnloadUnlockedAnimations(engine);
    EXPECT_FALSE(a->IsLoaded());
}

// ---- the file ----

const char* kSpinFile = R"(// the spinning cube
[HEADER]
8
[ACTIONS]
1
0,spin
[MVISIBILITY]
2
0,cube,0,1,off
5,cube,on
[MTEXTURES]
1
2,cube,0,0,stone
[MORPHS]
1
6,other,0,4
[SVISIBILITY]
1
3,room,door,off
[STEXTURES]
1
3,room,door,wood
[SOUNDS]
3
1,creak,80
2,thud,50,1.5,2.5,3.5,10,20
4,hum,100,cube,5
[NOTIFY]
1
4,say "hello, world"
[MYSECTION]
alpha
)";

// Shows how a derived class adds a section of its own. While reading a file, the animation asks
// ClassifySection about a section; 0 claims it, which leads to ReadSection, and 2 leaves it to the
// engine's own reading.
class HookedAnimation : public GAnimation {
public:
    using GAnimation::GAnimation;
    int ClassifySection(const char* section) override {
        return std::string(section) == "[MYSECTION]" ? 0 : 2;
    }
    // Called with the source placed after the section's name, and must consume the section's lines
    // itself. The line counter is passed on to ReadSourceLine, so that it stays in step with the
    // file. A source that ends early is a read error.
    int ReadSection(LineSource& source, int& line, const char*) override {
        char text[100];
        if (!ReadSourceLine(source, text, sizeof text, &line))
            return render::kReadError;
        hooked = text;
        return render::kReadDone;
    }
    std::string hooked;
};

TEST_F(Animations, FileWithEveryEngineSectionAndAHookedOne) {
    Write("spin.anm", kSpinFile);
    Write("other.anm", "[HEADER]\n2\n");
    // Built directly rather than through LoadAnimation, so that the overridden section methods
    // take part in the load.
    auto* a = new HookedAnimation("spin");
    engine.m_Animations.Add(a);
    handle = engine.m_Animations.GetHandle(a);
    a->Load();
    EXPECT_EQ(a->hooked, "alpha");
    EXPECT_EQ(a->m_NumFrames, 8);
    ASSERT_EQ(a->GetModelActions().size(), 1u);
    std::vector<int> kinds;
    for (const auto& e : a->GetEvents())
        kinds.push_back(e->m_Kind);
    // The kinds follow the sections of the file, not the frames: two mesh visibilities, a mesh
    // texture, a morph, a scene visibility, a scene texture, three sounds and a notification. The
    // casts by index below depend on this order.
    EXPECT_EQ(kinds, (std::vector<int>{4, 4, 2, 128, 16, 8, 32, 32, 32, 64}));
    auto& hidden = static_cast<render::GMeshVisibilityEvent&>(*a->GetEvents()[0]);
    EXPECT_EQ(hidden.m_Mesh, 0);
    EXPECT_EQ(hidden.m_Group, 1);
    EXPECT_FALSE(hidden.m_Visible);
    auto& thud = static_cast<render::GSoundEvent&>(*a->GetEvents()[7]);
    EXPECT_EQ(thud.m_Position, GVector3(1.5f, 3.5f, 2.5f)); // second and third swapped
    EXPECT_EQ(thud.m_MinDistance, 10.0f);
    EXPECT_EQ(thud.m_MaxDistance, 20.0f);

    a->m_FrameRate = 10;
    // Hidden beforehand so that the "5,cube,on" line has something to change.
    Cube().SetVisible(false);
    a->Play(false, &notify);
    EXPECT_TRUE(Cube().IsGroupVisible(0, 1)); // events of frame 0 fire on the first step
    a->Update(0, 0);
    a->Update(35, 0);
    ExpectPose(3.5f);
    EXPECT_FALSE(Cube().IsGroupVisible(0, 1));
    a->Update(1000, 0);
    ExpectPose(7);
    EXPECT_TRUE(Cube().IsVisible()) << "frame 5 shows the whole model";
    EXPECT_EQ(recorded.notes, (std::vector<std::string>{"4:say \"hello, world\""}));
    ASSERT_EQ(recorded.sounds.size(), 3u);
    EXPECT_EQ(recorded.sounds[0], "2D CREAK 0 80 0");
    EXPECT_EQ(recorded.sounds[1], "3D THUD 50 1.5,3.5,2.5");
    // Only the first 11 characters are compared, since this sound takes its position from the cube
    // and not from numbers in the file.
    EXPECT_EQ(recorded.sounds[2].substr(0, 11), "3D HUM 100 ");
    EXPECT_EQ(Posted(), 1);
}

TEST_F(Animations, MalformedLinesAreReportedAndTheOtherEventsKept) {
    struct Case {
        const char* text;
        int line;
        std::size_t events;
    };
    const Case cases[] = {
        {"[HEADER]\n8\n[NOTIFY]\n2\n1,a\n9,b\n", 6, 1},                         // frame beyond N
        {"[HEADER]\n8\n[MVISIBILITY]\n2\n1,cube,off\n5, cube, 2, off\n", 6, 1}, // "2" is no word
        {"[HEADER]\n8\n[SOUNDS]\n2\n1,a,5\n2,b,101\n", 6, 1},                   // volume above 100
        {"[HEADER]\n1\n", 2, 0},                                 // fewer than 2 frames
        {"[NOTIFY]\n1\n0,x\n", 3, 0},                            // no header: N is 0
        {"[HEADER]\n8\n[MVISIBILITY]\n1\n1,cube,7,off\n", 5, 0}, // no mesh 7
        {"[HEADER]\n8\n[SOUNDS]\n", 3, 0},                       // no count line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Write("bad.anm", c.text);
        GAnimation a("bad");
        a.Load();
        EXPECT_EQ(a.GetEvents().size(), c.events);
        EXPECT_NE(Log().find("Error reading BAD.anm, line " + std::to_string(c.line)),
                  std::string::npos)
            << Log();
    }
}

TEST_F(Animations, ActionPlacementsAndUnknownSections) {
    Write("place.anm", "[HEADER]\n8\n[WHAT]\nskipped\n[ACTIONS]\n3\n0,spin,ABSOLUTE\n"
                       "0, spin, ABSOLUTE\n0,spin,0,0,0,0,10,20,30,90\n");
    GAnimation a("place");
    a.Load();
    std::vector<std::string> names;
    std::vector<int> modes;
    a.ListModels(names, modes);
    // One mode for each action line: 2 for the word ABSOLUTE, 0 for the same word after a space,
    // which is not recognized, and 1 for a line with a placement in numbers.
    EXPECT_EQ(modes, (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(names[0], "CUBE");
    // The placement 10,20,30 is stored with its last two numbers swapped, as (10, 30, 20). The
    // turn by 90 degrees takes (1, 0, 0) to (0, 0, -1), and adding the two gives (10, 30, 19).
    const GVector3 moved = a.GetModelActions()[2]->m_Transform.TransformPoint(GVector3(1, 0, 0));
    EXPECT_NEAR(moved.x, 10.0f, 1e-4f);
    EXPECT_NEAR(moved.y, 30.0f, 1e-4f);
    EXPECT_NEAR(moved.z, 19.0f, 1e-4f);
    EXPECT_NE(Log().find("Unrecognized section found at PLACE.anm, line 3. Ignoring..."),
              std::string::npos);
}

TEST_F(Animations, DetachingAnUnreadAnimationReadsOnlyItsFourHeaderSections) {
    // A header read takes [HEADER], [ACTIONS], [MVISIBILITY] and [MTEXTURES], passes every
    // other line over, and stops once four sections were handled.
    Write("head.anm", "[HEADER]\n8\n[NOTIFY]\n1\n2,skipped\n[ACTIONS]\n1\n0,spin\n"
                      "[MVISIBILITY]\n1\n0,cube,0,off\n[MTEXTURES]\n1\n3,cube,0,0,stone\n"
                      "[MVISIBILITY]\n1\n4,cube,0,off\n");
    const render::GAnimationHandle head = render::LoadAnimation(engine, "head", -1, false);
    GAnimation* a = render::GetAnimation(engine, head);
    ASSERT_FALSE(a->IsLoaded());
    render::DetachAnimationModel(engine, head, engine.LoadModel("cube", -1, false));
    EXPECT_EQ(a->m_NumFrames, 8);
    ASSERT_EQ(a->GetModelActions().size(), 1u);
    std::vector<int> frames;
    for (const auto& e : a->GetEvents())
        frames.push_back(e->m_Frame);
    EXPECT_EQ(frames, (std::vector<int>{0, 3})); // no note, no second visibility section
    EXPECT_EQ(Cube().m_CurAction, nullptr);
    // A full read afterwards holds every event once.
    a->Load();
    // Four: the note, both visibility lines and the texture. The two events from the header read
    // are replaced, not added to.
    EXPECT_EQ(a->GetEvents().size(), 4u);

    // A broken header section is reported as the full reader reports it.
    Write("headbad.anm", "[HEADER]\n8\n[ACTIONS]\n2\n0,spin\n");
    const render::GAnimationHandle bad = render::LoadAnimation(engine, "headbad", -1, false);
    render::DetachAnimationModel(engine, bad, engine.LoadModel("cube", -1, false));
    EXPECT_EQ(render::GetAnimation(engine, bad)->GetModelActions().size(), 1u);
    EXPECT_NE(Log().find("Error reading HEADBAD.anm, line 5"), std::string::npos) << Log();
}

TEST_F(Animations, MissingFileFallsBackOnDefault) {
    Write("default.anm", "[HEADER]\n3\n[NOTIFY]\n1\n2,fallback\n");
    GAnimation a("absent");
    a.Load();
    EXPECT_EQ(a.m_NumFrames, 3);
    EXPECT_EQ(a.GetEvents().size(), 1u);
}

TEST_F(Animations, LongNotificationLinesAreKeptWhole) {
    // Long enough to overrun a line buffer of ordinary size, so a reader that cut or split lines
    // would lose part of the text.
    const std::string text(5000, 'n');
    Write("long.anm", "[HEADER]\n2\n[NOTIFY]\n1\n1," + text + "\n");
    GAnimation a("long");
    a.Load();
    ASSERT_EQ(a.GetEvents().size(), 1u);
    EXPECT_EQ(static_cast<render::GNotifyEvent&>(*a.GetEvents()[0]).m_Text, text);
}

// ---- morphs ----

TEST_F(Animations, PlayMorphLandsExactlyOnTheTargetPose) {
    BuildSpin();
    std::vector<GVector3> start = Cube().GetGroup(0, 0)->m_Positions;
    render::PlayMorph(engine, handle, 5, 10, &notify);
    render::GMorph* morph = render::FindPlayingMorph(engine, handle);
    ASSERT_NE(morph, nullptr);
    for (std::size_t v = 0; v < start.size(); ++v)
        EXPECT_NEAR(Cube().GetGroup(0, 0)->m_Positions[v].x, start[v].x, 1e-5f);
    // A morph has its own frame time of 67 ms, independent of the animation's 10. Ten frames are
    // nine steps apart, so the ninth tick, number 8 here, lands on the target and posts.
    for (int tick = 0; tick < 9; ++tick) {
        engine.UpdateAnimations(67);
        EXPECT_EQ(Posted(), tick == 8 ? 1 : 0);
    }
    EXPECT_EQ(render::FindPlayingMorph(engine, handle), nullptr);
    EXPECT_EQ(engine.m_Morphs.GetAt(0), nullptr); // deleted at its end
    ExpectPose(5);
    const auto target = Turned(cube.meshes[0].groups[0].positions, 5);
    // Compared for equality, without a tolerance: the last step must set the target positions
    // themselves and not a blend that comes close to them.
    EXPECT_EQ(Cube().GetGroup(0, 0)->m_Positions[0],
              GVector3(target[0].x, target[0].y, target[0].z));
}

TEST_F(Animations, MorphOfOneFrameLandsAtOnce) {
    BuildSpin();
    // One frame leaves no step to take, so the pose is set and the notification posted inside the
    // call.
    render::PlayMorph(engine, handle, 2, 1, &notify);
    ExpectPose(2);
    EXPECT_EQ(Posted(), 1);
}

TEST_F(Animations, MorphStoppedHalfwayJumpsToTheTarget) {
    BuildSpin();
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep);
        const int before = Posted();
        // At 67 ms a frame this lasts about 67 billion ms, more than 32 bits hold, so the duration
        // must not overflow into an early end.
        render::PlayMorph(engine, handle, 6, 1000000000, &notify); // a frame count from a file
        engine.UpdateAnimations(67 * 4);
        // Only four frames in, the stop still places the model on the target pose. The flag
        // decides just whether the end is posted; in both cases the morph is gone and its lock on
        // the animation released.
        render::StopMorph(engine, handle, keep);
        ExpectPose(6);
        EXPECT_EQ(Posted(), before + (keep ? 1 : 0));
        EXPECT_EQ(render::FindPlayingMorph(engine, handle), nullptr);
        EXPECT_EQ(render::GetAnimation(engine, handle)->GetLockCount(), 1);
        render::PlayMorph(engine, handle, 0, 2, nullptr);
        engine.UpdateAnimations(1000); // back to the first pose for the next round
    }
}

// What an actor asks: a morph it owns over four frames towards a pose placed by a transform.
TEST_F(Animations, CallerOwnedMorphWithABaseTransform) {
    BuildSpin();
    GMatrix shift;
    shift.Translate(GVector3(0, 5, 0));
    std::unique_ptr<render::GMorph> morph =
        render::CreateMorph(engine, handle, 2, 4, nullptr, &shift);
    ASSERT_NE(morph, nullptr);
    EXPECT_EQ(engine.m_Morphs.GetCount(), 0); // not listed: the engine never advances it
    engine.UpdateAnimations(1000);
    EXPECT_TRUE(morph->IsPlaying());
    // Halfway each vertex lies halfway between where it was and the shifted target, in the
    // space of the target pose (the mesh transform, then the base transform).
    morph->m_FrameRate = 10;
    // Four frames are three steps, 30 ms at this rate, so 15 ms is exactly the middle.
    morph->Update(15);
    EXPECT_TRUE(morph->IsPlaying());
    const auto target = Turned(cube.meshes[0].groups[0].positions, 2);
    GVector3 world = Cube().GetMesh(0)->m_Transform.TransformPoint(Vertex(0));
    world = shift.TransformPoint(world);
    EXPECT_NEAR(world.x, (cube.meshes[0].groups[0].positions[0].x + target[0].x) / 2, 1e-4f);
    // The shift raises the target by 5, so halfway the placed vertex is 2.5 higher than its start.
    // The stored vertex differs from that, because the base transform is still to be applied to
    // it.
    EXPECT_NEAR(world.y, (cube.meshes[0].groups[0].positions[0].y + target[0].y + 5) / 2, 1e-4f);
    morph->Update(20);
    EXPECT_FALSE(morph->IsPlaying());
    // At the end the stored vertices are the plain pose of frame 2: the shift stays in the base
    // transform and is not baked into the model.
    ExpectPose(2);
}

// ---- saved games ----

TEST_F(Animations, PlayingAnimationResumesAfterLoading) {
    InstallCorePersistence();
    Write("spin.anm", "[HEADER]\n8\n[ACTIONS]\n1\n0,spin\n");
    const std::vector<GVector3> start = Cube().GetGroup(0, 0)->m_Positions;
    // One round for the text form and one for the binary form of the saved state.
    for (const bool text : {true, false}) {
        SCOPED_TRACE(text);
        GAnimation a("spin");
        a.m_FrameRate = 10;
        a.Play(false, &notify);
        a.Update(0, 0);
        a.Update(45, 0);
        ExpectPose(4.5f);
        const std::string saved =
            PersistWrite(text, "GAnimation", [&](GPersistState& s) { a.Persist(s); });
        a.Stop(0xFFFF, false);
        // With the vertices reset, the pose checked after loading can only come from the restored
        // animation, which applies it in OnResourcesLoaded.
        Cube().GetGroup(0, 0)->m_Positions = start; // the pose is lost with the old objects

        GAnimation back("spin");
        PersistRead(saved, text, "GAnimation", [&](GPersistState& s) { back.Persist(s); });
        back.OnResourcesLoaded(1);
        EXPECT_TRUE(back.IsPlaying());
        EXPECT_EQ(back.m_CurFrame, 4);
        EXPECT_FLOAT_EQ(back.m_Interp, 0.5f);
        // The restored play takes its own lock. This object was not made by CreateAnimation, so
        // the count falls to 0 at the end and not to 1.
        EXPECT_EQ(back.GetLockCount(), 1);
        ExpectPose(4.5f);
        // 25 ms after 45 make the 70 ms of frame 7. A restored play does not discard its first
        // tick as a new one does.
        back.Update(25, 0);
        ExpectPose(7);
        EXPECT_FALSE(back.IsPlaying());
        EXPECT_EQ(back.GetLockCount(), 0);
        // The notification survives the save and is posted once a round, by the restored
        // animation; the saved one was stopped without posting. The count adds up over both
        // rounds.
        EXPECT_EQ(Posted(), text ? 1 : 2);
    }
}

} // namespace
