// Flashers.
#include "engine/display/flasher.h"

#include "engine/core/ui_hooks.h"
#include "engine/core/ventrix.h"
#include "engine/display/display_state.h"
#include "engine/display/sprite.h"
#include "engine/display/surface.h"
#include "platform/display/surface.h"

#include <algorithm>
#include <string>

namespace {

// A flasher draws only while the engine is up and not tearing its display down: a toggle that
// comes in the middle of a shutdown would draw on surfaces being released.
bool CanDraw(const Ventrix* engine) {
    return engine && !GetDisplayState().mShuttingDown;
}

// Flasher colours are 0xRRGGBB; sprite fills take red in the low byte.
std::uint32_t FillColor(std::uint32_t rgb) {
    return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

// The screen's rectangle cut to the screen; empty when off it.
GRect OnScreen(const GRect& rect) {
    const auto& screen = GetDisplayState().mScreen;
    if (!screen)
        return GRect();
    return GRect(std::max(rect.left, 0), std::max(rect.top, 0),
                 std::min(rect.right, screen->Width()), std::min(rect.bottom, screen->Height()));
}

} // namespace

Flasher::Flasher(int periodMs) : mPeriod(periodMs) {}

Flasher::~Flasher() = default;

void Flasher::Advance(int elapsedMs) {
    if (mPeriod <= 0)
        return;
    mAccumulated += elapsedMs;
    while (mAccumulated > mPeriod) {
        mAccumulated -= mPeriod;
        Toggle(mState);
        mState = !mState;
    }
}

void Flasher::SetState(bool state) {
    mState = state;
    Toggle(state);
}

void Flasher::Toggle(bool state) {
    {
        std::lock_guard<std::mutex> guard(mLock);
        if (mBusy)
            return;
        mBusy = true;
    }
    OnToggle(state);
    std::lock_guard<std::mutex> guard(mLock);
    mBusy = false;
}

std::uint32_t RectFlasher::HalfColor(std::uint32_t c) {
    return ((c >> 1) & 0x7F) | (((c >> 9) << 8) & 0x7FFF) | (((c >> 17) << 16) & 0x7FFFFF);
}

RectFlasher::RectFlasher(std::uint32_t onColor, const GRect& rect, int periodMs)
    : Flasher(periodMs), mOnColor(onColor), mOffColor(HalfColor(onColor)), mRect(rect) {}

bool RectFlasher::OnToggle(bool state) {
    Ventrix* engine = GetEngine();
    if (!CanDraw(engine) || !engine->m_Ready)
        return false;
    // The next present shows the change: the game redraws and flips its dirty region only.
    UIHooks().InvalidateRect(mRect);
    const GRect rect = OnScreen(mRect);
    if (!rect.IsValid())
        return false;
    return engine->FillSprite(GetDisplayState().mScreenSprite,
                              FillColor(state ? mOnColor : mOffColor), &rect, 1.0f);
}

SpriteFlasher::SpriteFlasher(const char* onSprite, const char* offSprite, GPoint position,
                             int periodMs)
    : Flasher(periodMs), mOnName(onSprite ? onSprite : ""), mOffName(offSprite ? offSprite : ""),
      mRect(position.x, position.y, position.x, position.y) {}

SpriteFlasher::~SpriteFlasher() {
    Ventrix* engine = GetEngine();
    if (CanDraw(engine) && mOffscreen)
        if (GSprite* sprite = engine->GetSprite(mOffscreen)) {
            engine->UnlockSprite(mOffscreen);
            engine->m_Sprites.Delete(sprite);
        }
}

void SpriteFlasher::SetOnSprite(const char* name) {
    mOnName = name ? name : "";
    if (Ventrix* engine = GetEngine())
        mOn = engine->LoadSprite(mOnName.c_str(), false, kKindScreen);
}

bool SpriteFlasher::OnToggle(bool state) {
    Ventrix* engine = GetEngine();
    if (!CanDraw(engine))
        return false;
    if (!mOffscreen) {
        mOn = engine->LoadSprite(mOnName.c_str(), true, kKindScreen);
        mOff = engine->LoadSprite(mOffName.c_str(), true, kKindScreen);
        const GSize size = engine->GetSpriteSize(mOn);
        mRect.right = mRect.left + size.cx;
        mRect.bottom = mRect.top + size.cy;
        mOffscreen =
            engine->CreateSprite((mOnName + "#Offscreen").c_str(), size.cx, size.cy, kKindScreen);
    }
    UIHooks().InvalidateRect(mRect);
    const GRect rect = OnScreen(mRect);
    if (!rect.IsValid())
        return false;
    const std::uint32_t screen = GetDisplayState().mScreenSprite;
    GSprite* offscreen = engine->GetSprite(mOffscreen);
    plat::Surface* from = FindSpriteSurface(*engine, screen);
    if (!offscreen || !offscreen->GetSurface() || !from)
        return false;
    // The screen under the flasher, then the sprite over it (its colour key lets it through).
    GSurface screenSurface(true);
    screenSurface.Attach(from->shared_from_this());
    offscreen->GetSurface()->Blit(screenSurface, 0, 0, &rect, nullptr);
    engine->BlitSprite(mOffscreen, state ? mOn : mOff, GPoint(), nullptr, nullptr);
    const GRect all(0, 0, rect.right - rect.left, rect.bottom - rect.top);
    return engine->BlitSprite(screen, mOffscreen, GPoint(rect.left, rect.top), &all, nullptr);
}
