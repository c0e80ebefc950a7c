// The engine's screen methods: fill, present, viewport save and restore, lock, text, and the
// display's restart and lost-surface cycle.
#include "engine/core/region.h"
#include "engine/core/render_services.h"
#include "engine/display/blit_fx.h"
#include "engine/display/screen_lock.h"
#include "engine/display/screen_sprite.h"
#include "engine/display/sprite.h"
#include "engine/display/surface.h"
#include "tests/display/display_fixture.h"

#include <chrono>
#include <functional>
#include <initializer_list>
#include <future>
#include <mutex>
#include <thread>

using namespace plat;

namespace {

// The engine camera as far as the viewport goes.
class ViewCamera : public GEngineCamera {
public:
    static inline int sLiving = 0;
    ViewCamera() { ++sLiving; }
    ~ViewCamera() override { --sLiving; }
    bool SetViewSize(int w, int h, float a, float b, float c) override {
        if (w <= 0 || h <= 0)
            return false;
        width = w, height = h, values[0] = a, values[1] = b, values[2] = c;
        return true;
    }
    void GetViewSize(int* w, int* h, float* a, float* b, float* c) const override {
        for (auto [out, value] : {std::pair{w, width}, std::pair{h, height}})
            if (out)
                *out = value;
        for (auto [out, value] :
             {std::pair{a, values[0]}, std::pair{b, values[1]}, std::pair{c, values[2]}})
            if (out)
                *out = value;
    }
    int width = 640, height = 480;
    float values[3] = {};
};

class CountedMorph : public GMorph {
public:
    static inline int sLiving = 0;
    CountedMorph() : GMorph("morph") { ++sLiving; }
    ~CountedMorph() override { --sLiving; }
    void Update(int) override {}
    int GetCurrentStep() const override { return 0; }
    int GetStepCount() const override { return 1; }
};

class StoppedAnimation : public GAnimation {
public:
    StoppedAnimation() : GAnimation("walk") {}
    int stops = 0;
    void Update(int, int) override {}
    void Stop(int, int) override { ++stops; }
    void Pause() override {}
    void Resume() override {}
};

class ScreenMethods : public DisplayTest {
protected:
    std::uint16_t ScreenAt(int x, int y) {
        const SurfaceMemory m = GetDisplayState().mScreen->Memory();
        return reinterpret_cast<const std::uint16_t*>(m.bits + y * m.pitch)[x];
    }
    std::uint16_t DepthAt(int x, int y) {
        const SurfaceMemory m = GetDisplayState().mZBuffer->Memory();
        return reinterpret_cast<const std::uint16_t*>(m.bits + y * m.pitch)[x];
    }
    void SetScreen(int x, int y, std::uint16_t p) {
        const SurfaceMemory m = GetDisplayState().mScreen->Memory();
        reinterpret_cast<std::uint16_t*>(m.bits + y * m.pitch)[x] = p;
    }
    void SetDepth(int x, int y, std::uint16_t p) {
        const SurfaceMemory m = GetDisplayState().mZBuffer->Memory();
        reinterpret_cast<std::uint16_t*>(m.bits + y * m.pitch)[x] = p;
    }
    static GRegion RegionOf(std::initializer_list<GRect> rects) {
        GRegion region;
        for (const GRect& r : rects)
            region.AddRect(r);
        return region;
    }
    int ScreenSpriteCount() {
        int count = 0;
        for (int i = 0; i < engine->m_Sprites.GetCount(); ++i)
            if (auto* sprite = dynamic_cast<GSprite*>(engine->m_Sprites.GetAt(i)))
                count += (sprite->m_Flags & GSprite::kWrapsScreen) != 0;
        return count;
    }
};

TEST_F(ScreenMethods, FillAndPresentShowTheFrameInTheWindowsPartOfTheDesktop) {
    Start(kRasterDetect, 640, 480, false);
    engine->FillScreenRects(0xFF0000, nullptr, 0);
    EXPECT_EQ(ScreenAt(0, 0), 0xF800);
    const GRect rects[] = {GRect(-10, -10, 5, 5), GRect(700, 0, 800, 10)};
    engine->FillScreenRects(0x0000FF, rects, 2);
    EXPECT_EQ(ScreenAt(4, 4), 0x001F);
    EXPECT_EQ(ScreenAt(5, 5), 0xF800);
    auto& host = static_cast<MemoryDisplayHost&>(this->host());
    const int shown = host.ShownFrames();
    engine->m_Inactive = 1;
    engine->Present();
    EXPECT_EQ(host.ShownFrames(), shown);
    engine->m_Inactive = 0;
    engine->Present();
    EXPECT_EQ(host.ShownFrames(), shown + 1);
    EXPECT_EQ(host.RefreshWaits(), 1);
    // The primary is the desktop: the frame lies where the window's client area is.
    const GPoint origin = engine->m_ClientOrigin;
    const auto* desktop = reinterpret_cast<const std::uint16_t*>(host.LastShown().data());
    const int stride = host.LastShownPitch() / 2;
    EXPECT_EQ(desktop[(origin.y + 4) * stride + origin.x + 4], 0x001F);
    EXPECT_EQ(desktop[(origin.y + 100) * stride + origin.x + 100], 0xF800);
}

// A window's present copies onto the primary only the rows written since its last copy, on
// the screen or on the primary: whatever wrote them, the window shows the frame.
TEST_F(ScreenMethods, AWindowsPresentShowsEveryRowEitherSurfaceChanged) {
    Start(kRasterSoftware, 640, 480, false);
    GDisplayState& d = GetDisplayState();
    engine->FillScreenRects(0x000000, nullptr, 0);
    engine->Present();
    // Read without counting as a write (Memory would make the next copy look at every row).
    const auto read = [](Surface& surface, int x, int y) {
        const SurfaceMemory m = surface.ReadMemory();
        return reinterpret_cast<const std::uint16_t*>(m.bits + y * m.pitch)[x];
    };
    const auto shownAt = [&](int x, int y) {
        const GPoint origin = engine->m_ClientOrigin;
        return read(*d.mPrimary, origin.x + x, origin.y + y);
    };
    const auto frameAt = [&](int x, int y) { return read(*d.mScreen, x, y); };
    GSurface* screen = FindSpriteGSurface(*engine, d.mScreenSprite);
    ASSERT_NE(screen, nullptr);
    struct Case {
        const char* what;
        std::function<void()> write;
        GPoint at;        // a pixel the write changed
        std::uint16_t is; // what the frame holds there after it
    };
    const Case cases[] = {
        {"a fill of the screen",
         [&] {
             const GRect r(300, 200, 310, 210);
             engine->FillScreenRects(0x0000FF, &r, 1);
         },
         GPoint(305, 205), 0x001F},
        {"a translucent fill, through the screen's lock",
         [&] {
             const GRect r(20, 400, 60, 404);
             const GBlend half{kFillOld, 0.5f};
             screen->Fill(0xFFFFFF, &r, &half);
         },
         GPoint(30, 402), 0x7BEF},
        {"the rasterizer, through the screen lock",
         [&] {
             LockScreen();
             auto* bits = static_cast<std::uint8_t*>(GetLockedScreenBits());
             ASSERT_NE(bits, nullptr);
             reinterpret_cast<std::uint16_t*>(bits + 330 * d.mScreen->Pitch())[500] = 0x07E0;
             GetLockedScreenRows()->Add(330);
             UnlockScreen();
         },
         GPoint(500, 330), 0x07E0},
        {"the screen's memory handed out", [&] { SetScreen(600, 50, 0xF81F); }, GPoint(600, 50),
         0xF81F},
        {"the cursor thread's copy onto the primary, put right from the screen",
         [&] {
             const GPoint origin = engine->m_ClientOrigin;
             const Rect r{origin.x + 100, origin.y + 300, origin.x + 104, origin.y + 302};
             BltFx fx;
             fx.fillColor = 0xFFFF;
             ASSERT_EQ(d.mPrimary->Blt(&r, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
         },
         GPoint(101, 301), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.write();
        engine->Present();
        EXPECT_EQ(frameAt(c.at.x, c.at.y), c.is);
        EXPECT_EQ(shownAt(c.at.x, c.at.y), c.is);
    }
    // A window moved on the desktop gets its frame whole at the new place.
    engine->m_ClientOrigin.x += 8;
    engine->Present();
    for (const Case& c : cases)
        EXPECT_EQ(shownAt(c.at.x, c.at.y), c.is) << c.what;
    // A row nobody told of is not looked at: only what is written through the surfaces shows.
    const SurfaceMemory untold = d.mScreen->ReadMemory();
    reinterpret_cast<std::uint16_t*>(untold.bits + 440 * untold.pitch)[7] = 0x1234;
    engine->Present();
    EXPECT_EQ(shownAt(7, 440), 0);
}

TEST_F(ScreenMethods, FullScreenFlipsAndNoVsyncSkipsTheWait) {
    Start(kRasterDetect, 640, 480, true);
    auto& host = static_cast<MemoryDisplayHost&>(this->host());
    engine->FillScreenRects(0x00FF00, nullptr, 0);
    engine->Present();
    EXPECT_EQ(host.RefreshWaits(), 1);
    {
        // The cursor thread blits into the primary under its pixel lock.
        std::lock_guard<std::mutex> pixels(GetDisplayState().mPrimary->PixelLock());
        LockedRect locked;
        ASSERT_EQ(GetDisplayState().mPrimary->Lock(nullptr, locked, 0), DD_OK);
        EXPECT_EQ(*static_cast<std::uint16_t*>(locked.bits), 0x07E0);
        GetDisplayState().mPrimary->Unlock();
    }
    // The cursor thread reads the debug categories every round: it goes before they change.
    // (Taking the cursor off the primary shows it once more.)
    GMouse::Get().ReleaseSurfaces();
    engine->m_DebugCategories |= 0x400;
    const int shown = host.ShownFrames();
    engine->Present();
    EXPECT_EQ(host.RefreshWaits(), 1);
    EXPECT_EQ(host.ShownFrames(), shown + 1);
}

TEST_F(ScreenMethods, ViewportRectangleMustLieOnTheScreen) {
    Start(kRasterDetect, 640, 480, false);
    engine->SetViewportRect(GRect(10, 20, 330, 260), 1.0f, 2.0f, 3.0f, true);
    EXPECT_EQ(engine->GetViewportRect(), GRect(10, 20, 330, 260));
    EXPECT_EQ(GetDisplayState().mSaveColor->Width(), 320);
    EXPECT_ANY_THROW(engine->SetViewportRect(GRect(0, 0, 641, 480), 1.0f, 2.0f, 3.0f, true));
    EXPECT_TRUE(engine->HasError("Viewport rectangle is outside screen boundaries."));
}

TEST_F(ScreenMethods, SavedViewportRepairsOnlyInsideTheViewport) {
    Start(kRasterSoftware, 640, 480, false);
    engine->SetViewportRect(GRect(100, 100, 200, 200), 1.0f, 1.0f, 1.0f, true);
    engine->FillScreenRects(0xFFFFFF, nullptr, 0);
    engine->ClearViewport(0x0000FF, true, true);
    EXPECT_EQ(ScreenAt(150, 150), 0x001F);
    EXPECT_EQ(DepthAt(150, 150), 0xFFFF);
    engine->SaveViewport();
    engine->FillScreenRects(0, nullptr, 0);
    GRegion region;
    region.AddRect(GRect(90, 90, 110, 110));
    region.AddRect(GRect(300, 300, 310, 310));
    engine->RestoreViewportRects(region);
    EXPECT_EQ(ScreenAt(105, 105), 0x001F);
    EXPECT_EQ(ScreenAt(95, 95), 0);
    EXPECT_EQ(ScreenAt(150, 150), 0);
    // Neither flag: nothing changes.
    engine->ClearViewport(0xFFFFFF, false, false);
    EXPECT_EQ(ScreenAt(150, 150), 0);
}

// A device whose blit between depth surfaces fails keeps the z-buffer repair by memory copy
// alone: the saved depth goes back only inside the viewport, row for row.
TEST_F(ScreenMethods, DepthRepairByMemoryCopyRestoresOnlyInsideTheViewport) {
    Start(kRasterSoftware, 640, 480, false);
    engine->m_DisplayFlags &= ~kDisplayZSaveByBlit;
    engine->m_DisplayFlags |= kDisplayZSaveRestore | kDisplayZSaveByCopy;
    engine->SetViewportRect(GRect(100, 100, 200, 200), 1.0f, 1.0f, 1.0f, true);
    engine->ClearViewport(0, false, true);
    SetDepth(100, 100, 0x1111);
    SetDepth(199, 199, 0x2222);
    SetDepth(150, 120, 0x3333);
    engine->SaveViewport();
    for (int y = 90; y < 210; ++y)
        for (int x = 90; x < 210; ++x)
            SetDepth(x, y, 0x7777);
    engine->RestoreDepthRects(RegionOf({GRect(90, 90, 160, 130), GRect(195, 195, 260, 260)}));
    EXPECT_EQ(DepthAt(100, 100), 0x1111);
    EXPECT_EQ(DepthAt(150, 120), 0x3333);
    EXPECT_EQ(DepthAt(199, 199), 0x2222);
    EXPECT_EQ(DepthAt(101, 101), 0xFFFF);
    EXPECT_EQ(DepthAt(99, 99), 0x7777);   // outside the viewport
    EXPECT_EQ(DepthAt(160, 120), 0x7777); // outside the region
    EXPECT_EQ(DepthAt(200, 200), 0x7777);
}

// Each operation on the screen's pixels takes the lock of the surfaces it works on, the one the
// cursor thread and drawing contexts take: while another thread holds it the operation waits,
// and it ends once the lock is let go.
TEST_F(ScreenMethods, ScreenOperationsWaitForTheLocksOfTheSurfacesTheyUse) {
    Start(kRasterSoftware, 640, 480, false);
    engine->SetViewportRect(GRect(100, 100, 200, 200), 1.0f, 1.0f, 1.0f, true);
    const GDisplayState& d = GetDisplayState();
    GRegion region;
    region.AddRect(GRect(90, 90, 110, 110));
    const struct {
        const char* name;
        std::uint32_t sprite; // whose surface another thread holds
        std::function<void()> run;
    } cases[] = {
        {"present: the screen", d.mScreenSprite, [&] { engine->Present(); }},
        {"present: the primary", d.mPrimarySprite, [&] { engine->Present(); }},
        {"fill", d.mScreenSprite, [&] { engine->FillScreenRects(0xFF0000, nullptr, 0); }},
        {"clear the colour", d.mScreenSprite, [&] { engine->ClearViewport(0, true, false); }},
        {"clear the depth", d.mZBufferSprite, [&] { engine->ClearViewport(0, false, true); }},
        {"save", d.mScreenSprite, [&] { engine->SaveViewport(); }},
        {"restore the colour", d.mScreenSprite, [&] { engine->RestoreViewportRects(region); }},
        {"restore the depth", d.mZBufferSprite, [&] { engine->RestoreDepthRects(region); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GSurface* surface = FindSpriteGSurface(*engine, c.sprite);
        ASSERT_NE(surface, nullptr);
        std::promise<void> held, release;
        std::thread holder([&] {
            std::lock_guard<std::recursive_mutex> lock(surface->GetMutex());
            held.set_value();
            release.get_future().wait();
        });
        held.get_future().wait();
        std::future<void> done = std::async(std::launch::async, c.run);
        EXPECT_EQ(done.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
        release.set_value();
        holder.join();
        EXPECT_EQ(done.wait_for(std::chrono::seconds(20)), std::future_status::ready);
        done.get();
    }
}

TEST_F(ScreenMethods, TextOnASpriteKeepsOrPaintsTheBackground) {
    Start(kRasterDetect, 640, 480, false);
    const std::uint32_t screen = GetDisplayState().mScreenSprite;
    engine->FillScreenRects(0x00FF00, nullptr, 0);
    const GRect covered = engine->DrawSpriteText(screen, "Hi", GPoint(10, 10), 0x0000FF, 0xFF00FF);
    EXPECT_EQ(covered, GRect(10, 10, 22, 20));
    EXPECT_EQ(ScreenAt(10, 10), 0x07E0);
    EXPECT_EQ(ScreenAt(10, 11), 0xF800);
    engine->DrawSpriteText(screen, "Hi", GPoint(10, 10), 0x0000FF, 0xFF00FE);
    EXPECT_EQ(ScreenAt(10, 10), 0xF81F);
    EXPECT_EQ(engine->DrawSpriteText(0, "x", GPoint(0, 0), 0, 0), GRect(0, 0, 6, 10));
}

TEST_F(ScreenMethods, ShadowTypeBlobbyNeedsATexture) {
    engine->SetShadowType(kShadowBlobby, 0);
    EXPECT_EQ(engine->m_ShadowType, kShadowNone);
    engine->SetShadowType(kShadowBlobby, 7);
    EXPECT_EQ(engine->m_ShadowType, kShadowBlobby);
}

TEST_F(ScreenMethods, RecreateDisplayLeavesNoSurfaceBehindAndTheScreenSpritesInPlace) {
    Start(kRasterDetect, 640, 480, false);
    std::weak_ptr<Surface> oldScreen = GetDisplayState().mScreen;
    std::weak_ptr<Surface> oldPrimary = GetDisplayState().mPrimary;
    std::weak_ptr<Surface> oldDepth = GetDisplayState().mZBuffer;
    EXPECT_EQ(ScreenSpriteCount(), 3);
    engine->m_DisplayMode.mWidth = 800;
    engine->m_DisplayMode.mHeight = 600;
    engine->RecreateDisplay();
    EXPECT_TRUE(oldScreen.expired());
    EXPECT_TRUE(oldPrimary.expired());
    EXPECT_TRUE(oldDepth.expired());
    EXPECT_EQ(ScreenSpriteCount(), 3);
    EXPECT_EQ(GetDisplayState().mScreen->Width(), 800);
    EXPECT_EQ(FindSpriteSurface(*engine, GetDisplayState().mScreenSprite),
              GetDisplayState().mScreen.get());
    EXPECT_TRUE(engine->m_Ready);
}

// A program without the display services has no display its exit would take down, so a reset
// builds none either: surfaces left in the display state would outlive the backend's host.
TEST_F(ScreenMethods, RecreateDisplayWithoutTheDisplayServicesLeavesNoSurfaceForTheExit) {
    SetDisplayServices(nullptr);
    engine->m_Ready = true;
    engine->RecreateDisplay();
    const GDisplayState& d = GetDisplayState();
    EXPECT_EQ(d.mDirectDraw, nullptr);
    EXPECT_EQ(d.mPrimary, nullptr);
    EXPECT_EQ(d.mScreen, nullptr);
    EXPECT_EQ(d.mZBuffer, nullptr);
    EXPECT_EQ(d.mSaveColor, nullptr);
    EXPECT_TRUE(engine->m_Ready);
}

TEST_F(ScreenMethods, LostSurfacesAreRestoredByTheFrameAndALostLockPublishesNothing) {
    Start(kRasterSoftware, 640, 480, false);
    GDisplayState& d = GetDisplayState();
    Surface* screen = d.mScreen.get();
    d.mDirectDraw->LoseAllSurfaces();
    LockScreen();
    EXPECT_EQ(GetLockedScreenBits(), nullptr);
    UnlockScreen();
    EXPECT_EQ(screen->LockCount(), 0);
    engine->Step();
    EXPECT_EQ(d.mScreen->IsLost(), DD_OK);
    EXPECT_EQ(d.mPrimary->IsLost(), DD_OK);
    EXPECT_EQ(d.mSaveColor->IsLost(), DD_OK);
    EXPECT_EQ(FindSpriteSurface(*engine, d.mScreenSprite), screen);
    LockScreen();
    LockScreen();
    EXPECT_NE(GetLockedScreenBits(), nullptr);
    EXPECT_EQ(screen->LockCount(), 1);
    UnlockScreen();
    EXPECT_EQ(screen->LockCount(), 1);
    UnlockScreen();
    EXPECT_EQ(screen->LockCount(), 0);
    // A fill on a lost screen restores it and fills.
    d.mDirectDraw->LoseAllSurfaces();
    engine->FillScreenRects(0xFF0000, nullptr, 0);
    EXPECT_EQ(ScreenAt(0, 0), 0xF800);
}

} // namespace

TEST_F(ScreenMethods, TheScreenSpritesAnswerEverySpriteOperation) {
    Start(kRasterDetect, 640, 480, false);
    const std::uint32_t screen = GetDisplayState().mScreenSprite;
    GSprite* sprite = engine->GetSprite(screen);
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->m_Flags & GSprite::kWrapsScreen);
    // Locked once by the display, but not reported: saves leave the screen out.
    EXPECT_EQ(sprite->GetLockCount(), 1);
    EXPECT_FALSE(sprite->IsLocked());
    EXPECT_EQ(engine->GetSpriteSize(screen), GSize(640, 480));

    engine->FillSprite(screen, 0x0000FF, nullptr, 1.0f);
    EXPECT_EQ(ScreenAt(10, 10), 0xF800);
    EXPECT_EQ(engine->GetSpritePixel(screen, 10, 10) & 0xFFFFFF, 0x0000F8u);
    EXPECT_TRUE(engine->HitTestSprite(screen, GPoint(639, 479)));
    EXPECT_FALSE(engine->HitTestSprite(screen, GPoint(640, 0)));

    // Blitting from the screen into a sprite copies the screen's pixels.
    const std::uint32_t copy = engine->CreateSprite("copy", 8, 8, 0);
    SetScreen(3, 2, 0x001F);
    const GRect from(0, 0, 8, 8);
    EXPECT_TRUE(engine->BlitSprite(copy, screen, GPoint(0, 0), &from, nullptr));
    EXPECT_EQ(engine->GetSpritePixel(copy, 3, 2) & 0xFFFFFF, 0xF80000u);
}

TEST_F(ScreenMethods, TheViewportIsTheCamerasAndALoadSetsItAgain) {
    GEngineCameraClass& cameraClass = EngineCameraClass();
    const GEngineCameraClass saved = cameraClass;
    cameraClass.make = []() -> GEngineCamera* { return new ViewCamera; };
    Start(kRasterDetect, 640, 480, false);
    auto* camera = dynamic_cast<ViewCamera*>(engine->m_Camera.get());
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->width, 640);
    engine->SetViewportRect(GRect(10, 20, 330, 260), 12.0f, 900.0f, 1.0f, true);
    EXPECT_EQ(camera->width, 320);
    EXPECT_EQ(camera->height, 240);
    EXPECT_EQ(camera->values[1], 900.0f);
    EXPECT_EQ(GetDisplayState().mSaveColor->Width(), 320);

    // A loaded camera and origin: the viewport is set again inside this screen, with the
    // camera's values, and the save surfaces follow.
    const GDisplayServices* display = GetDisplayServices();
    ASSERT_NE(display, nullptr);
    ASSERT_NE(display->restoreViewport, nullptr);
    camera->SetViewSize(400, 300, 12.0f, 800.0f, 1.0f);
    engine->m_ViewportOrigin = GPoint(500, 400);
    display->restoreViewport(*engine);
    EXPECT_EQ(engine->GetViewportRect(), GRect(500, 400, 640, 480));
    EXPECT_EQ(camera->values[1], 800.0f);
    EXPECT_EQ(GetDisplayState().mSaveColor->Width(), 140);
    // Wholly off the screen: the view keeps its size at the top-left.
    engine->m_ViewportOrigin = GPoint(2000, 10);
    display->restoreViewport(*engine);
    EXPECT_EQ(engine->GetViewportRect(), GRect(0, 0, 140, 80));

    // The display's shutdown destroys the camera.
    engine->ShutdownDisplay();
    EXPECT_EQ(engine->m_Camera, nullptr);
    EXPECT_EQ(ViewCamera::sLiving, 0);

    // The services stay installed for the whole program, but with the display shut down there
    // is no screen: a load keeps the origin inside the screen and sets no viewport.
    ASSERT_EQ(GetDisplayState().mScreen, nullptr);
    engine->m_ViewportOrigin = GPoint(-20, 30);
    EXPECT_NO_THROW(display->restoreViewport(*engine));
    EXPECT_EQ(engine->m_ViewportOrigin, GPoint(0, 30));
    EXPECT_EQ(GetDisplayState().mViewSize, GSize(140, 80));
    cameraClass = saved;
}

TEST_F(ScreenMethods, TheDisplayShutdownLetsGoOfMorphsAndAnimations) {
    Start(kRasterDetect, 640, 480, false);
    engine->m_Morphs.Add(new CountedMorph);
    auto* animation = new StoppedAnimation;
    engine->m_Animations.Add(animation);
    animation->Lock();
    animation->Lock();
    engine->ShutdownDisplay();
    EXPECT_EQ(CountedMorph::sLiving, 0);
    EXPECT_EQ(engine->m_Morphs.GetCount(), 0);
    EXPECT_EQ(animation->stops, 1);
    EXPECT_EQ(animation->GetLockCount(), 0);
    EXPECT_EQ(engine->m_Animations.GetAt(0), animation);
}
