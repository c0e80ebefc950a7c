// The screen grabber and its window-message hook.
#include "engine/display/screen_grabber.h"

#include "engine/core/main_window.h"
#include "engine/core/ventrix.h"
#include "engine/display/display_state.h"
#include "engine/display/font.h"
#include "engine/display/mouse_painter.h"
#include "engine/display/sprite.h"
#include "engine/display/surface.h"
#include "engine/display/surface_copy.h"
#include "platform/os/message_queue.h"

namespace {

// Each grab's hook goes before the older ones: the newest grab is asked first.
int gHookPriority = 0;

// Shifts a client rectangle by the window's client origin: with origin (8, 30), left 100 becomes
// 108 and top 50 becomes 80. Places on the primary surface need this, places on the drawing
// surface do not.
GRect ClientToScreenRect(const Ventrix& engine, GRect rect) {
    rect.Offset(engine.m_ClientOrigin.x, engine.m_ClientOrigin.y);
    return rect;
}

GRect Sized(GSize size) {
    return GRect(0, 0, size.cx, size.cy);
}

} // namespace

GPoint GGrabHost::GetScreenCenter() {
    // The screen as it is, not the mode asked for: a fall-back can make it smaller.
    return GetEngine() ? GPoint(gScreenWidth / 2, gScreenHeight / 2) : GPoint();
}

void GGrabHost::FlushInputMessages() {
    Ventrix* engine = GetEngine();
    plat::MSG msg;
    for (int guard = 0; guard < 100000; ++guard)
        if (!plat::PeekMessage(&msg, engine ? engine->m_Window : nullptr, plat::WM_KEYFIRST,
                               plat::WM_MOUSELAST, plat::PM_REMOVE))
            break;
}

ScreenGrabber::ScreenGrabber(GGrabHost* host) : mHost(host) {}

// The call below runs this class's Restore even for a derived grabber, whose own part is already
// destroyed.
ScreenGrabber::~ScreenGrabber() {
    if (mHooked)
        Restore();
    SwapLock(mBackground, 0);
    SwapLock(mOverlay, 0);
}

// The new sprite is locked before the old one is unlocked, so setting the same sprite again does
// not let its lock count drop to zero in between. With 0 only the old lock is given up.
void ScreenGrabber::SwapLock(std::uint32_t& held, std::uint32_t sprite) {
    Ventrix* engine = GetEngine();
    if (engine && sprite)
        engine->LockSprite(sprite);
    if (engine && held)
        engine->UnlockSprite(held);
    held = sprite;
}

void ScreenGrabber::SetText(const std::string& text, GPoint position) {
    mText = text;
    mTextPos = position;
}

void ScreenGrabber::SetBackground(std::uint32_t sprite) {
    SwapLock(mBackground, sprite);
    Ventrix* engine = GetEngine();
    const GSize size = engine && sprite ? engine->GetSpriteSize(sprite) : GSize();
    GGrabHost fallback;
    const GPoint c = (mHost ? mHost : &fallback)->GetScreenCenter();
    // Subtracting the half from the full size keeps odd sizes exact: 101 wide around x 320 gives
    // 270 to 371, still 101.
    mRect = GRect(c.x - size.cx / 2, c.y - size.cy / 2, c.x + size.cx - size.cx / 2,
                  c.y + size.cy - size.cy / 2);
}

void ScreenGrabber::SetOverlay(std::uint32_t sprite, GPoint position) {
    SwapLock(mOverlay, sprite);
    Ventrix* engine = GetEngine();
    const GSize size = engine && sprite ? engine->GetSpriteSize(sprite) : GSize();
    mOverlayRect = GRect(position.x, position.y, position.x + size.cx, position.y + size.cy);
}

// Saves both surfaces before Show paints over them. A second call while grabbed returns at once,
// or it would save the grabbed picture as if it were the screen. The rectangle must stay unchanged
// until Restore, since Show and PutBack place their copies by it.
void ScreenGrabber::Grab() {
    Ventrix* engine = GetEngine();
    if (!engine || mHooked || !mRect.IsValid())
        return;
    const GDisplayState& d = GetDisplayState();
    mHideCursor = std::make_unique<HideCursor>();
    // The cursor thread takes the cursor off the screen now, not at its next round, so the
    // saved pixels hold no cursor and no later round paints over the grabbed picture.
    GMouse::Get().Tick();

    const GSize size = mRect.GetSize();
    // The picture is composed off screen: background, then overlay, then text on top. Text or an
    // overlay set later appears only with the next Grab.
    mPicture.SetSize("", size.cx, size.cy, kKindScreen);
    mPicture.Blit(mBackground, GPoint(), nullptr);
    mSavedPrimary.SetSize("", size.cx, size.cy, kKindScreen);
    CopySpriteRect(mSavedPrimary.GetHandle(), GPoint(), d.mPrimarySprite,
                   ClientToScreenRect(*engine, mRect));
    mSavedScreen.SetSize("Tq5ScreenGrabber", size.cx, size.cy, kKindScreen);
    CopySpriteRect(mSavedScreen.GetHandle(), GPoint(), d.mScreenSprite, mRect);
    for (const GAutoSprite* holder : {&mPicture, &mSavedPrimary, &mSavedScreen})
        if (GSprite* sprite = engine->GetSprite(holder->GetHandle()))
            sprite->SetLockTracked(false);

    if (mOverlay)
        mPicture.Blit(mOverlay, GPoint(mOverlayRect.left, mOverlayRect.top), nullptr);
    if (mFont && !mText.empty())
        mFont->DrawText(mPicture.GetHandle(), mTextPos, kFontAnchorMiddle, mText.c_str(), -1,
                        nullptr, nullptr);
    Show();
    engine->AddWindowHook(&ScreenGrabber::HookProc, this, true, gHookPriority--);
    mHooked = true;
}

void ScreenGrabber::Restore() {
    Ventrix* engine = GetEngine();
    if (!mHooked)
        return;
    // Cleared first, so a nested call during the restore does nothing.
    mHooked = false;
    // The hook goes before the pixels are put back; a paint message could otherwise show the
    // picture again.
    if (engine)
        engine->RemoveWindowHook(&ScreenGrabber::HookProc, this);
    PutBack();
    GGrabHost fallback;
    GGrabHost& host = mHost ? *mHost : fallback;
    host.RequestFullRedraws(3);
    // Input still queued from the grab would reach the game now that the hook is gone.
    host.FlushInputMessages();
    mPicture.Release();
    mSavedPrimary.Release();
    mSavedScreen.Release();
    mHideCursor.reset();
}

// Switches the pixels alone: the hook stays, so input is still held back while the saved screen is
// visible.
void ScreenGrabber::Redraw(bool show) {
    if (show)
        Show();
    else
        PutBack();
}

void ScreenGrabber::Show() {
    Ventrix* engine = GetEngine();
    if (!engine || !mPicture.GetHandle())
        return;
    const GDisplayState& d = GetDisplayState();
    const GRect onScreen = ClientToScreenRect(*engine, mRect);
    // A plain copy onto the primary, as PutBack's: a blit that waits would wait for the
    // display's next refresh, and a load's progress shows many times between two frames.
    CopySpriteRect(d.mPrimarySprite, GPoint(onScreen.left, onScreen.top), mPicture.GetHandle(),
                   Sized(mPicture.GetSize()));
    // The drawing surface gets the picture too, so a frame presented from it does not bring old
    // pixels back into the rectangle.
    engine->BlitSprite(d.mScreenSprite, mPicture.GetHandle(), GPoint(mRect.left, mRect.top),
                       nullptr, nullptr);
}

// Copies each saved picture to the surface and place it came from and keeps both, so Redraw can
// alternate until Restore releases them.
void ScreenGrabber::PutBack() {
    Ventrix* engine = GetEngine();
    if (!engine)
        return;
    const GDisplayState& d = GetDisplayState();
    const GRect onScreen = ClientToScreenRect(*engine, mRect);
    if (mSavedPrimary.GetHandle())
        CopySpriteRect(d.mPrimarySprite, GPoint(onScreen.left, onScreen.top),
                       mSavedPrimary.GetHandle(), Sized(mSavedPrimary.GetSize()));
    if (mSavedScreen.GetHandle())
        CopySpriteRect(d.mScreenSprite, GPoint(mRect.left, mRect.top), mSavedScreen.GetHandle(),
                       Sized(mSavedScreen.GetSize()));
}

bool ScreenGrabber::HookProc(plat::HWND window, plat::UINT message, plat::WPARAM wParam,
                             plat::LPARAM lParam, void* context, plat::LRESULT* result) {
    auto* self = static_cast<ScreenGrabber*>(context);
    switch (message) {
    case plat::WM_PAINT:
        if (!gFullScreen)
            return false;
        // Default processing after the draw marks the window as painted, so the same paint request
        // is not sent again.
        self->Show();
        *result = plat::DefWindowProc(window, message, wParam, lParam);
        return true;
    // Moving, activating, closing and the like still reach the other handlers, so the window stays
    // manageable during a grab.
    case plat::WM_DESTROY:
    case plat::WM_MOVE:
    case plat::WM_ACTIVATE:
    case plat::WM_CLOSE:
    case plat::WM_QUIT:
    case plat::WM_ACTIVATEAPP:
    case plat::WM_SETCURSOR:
    case plat::WM_MOUSEACTIVATE:
    case plat::WM_GETMINMAXINFO:
    case plat::WM_NCHITTEST:
    case plat::WM_SYSCOMMAND:
    case plat::WM_MOVING:
    case plat::WM_DEVICECHANGE:
        return false;
    default:
        // Keys, mouse, characters, timers and the rest: the game sees none of them.
        *result = plat::DefWindowProc(window, message, wParam, lParam);
        return true;
    }
}
