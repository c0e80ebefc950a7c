#pragma once
// Things that toggle on the screen at a fixed period: a filled rectangle, or one of two sprites
// composed over the screen through an offscreen sprite.
#include "engine/core/rect.h"

#include <cstdint>
#include <mutex>
#include <string>

class Flasher {
public:
    explicit Flasher(int periodMs);
    virtual ~Flasher();
    Flasher(const Flasher&) = delete;
    Flasher& operator=(const Flasher&) = delete;

    // Toggles once for every whole period passed (strictly more than a period accumulated);
    // a period of 0 or less never toggles.
    void Advance(int elapsedMs);
    void SetState(bool state);
    bool GetState() const { return mState; }
    int GetAccumulated() const { return mAccumulated; }

protected:
    // Never re-entered: a toggle arriving while one runs is dropped.
    virtual bool OnToggle(bool state) = 0;

private:
    void Toggle(bool state);

    int mPeriod;
    int mAccumulated = 0;
    bool mState = false;
    bool mBusy = false;
    std::mutex mLock;
};

class RectFlasher : public Flasher {
public:
    // The on colour is 0xRRGGBB; the off colour has each channel halved.
    RectFlasher(std::uint32_t onColor, const GRect& rect, int periodMs);
    std::uint32_t GetOffColor() const { return mOffColor; }
    static std::uint32_t HalfColor(std::uint32_t rgb);

protected:
    bool OnToggle(bool state) override;

private:
    std::uint32_t mOnColor;
    std::uint32_t mOffColor;
    GRect mRect;
};

class SpriteFlasher : public Flasher {
public:
    SpriteFlasher(const char* onSprite, const char* offSprite, GPoint position, int periodMs);
    ~SpriteFlasher() override;
    void SetOnSprite(const char* name);
    std::uint32_t GetOffscreen() const { return mOffscreen; }

protected:
    bool OnToggle(bool state) override;

private:
    std::string mOnName;
    std::string mOffName;
    std::uint32_t mOn = 0;
    std::uint32_t mOff = 0;
    std::uint32_t mOffscreen = 0;
    GRect mRect;
};
