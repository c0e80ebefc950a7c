#pragma once
// Freezes the screen for a modal moment outside the frame loop (a disc prompt, the progress of
// a save or load): the cursor is hidden, the pixels under a centred rectangle are saved on the
// visible and the drawing surface, a background picture with an optional overlay and a line of
// text is drawn there, and a window-message hook keeps the picture up and swallows input until
// the screen is restored.
#include "engine/core/rect.h"
#include "engine/display/auto_sprite.h"
#include "engine/display/hide_cursor.h"
#include "platform/os/types.h"

#include <cstdint>
#include <memory>
#include <string>

class Font;

// What a grab needs of the game; the defaults serve a game that offers nothing more.
class GGrabHost {
public:
    virtual ~GGrabHost() = default;
    // The point the grabbed rectangle is centred on: by default the screen's centre.
    virtual GPoint GetScreenCenter();
    // Asks for at least n full-screen redraws once the screen is given back.
    virtual void RequestFullRedraws(int) {}
    // Drops the keyboard and mouse messages waiting in the window's queue.
    virtual void FlushInputMessages();
};

class ScreenGrabber {
public:
    // The host, when given, outlives the grabber.
    explicit ScreenGrabber(GGrabHost* host = nullptr);
    // Restores first when still grabbed, so no hook outlives the grabber.
    virtual ~ScreenGrabber();
    ScreenGrabber(const ScreenGrabber&) = delete;
    ScreenGrabber& operator=(const ScreenGrabber&) = delete;

    void SetFont(Font* font) { mFont = font; }
    // The position is relative to the background rectangle.
    void SetText(const std::string& text, GPoint position);
    // Locks the new sprite (0: none), unlocks the old one and centres the rectangle.
    void SetBackground(std::uint32_t sprite);
    // The overlay is drawn at the position, relative to the background rectangle.
    void SetOverlay(std::uint32_t sprite, GPoint position);

    virtual void Grab();
    virtual void Restore();
    // True shows the grabbed picture again; false puts the saved screen back (keeping it).
    void Redraw(bool show);

    bool IsGrabbed() const { return mHooked; }
    // The background rectangle in client coordinates.
    const GRect& GetRect() const { return mRect; }
    std::uint32_t GetPicture() const { return mPicture.GetHandle(); }

private:
    static bool HookProc(plat::HWND window, plat::UINT message, plat::WPARAM wParam,
                         plat::LPARAM lParam, void* context, plat::LRESULT* result);
    void Show();
    void PutBack();
    static void SwapLock(std::uint32_t& held, std::uint32_t sprite);

    GGrabHost* mHost;
    Font* mFont = nullptr;
    std::string mText;
    GPoint mTextPos;
    std::uint32_t mBackground = 0;
    std::uint32_t mOverlay = 0;
    GRect mRect;
    GRect mOverlayRect;
    GAutoSprite mPicture;
    GAutoSprite mSavedPrimary;
    GAutoSprite mSavedScreen;
    std::unique_ptr<HideCursor> mHideCursor;
    bool mHooked = false;
};
