// The game's animation files: creators of the three kinds, the keywords each kind accepts,
// the "[OPTIONS]" section, refused lines, sorting and the folding of lip-sync lines.
#include "tests/anim/anim_fixture.h"

namespace {

using Files = AnimFixture;

// Type -1 gives the same kind as type 0. A SimpleFrames of -1 means that no SIMPLE option has been
// read.
TEST_F(Files, CreatorsMakeEachKindAndTypeZeroIsTheDefault) {
    struct Case {
        int type;
        const char* typeName;
        const char* extension;
    } cases[] = {{0, "tq5 animation", ".anm"},
                 {1, "mom animation", ".mom"},
                 {2, "yak animation", ".yak"},
                 {-1, "tq5 animation", ".anm"}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const std::string name = "k" + std::to_string(n++);
        auto* a = render::GetAnimation(engine, engine.LoadAnimation(name.c_str(), c.type, false));
        auto* game = dynamic_cast<AnimBase*>(a);
        ASSERT_NE(game, nullptr);
        EXPECT_STREQ(game->GetTypeName(), c.typeName);
        EXPECT_EQ(game->m_Extension, c.extension);
        EXPECT_EQ(game->m_SimpleFrames, -1);
    }
    // Type 5 has no game creator, yet the engine still hands out an animation, just not an
    // AnimBase. Code that casts the result must allow for null.
    auto* other = render::GetAnimation(engine, engine.LoadAnimation("other", 5, false));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(dynamic_cast<AnimBase*>(other), nullptr);
}

// Each keyword line in each kind: read (true) or refused with the reader's error.
TEST_F(Files, KeywordMasksOfEachKind) {
    struct Case {
        const char* line;
        bool anm, mom, yak;
    } cases[] = {
        {"0,MOOD,BOB,happy", true, true, true},
        {"0,EXPRESSION,BOB,smile", true, true, true},
        {"0,BLINK,BOB", true, true, true},
        {"0,GLANCE,BOB,1,2,3", true, true, true},
        {"0,SPEAKER,BOB", true, false, true},
        {"0,CAPTION,Hello there", true, false, true},
        {"0,DIALOGUE,A0000000001", true, true, false},
        {"0,DIALOGUECUE", true, false, true},
        {"0,CAMERA,door", true, true, false},
        {"0,LIPSYNCH,BOB,A", true, false, true},
        {"0,FOOTSTEP,BOB", true, true, false},
        {"0,FOOTSCUFF,BOB", true, true, false},
        {"0,ACTORCUE,BOB", true, false, false},
        {"0,FACETEX,BOB,skin,F", true, false, false},
        {"0,UNFACETEX,BOB,F", true, false, false},
        {"0,VEXIL,Print(1);", false, false, false},
        {"0,PlaySoundTrack,rain", true, true, true},
        {"0,StopSoundTrack,rain", true, true, true},
        {"0,StopAllSoundTracks", true, true, true},
        {"0,PlaySoundTrackTBS,rain", true, true, true},
        {"0,SpeakerCaption,3,BOB,Hi", true, false, true},
        {"0,NOSUCHWORD,x", false, false, false},
    };
    for (const Case& c : cases) {
        // Indexed by the type number, so the order must stay 0 for .anm, 1 for .mom and 2 for
        // .yak.
        const bool expected[] = {c.anm, c.mom, c.yak};
        for (int type = 0; type < 3; ++type) {
            SCOPED_TRACE(std::string(c.line) + " type " + std::to_string(type));
            AnimBase* a = Read(type, std::string("[TQ5]\n1\n") + c.line + "\n");
            // A lone LIPSYNCH line also counts as one game event, since it becomes a track.
            EXPECT_EQ(Types(*a).size(), expected[type] ? 1u : 0u);
            const bool error =
                Log().find("Error reading " + lastPath + ", line 5") != std::string::npos;
            EXPECT_EQ(error, !expected[type]);
        }
    }
}

TEST_F(Files, ArgumentsTheFactoriesRefuse) {
    // Each of these keywords is allowed in an .anm file, so it is the arguments that get the line
    // refused and leave the animation without game events.
    const char* refused[] = {
        "0,MOOD,NOBODY,happy",       // no such actor
        "0,GLANCE,BOB,1,2",          // frames missing
        "0,GLANCE,BOB,1,2,3,4",      // half a second point
        "0,CAMERA,nowhere",          // unknown angle
        "0,FOOTSTEP,NOBODY",         // not an actor's noun
        "0,FACETEX,BOB,skin,R,LH",   // extra parts after the main one
        "0,FACETEX,BOB,skin,Q",      // no such part
        "0,UNFACETEX,BOB,FR",        // a part is one letter
        "0,PlaySoundTrack,",         // no name
        "0,SpeakerCaption,3,NOONE,x" // unknown noun
    };
    for (const char* line : refused) {
        SCOPED_TRACE(line);
        AnimBase* a = Read(0, std::string("[TQ5]\n1\n") + line + "\n");
        EXPECT_TRUE(Types(*a).empty());
    }
    // Section, keyword and part letters are matched without regard to case. The parts are bits: f
    // is 32, and r, l, h, e and m together give 1 + 2 + 4 + 8 + 16 = 31. The text after the slash
    // is an option, so it is cut from the texture name and sets mMask.
    std::unique_ptr<render::GAnimEvent> built(AnimBase::BuildEvent(
        0, "[tq5]", "facetex", "BOB,skin/alpha,f,rlhem", kAnmEventMask, ".anm"));
    ASSERT_NE(built, nullptr);
    const auto& tex = static_cast<const AnimFaceTexEvent&>(*built);
    EXPECT_EQ(tex.mPart, 32);
    EXPECT_EQ(tex.mExtraParts, 31);
    EXPECT_EQ(tex.mTexture, "skin");
    EXPECT_TRUE(tex.mOptions.mMask);
}

TEST_F(Files, RefusedLineEndsTheReadKeepingWhatCameBefore) {
    // The refused VEXIL line is the sixth, counting the header. The third caption is valid in
    // itself and is missing only because reading stopped before it.
    AnimBase* a = Read(0, "[TQ5]\n3\n1,CAPTION,first\n2,VEXIL,Go();\n3,CAPTION,never\n");
    EXPECT_EQ(Types(*a), (std::vector<int>{kGameCaption}));
    EXPECT_NE(Log().find("Error reading " + lastPath + ", line 6"), std::string::npos);
}

// A player's run keeps no log: the refused line must still reach the error stream by name.
TEST_F(Files, MouthKeyOfAFacelessSpeakerNamesFileAndLineOnTheErrorStream) {
    struct Faceless : FakeActor {
        using FakeActor::FakeActor;
        ActorFace* GetFace() override { return nullptr; }
    } ann(log, "ANN", 12);
    world.actors.push_back(&ann);
    const std::string errors = dir.Path() + "/errors.txt";
    engine.SetErrorFile(errors.c_str());
    // The fixture's constructor turns logging on, so it is switched off here and the message can
    // only be found in the error file.
    engine.m_DebugCategories &= ~kDebugEnableLogs;
    AnimBase* a = Read(2, "[TQ5]\n3\n0,SPEAKER,ANN\n1,LIPSYNCH,ANN,A\n2,CAPTION,Hello\n");
    EXPECT_EQ(Types(*a), (std::vector<int>{kGameSpeaker}));
    std::ifstream in(errors);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("Error reading " + lastPath + ", line 6"), std::string::npos)
        << text.str();
}

// FRAMERATE is given in frames per second and kept as whole milliseconds per frame: 1000 / 15
// gives 66. A rate of 5000 would round down to 0 and is raised to 1, while a rate of 0 stays 0.
// SIMPLE reads 0x10 as hexadecimal 16 but 010 as decimal 10, and text that is no number gives 0.
TEST_F(Files, OptionsSetFrameTimeSimpleCountAndInterpolation) {
    struct Case {
        const char* options;
        int frameTime;
        int simple;
    } cases[] = {{"0,FRAMERATE,15", 66, -1}, {"0,FRAMERATE,0", 0, -1}, {"0,FRAMERATE,5000", 1, -1},
                 {"0,SIMPLE,0x10", 0, 16},   {"0,SIMPLE,7", 0, 7},     {"0,SIMPLE,010", 0, 10},
                 {"0,SIMPLE, 0X1f", 0, 31},  {"0,SIMPLE,-3", 0, -3},   {"0,SIMPLE,none", 0, 0},
                 {"0, SIMPLE,2", 0, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        AnimBase* a = Read(0, std::string("[OPTIONS]\n1\n") + c.options + "\n");
        EXPECT_EQ(a->m_FrameRate, c.frameTime);
        EXPECT_EQ(a->m_SimpleFrames, c.simple);
    }
    AnimBase* on = Read(0, "[OPTIONS]\n1\n0,INTERPOLATE\n");
    EXPECT_TRUE(on->m_Flags & render::kAnimInterpolate);
    // Options apply in file order, so the later NOINTERPOLATE clears the flag that the line before
    // it set.
    AnimBase* off = Read(0, "[OPTIONS]\n2\n0,INTERPOLATE\n0,NOINTERPOLATE\n");
    EXPECT_FALSE(off->m_Flags & render::kAnimInterpolate);
    // The log is only checked for growth, so the wording of the message for an unknown option is
    // free to change.
    const std::string before = Log();
    Read(0, "[OPTIONS]\n1\n0,FASTER,2\n");
    EXPECT_NE(Log().size(), before.size());
}

// A keyword is a comma token: blanks before it are skipped, blanks after it are kept, so a
// keyword with a trailing blank names none and ends the reading at its line.
TEST_F(Files, AKeywordKeepsItsTrailingBlanks) {
    AnimBase* a = Read(0, "[TQ5]\n3\n1,  CAPTION,first\n2,CAPTION ,second\n3,CAPTION,never\n");
    EXPECT_EQ(Types(*a), (std::vector<int>{kGameCaption}));
    EXPECT_NE(Log().find("Error reading " + lastPath + ", line 6"), std::string::npos) << Log();
    const std::string before = Log();
    AnimBase* options = Read(0, "[OPTIONS]\n1\n0,SIMPLE ,4\n");
    // The value 4 must not be applied: the count keeps the -1 it has without a SIMPLE line.
    EXPECT_EQ(options->m_SimpleFrames, -1);
    EXPECT_NE(Log().size(), before.size());
}

TEST_F(Files, CommentsAndSettingsAreSkippedQuietly) {
    // COMMENTS and SETTINGS have no count line, unlike the other sections here. Their text is
    // passed over up to the next section name, so the caption between them is still read.
    AnimBase* a = Read(
        0, "[COMMENTS]\nthis is\nfree text, 1, 2\n[TQ5]\n1\n1,CAPTION,kept\n[SETTINGS]\nx=1\n");
    EXPECT_EQ(Types(*a), (std::vector<int>{kGameCaption}));
    EXPECT_EQ(Log().find("Unrecognized"), std::string::npos);
    EXPECT_EQ(Log().find("Error"), std::string::npos);
}

TEST_F(Files, SpeakerCutsVoiceOverEndingAndGlanceTakesOneOrTwoPoints) {
    // This actor's whole name equals the ending that is cut from bob_vo. It must be found under
    // the full name, giving noun 12, while bob_vo gives BOB's 11 and UNKNOWN gives 0.
    FakeActor voice(log, "_VO", 12);
    world.actors.push_back(&voice);
    AnimBase* a = Read(0, "[TQ5]\n5\n0,SPEAKER,bob_vo\n0,SPEAKER,_VO\n0,SPEAKER,UNKNOWN\n"
                          "1,GLANCE,BOB,1,2,3\n2,GLANCE,BOB,1,2,3,4,5\n");
    const auto& events = a->GetEvents();
    ASSERT_EQ(events.size(), 5u);
    std::vector<int> speakers;
    // Taking the speakers by index relies on the sort keeping events of equal frame, kind and type
    // in file order.
    for (int i = 0; i < 3; ++i)
        speakers.push_back(static_cast<const AnimSpeakerEvent&>(*events[i]).mNoun);
    EXPECT_EQ(speakers, (std::vector<int>{11, 12, 0}));
    const auto& one = static_cast<const AnimGlanceEvent&>(*events[3]);
    const auto& two = static_cast<const AnimGlanceEvent&>(*events[4]);
    EXPECT_EQ(one.mTo.x, 1);
    EXPECT_EQ(one.mTo.y, 2);
    EXPECT_EQ(two.mFrom.x, 1);
    EXPECT_EQ(two.mTo.x, 4);
    EXPECT_EQ(two.mTo.y, 5);
    EXPECT_EQ(two.mFrames, 3);
}

TEST_F(Files, EventsSortByFrameKindAndType) {
    // Frame 1 exercises each step of the order: the note is read last but comes first by its kind,
    // and MOOD precedes CAMERA by its type although it was written after it.
    AnimBase* a = Read(0, "[TQ5]\n4\n3,CAPTION,c\n1,CAMERA,door\n1,MOOD,BOB,m\n0,CAMERA,door\n"
                          "[NOTIFY]\n1\n1,note\n");
    std::vector<std::pair<int, int>> order;
    // Other kinds are stored as negative numbers, so they cannot be mistaken for a game event
    // type.
    for (const auto& e : a->GetEvents())
        order.emplace_back(e->m_Frame, e->m_Kind == render::kEventGame
                                           ? static_cast<const AnimGameEvent&>(*e).mEventType
                                           : -e->m_Kind);
    EXPECT_EQ(order, (std::vector<std::pair<int, int>>{{0, kGameCamera},
                                                       {1, -render::kEventNotify},
                                                       {1, kGameMood},
                                                       {1, kGameCamera},
                                                       {3, kGameCaption}}));
}

TEST_F(Files, ThreeDimensionalSoundsWithoutDistancesTakeTheConfiguredOnes) {
    // The first line gives only one of the two distances. That 10 is dropped and both values come
    // from the world's defaults, 300 and 3000. The second line gives both, so they are kept.
    AnimBase* a = Read(0, "[SOUNDS]\n2\n0,a.wav,50,1,2,3,10\n0,b.wav,50,1,2,3,10,20\n");
    ASSERT_EQ(a->GetEvents().size(), 2u);
    const auto& first = static_cast<const render::GSoundEvent&>(*a->GetEvents()[0]);
    const auto& second = static_cast<const render::GSoundEvent&>(*a->GetEvents()[1]);
    EXPECT_EQ(first.m_MinDistance, 300.0f);
    EXPECT_EQ(first.m_MaxDistance, 3000.0f);
    EXPECT_EQ(first.m_Type, 1);
    EXPECT_EQ(second.m_MinDistance, 10.0f);
    EXPECT_EQ(second.m_MaxDistance, 20.0f);
    AnimBase* yak = Read(2, "[SOUNDS]\n1\n0,a.wav,50\n");
    // Sounds read by the .yak kind get type 8, where the .anm kind gives 1.
    EXPECT_EQ(static_cast<const render::GSoundEvent&>(*yak->GetEvents()[0]).m_Type, 8);
}

TEST_F(Files, LipSyncLinesFoldIntoOneTrackThatTakesTheCue) {
    AnimBase* a = Read(2,
                       "[TQ5]\n5\n0,SPEAKER,BOB\n4,DIALOGUECUE\n0,LIPSYNCH,BOB,A\n"
                       "10,LIPSYNCH,BOB,Mouth03\n20,LIPSYNCH,BOB,O\n",
                       30);
    // The three mouth lines and the cue leave no events of their own. What remains is the speaker
    // and one track, which reports kGameSpeakerCaption as its type, so the cast below is what
    // identifies it.
    EXPECT_EQ(Types(*a), (std::vector<int>{kGameSpeaker, kGameSpeakerCaption}));
    const auto* track = dynamic_cast<const AnimLipSyncTrack*>(a->GetEvents().back().get());
    ASSERT_NE(track, nullptr);
    // Times are kept in milliseconds at 15 frames per second: frame 10 is 10 * 1000 / 15, rounded
    // to 667, and frame 20 is 1333. The cue's 333 equals five such frames, one more than the 4
    // written in its line.
    EXPECT_EQ(track->mCue, 333u);
    EXPECT_EQ(track->mSpeaker, 11);
    ASSERT_EQ(track->mKeys.size(), 3u);
    EXPECT_EQ(track->mKeys[1].time, 667u);
    EXPECT_EQ(track->mKeys[2].time, 1333u);
    EXPECT_EQ(track->mKeys[0].mouth, 8); // "A" appended after the eight default names
    EXPECT_EQ(track->mKeys[1].mouth, 3);

    // Without mouth keys the cue stays an event of its own, so it is still signalled.
    AnimBase* plain = Read(2, "[TQ5]\n1\n4,DIALOGUECUE\n");
    EXPECT_EQ(Types(*plain), (std::vector<int>{kGameDialogueCue}));
}

TEST_F(Files, CloneKeepsTheKindMaskAndSimpleCount) {
    AnimBase* a = Read(1, "[OPTIONS]\n1\n0,SIMPLE,4\n");
    // The caller owns the clone. It must be a MomAnimation with the same event mask, or it would
    // no longer follow the keyword rules of its kind.
    std::unique_ptr<render::GAnimation> copy(a->Clone("copy", 0xFFFF));
    auto* game = dynamic_cast<MomAnimation*>(copy.get());
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->m_EventMask, kMomEventMask);
    EXPECT_EQ(game->m_SimpleFrames, 4);
}

} // namespace
