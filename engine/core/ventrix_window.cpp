// The engine object's life cycle and its ties to the main window.
#include "engine/core/disc_service.h"
#include "engine/core/display_services.h"
#include "engine/core/main_window.h"
#include "engine/core/pause_cookie.h"
#include "engine/core/render_services.h"
#include "engine/core/sound_services.h"
#include "engine/core/ventrix.h"

#include "platform/os/dialog.h"
#include "platform/os/message_queue.h"
#include "platform/os/window.h"

#include <cstdio>

// The order matters to the overrides: the disc service exists before OnPreInit, while the sound
// manager is made after it, so OnPreInit can still put a maker in the slot. The result is true
// when a quit was already seen, not when the start succeeded.
bool Ventrix::Init(plat::HWND window, plat::HINSTANCE instance, const char* commandLine) {
    m_Window = window;
    m_Instance = instance;
    // Assigning a null pointer to a std::string is undefined, hence the empty text instead.
    m_CommandLine = commandLine ? commandLine : "";
    // Saves carry the handle table as a core instance.
    if (GInstanceRecord* record =
            G_RUNTIME_CLASS(GNotifyTargetList)->AddInstance(&GNotifyTargetList::Global()))
        record->mKind = kInstanceCore;
    // Emptied before OnPreInit, so hooks added by that override or later ones are kept.
    m_WindowHooks.clear();
    if (const GDiscServiceMaker makeDiscMgr = GetDiscServiceMaker())
        m_CDMgr = makeDiscMgr();
    OnPreInit();
    if (const GSoundMgrMaker makeSoundMgr = SoundMgrMakerSlot())
        m_SoundMgr = makeSoundMgr();
    else
        m_SoundMgr = std::make_unique<GSoundMgr>();
    SetUpDisplay();
    OnStartup();
    LoadMainAccelerators();
    int exitCode = 0;
    const bool quit = PumpStep(m_Window, exitCode);
    // The quit belongs to the message loop that follows (a termination signal during the
    // start-up, say): posted again, it ends that loop at its first step.
    if (quit)
        plat::PostQuitMessage(exitCode);
    // Set last: until here Activate, Deactivate and OnPaint return at once, even for messages
    // handled by the PumpStep above.
    m_Ready = true;
    return quit;
}

// Takes things down in stages. Deactivate comes first because it pauses sounds and may flip the
// display, which both must still exist. OnShutdown can still use them too; OnFinalShutdown runs
// after they are gone but before the disc service is released.
void Ventrix::Shutdown() {
    Deactivate(true);
    OnShutdown();
    ShutDownDisplay();
    if (m_SoundMgr) {
        m_SoundMgr->Shutdown();
        m_SoundMgr.reset();
    }
    OnFinalShutdown();
    m_CDMgr.reset();
    m_WindowHooks.clear();
    // Undoes the AddInstance of Init.
    G_RUNTIME_CLASS(GNotifyTargetList)->RemoveInstance(&GNotifyTargetList::Global());
    // The mouse outlives the engine: an engine made after this one finds the count this one
    // found.
    TakeEngineCursorUnit(false);
}

// Goes from inactive (1) to active (0), and Deactivate goes the other way. Each checks the state
// first, so repeated window messages have no second effect.
void Ventrix::Activate() {
    if (!m_Ready || m_Inactive != 1)
        return;
    // Refusing here leaves m_Inactive at 1, so CheckActivation can try again later.
    if (!plat::IsAppActive() || plat::GetShowState(m_Window) == plat::SW_SHOWMINIMIZED)
        return;
    // Changed before the hooks run, so a nested call from OnAppActivate returns at once.
    m_Inactive = 0;
    // Must precede ResumeAnimations, which reads the game time.
    ThawTime();
    TakeEngineCursorUnit(false);
    // In a fatal error the animations, sounds and application hooks are left alone; only the
    // clock, cursor and picture are handled.
    if (!m_InFatalError) {
        ResumeAnimations(m_PauseCookie.get());
        OnAppActivate();
    }
    Redraw();
}

void Ventrix::Deactivate(bool flipToGdi) {
    if (!m_Ready || m_Inactive != 0)
        return;
    m_Inactive = 1;
    FreezeTime();
    if (!m_InFatalError) {
        // Made at the first deactivation and then reused, since ResumeAnimations empties its
        // lists.
        if (!m_PauseCookie)
            m_PauseCookie = std::make_unique<GPauseCookie>();
        PauseAnimations(m_PauseCookie.get());
    }
    if (gFullScreen && flipToGdi)
        FlipToGdi();
    if (!m_InFatalError)
        OnAppDeactivate();
    TakeEngineCursorUnit(true);
}

int Ventrix::MessageBox(const char* text, const char* caption, unsigned type) {
    // Declared outside the block because caption may point into it until the box closes. Only the
    // window's own title is cut to 100 characters; a caption from the caller is passed whole.
    std::string title;
    if (!caption) {
        title = plat::GetWindowText(m_Window);
        if (title.size() > 100)
            title.resize(100);
        caption = title.c_str();
    }
    if (gFullScreen)
        FlipToGdi();
    return plat::MessageBox(m_Window, text, caption, type);
}

void Ventrix::UpdateWindowRects() {
    // A missing or minimized window keeps the last rectangles, since its present ones would not
    // describe the picture.
    if (!plat::IsWindow(m_Window) || plat::IsIconic(m_Window))
        return;
    plat::Rect window;
    plat::GetWindowRect(m_Window, &window);
    m_WindowRect = GRect(window.left, window.top, window.right, window.bottom);
    plat::Rect client;
    plat::GetClientRect(m_Window, &client);
    plat::Point topLeft{client.left, client.top};
    plat::ClientToScreen(m_Window, &topLeft);
    // Distance from the window's outer corner to its client corner. With the window at (100, 50)
    // and the client corner at (108, 81) on the screen, it is (8, 31).
    const GPoint offset{topLeft.x - m_WindowRect.left, topLeft.y - m_WindowRect.top};
    // The mouse area starts at (0, 0) in all three cases; its size is the client area in a window,
    // the whole window with flag 0x100, and the screen size otherwise. Only the two full-screen
    // cases carry the offset.
    if (!gFullScreen) {
        m_ClientOrigin = {topLeft.x, topLeft.y};
        m_MouseRect = {0, 0, client.Width(), client.Height()};
        m_MouseOffset = {0, 0};
    } else if (m_DisplayFlags & 0x100) {
        m_MouseRect = {0, 0, window.Width(), window.Height()};
        m_ClientOrigin = {m_WindowRect.left, m_WindowRect.top};
        m_MouseOffset = offset;
    } else {
        m_MouseRect = {0, 0, gScreenWidth, gScreenHeight};
        m_ClientOrigin = {0, 0};
        m_MouseOffset = offset;
    }
}

namespace {
// The frame-rate sampler.
struct FrameRateSampler {
    int lastSample = 0;
    int frames = 0;
    float rate = 0.0f;
};
FrameRateSampler gFrameRate;
} // namespace

void ResetFrameRateSampler() {
    gFrameRate = {};
}

// Each call counts as one frame, so it must be called once per frame.
std::string Ventrix::SampleFrameRate() {
    const int now = GetGameTime();
    gFrameRate.frames += 1;
    const int elapsed = now - gFrameRate.lastSample;
    // The rate is renewed only after more than 500 ms, which also keeps the divisor away from 0.
    // It is averaged with the former rate: 30 frames in 600 ms give 50, and with a former 40 the
    // result is 45.
    if (elapsed > 500) {
        gFrameRate.rate =
            (static_cast<float>(gFrameRate.frames) * 1000.0f / static_cast<float>(elapsed) +
             gFrameRate.rate) *
            0.5f;
        gFrameRate.lastSample = now;
        gFrameRate.frames = 0;
    }
    // The renderer's counts of the last frame (0 without a renderer).
    int surfacesBuilt = 0, trianglesDrawn = 0, trianglesSubmitted = 0, cacheUse = 0;
    const GSceneRendererHooks& renderer = SceneRendererHooks();
    if (renderer.triangleCounts)
        renderer.triangleCounts(&trianglesDrawn, &trianglesSubmitted);
    if (m_SoftwareRenderer && renderer.surfaceCounts)
        renderer.surfaceCounts(&surfacesBuilt, &cacheUse);
    char text[160];
    if (m_SoftwareRenderer)
        std::snprintf(text, sizeof text, "%.1f fps, %d surfs built, %d/%d tris, surf cache %d",
                      static_cast<double>(gFrameRate.rate), surfacesBuilt, trianglesDrawn,
                      trianglesSubmitted, cacheUse);
    else
        std::snprintf(text, sizeof text, "%.1f fps, %d/%d tris",
                      static_cast<double>(gFrameRate.rate), trianglesDrawn, trianglesSubmitted);
    return text;
}

GRect Ventrix::UpdateFrameRateText() {
    // Sampled in full screen too, where the text is not used here, so that the frame count goes
    // on.
    const std::string text = SampleFrameRate();
    if (!gFullScreen)
        plat::SetWindowText(m_Window, text.c_str());
    // Drawing on the screen surface is the display's part (DrawFrameRate).
    return GRect::kEmpty;
}

void Ventrix::CheckActivation() {
    // Activate itself asks whether the window is active and shown.
    if (m_Inactive == 1)
        Activate();
}

// The rectangle is not used, as Redraw takes no area.
void Ventrix::OnPaint(const GRect&) {
    if (!m_Ready)
        return;
    Redraw();
}
