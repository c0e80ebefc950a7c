// The control utilities: move and resize zones and drags, the locked drag, the framed box,
// the mouse trap, the alpha fader and the design-screen scaling.
#include "app/ui/alpha_fader.h"
#include "app/ui/appearance_util.h"
#include "app/ui/color_control.h"
#include "app/ui/fading_text_control.h"
#include "app/ui/hold_button.h"
#include "app/ui/interface_mgr.h"
#include "app/ui/layer_mgr.h"
#include "app/ui/locked_drag_util.h"
#include "app/ui/mouse_trap.h"
#include "app/ui/move_resize_util.h"
#include "app/ui/scale_rect.h"
#include "app/ui/toggle_button.h"
#include "app/ui/ui_seams.h"
#include "engine/display/mouse_painter.h"
#include "tests/app/ui_fixture.h"

namespace {

// Exercises helpers that add behaviour to a control or catch input for it, mostly by calling their
// methods directly instead of sending input. Each helper that acts on a control is given it
// through SetControl before use. The drag tests watch the interface manager's mouse capture, which
// a drag takes at its start and gives up at its end. The frame tests read pixels, and the fader
// tests pass times in by hand. Screen scaling and the registered class versions are checked last.
class UtilitiesTest : public UiTest {
protected:
    // Blue corners of 4 x 4, green sides 2 wide, red top and bottom 2 high.
    void MakeFrameSprites() {
        // The frame looks its pieces up by these names, so the sprites must exist before a test
        // draws it. The three colours let a pixel tell which piece covers it.
        for (const char* corner :
             {"s_box_corner_tl", "s_box_corner_br", "s_box_corner_bl", "s_box_corner_tr"})
            MakeSprite(corner, 4, 4, 0x0000FF);
        MakeSprite("s_box_side", 2, 4, 0x00FF00);
        MakeSprite("s_box_top", 4, 2, 0xFF0000);
    }
};

// A control that passes its messages to the locked drag it owns.
class DragOwner : public Control {
public:
    DragOwner() : Control(GRect(0, 0, 50, 50)) {
        Show(true);
        mDrag.SetControl(this);
    }
    // The drag helper is not a control itself, so it hears of a lost capture through this
    // forwarding; without it the lock would outlive the capture.
    void OnMessage(int id) override { mDrag.OnMessage(id); }
    LockedDragUtil mDrag;
};

} // namespace

// Zones are single bits running clockwise from the top left corner, 1 to 128, with 256 for the
// inside; 0x1FF allows all nine. A zone outside the helper's mask reads as 0 unless the second
// argument of GetZone is true, which gives the zone regardless. The right edge is exclusive, so x
// = 100 is already outside.
TEST_F(UtilitiesTest, MoveResizeZonesOfA100By60Control) {
    Control c(GRect(0, 0, 100, 60));
    c.Show(true);
    MoveResizeUtil all(0x1FF, 0);
    all.SetControl(&c);
    MoveResizeUtil moveOnly(MoveResizeUtil::kMove, 0);
    moveOnly.SetControl(&c);
    const struct {
        GPoint p;
        int zone;
    } cases[] = {{{3, 3}, 1},     {{50, 3}, 2},   {{96, 3}, 4},  {{96, 30}, 8},
                 {{96, 57}, 16},  {{50, 57}, 32}, {{3, 57}, 64}, {{3, 30}, 128},
                 {{50, 30}, 256}, {{100, 30}, 0}, {{-1, 30}, 0}};
    // Inside the loop c is the table row and hides the control of the same name.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y);
        EXPECT_EQ(all.GetZone(c.p), c.zone);
        EXPECT_EQ(moveOnly.GetZone(c.p), c.zone == 256 ? 256 : 0);
        EXPECT_EQ(moveOnly.GetZone(c.p, true), c.zone);
    }
}

// A move keeps the size, so the 100 by 60 control stops at (100, 90) in the 200 by 150 constraint.
// A resized edge goes to the pointer itself: pressed at (21, 21) and dragged to (10, 5), the
// corner lands on (10, 5), not (9, 4). The left edge dragged past the right one stops at 110,
// leaving a width of 10.
TEST_F(UtilitiesTest, DragsPerZoneStayInsideTheConstraint) {
    const struct {
        const char* what;
        GPoint press, to;
        GRect result;
    } cases[] = {
        {"move stops at the edge", {70, 50}, {400, 400}, {100, 90, 200, 150}},
        {"left edge past the right", {22, 50}, {200, 50}, {110, 20, 120, 80}},
        {"bottom-right across the constraint", {118, 78}, {300, 300}, {20, 20, 200, 150}},
        {"top edge above the constraint", {70, 22}, {70, -50}, {20, 0, 120, 80}},
        {"top-left corner", {21, 21}, {10, 5}, {10, 5, 120, 80}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Control control(GRect(20, 20, 120, 80));
        control.Show(true);
        ui->GetGlobalLayer()->AddChild(&control);
        MoveResizeUtil util(0x1FF, 0);
        util.SetControl(&control);
        util.SetConstrainRect(GRect(0, 0, 200, 150));
        // The calls follow a real drag: the press comes before the drag start, which takes the
        // capture that OnDrag depends on.
        util.OnLButtonDown(c.press);
        EXPECT_TRUE(util.OnDragStart(c.press, c.press, kButtonLeft));
        EXPECT_EQ(ui->GetMouseCapture(), &control);
        EXPECT_TRUE(util.OnDrag(c.to));
        EXPECT_EQ(control.GetRect(), c.result);
        EXPECT_TRUE(util.OnDragEnd());
        EXPECT_EQ(ui->GetMouseCapture(), nullptr);
        EXPECT_FALSE(util.OnDrag(c.to)) << "no drag without the capture";
        // The control lives for one row only, so it leaves the layer before it is destroyed.
        ui->GetGlobalLayer()->RemoveChild(&control);
    }
}

TEST_F(UtilitiesTest, LockedDragSurvivesACaptureSteal) {
    DragOwner owner;
    Control thief(GRect(0, 0, 10, 10));
    // The mouse object is shared by the whole program, so the show count is compared with its
    // value here and not with a fixed number.
    const int shown = GMouse::Get().GetShowCount();
    // Smoothing starts off so that both the lock turning it on and the unlock restoring it can be
    // seen.
    SetMouseSmoothingEnabled(false);
    owner.mDrag.Lock();
    EXPECT_TRUE(owner.mDrag.IsLocked());
    EXPECT_TRUE(GetMouseSmoothingEnabled());
    EXPECT_EQ(GMouse::Get().GetShowCount(), shown - 1);
    owner.mDrag.Lock(); // again: nothing changes, the lock holds
    EXPECT_TRUE(owner.mDrag.IsLocked());
    // A second decrement would need two increments to undo, and a single unlock would leave the
    // pointer hidden.
    EXPECT_EQ(GMouse::Get().GetShowCount(), shown - 1);

    ui->SetMouseCapture(&thief);
    EXPECT_FALSE(owner.mDrag.IsLocked());
    EXPECT_FALSE(GetMouseSmoothingEnabled());
    EXPECT_EQ(GMouse::Get().GetShowCount(), shown) << "the pointer shows again";
    // The thief gives up the capture so that the next lock starts clean and the null check after
    // Unlock tests that lock's own release.
    ui->ReleaseMouseCapture();

    owner.mDrag.Lock();
    owner.mDrag.Unlock(false);
    EXPECT_EQ(ui->GetMouseCapture(), nullptr);
    EXPECT_EQ(GMouse::Get().GetShowCount(), shown);
}

TEST_F(UtilitiesTest, AppearanceFramesTheControl) {
    MakeFrameSprites();
    Control box(GRect(100, 100, 120, 112));
    box.Show(true);
    AppearanceUtil frame;
    frame.SetControl(&box);
    frame.SetColorBackground(0xFFFFFF, 1.0f);
    ClearScreen();
    frame.Draw(Screen(), nullptr);
    // The box is 20 by 12 and the corners are 4 by 4, so the top and bottom strips run for 12
    // pixels and the sides for 4. That puts (110, 100) on the top strip, (100, 106) on the left
    // side and (110, 106) in the background, while x = 120 is just outside.
    const struct {
        int x, y;
        std::uint32_t color;
    } pixels[] = {{100, 100, 0x0000FF}, {119, 111, 0x0000FF}, {100, 111, 0x0000FF},
                  {119, 100, 0x0000FF}, {110, 100, 0xFF0000}, {110, 111, 0xFF0000},
                  {100, 106, 0x00FF00}, {119, 106, 0x00FF00}, {110, 106, 0xFFFFFF},
                  {120, 106, 0x000000}};
    for (const auto& p : pixels) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        EXPECT_EQ(Pixel(p.x, p.y), To565(p.color));
    }
}

TEST_F(UtilitiesTest, AFramePastTheScreenIsMadeOfItsShownPartAndFollowsTheControl) {
    MakeFrameSprites();
    // Far wider than the screen and over its top left corner, as a hostile layout's panel is.
    Control box(GRect(-100, -50, 5000, 300));
    box.Show(true);
    AppearanceUtil frame;
    frame.SetControl(&box);
    frame.SetColorBackground(0xFFFFFF, 1.0f);
    const struct {
        GRect rect;
        GSize picture;
        struct {
            int x, y;
            std::uint32_t color;
        } pixels[4];
    } cases[] = {
        // Its top, left and right edges lie off the screen: only the bottom edge shows.
        {GRect(-100, -50, 5000, 300),
         GSize(640, 300),
         {{10, 0, 0xFFFFFF}, {10, 299, 0xFF0000}, {0, 100, 0xFFFFFF}, {10, 300, 0x000000}}},
        // Moved, not resized: its left edge and its top left corner come onto the screen.
        {GRect(20, 100, 5120, 450),
         GSize(620, 350),
         {{20, 100, 0x0000FF}, {20, 200, 0x00FF00}, {100, 449, 0xFF0000}, {19, 200, 0x000000}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rect.left << "," << c.rect.top);
        // Both rectangles are 5100 by 350, so a picture remade only on a change of size would be
        // stale after this move. The part on the screen differs, and with it the edges that must
        // be in the picture.
        box.SetRect(c.rect);
        ClearScreen();
        frame.Draw(Screen(), nullptr);
        // The picture is the control's overlap with the 640 by 480 screen: first x 0 to 640 and y
        // 0 to 300, then x 20 to 640 and y 100 to 450, which is 620 by 350.
        EXPECT_EQ(engine->GetSpriteSize(frame.GetComposed()), c.picture);
        for (const auto& p : c.pixels) {
            SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
            EXPECT_EQ(Pixel(p.x, p.y), To565(p.color));
        }
    }
}

// Each row sends a left release and a right press, and the trap takes both, but at most one report
// is expected: the release counts, and only outside the ignored control.
TEST_F(UtilitiesTest, MouseTrapReportsReleasesOutsideTheIgnoredControl) {
    NotifyLog log;
    Control ignored(GRect(10, 10, 50, 50));
    ignored.Show(true);
    MouseTrap trap(&log, GPoint(0, 0), GSize(640, 480), &ignored, false);
    trap.Show(true);
    const struct {
        GPoint p;
        int reports;
    } releases[] = {{{20, 20}, 0}, {{200, 200}, 1}};
    for (const auto& r : releases) {
        log.mCodes.clear();
        EXPECT_TRUE(trap.OnLButtonUp(r.p));
        EXPECT_TRUE(trap.OnRButtonDown(r.p));
        engine->DeliverNotifications();
        EXPECT_EQ(log.Count(MouseTrap::kReportCode), r.reports);
    }
    log.mCodes.clear();
    EXPECT_FALSE(trap.OnKeyDown('A', 0)) << "keys pass on";
    // The last argument makes the trap take keys and report them too. Its 10 by 10 area does not
    // limit it: the release at (500, 500) is still reported.
    MouseTrap keys(&log, GPoint(0, 0), GSize(10, 10), nullptr, true);
    EXPECT_TRUE(keys.OnKeyDown('A', 0));
    EXPECT_TRUE(keys.OnMButtonUp(GPoint(500, 500)));
    engine->DeliverNotifications();
    EXPECT_EQ(log.mCodes, (std::vector<int>{MouseTrap::kReportCode, MouseTrap::kReportCode}));
}

TEST_F(UtilitiesTest, AlphaFaderReversedHalfwayContinuesFromItsOpacity) {
    Control c(GRect(0, 0, 10, 10));
    c.Show(true);
    AlphaFader fader;
    fader.SetControl(&c);
    GBlitFx fx;
    fx.mSrcOpacity = 1.0f;
    fx.mDstOpacity = 0.0f;
    // The first time is for hiding and the second for showing: 250 ms of showing reaches half
    // opacity, so a full show takes 500.
    fader.Setup(fx, 1000, 500);
    fader.Hide(true);
    EXPECT_FALSE(c.IsVisible());
    fader.Show(false);
    EXPECT_TRUE(c.IsVisible());
    session.clock().Advance(250);
    fader.Update(fader.Now());
    EXPECT_NEAR(fader.GetBlitFx().mSrcOpacity, 0.5f, 1e-3);
    // Hiding starts from the current 0.5, and half of the opacity needs half of the 1000 ms, so
    // the fade ends 500 ms from now.
    fader.Hide(false);
    EXPECT_EQ(fader.mState, AlphaFader::kHiding);
    EXPECT_NEAR(fader.GetBlitFx().mSrcOpacity, 0.5f, 1e-3) << "no jump";
    // Update works from the time it is given; the session clock itself stays where it was.
    fader.Update(fader.Now() + 499);
    EXPECT_EQ(fader.mState, AlphaFader::kHiding);
    // The control is hidden only when the fade completes, since it has to stay visible to be seen
    // fading.
    fader.Update(fader.Now() + 501);
    EXPECT_EQ(fader.mState, AlphaFader::kHidden);
    EXPECT_FALSE(c.IsVisible());
}

// With both times 0 the final state is reached inside Show and Hide, with no Update between. A
// source opacity of 0 leaves the destination at full strength, so the 0.5 passed to Setup is not
// what the fader reports.
TEST_F(UtilitiesTest, AlphaFaderWithoutTimeOrOpacityFinishesAtOnce) {
    Control c(GRect(0, 0, 10, 10));
    AlphaFader fader;
    fader.SetControl(&c);
    GBlitFx fx;
    fx.mSrcOpacity = 0.0f;
    fx.mDstOpacity = 0.5f;
    fader.Setup(fx, 0, 0);
    fader.Show(false);
    EXPECT_EQ(fader.mState, AlphaFader::kShown);
    EXPECT_FLOAT_EQ(fader.GetBlitFx().mSrcOpacity, 0.0f);
    EXPECT_FLOAT_EQ(fader.GetBlitFx().mDstOpacity, 1.0f);
    fader.Hide(false);
    EXPECT_EQ(fader.mState, AlphaFader::kHidden);
}

namespace {
class ScaleTest : public UiTest {
protected:
    // GoogleTest runs SetUp after the constructor, so the base fixture's SetUp already finds 800
    // by 600 here.
    ScaleTest() {
        mWidth = 800;
        mHeight = 600;
    }
};
} // namespace

// Both axes scale by 1.25, as 800 / 640 and 600 / 480 are equal: 100 becomes 125 and 200 becomes
// 250.
TEST_F(ScaleTest, DesignRectanglesScaleToAn800By600Screen) {
    GRect r(100, 100, 200, 200);
    ScaleRectToScreen(r);
    EXPECT_EQ(r, GRect(125, 125, 250, 250));
    // 1.25 and 3.75 lose their fractions and become 1 and 3, so a rectangle this small does not
    // change at all.
    GRect odd(1, 1, 3, 3);
    ScaleRectToScreen(odd);
    EXPECT_EQ(odd, GRect(1, 1, 3, 3)) << "truncated toward zero";
}

// At the design size the factor is 1, so coordinates come through untouched.
TEST_F(UtilitiesTest, DesignRectanglesStayOnA640By480Screen) {
    GRect r(100, 100, 200, 200);
    ScaleRectToScreen(r);
    EXPECT_EQ(r, GRect(100, 100, 200, 200));
}

namespace {
// Saves name each class with its version: the stock controls and utilities keep the numbers
// their saved forms were first given.
TEST(StockSavedForms, ClassesRegisterTheVersionsOfTheirSavedForms) {
    // The class is held by reference, so each row reads the registered object itself and not a
    // copy.
    struct Case {
        const GRuntimeClass& cls;
        const char* name;
        int version;
    };
    for (const Case& k : {Case{AlphaFader::sRuntimeClass, "AlphaFader", 1},
                          Case{MouseTrap::sRuntimeClass, "MouseTrap", 2},
                          Case{ColorControl::sRuntimeClass, "ColorControl", 2},
                          Case{TextControl::sRuntimeClass, "TextControl", 2},
                          Case{FadingTextControl::sRuntimeClass, "FadingTextControl", 1},
                          Case{Button::sRuntimeClass, "Button", 3},
                          Case{ToggleButton::sRuntimeClass, "ToggleButton", 1},
                          Case{HoldButton::sRuntimeClass, "HoldButton", 1},
                          Case{ToolTipSpec::sRuntimeClass, "ToolTipSpec", 2},
                          // Version 2 added the caption manager after the slots.
                          Case{LayerMgr::sRuntimeClass, "LayerMgr", 2},
                          Case{InterfaceMgr::sRuntimeClass, "InterfaceMgr", 3}}) {
        EXPECT_STREQ(k.cls.m_Name, k.name);
        // A number here should change only together with the class's saved form, as LayerMgr's did
        // when its caption manager was added.
        EXPECT_EQ(k.cls.m_Version, k.version) << k.name;
    }
}
} // namespace
