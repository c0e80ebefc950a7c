#pragma once
// The push button: up, down, hover and disabled pictures (the up picture's opaque pixels are
// where it can be pressed), a click sound, a shortcut key and the notification it posts when
// clicked.
#include "engine/core/control.h"
#include "engine/core/notify.h"

#include <string>

class GPersistState;

// Buttons described by names, as screens lay them out.
struct ButtonSpec {
    GPoint mOrigin;
    const char* mUp = nullptr;
    const char* mDown = nullptr;
    const char* mHover = nullptr;
    const char* mDisabled = nullptr;
    const char* mClickSound = nullptr;
    const char* mCursor = nullptr;
    int mShortcutKey = 0;
    bool mEnabled = true;
    bool mVisible = true;
    int mNotifyCode = 0;
};

// The same with the sprites and cursor already at hand.
struct ButtonResSpec {
    GPoint mOrigin;
    std::uint32_t mUp = 0;
    std::uint32_t mDown = 0;
    std::uint32_t mHover = 0;
    std::uint32_t mDisabled = 0;
    const char* mClickSound = nullptr;
    CursorSpec* mCursor = nullptr;
    int mShortcutKey = 0;
    bool mEnabled = true;
    bool mVisible = true;
    int mNotifyCode = 0;
};

class Button : public SpriteControl, public GNotifyTarget {
    G_DECLARE_RUNTIME_CLASS()
    enum Mode : int { kUp = 0, kHover = 1, kPressed = 2, kPressedOutside = 3, kDisabled = 4 };
    enum WaitMode : int { kIdle = 0, kSoundPlaying = 1, kSoundEnded = 2, kNotifyAtSoundEnd = 3 };
    static constexpr int kSoundEndCode = 1;
    static constexpr std::size_t kMaxSoundName = 31;

    Button();
    explicit Button(BroadcastTarget::LoadPath path);
    ~Button() override;
    static bool PersistMembers(void* object, GPersistState& state, int version);

    void Setup(GPoint origin, std::uint32_t up, std::uint32_t down, std::uint32_t hover,
               std::uint32_t disabled, const char* clickSound, CursorSpec* cursor,
               const GNotification* notify);
    void LoadSpec(const ButtonSpec& desc, const GNotifyTarget* target);
    void ApplySpec(const ButtonResSpec& looks, const GNotifyTarget* target);
    void SetEnabled(bool enabled);
    bool IsEnabled() const { return mMode != kDisabled; }
    // The keyboard's click: with feedback the pressed picture is shown for a moment.
    void Click(bool feedback);
    void UpdateSprite();
    void ResetState();

    void OnMessage(int id) override;
    void OnActivate(int time) override;
    void OnDeactivate(int time) override;
    bool OnLButtonDown(GPoint point) override;
    bool OnMouseOver(GPoint point) override;
    bool OnLButtonUp(GPoint point) override;
    bool OnKeyDown(int key, int flags) override;
    bool OnDragStart(GPoint, GPoint, int) override { return true; }
    bool OnDrag(GPoint, GPoint, int) override { return true; }
    bool OnDragEnd(GPoint, int) override { return true; }
    void LoadResources() override;
    void UnloadResources() override;
    void Show(bool show) override;
    CursorSpec* GetCursorAt(GPoint point) override;
    bool IsOpaqueAt(GPoint point) override;
    void Notify(int code) override;

    std::uint32_t mUpSprite = 0;
    std::uint32_t mDownSprite = 0;
    std::uint32_t mHoverSprite = 0;
    std::uint32_t mDisabledSprite = 0;
    std::string mClickSound;
    int mShortcutKey = 0;
    GNotification mNotify;
    bool mDefault = false;
    bool mCancel = false;
    bool mWaitForSound = false;
    int mWaitMode = kIdle;
    int mMode = kUp;

protected:
    bool HoldsCapture() const;
    void PlayClickSound(const GNotification* completion);
};
