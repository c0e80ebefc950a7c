// The program's own cursor: the painter thread over a headless primary, flips, the show count
// and the painter stack.
#include "engine/display/mouse_painter.h"
#include "engine/display/surface.h"
#include "engine/display/surface_dc.h"
#include "tests/display/display_fixture.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

using namespace plat;

namespace {

class CountingPainter : public GMousePainter {
public:
    // The cursor thread may be calling this painter: it goes on the stack once whole, and leaves
    // it before it goes.
    CountingPainter() : GMousePainter(DeferPushTag{}) { Push(); }
    ~CountingPainter() override { Pop(); }
    std::vector<bool> changes;
    void OnVisibilityChanged(bool visible) override { changes.push_back(visible); }
};

class MousePainterTest : public DisplayTest {
protected:
    void TearDown() override {
        GMouse::Get().ReleaseSurfaces();
        GMouse::Get().SetShowCount(1);
        DisplayTest::TearDown();
    }

    static std::uint16_t At(Surface& s, int x, int y) {
        const SurfaceMemory m = s.Memory();
        return reinterpret_cast<const std::uint16_t*>(m.bits + y * m.pitch)[x];
    }

    // The primary's client area is the drawing surface's picture with one cursor at the
    // mouse position when it is shown: no trails, no missing background.
    void ExpectOneCursor(const char* step) {
        SCOPED_TRACE(step);
        GMouse& mouse = GMouse::Get();
        mouse.Tick();
        std::lock_guard<std::recursive_mutex> settled(mouse.GetPaintLock());
        const GRect cursor = mouse.GetCursorRect(mouse.GetMousePos());
        Surface& primary = *GetDisplayState().mPrimary;
        Surface& screen = *GetDisplayState().mScreen;
        const GPoint o = engine->m_ClientOrigin;
        int wrong = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x) {
                const bool inCursor =
                    x >= cursor.left && x < cursor.right && y >= cursor.top && y < cursor.bottom;
                const std::uint16_t expected = inCursor ? kCursorPixel : At(screen, x, y);
                if (At(primary, o.x + x, o.y + y) != expected && ++wrong < 4)
                    ADD_FAILURE() << "pixel " << x << "," << y << " "
                                  << At(primary, o.x + x, o.y + y) << " want " << expected;
            }
        EXPECT_EQ(wrong, 0);
    }

    // A striped background, a 12x10 cursor with its hot spot at (3, 2), the thread running
    // at the period (none for 0).
    void StartCursor(GMousePainter& painter, int period = 1) {
        Start(kRasterDetect, 640, 480, false);
        for (int i = 0; i < 20; ++i) {
            const GRect band(0, i * 10, 640, i * 10 + 10);
            engine->FillScreenRects(i % 2 ? 0x00FF00 : 0x0000FF, &band, 1);
        }
        const std::uint32_t cursor = engine->CreateSprite("cursor", 12, 10, kKind565);
        engine->FillSprite(cursor, 0xFFFFFF, nullptr, 1.0f);
        painter.SetSprite(cursor);
        painter.SetHotSpot(GPoint(3, 2));
        engine->Present();
        GMouse::Get().CreateSurfaces(GSize(40, 40), period);
    }

    static constexpr std::uint16_t kCursorPixel = 0xFFFF;
};

} // namespace

TEST_F(MousePainterTest, ScriptedMovesHidesAndFlipsLeaveOneCursorAndNoTrails) {
    CountingPainter painter;
    StartCursor(painter);
    GMouse& mouse = GMouse::Get();
    ASSERT_TRUE(mouse.IsThreadRunning());
    const struct {
        const char* step;
        GPoint to;
        int show; // +1 show, -1 hide, 0 none
        bool flip;
    } steps[] = {
        {"first", {50, 50}, 0, false},        {"overlapping", {55, 53}, 0, false},
        {"apart", {150, 120}, 0, false},      {"flip", {150, 120}, 0, true},
        {"after flip", {152, 121}, 0, false}, {"hide", {152, 121}, -1, false},
        {"hidden move", {20, 20}, 0, false},  {"hidden flip", {20, 20}, 0, true},
        {"show", {22, 20}, +1, false},        {"edge", {1, 1}, 0, false},
        {"flip moved", {30, 40}, 0, true},    {"back", {31, 41}, 0, false},
    };
    for (const auto& s : steps) {
        mouse.OnMouseMove(s.to);
        if (s.show)
            mouse.ShowCursor(s.show > 0);
        if (s.flip)
            engine->Present();
        ExpectOneCursor(s.step);
    }
    EXPECT_EQ(painter.changes, (std::vector<bool>{false, true}));
}

TEST_F(MousePainterTest, ShowCountChangesVisibilityOnlyAtZero) {
    CountingPainter painter;
    GMouse& mouse = GMouse::Get();
    mouse.SetShowCount(0);
    painter.changes.clear();
    mouse.ShowCursor(true);
    mouse.ShowCursor(true);
    mouse.ShowCursor(false);
    EXPECT_EQ(mouse.GetShowCount(), 1);
    EXPECT_EQ(painter.changes, (std::vector<bool>{true}));
    mouse.SetCursorVisible(false);
    EXPECT_EQ(mouse.GetCursorRect(GPoint(5, 5)), GRect());
    EXPECT_EQ(painter.changes, (std::vector<bool>{true, false}));
}

TEST_F(MousePainterTest, StoppingWhilePausedAtAFlipEndsTheThreadAndPeriodZeroStartsNone) {
    CountingPainter painter;
    StartCursor(painter);
    GMouse& mouse = GMouse::Get();
    mouse.OnMouseMove(GPoint(60, 60));
    mouse.BeginPresent(); // the thread is paused here
    mouse.ReleaseSurfaces();
    EXPECT_FALSE(mouse.IsThreadRunning());
    mouse.CreateSurfaces(GSize(40, 40), 0);
    EXPECT_FALSE(mouse.IsThreadRunning());
}

// Whoever stops the thread may hold a lock the thread's round takes (a painter changing its
// looks, a drawing context on the primary, a look at the settled screen): the stop still returns.
TEST_F(MousePainterTest, StoppingTheThreadReturnsWhileItsLocksAreHeld) {
    CountingPainter painter;
    StartCursor(painter);
    GMouse& mouse = GMouse::Get();
    GSurface* primary = GSurfaceDC::GetPrimarySurface();
    ASSERT_NE(primary, nullptr);
    const std::pair<const char*, std::function<std::recursive_mutex&()>> cases[] = {
        {"painter", [&]() -> std::recursive_mutex& { return painter.GetLock(); }},
        {"primary", [&]() -> std::recursive_mutex& { return primary->GetMutex(); }},
        {"paint", [&]() -> std::recursive_mutex& { return mouse.GetPaintLock(); }},
    };
    for (const auto& [name, lockOf] : cases) {
        SCOPED_TRACE(name);
        mouse.CreateSurfaces(GSize(40, 40), 1);
        ASSERT_TRUE(mouse.IsThreadRunning());
        mouse.OnMouseMove(GPoint(50, 50));
        // The stopper holds the lock while it stops, as the display's and the cursor's own
        // paths do.
        std::packaged_task<void()> stop([&mouse, &lockOf = lockOf] {
            std::lock_guard<std::recursive_mutex> held(lockOf());
            // Give the thread its rounds against the held lock: a thread that waited for it
            // sits in its round with the paint lock taken, which ends this wait at once.
            if (&lockOf() != &mouse.GetPaintLock())
                for (int i = 0; i < 20000 && mouse.GetPaintLock().try_lock(); ++i) {
                    mouse.GetPaintLock().unlock();
                    std::this_thread::yield();
                }
            mouse.ReleaseSurfaces();
        });
        std::future<void> stopped = stop.get_future();
        std::thread stopper(std::move(stop));
        // A watchdog, not a pause: a stuck stop can never be joined, so it ends the run with a
        // failure instead of hanging the suite.
        if (stopped.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            std::fprintf(stderr,
                         "%s: the stop waited for the thread, which waited for the %s "
                         "lock\n",
                         ::testing::UnitTest::GetInstance()->current_test_info()->name(), name);
            std::_Exit(1);
        }
        stopper.join();
        EXPECT_FALSE(mouse.IsThreadRunning());
    }
}

TEST_F(MousePainterTest, ACursorLargerThanTheScratchAreaIsCutToIt) {
    CountingPainter painter;
    // Sprites are made before the thread starts: the thread looks sprites up in the engine's
    // sprite table, which is not guarded against the main thread adding to it.
    StartCursor(painter, 0);
    const std::uint32_t big = engine->CreateSprite("big", 90, 70, kKind565);
    engine->FillSprite(big, 0xFFFFFF, nullptr, 1.0f);
    painter.SetSprite(big);
    GMouse& mouse = GMouse::Get();
    mouse.CreateSurfaces(GSize(40, 40), 1);
    ASSERT_TRUE(mouse.IsThreadRunning());
    EXPECT_EQ(mouse.GetCursorRect(GPoint(50, 50)).GetSize(), GSize(40, 40));
    for (GPoint p : {GPoint(50, 50), GPoint(60, 55), GPoint(140, 100)}) {
        mouse.OnMouseMove(p);
        ExpectOneCursor("big");
    }
    engine->Present();
    ExpectOneCursor("big flip");
}

TEST_F(MousePainterTest, TheWindowsMouseMessagesMoveTheCursorAndStayUnhandled) {
    Start(kRasterDetect, 640, 480, false);
    engine->m_MouseOffset = GPoint(2, 3);
    GMouse& mouse = GMouse::Get();
    for (UINT message : {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_RBUTTONUP}) {
        LRESULT result = 0;
        const GPoint at(40 + static_cast<int>(message & 0xF), 70);
        EXPECT_FALSE(
            engine->CallWindowHooks(engine->m_Window, message, 0, MAKELPARAM(at.x, at.y), &result));
        EXPECT_EQ(mouse.GetMousePos(), GPoint(at.x + 2, at.y + 3)) << message;
    }
    LRESULT result = 0;
    engine->CallWindowHooks(engine->m_Window, WM_KEYDOWN, 'A', MAKELPARAM(1, 1), &result);
    EXPECT_EQ(mouse.GetMousePos(), GPoint(40 + (WM_RBUTTONUP & 0xF) + 2, 73));
    engine->ShutdownDisplay(); // takes the feed away with the display
    engine->CallWindowHooks(engine->m_Window, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5), &result);
    EXPECT_NE(mouse.GetMousePos(), GPoint(7, 8));
}

namespace {

// The cursor thread's first paint with it takes its time: it tells that it has begun, then waits
// for the painter's Pop to return, for a while at most.
class SlowPainter : public GMousePainter {
public:
    struct Shared {
        std::promise<void> painting;
        std::mutex lock;
        std::condition_variable popped;
        bool popReturned = false;
        std::atomic<bool> paintEnded{false};
        bool paintEndedAtPop = false;
    };
    explicit SlowPainter(Shared& shared)
        : GMousePainter(DeferPushTag{}), mShared(shared), mMain(std::this_thread::get_id()) {
        Push();
    }
    ~SlowPainter() override {
        Pop();
        mShared.paintEndedAtPop = mShared.paintEnded;
        {
            std::lock_guard<std::mutex> guard(mShared.lock);
            mShared.popReturned = true;
        }
        mShared.popped.notify_all();
    }
    void Paint(std::uint32_t target, GPoint position) override {
        if (std::this_thread::get_id() != mMain && !mBegun.exchange(true)) {
            mShared.painting.set_value();
            std::unique_lock<std::mutex> wait(mShared.lock);
            mShared.popped.wait_for(wait, std::chrono::milliseconds(300),
                                    [this] { return mShared.popReturned; });
            mShared.paintEnded = true;
        }
        GMousePainter::Paint(target, position);
    }

private:
    Shared& mShared;
    std::thread::id mMain;
    std::atomic<bool> mBegun{false};
};

// Overrides an operation and leaves popping to the base.
class UnpoppedPainter : public GMousePainter {
public:
    UnpoppedPainter() : GMousePainter(DeferPushTag{}) { Push(); }
    void OnVisibilityChanged(bool) override {}
};

} // namespace

// The painter goes while the cursor thread is inside its Paint: its Pop returns only once that
// paint has ended, so nothing of the painter is used after it popped. Were Pop not to wait, the
// paint would still be waiting for it when it returned.
TEST_F(MousePainterTest, APaintersPopWaitsForTheCursorThreadsPaintUnderWay) {
    SlowPainter::Shared shared;
    // Its storage outlives it: a thread still in it after the pop (the fault) reads no freed
    // memory, and the check below reports it.
    std::optional<SlowPainter> painter(std::in_place, shared);
    StartCursor(*painter);
    GMouse& mouse = GMouse::Get();
    mouse.OnMouseMove(GPoint(50, 50));
    ASSERT_TRUE(mouse.IsThreadRunning());
    // A watchdog, not a pause: a thread that never paints fails the test instead of hanging it.
    ASSERT_EQ(shared.painting.get_future().wait_for(std::chrono::seconds(20)),
              std::future_status::ready);
    painter.reset();
    EXPECT_TRUE(shared.paintEndedAtPop);
    EXPECT_NE(GMousePainter::GetCurrent(), nullptr);
}

// A painter of a derived class that leaves its pop to the base destructor stops a debug build
// when it goes, once it has been current: by then the cursor thread may have called into its
// part already destroyed.
TEST(MousePainterCheck, ADerivedPainterThatDoesNotPopItselfStopsADebugBuild) {
#ifdef NDEBUG
    GTEST_SKIP() << "a check of debug builds";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            auto* painter = new UnpoppedPainter;
            GMousePainter::GetCurrent();
            delete painter;
        },
        "destroyed before it popped itself");
#endif
}
