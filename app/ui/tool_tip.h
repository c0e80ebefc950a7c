#pragma once
// The one tool tip of the interface: after a delay without mouse buttons held it shows the
// text of the tipped control under the pointer beside the pointer, and hides it again after a
// while. Its look comes from a ".tip" style file.
#include "app/ui/background_control.h"
#include "engine/core/notify.h"
#include "engine/core/timer.h"

#include <string>

struct TipStyle;

class ToolTip : public BackgroundControl, public GNotifyTarget {
    G_DECLARE_RUNTIME_CLASS()
    enum TimerCode : int { kQuickTimer = 1, kShowTimer = 2, kHideTimer = 3 };
    // Distance kept from the pointer and from the screen's edges.
    static constexpr int kGap = 5;

    ToolTip();
    explicit ToolTip(BroadcastTarget::LoadPath path);
    ~ToolTip() override;

    void SetStyle(const std::string& name, bool force);
    void SetDefaultStyle(bool force) { SetStyle("default", force); }
    void ApplyStyle(const TipStyle& style);
    void ShowTip(const ToolTipSpec& tip);
    void HideTip();
    void SetEnabled(bool enabled);
    bool IsEnabled() const { return mEnabled; }
    // The tip is going away with its control.
    void ForgetTip(const ToolTipSpec* tip);
    // Puts the tip beside the pointer, inside the screen.
    void Place();

    void HandleMessage(const RefHolder<UIMessage>& message) override;
    void OnActivate(int time) override;
    void OnDeactivate(int time) override;
    bool OnMouseOver(GPoint point) override;
    void Show(bool show) override;
    void Draw(std::uint32_t target, const GRegion* clip) override;
    void Notify(int code) override;

    const std::string& GetShownText() const { return mShown.mText; }
    const ToolTipSpec* GetCurrentSpec() const { return mCurrent; }

    Timer mQuickTimer;
    Timer mShowTimer;
    Timer mHideTimer;
    Font* mFont = nullptr;
    std::string mName;
    // The frame's colour, 0x00BBGGRR (the background's is the base's).
    std::uint32_t mBorderColor = 0;
    GRect mTextBorder{3, 3, 3, 3};
    bool mEnabled = true;
    ToolTipSpec mShown;
    GPoint mLastMouse;
    const ToolTipSpec* mCurrent = nullptr;
    bool mQuick = false;

private:
    void SetNotifications();
    void HideIfVisible();
};
