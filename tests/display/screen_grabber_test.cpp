// The screen grabber: nested grabs with text restore both surfaces exactly, input is
// swallowed while grabbed and flushed on restore, and a grabber that goes while grabbed puts
// the screen back first.
#include "engine/core/main_window.h"
#include "engine/display/font.h"
#include "engine/display/mouse_painter.h"
#include "engine/display/screen_grabber.h"
#include "engine/display/screen_sprite.h"
#include "engine/display/surface.h"
#include "tests/display/display_fixture.h"
#include "tests/support/temp_dir_files.h"
#include "tools/font_tools/font_layout.h"

#include <mutex>
#include <vector>

using namespace plat;

namespace {

using Pixels = std::vector<std::uint16_t>;

// Under the surface's pixel lock: the cursor thread blits into the primary while a test reads.
Pixels Snapshot(Surface& s) {
    std::lock_guard<std::mutex> guard(s.PixelLock());
    const SurfaceMemory m = s.Memory();
    Pixels pixels;
    for (int y = 0; y < m.height; ++y) {
        // The pitch is in bytes and may exceed the row's pixels, so rows are found by pitch and
        // only width pixels are copied. Padding never enters a comparison.
        const auto* row = reinterpret_cast<const std::uint16_t*>(m.bits + y * m.pitch);
        pixels.insert(pixels.end(), row, row + m.width);
    }
    return pixels;
}

std::uint16_t At(Surface& s, int x, int y) {
    // The lock is taken for each pixel and is not recursive, so a caller must not already hold it.
    // The coordinates are not checked against the surface.
    std::lock_guard<std::mutex> guard(s.PixelLock());
    const SurfaceMemory m = s.Memory();
    return reinterpret_cast<const std::uint16_t*>(m.bits + y * m.pitch)[x];
}

class ScreenGrabberTest : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        Start(kRasterDetect, 640, 480, false);
        // 48 bands of 10 rows cover all 480 rows. The colour changes from band to band and repeats
        // after seven, so pixels put back at the wrong height don't go unnoticed.
        for (int i = 0; i < 48; ++i) {
            const GRect band(0, i * 10, 640, i * 10 + 10);
            engine->FillScreenRects(0x102030 * (i % 7) + 0x0F0F0F, &band, 1);
        }
        // Presenting puts the bands on the primary too, so both surfaces hold a known picture
        // before a test grabs.
        engine->Present();
        // The files must exist before the Font below is made from the same name.
        WriteFont();
        mFont = std::make_unique<Font>("grab");
    }

    void TearDown() override {
        // The font goes while the base fixture is still set up, not after its TearDown.
        mFont.reset();
        DisplayTest::TearDown();
    }

    // A font of three solid glyphs, so drawn text shows as white blocks.
    void WriteFont() {
        fonttools::FontLayout layout;
        layout.name = "grab";
        layout.cellHeight = 7;
        layout.ascent = 5;
        for (char c : std::string("ABC")) {
            fonttools::Glyph g;
            g.code = static_cast<unsigned char>(c);
            g.width = 4;
            // Full coverage in all 28 cells makes the glyph a solid 4 by 7 block, so a test can
            // count its pixels exactly.
            g.coverage.assign(4 * 7, 255);
            layout.glyphs.push_back(g);
        }
        fonttools::FontFiles files;
        std::string error;
        ASSERT_TRUE(fonttools::BuildFont(layout, files, error)) << error;
        mFiles.Dir().Write("grab.fon", files.description);
        mFiles.Dir().Write("grab.bmp", files.bitmap);
    }

    std::uint32_t Filled(const char* name, int w, int h, std::uint32_t color) {
        // The 565 kind gives 16-bit pixels, the size in which At and Snapshot read.
        const std::uint32_t sprite = engine->CreateSprite(name, w, h, kKind565);
        engine->FillSprite(sprite, color, nullptr, 1.0f);
        return sprite;
    }

    Surface& Primary() { return *GetDisplayState().mPrimary; }
    Surface& Screen() { return *GetDisplayState().mScreen; }

    // Pixels of the rectangle on the drawing surface and (at the client origin) the primary
    // equal the grabber's picture.
    void ExpectPictureShown(ScreenGrabber& grabber) {
        Surface* picture = FindSpriteSurface(*engine, grabber.GetPicture());
        ASSERT_NE(picture, nullptr);
        const GRect r = grabber.GetRect();
        // The grabber's rectangle is in client coordinates. The drawing surface uses them as they
        // are, but the primary is the whole desktop and needs the window's origin added.
        const GPoint o = engine->m_ClientOrigin;
        // Mismatches are counted and checked once, so a misplaced picture gives one failure and
        // not one for each pixel.
        int wrong = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const std::uint16_t want = At(*picture, x - r.left, y - r.top);
                wrong += At(Screen(), x, y) != want;
                wrong += At(Primary(), x + o.x, y + o.y) != want;
            }
        EXPECT_EQ(wrong, 0);
    }

    static int CountPixels(Surface& s, std::uint16_t value) {
        int count = 0;
        for (std::uint16_t p : Snapshot(s))
            count += p == value;
        return count;
    }

    // The grabbers' hooks in the order they are asked.
    std::vector<const void*> GrabHooks() {
        // A grabber registers its own address as the hook's context, which lets a test compare
        // this list with the grabbers themselves. Hooks without a context are left out.
        std::vector<const void*> contexts;
        for (const GWindowHook& hook : engine->m_WindowHooks)
            if (hook.m_Context)
                contexts.push_back(hook.m_Context);
        return contexts;
    }

    bool Swallowed(UINT message, WPARAM wParam = 0) {
        LRESULT result = 0;
        // The hooks are called directly and nothing enters the message queue. True means that a
        // hook took the message; the result it stored is ignored.
        return engine->CallWindowHooks(engine->m_Window, message, wParam, 0, &result);
    }

    TempDirFiles mFiles;
    std::unique_ptr<Font> mFont;
};

} // namespace

TEST_F(ScreenGrabberTest, NestedGrabsWithTextRestoreBothSurfacesExactlyInReverseOrder) {
    const Pixels primary0 = Snapshot(Primary()), screen0 = Snapshot(Screen());
    const int cursorCount = GMouse::Get().GetShowCount();

    ScreenGrabber outer;
    outer.SetBackground(Filled("outer", 201, 91, 0x0000FF));
    outer.SetFont(mFont.get());
    outer.SetText("ABC", GPoint(20, 20));
    // (640 - 201) / 2 is 219.5 and gives 220; (480 - 91) / 2 is 194.5 and gives 195. Adding the
    // size gives 421 and 286.
    EXPECT_EQ(outer.GetRect(), GRect(220, 195, 421, 286)); // centred, odd sizes round right
    outer.Grab();
    ASSERT_TRUE(outer.IsGrabbed());
    EXPECT_EQ(GMouse::Get().GetShowCount(), cursorCount - 1);
    ExpectPictureShown(outer);
    // Three glyphs, each 4 wide, make a white block of 12 by 7 pixels.
    EXPECT_EQ(CountPixels(*FindSpriteSurface(*engine, outer.GetPicture()), 0xFFFF), 12 * 7);
    // This state, with the outer picture in it, is what the inner grabber has to bring back.
    const Pixels primary1 = Snapshot(Primary()), screen1 = Snapshot(Screen());
    EXPECT_NE(primary1, primary0);

    ScreenGrabber inner;
    // At 60 by 40 it is centred at (290, 220) to (350, 260), wholly inside the outer picture, so
    // the pixels it saves belong to that picture.
    inner.SetBackground(Filled("inner", 60, 40, 0x00FF00));
    inner.SetOverlay(Filled("overlay", 10, 10, 0xFF0000), GPoint(45, 25));
    inner.SetFont(mFont.get());
    inner.SetText("CAB", GPoint(5, 10));
    inner.Grab();
    ExpectPictureShown(inner);
    // The overlay's square, at its place on the background.
    Surface* picture = FindSpriteSurface(*engine, inner.GetPicture());
    // A 10 by 10 overlay at (45, 25) ends at (54, 34). Those two corners match, and the pixels
    // diagonally just outside them differ.
    EXPECT_EQ(At(*picture, 45, 25), At(*picture, 54, 34));
    EXPECT_NE(At(*picture, 54, 34), At(*picture, 55, 35));
    EXPECT_NE(At(*picture, 45, 25), At(*picture, 44, 24));

    // The newest grab is undone first, since the pixels it saved contain the older picture.
    inner.Restore();
    EXPECT_EQ(Snapshot(Primary()), primary1);
    EXPECT_EQ(Snapshot(Screen()), screen1);
    outer.Restore();
    EXPECT_EQ(Snapshot(Primary()), primary0);
    EXPECT_EQ(Snapshot(Screen()), screen0);
    EXPECT_EQ(GMouse::Get().GetShowCount(), cursorCount);
    EXPECT_TRUE(GrabHooks().empty());
}

TEST_F(ScreenGrabberTest, InputIsSwallowedWhileGrabbedAndFlushedOnRestore) {
    ScreenGrabber outer, inner;
    outer.SetBackground(Filled("a", 40, 40, 0x0000FF));
    inner.SetBackground(Filled("b", 20, 20, 0x00FF00));
    EXPECT_FALSE(Swallowed(WM_KEYDOWN, 'A'));
    outer.Grab();
    inner.Grab();
    // The newest is asked first.
    EXPECT_EQ(GrabHooks(), (std::vector<const void*>{&inner, &outer}));
    // Keys, mouse and timers are held back from the game, while the window messages in the next
    // list still get through.
    for (UINT message : {WM_KEYDOWN, WM_CHAR, WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_TIMER})
        EXPECT_TRUE(Swallowed(message)) << message;
    for (UINT message : {WM_MOVE, WM_CLOSE, WM_ACTIVATEAPP, WM_SETCURSOR, WM_SYSCOMMAND})
        EXPECT_FALSE(Swallowed(message)) << message;
    EXPECT_FALSE(Swallowed(WM_PAINT)); // in a window the system repaints

    // Posted messages wait in the queue without passing the hooks, so only the flush on restore
    // can remove them.
    PostMessage(engine->m_Window, WM_KEYDOWN, 'Q', 0);
    PostMessage(engine->m_Window, WM_LBUTTONDOWN, 0, 0);
    PostMessage(engine->m_Window, WM_USER, 0, 0);
    inner.Restore();
    outer.Restore();
    MSG msg;
    // The range from WM_KEYFIRST to WM_MOUSELAST spans both key and mouse messages, and WM_USER
    // lies above it.
    EXPECT_FALSE(PeekMessage(&msg, engine->m_Window, WM_KEYFIRST, WM_MOUSELAST, PM_REMOVE));
    // Other messages stay.
    EXPECT_TRUE(PeekMessage(&msg, engine->m_Window, WM_USER, WM_USER, PM_REMOVE));
    EXPECT_FALSE(Swallowed(WM_KEYDOWN, 'A'));
}

TEST_F(ScreenGrabberTest, FullScreenPaintShowsThePictureAgain) {
    const bool wasFullScreen = gFullScreen;
    // Only the flag changes; the display itself was started in a window. It is put back at the end
    // because it is global.
    gFullScreen = true;
    ScreenGrabber grabber;
    grabber.SetBackground(Filled("a", 40, 30, 0x0000FF));
    grabber.Grab();
    const GRect r = grabber.GetRect();
    engine->FillScreenRects(0xFFFFFF, &r, 1); // the frame drew over it
    // In full screen the hook takes the paint message and draws the picture again itself.
    EXPECT_TRUE(Swallowed(WM_PAINT));
    ExpectPictureShown(grabber);
    // With false the picture leaves the drawing surface, and with true it returns.
    grabber.Redraw(false);
    EXPECT_NE(At(Screen(), r.left, r.top),
              At(*FindSpriteSurface(*engine, grabber.GetPicture()), 0, 0));
    grabber.Redraw(true);
    ExpectPictureShown(grabber);
    grabber.Restore();
    gFullScreen = wasFullScreen;
}

TEST_F(ScreenGrabberTest, AGrabberDestroyedWhileGrabbedRestoresAndUnhooksFirst) {
    const Pixels primary0 = Snapshot(Primary()), screen0 = Snapshot(Screen());
    {
        // The inner block ends the grabber's life while it is still grabbed, so its destructor has
        // to do the restoring.
        ScreenGrabber grabber;
        grabber.SetBackground(Filled("a", 50, 50, 0x0000FF));
        grabber.SetText("AB", GPoint(10, 10)); // no font: no text, no failure
        grabber.Grab();
        ASSERT_TRUE(grabber.IsGrabbed());
    }
    // A hook left behind would keep the address of a grabber that no longer exists.
    EXPECT_TRUE(GrabHooks().empty());
    EXPECT_EQ(Snapshot(Primary()), primary0);
    EXPECT_EQ(Snapshot(Screen()), screen0);
    EXPECT_FALSE(Swallowed(WM_KEYDOWN));

    ScreenGrabber nothing; // without a background there is nothing to grab
    nothing.Grab();
    EXPECT_FALSE(nothing.IsGrabbed());
}
