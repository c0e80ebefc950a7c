// Drawing contexts on surfaces: text never writes into pixels someone holds locked, and the
// context keeps the cursor thread off the primary while it lives.
#include "engine/display/mouse_painter.h"
#include "engine/display/sprite.h"
#include "engine/display/surface.h"
#include "engine/display/surface_dc.h"
#include "platform/display/surface.h"
#include "platform/os/clock.h"
#include "tests/display/display_fixture.h"

#include <atomic>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

using namespace plat;

namespace {

// Whether another thread could take the lock now.
bool FreeForOtherThreads(std::recursive_mutex& lock) {
    return std::async(std::launch::async,
                      [&lock] {
                          if (!lock.try_lock())
                              return false;
                          lock.unlock();
                          return true;
                      })
        .get();
}

// While it lives, every read of the tick count runs the hook first and then answers a time
// 100 ms later than the last, so a bounded wait ends after a few tries instead of a second.
class SteppingClock {
public:
    SteppingClock(headless::ManualClock& clock, std::function<void(int read)> hook = {})
        : mClock(clock), mHook(std::move(hook)) {
        SetClockSource(
            [](void* self) {
                auto& me = *static_cast<SteppingClock*>(self);
                if (me.mHook)
                    me.mHook(++me.mReads);
                me.mClock.Advance(100);
                return me.mClock.Now();
            },
            this);
    }
    ~SteppingClock() {
        SetClockSource([](void* c) { return static_cast<headless::ManualClock*>(c)->Now(); },
                       &mClock);
    }

private:
    headless::ManualClock& mClock;
    std::function<void(int)> mHook;
    int mReads = 0;
};

class SurfaceDCTest : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        Start(kRasterDetect, 640, 480, false);
        mSprite = engine->CreateSprite("label", 64, 16, kKind565);
        engine->FillSprite(mSprite, 0x000000, nullptr, 1.0f);
    }
    void TearDown() override {
        GMouse::Get().ReleaseSurfaces();
        DisplayTest::TearDown();
    }

    GSprite& Sprite() { return *engine->GetSprite(mSprite); }
    // Pixels of the label that are not black.
    int InkedPixels() {
        int inked = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 64; ++x)
                inked += engine->GetSpritePixel(mSprite, x, y) != 0;
        return inked;
    }
    bool LoggedBusy() const {
        for (const auto& line : engine->errors)
            if (line.find("DDERR_SURFACEBUSY") != std::string::npos)
                return true;
        return false;
    }

    std::uint32_t mSprite = 0;
};

} // namespace

TEST_F(SurfaceDCTest, TextOnLockedPixelsWaitsThenFailsWithoutWriting) {
    ASSERT_NE(Sprite().LockPixels(), nullptr);
    {
        SteppingClock clock(session.clock());
        const GRect covered =
            engine->DrawSpriteText(mSprite, "Hi", GPoint(0, 0), 0xFFFFFF, 0x0000FF);
        EXPECT_EQ(covered, GRect(0, 0, 12, 10)); // what the text takes, drawn or not
    }
    Sprite().UnlockPixels();
    EXPECT_EQ(InkedPixels(), 0);
    EXPECT_TRUE(LoggedBusy());

    engine->DrawSpriteText(mSprite, "Hi", GPoint(0, 0), 0xFFFFFF, 0x0000FF);
    EXPECT_EQ(InkedPixels(), 12 * 10);
}

TEST_F(SurfaceDCTest, TextWaitsForTheThreadThatHoldsThePixels) {
    std::promise<void> locked, letGo, released;
    std::thread holder([&] {
        Sprite().LockPixels();
        locked.set_value();
        letGo.get_future().wait();
        Sprite().UnlockPixels();
        released.set_value();
    });
    locked.get_future().wait();
    {
        // The second read of the clock is the wait's first try after a busy answer: the
        // holder lets go then, while the drawing thread holds no surface lock.
        auto done = released.get_future();
        SteppingClock clock(session.clock(), [&](int read) {
            if (read == 2) {
                letGo.set_value();
                done.wait();
            }
        });
        engine->DrawSpriteText(mSprite, "Hi", GPoint(0, 0), 0xFFFFFF, 0xFF00FF);
    }
    holder.join();
    EXPECT_GT(InkedPixels(), 0);
    EXPECT_FALSE(LoggedBusy());
}

TEST_F(SurfaceDCTest, SurfacesWithoutPixelsToDrawOnGiveNoContext) {
    GSurface pixel;
    ASSERT_TRUE(pixel.Create(1, 1, kKind565, 0, 2));
    GSurfaceDC onPixel(pixel);
    EXPECT_FALSE(onPixel.IsValid());
    EXPECT_FALSE(onPixel.TextOut(0, 0, "x"));

    GSurface empty;
    EXPECT_FALSE(GSurfaceDC(empty).IsValid());

    Sprite().GetSurface()->GetPlatformSurface()->MarkLost();
    GSurfaceDC onLost(*Sprite().GetSurface());
    EXPECT_FALSE(onLost.IsValid());
    EXPECT_EQ(onLost.GetResult(), DDERR_SURFACELOST);
}

TEST_F(SurfaceDCTest, AContextHoldsThePrimaryAndItsTarget) {
    // No cursor thread: its moves take the primary's lock too.
    GMouse::Get().CreateSurfaces(GSize(40, 40), 0);
    GSurface* primary = GSurfaceDC::GetPrimarySurface();
    ASSERT_NE(primary, nullptr);
    GSurface& target = *Sprite().GetSurface();
    {
        GSurfaceDC dc(target);
        ASSERT_TRUE(dc.IsValid());
        EXPECT_FALSE(FreeForOtherThreads(primary->GetMutex()));
        EXPECT_FALSE(FreeForOtherThreads(target.GetMutex()));
    }
    EXPECT_TRUE(FreeForOtherThreads(primary->GetMutex()));
    EXPECT_TRUE(FreeForOtherThreads(target.GetMutex()));
    {
        GSurfaceDC dc(*primary);
        ASSERT_TRUE(dc.IsValid());
        EXPECT_FALSE(FreeForOtherThreads(primary->GetMutex()));
        EXPECT_TRUE(FreeForOtherThreads(target.GetMutex()));
    }
}

namespace {

// Notes, while it paints, whether a drawing context on the primary was open and whether the
// primary's lock was held against other threads.
class WatchingPainter : public GMousePainter {
public:
    // The cursor thread calls it: on the stack once whole, off it before its part goes.
    WatchingPainter() : GMousePainter(DeferPushTag{}) { Push(); }
    ~WatchingPainter() override { Pop(); }

    std::atomic<bool>* contextOpen = nullptr;
    std::atomic<int> paints{0};
    std::atomic<int> overlaps{0};
    std::atomic<int> primaryFree{0};
    bool checkLock = false;

    void Paint(std::uint32_t target, GPoint position) override {
        ++paints;
        if (contextOpen && contextOpen->load())
            ++overlaps;
        if (checkLock)
            if (GSurface* primary = GSurfaceDC::GetPrimarySurface();
                primary && FreeForOtherThreads(primary->GetMutex()))
                ++primaryFree;
        GMousePainter::Paint(target, position);
    }
};

} // namespace

TEST_F(SurfaceDCTest, TheCursorMoveHoldsThePrimary) {
    WatchingPainter painter;
    painter.checkLock = true;
    const std::uint32_t cursor = engine->CreateSprite("cursor", 8, 8, kKind565);
    painter.SetSprite(cursor);
    GMouse& mouse = GMouse::Get();
    mouse.CreateSurfaces(GSize(40, 40), 0);
    // The display's own cursor thread ran until the line above and may have painted with this
    // painter already: only the one move below counts.
    painter.paints = 0;
    painter.primaryFree = 0;
    mouse.OnMouseMove(GPoint(30, 30));
    mouse.Tick();
    // Counted before the release: it may paint the cursor away once more.
    const int paints = painter.paints.load();
    const int primaryFree = painter.primaryFree.load();
    // No cursor thread may reach the painter once it is being destroyed.
    mouse.ReleaseSurfaces();
    EXPECT_EQ(paints, 1);
    EXPECT_EQ(primaryFree, 0);
}

// Run under ThreadSanitizer too: the cursor thread moves the cursor every millisecond while the
// main thread draws text on the primary through contexts.
TEST_F(SurfaceDCTest, TextOnThePrimaryNeverInterleavesWithACursorMove) {
    std::atomic<bool> contextOpen{false};
    WatchingPainter painter;
    painter.contextOpen = &contextOpen;
    const std::uint32_t cursor = engine->CreateSprite("cursor", 8, 8, kKind565);
    engine->FillSprite(cursor, 0xFFFFFF, nullptr, 1.0f);
    painter.SetSprite(cursor);
    GMouse& mouse = GMouse::Get();
    mouse.CreateSurfaces(GSize(40, 40), 1);
    ASSERT_TRUE(mouse.IsThreadRunning());
    GSurface* primary = GSurfaceDC::GetPrimarySurface();
    ASSERT_NE(primary, nullptr);
    // Until the thread has painted a few times, with text drawn around and over the cursor.
    for (int i = 0; i < 1000000 && (i < 400 || painter.paints.load() < 20); ++i) {
        mouse.OnMouseMove(GPoint(20 + i % 50, 20 + i % 30));
        {
            GSurfaceDC dc(*primary);
            ASSERT_TRUE(dc.IsValid());
            contextOpen = true;
            dc.SetTextColor(0x00FFFF);
            dc.TextOut(10 + i % 60, 10 + i % 40, "text");
            contextOpen = false;
        }
        std::this_thread::yield();
    }
    mouse.ReleaseSurfaces();
    EXPECT_GE(painter.paints.load(), 20);
    EXPECT_EQ(painter.overlaps.load(), 0);
}
