#pragma once
// One caption: a block of text wrapped into lines of about equal width, each centred in the
// caption's width, standing on its lower-left point. Its timer, when it has one, removes it.
#include "engine/core/control.h"
#include "engine/core/notify.h"
#include "engine/core/timer.h"

#include <array>
#include <memory>
#include <string>

class CaptionMgr;
class Font;
class GPersistState;

class Caption : public Control, public GNotifyTarget {
    G_DECLARE_RUNTIME_CLASS()
    static constexpr int kMaxLines = 20;
    // The code of the timer's notification.
    static constexpr int kTimeoutCode = -1;

    // A missing font takes the default caption colour.
    Caption(GPoint lowerLeft, int width, std::string text, Font* font);
    // Made by a load; the caption manager claims it.
    explicit Caption(BroadcastTarget::LoadPath path);
    ~Caption() override;
    Caption(const Caption&) = delete;
    Caption& operator=(const Caption&) = delete;

    // Breaks the text into balanced lines and sizes and places the caption.
    void Layout();
    // Moves the caption so that it stands on the point.
    void SetLowerLeft(GPoint point);
    // A one-shot timer on the given clock (Timer::Clock) that removes the caption.
    void SetTimeout(int ms, int timeBase, ParentControl* parent);
    void Draw(std::uint32_t target, const GRegion* clip) override;
    void Notify(int code) override;

    static bool PersistMembers(void* object, GPersistState& state, int version);
    // The handle counter, so that handles made after a load never meet a loaded caption's.
    static bool PersistStatic(GPersistState& state, int version);

    // The manager the timeout removes the caption from.
    CaptionMgr* mManager = nullptr;

    int mHandle = 0;
    std::string mText;
    Font* mFont = nullptr;
    int mNumLines = 0;
    std::array<int, kMaxLines> mBreakOffsets{};
    std::array<int, kMaxLines> mXOffsets{};
    int mYOffset = 0;
    int mWidth = 0;
    GPoint mLowerLeft;
    std::unique_ptr<Timer> mpTimer;

    static int mNextHandle;
};
