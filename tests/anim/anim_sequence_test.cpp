// Sprite sequences from their descriptions, the sequencer's frame clock and the animated
// control drawing its frames into a screen sprite.
#include "app/anim/animated_control.h"
#include "app/ui/anim_persist.h"
#include "app/ui/anim_sequencer.h"
#include "engine/core/region.h"
#include "engine/core/ui_hooks.h"
#include "engine/storage/config_file.h"
#include "engine/storage/member_persist.h"
#include "tests/anim/anim_fixture.h"
#include "tests/support/persist_roundtrip.h"

namespace {

// Interface hooks that keep the invalidated rectangles.
class DirtyHooks : public GUIHooks {
public:
    void InvalidateRect(const GRect& rect) override { dirty.push_back(rect); }
    std::vector<GRect> dirty;
};

// Two sprites serve the descriptions: strip is 120 x 40, wider than it is tall, and tall is 30 x
// 90, so the direction a strip takes when no orientation is given can be tried both ways.
class Sequences : public AnimFixture {
protected:
    Sequences() {
        // Three cels of 40 x 40 in three colours.
        TestImage strip = TestImage::Pattern(120, 40);
        // Each cel is one flat colour, so a single pixel tells which cel was drawn. The drawing
        // test below compares pixels on that basis.
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 120; ++x)
                strip.Set(x, y, x < 40 ? 0x0000F8 : x < 80 ? 0x00F800 : 0xF80000);
        Write("strip.bmp", EncodeImage(strip, kImageBmp24));
        Write("tall.bmp", EncodeImage(TestImage::Pattern(30, 90), kImageBmp24));
    }
    // Reads the text as though it came from the given file. The file name counts when the text
    // names no sprite: under strip.seq the sprite is then strip.
    std::unique_ptr<AnimSequence> FromText(const std::string& text,
                                           const char* file = "data/spin.seq") {
        ConfigFile config(file);
        config.Scan(text);
        config.SetSection("");
        return AnimSequence::Create(config);
    }
};

// Without an orientation the longer side is the one divided: strip is cut across and tall is cut
// down. The frames share that side evenly, so four frames down the 40 high strip are 10 high each,
// and three across the 30 wide tall are 10 wide. A count of zero or less gives one frame of the
// whole sprite.
TEST_F(Sequences, DescriptionsGiveTheirLayouts) {
    struct Case {
        const char* text;
        int frames;
        GSize cel;
        bool horiz;
    } cases[] = {
        {"Sprite Name=strip\nFrame Count=3\n", 3, {40, 40}, true},
        {"Sprite Name=strip\nFrame Count=4\nOrientation=vertical\n", 4, {120, 10}, false},
        {"Sprite Name=tall\nFrame Count=3\n", 3, {30, 30}, false},
        {"Sprite Name=tall\nFrame Count=3\nOrientation=HORIZONTAL\n", 3, {10, 90}, true},
        {"Sprite Name=strip\nFrame Count=0\n", 1, {120, 40}, true},
        {"Sprite Name=strip\nFrame Count=-2\n", 1, {120, 40}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto made = FromText(c.text);
        // No case gives a sequence type, and that must yield a strip. The cast is asserted because
        // the checks after it dereference the result.
        auto* strip = dynamic_cast<StripSequence*>(made.get());
        ASSERT_NE(strip, nullptr);
        EXPECT_EQ(strip->GetFrameCount(), c.frames);
        EXPECT_EQ(strip->GetFrameSize(0), c.cel);
        EXPECT_EQ(strip->mHoriz, c.horiz);
    }
    auto strip = FromText("Sprite Name=strip\nFrame Count=3\n");
    auto& s = static_cast<StripSequence&>(*strip);
    // Frame 2 starts two cels of 40 along. The period is in whole milliseconds: 15 frames a second
    // is 66.7 ms, cut down to 66.
    EXPECT_EQ(s.FrameOrigin(2), GPoint(80, 0));
    EXPECT_EQ(strip->GetFramePeriod(), 66);
}

// The blanks around the names in the list must be dropped for both sprites to be found, and a
// frame rate of 0 falls back to 15 rather than giving a period that can't be computed.
TEST_F(Sequences, SeriesInAnyCaseAndNamesFromTheFile) {
    auto series = FromText("Sequence Type=SeRiEs\nSprite List= strip , tall\nFrame Rate=0\n");
    ASSERT_NE(dynamic_cast<SeriesSequence*>(series.get()), nullptr);
    EXPECT_EQ(series->GetFrameCount(), 2);
    EXPECT_EQ(series->GetFrameSize(1), GSize(30, 90));
    EXPECT_EQ(series->mFrameRate, 15);

    // With no sprite named, the file's own name stands in: as the strip's sprite here, cut into
    // three, and below as the one entry of a series, shown whole.
    auto named = FromText("Frame Count=3\n", "strip.seq");
    EXPECT_EQ(named->GetFrameSize(0), GSize(40, 40));
    auto listed = FromText("Sequence Type=series\n", "strip.seq");
    EXPECT_EQ(listed->GetFrameCount(), 1);
    EXPECT_EQ(listed->GetFrameSize(0), GSize(120, 40));
}

// A sequence's blend effect reads as every description's does: "Add" in any case, or an alpha
// channel named without a function, adds; any other text, a number included, does not.
TEST_F(Sequences, TheBlendEffectReadsAsEveryDescriptionsDoes) {
    struct Case {
        const char* lines;
        int function;
        float source;
        bool alpha;
    } cases[] = {
        {"", kBlitNone, 1.0f, false},
        {"Function = Add\n", kBlitAdd, 1.0f, false},
        {"Function = aDD\nSource Opacity = 0.25\n", kBlitAdd, 0.25f, false},
        {"Function = 1\n", kBlitNone, 1.0f, false},
        {"Function = None\nAlpha Channel = mask\n", kBlitNone, 1.0f, true},
        {"Alpha Channel = mask\n", kBlitAdd, 1.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        auto made = FromText(std::string("Sprite Name=strip\n") + c.lines);
        // An explicit None wins over an alpha channel, yet the channel is still kept, as the fifth
        // case shows. None of the cases sets the destination opacity, so it stays at 1.
        EXPECT_EQ(made->mBlitFx.mFunction, c.function);
        EXPECT_FLOAT_EQ(made->mBlitFx.mSrcOpacity, c.source);
        EXPECT_FLOAT_EQ(made->mBlitFx.mDstOpacity, 1.0f);
        EXPECT_EQ(made->mBlitFx.mAlphaChannel != 0, c.alpha);
    }
}

// The first update starts the clock without advancing. At 1701 the frame is several periods
// overdue but moves on by one, and the next is due a period after that update, not after the
// missed time: 1701 + 66 = 1767, so 1720 still shows frame 1 and 1767 shows frame 2.
TEST_F(Sequences, SequencerShowsFrameZeroForAPeriodAndALateUpdateAdvancesOnce) {
    AnimSequencer sequencer;
    sequencer.SetSequence(FromText("Sprite Name=strip\nFrame Count=3\n"));
    std::vector<int> shown;
    for (int t : {1000, 1030, 1067, 1134, 1201, 1701, 1720, 1767})
        sequencer.OnUpdate(t), shown.push_back(sequencer.mCurrentFrame);
    EXPECT_EQ(shown, (std::vector<int>{0, 0, 1, 2, 0, 1, 1, 2}));
}

TEST_F(Sequences, OneFrameSequenceNeverChangesOrResizes) {
    AnimatedControl control;
    // The sequence passed here is destroyed at the end of this statement, so the updates below
    // need the control to hold one of its own.
    control.SetSequence(GPoint(5, 5), *FromText("Sprite Name=strip\n"));
    control.Show(true);
    // Steps of 67 ms are just longer than the 66 ms period, so a frame falls due at each update
    // after the first.
    for (int t = 0; t < 1000; t += 67)
        control.OnUpdate(t);
    EXPECT_EQ(control.mCurrentFrame, 0);
    EXPECT_EQ(control.GetRect(), GRect(5, 5, 125, 45));
}

TEST_F(Sequences, AnimatedControlDrawsItsCelsInTurn) {
    const std::uint32_t screen = engine.CreateSprite("screen", 200, 100, 0);
    auto strip = FromText("Sprite Name=strip\nFrame Count=3\n");
    // The strip's own sprite is kept at hand so that its cels can supply the colours the screen is
    // compared with.
    const std::uint32_t source = static_cast<StripSequence&>(*strip).mStrip;
    DirtyHooks hooks;
    InstallUIHooks(&hooks);
    AnimatedControl control;
    control.SetSequence(GPoint(50, 30), *strip);
    control.Show(true);
    EXPECT_EQ(control.GetRect(), GRect(50, 30, 90, 70));
    GRegion all;
    all.AddRect(GRect(0, 0, 200, 100));
    std::vector<int> cels;
    for (int t = 0; t < 4; ++t) {
        control.OnUpdate(2000 + 67 * t);
        control.Draw(screen, &all);
        // The control covers 50,30 to 90,70, so this point lies 10 pixels inside it whichever cel
        // is showing.
        const std::uint32_t pixel = engine.GetSpritePixel(screen, 60, 40);
        for (int cel = 0; cel < 3; ++cel)
            if (pixel == engine.GetSpritePixel(source, 40 * cel + 1, 1))
                cels.push_back(cel);
    }
    EXPECT_EQ(cels, (std::vector<int>{0, 1, 2, 0}));
    EXPECT_FALSE(hooks.dirty.empty());
    // The second point is past the right edge at 90. Once hidden, the control is not opaque even
    // at a point it covers.
    EXPECT_TRUE(control.IsOpaqueAt(GPoint(60, 40)));
    EXPECT_FALSE(control.IsOpaqueAt(GPoint(95, 40)));
    control.Show(false);
    EXPECT_FALSE(control.IsOpaqueAt(GPoint(60, 40)));
    // The hooks are a local object, so they must be uninstalled before they go out of scope or the
    // interface would keep a dangling pointer.
    InstallUIHooks(nullptr);
}

} // namespace

// Saves of the holders' first version held the sequence's description inline: they still load,
// the sequencer and the control going on where they stood.
TEST_F(Sequences, FirstVersionSavesOfSequencersAndAnimatedControlsStillLoad) {
    for (bool text : {true, false}) {
        SCOPED_TRACE(text ? "text" : "binary");
        AnimSequencer sequencer;
        sequencer.SetSequence(FromText("Sprite Name=strip\nFrame Count=3\nFrame Rate=10\n"));
        // Locked before the save, so that the loaded sequence can be checked for coming back
        // locked.
        sequencer.mSequence->Lock();
        // At 10 frames a second the period is 100 ms: the update at 1000 shows frame 0, and the
        // one at 1100 shows frame 1 and makes the next due at 1200.
        sequencer.OnUpdate(1000);
        sequencer.OnUpdate(1100);
        ASSERT_EQ(sequencer.mCurrentFrame, 1);
        // Writes the first version's members by hand, with the description in place. The 1 handed
        // to PersistMembers below makes it read this same layout, so names and order here must
        // stay as they are.
        const std::string data = PersistWrite(text, "AnimSequencer", [&](GPersistState& s) {
            PersistSequenceDescription(s, "mSequence", sequencer.mSequence);
            PersistInt(s, "mCurrentFrame", sequencer.mCurrentFrame, 0);
            PersistUInt(s, "mNextUpdate", sequencer.mNextUpdate, 0);
        });
        AnimSequencer back;
        PersistRead(data, text, "AnimSequencer",
                    [&](GPersistState& s) { AnimSequencer::PersistMembers(&back, s, 1); });
        auto* strip = dynamic_cast<StripSequence*>(back.GetSequence());
        ASSERT_NE(strip, nullptr);
        EXPECT_EQ(strip->GetFrameCount(), 3);
        EXPECT_EQ(strip->GetFrameSize(0), GSize(40, 40));
        EXPECT_EQ(strip->mFrameRate, 10);
        EXPECT_TRUE(strip->mLocked);
        EXPECT_EQ(back.mCurrentFrame, 1);
        EXPECT_EQ(back.mNextUpdate, sequencer.mNextUpdate);
        // It goes on where it was.
        back.OnUpdate(1200);
        // An update at exactly the saved due time of 1200 advances, which shows the clock was
        // restored and not started afresh.
        EXPECT_EQ(back.mCurrentFrame, 2);

        // A series, in a control, saved at a frame its sequence does not have: frame 0.
        AnimatedControl control;
        control.SetSequence(GPoint(3, 4),
                            *FromText("Sequence Type=Series\nSprite List=tall,strip\n"));
        // The series has two frames, 0 and 1, so 7 is out of range. Loading must bring it back to
        // 0, or the control would ask its sequence for a frame that isn't there.
        control.mCurrentFrame = 7;
        const std::string saved = PersistWrite(text, "AnimatedControl", [&](GPersistState& s) {
            PersistSequenceDescription(s, "mSequence", control.mSequence);
            PersistBlitFx(s, "mBlitFx", control.mBlitFx, GBlitFx{});
            PersistBool(s, "mUseBlitFx", control.mUseBlitFx, false);
            PersistInt(s, "mCurrentFrame", control.mCurrentFrame, 0);
            PersistUInt(s, "mNextUpdate", control.mNextUpdate, 0);
        });
        AnimatedControl loaded;
        PersistRead(saved, text, "AnimatedControl",
                    [&](GPersistState& s) { AnimatedControl::PersistMembers(&loaded, s, 1); });
        auto* series = dynamic_cast<SeriesSequence*>(loaded.mSequence.get());
        ASSERT_NE(series, nullptr);
        // Frame 1 has the size of strip, the second name, so the list kept its order through the
        // save.
        EXPECT_EQ(series->GetFrameSize(1), GSize(120, 40));
        EXPECT_EQ(loaded.mCurrentFrame, 0);
    }
}
