/*
 * Turns mouse and key input into a notification and shows the picture that fits the button's
 * state. mMode is that state: the mouse handlers move it, and UpdateSprite derives the sprite from
 * it, so it is called after the mode changes. A press takes the mouse capture, and the release
 * decides whether the press counts. mWaitMode runs beside it and, when the button waits for its
 * click sound, holds the notification until both the release and the sound's end have come, in
 * either order. Click serves the keys and blocks while it shows the press.
 */
#include "app/ui/button.h"

#include "app/ui/ui_game_hooks.h"
#include "app/ui/ui_seams.h"
#include "engine/core/sound_services.h"
#include "engine/core/ui_hooks.h"
#include "engine/core/ui_message.h"
#include "engine/core/ventrix.h"
#include "engine/storage/member_persist.h"
#include "platform/os/clock.h"

namespace {
GRuntimeClass* const kButtonBases[] = {&SpriteControl::sRuntimeClass,
                                       &GNotifyTarget::sRuntimeClass};
constexpr int kKeyEnter = 13;
constexpr int kKeyEscape = 27;
constexpr int kClickPriority = 10;
constexpr float kClickLoudness = 100.0f;
constexpr std::uint32_t kPressedShowMs = 70;
constexpr std::uint32_t kReleasedShowMs = 50;

void PostNotify(const GNotification& n) {
    if (Ventrix* engine = GetEngine())
        engine->PostNotify(n);
}

void RedrawNow() {
    UIGame().UpdateDisplay(0, false, true);
}
void* MakeButton() {
    return new Button(BroadcastTarget::LoadPath{});
}
} // namespace

GRuntimeClass Button::sRuntimeClass("Button", 3, sizeof(Button), GRuntimeClass::kDefaultOrder,
                                    &MakeButton, &Button::PersistMembers, nullptr, 2, kButtonBases,
                                    &DeleteInstance<Button>);

Button::Button() {
    sRuntimeClass.AddInstance(this);
}

Button::Button(BroadcastTarget::LoadPath path)
    : SpriteControl(path), GNotifyTarget(GNotifyTarget::LoadPath{}) {
    sRuntimeClass.AddInstance(this);
}

Button::~Button() {
    sRuntimeClass.RemoveInstance(this);
}

void Button::Setup(GPoint origin, std::uint32_t up, std::uint32_t down, std::uint32_t hover,
                   std::uint32_t disabled, const char* clickSound, CursorSpec* cursor,
                   const GNotification* notify) {
    SetSprite(origin, up);
    mUpSprite = up;
    mDownSprite = down;
    mHoverSprite = hover;
    mDisabledSprite = disabled;
    mClickSound = clickSound != nullptr ? std::string(clickSound).substr(0, kMaxSoundName) : "";
    SetCursor(cursor != nullptr ? cursor : FindCursor("c_zoom"));
    if (notify != nullptr)
        mNotify = *notify;
}

// Resolves the names to sprite and cursor handles and hands over to ApplySpec. A null or empty
// name, or no engine, gives sprite 0, for which UpdateSprite has a fallback.
void Button::LoadSpec(const ButtonSpec& desc, const GNotifyTarget* target) {
    Ventrix* engine = GetEngine();
    auto sprite = [&](const char* name) -> std::uint32_t {
        return engine != nullptr && name != nullptr && *name != '\0'
                   ? engine->LoadSprite(name, false, 0)
                   : 0;
    };
    ButtonResSpec res;
    res.mOrigin = desc.mOrigin;
    res.mUp = sprite(desc.mUp);
    res.mDown = sprite(desc.mDown);
    res.mHover = sprite(desc.mHover);
    res.mDisabled = sprite(desc.mDisabled);
    res.mClickSound = desc.mClickSound;
    res.mCursor =
        desc.mCursor != nullptr && *desc.mCursor != '\0' ? FindCursor(desc.mCursor) : nullptr;
    res.mShortcutKey = desc.mShortcutKey;
    res.mEnabled = desc.mEnabled;
    res.mVisible = desc.mVisible;
    res.mNotifyCode = desc.mNotifyCode;
    ApplySpec(res, target);
}

// Without a target Setup gets a null notification, and the button keeps the one it had.
void Button::ApplySpec(const ButtonResSpec& looks, const GNotifyTarget* target) {
    GNotification notify;
    if (target != nullptr)
        notify.Set(target, looks.mNotifyCode);
    Setup(looks.mOrigin, looks.mUp, looks.mDown, looks.mHover, looks.mDisabled, looks.mClickSound,
          looks.mCursor, target != nullptr ? &notify : nullptr);
    if (looks.mVisible != mVisible)
        Show(looks.mVisible);
    // SetEnabled follows Show because disabling a button that has no disabled sprite hides it; in
    // the other order Show would bring it back.
    SetEnabled(looks.mEnabled);
    mShortcutKey = looks.mShortcutKey;
}

bool Button::HoldsCapture() const {
    return HasMouseCapture(this);
}

void Button::SetEnabled(bool enabled) {
    if (enabled == IsEnabled())
        return;
    if (enabled) {
        mMode = kUp;
        ResetState();
    } else {
        // Set before the capture goes: OnMessage answers a lost capture with kUp unless the mode
        // is already kDisabled.
        mMode = kDisabled;
        if (HoldsCapture())
            ReleaseMouseCaptureOf(this);
        UpdateSprite();
    }
}

void Button::UpdateSprite() {
    std::uint32_t sprite = 0;
    switch (mMode) {
    case kHover:
    case kPressedOutside:
        sprite = mHoverSprite;
        break;
    case kPressed:
        sprite = mDownSprite;
        break;
    case kDisabled:
        sprite = mDisabledSprite;
        // A disabled button with no picture of its own disappears instead of showing the up
        // sprite.
        if (sprite == 0 && mVisible)
            Hide();
        break;
    default:
        break;
    }
    if (sprite == 0)
        sprite = mUpSprite;
    SetSprite(GPoint(mRect.left, mRect.top), sprite);
}

// Drops a press and the capture, then tests the mouse's present place, so a button under a resting
// pointer goes straight back to hover through OnMouseOver if no other control holds the capture.
void Button::ResetState() {
    if (mMode != kDisabled)
        mMode = kUp;
    ReleaseMouseCaptureOf(this);
    const GPoint point = CurrentMousePos();
    if (ContainsPoint(point))
        OnMouseOver(point);
    else
        UpdateSprite();
}

void Button::OnMessage(int id) {
    SpriteControl::OnMessage(id);
    if (id == kMsgMouseCaptureLost && mMode != kDisabled) {
        mMode = kUp;
        UpdateSprite();
    }
}

void Button::OnActivate(int time) {
    SpriteControl::OnActivate(time);
    ResetState();
}

void Button::OnDeactivate(int time) {
    SpriteControl::OnDeactivate(time);
    // ResetState is not used here, since it could turn the button to hover again while the mouse
    // lies over it.
    if (mMode != kDisabled)
        mMode = kUp;
    UpdateSprite();
}

bool Button::OnMouseOver(GPoint point) {
    if (!mVisible && mMode == kDisabled)
        return false;
    const bool inside = ContainsPoint(point);
    switch (mMode) {
    case kUp:
        // Hover takes the capture only when nobody has it, so passing over this button during
        // another control's drag changes nothing. Holding it lets the kHover case see the pointer
        // leave.
        if (inside && GetMouseCaptureHolder() == nullptr) {
            CaptureMouse(this);
            mMode = kHover;
            UpdateSprite();
        }
        break;
    case kHover:
        if (inside) {
            if (!HoldsCapture()) {
                CaptureMouse(this);
                mMode = kHover;
                UpdateSprite();
            }
        } else {
            ReleaseMouseCaptureOf(this);
            mMode = kUp;
            UpdateSprite();
        }
        break;
    case kPressed:
        if (!IsOpaqueAt(point)) {
            mMode = kPressedOutside;
            UpdateSprite();
        }
        break;
    case kPressedOutside:
        if (IsOpaqueAt(point)) {
            mMode = kPressed;
            UpdateSprite();
        }
        break;
    default:
        break;
    }
    return true;
}

void Button::PlayClickSound(const GNotification* completion) {
    Ventrix* engine = GetEngine();
    if (engine != nullptr && engine->m_SoundMgr != nullptr)
        engine->m_SoundMgr->PlaySound(kSoundSFX, mClickSound.c_str(), kClickLoudness, false,
                                      kClickPriority, completion);
    else if (completion != nullptr)
        PostNotify(*completion); // no sound can start: its end is now
}

bool Button::OnLButtonDown(GPoint point) {
    if (!mVisible || !HitTestSprite(point, mUpSprite))
        return false;
    // A disabled button answers true although nothing happens, so the caller does not take the
    // press for a miss.
    if (mMode == kDisabled)
        return true;
    CaptureMouse(this);
    mMode = kPressed;
    UpdateSprite();
    if (!mClickSound.empty()) {
        if (mWaitForSound) {
            // Set before the sound starts, since PlayClickSound can post the end at once and
            // Notify ignores it in kIdle.
            mWaitMode = kSoundPlaying;
            const GNotification self(this, kSoundEndCode);
            PlayClickSound(&self);
        } else {
            PlayClickSound(nullptr);
        }
    }
    return true;
}

bool Button::OnLButtonUp(GPoint point) {
    if (mMode == kDisabled && mVisible && HitTestSprite(point, mUpSprite))
        return true;
    if (mMode != kPressed && mMode != kPressedOutside)
        return false;
    // The capture was lost during the press, so the release cancels it and nothing is posted.
    if (!HoldsCapture()) {
        mMode = kUp;
        UpdateSprite();
        return false;
    }
    if (IsOpaqueAt(point)) {
        mMode = kHover;
        // Whichever comes last posts mNotify. If the sound is still playing, kSoundPlaying becomes
        // kNotifyAtSoundEnd and Notify posts later. If the sound ended first, Notify has left
        // kSoundEnded and the release posts here, as it does in kIdle when there is no wait.
        if (mWaitMode == kSoundPlaying) {
            mWaitMode = kNotifyAtSoundEnd;
        } else if (mWaitMode != kNotifyAtSoundEnd) {
            mMode = kUp;
            PostNotify(mNotify);
            mWaitMode = kIdle;
        }
    } else {
        // Released off the button, so nothing is posted. A sound still playing then only turns
        // kSoundPlaying into kSoundEnded in Notify, and the next waiting press starts afresh.
        mMode = kUp;
    }
    ReleaseMouseCaptureOf(this);
    UpdateSprite();
    return true;
}

void Button::Notify(int code) {
    if (code != kSoundEndCode)
        return;
    if (mWaitMode == kSoundPlaying) {
        mWaitMode = kSoundEnded;
    } else if (mWaitMode == kNotifyAtSoundEnd) {
        PostNotify(mNotify);
        mWaitMode = kIdle;
    }
}

bool Button::OnKeyDown(int key, int) {
    if (!mVisible || mMode == kDisabled)
        return false;
    // A shortcut of 0 means none, so key code 0 cannot match it.
    if ((mDefault && key == kKeyEnter) || (mCancel && key == kKeyEscape) ||
        (mShortcutKey != 0 && key == mShortcutKey)) {
        Click(true);
        return true;
    }
    return false;
}

// Performs a whole click without the mouse. With feedback it returns only after sleeping 70 ms
// pressed and 50 ms released, 120 ms in all besides the drawing. It sets kPressed without looking
// at the mode; the tests for a hidden or disabled button are in OnKeyDown.
void Button::Click(bool feedback) {
    if (!feedback) {
        PostNotify(mNotify);
        ResetState();
        return;
    }
    mMode = kPressed;
    UpdateSprite();
    // The sleeps below hold up this thread, so each picture has to reach the screen before them.
    RedrawNow();
    bool soundTakesNotify = false;
    if (!mClickSound.empty()) {
        if (mWaitForSound && mNotify.IsValid()) {
            // The sound carries mNotify itself and delivers it at its end, without mWaitMode; the
            // flag keeps it from being posted a second time below.
            soundTakesNotify = true;
            PlayClickSound(&mNotify);
        } else {
            PlayClickSound(nullptr);
        }
    }
    plat::Sleep(kPressedShowMs);
    ResetState();
    RedrawNow();
    plat::Sleep(kReleasedShowMs);
    if (!soundTakesNotify)
        PostNotify(mNotify);
    ResetState();
}

void Button::LoadResources() {
    SpriteControl::LoadResources();
    if (Ventrix* engine = GetEngine())
        for (std::uint32_t sprite : {mUpSprite, mDownSprite, mHoverSprite, mDisabledSprite})
            if (sprite != 0) {
                engine->LockSprite(sprite);
                engine->UnlockSprite(sprite);
            }
}

void Button::UnloadResources() {
    if (Ventrix* engine = GetEngine()) {
        if (mSprite != 0)
            engine->UnloadSprite(mSprite);
        for (std::uint32_t sprite : {mUpSprite, mDownSprite, mHoverSprite, mDisabledSprite})
            if (sprite != 0)
                engine->UnloadSprite(sprite);
    }
}

void Button::Show(bool show) {
    Control::Show(show);
    if (show)
        ResetState();
}

CursorSpec* Button::GetCursorAt(GPoint point) {
    return mMode != kDisabled && ContainsPoint(point) ? mCursor : nullptr;
}

// The up sprite is tested whichever picture shows, so the area that counts does not change as the
// mode does.
bool Button::IsOpaqueAt(GPoint point) {
    return mMode != kDisabled && HitTestSprite(point, mUpSprite);
}

bool Button::PersistMembers(void* object, GPersistState& s, int) {
    auto* b = static_cast<Button*>(object);
    bool ok = s.PersistSpriteHandle("mUpSprite", b->mUpSprite);
    ok = s.PersistSpriteHandle("mDownSprite", b->mDownSprite) && ok;
    ok = s.PersistSpriteHandle("mHoverSprite", b->mHoverSprite) && ok;
    ok = s.PersistSpriteHandle("mDisabledSprite", b->mDisabledSprite) && ok;
    ok = PersistString(s, "mClickSound", b->mClickSound, "") && ok;
    ok = PersistInt(s, "mShortcutKey", b->mShortcutKey, 0) && ok;
    ok = b->mNotify.Persist(s, "mNotify") && ok;
    ok = PersistBool(s, "mDefault", b->mDefault, false) && ok;
    ok = PersistBool(s, "mCancel", b->mCancel, false) && ok;
    ok = PersistBool(s, "mWaitForSound", b->mWaitForSound, false) && ok;
    ok = PersistInt(s, "mWaitMode", b->mWaitMode, kIdle) && ok;
    ok = PersistInt(s, "mMode", b->mMode, kUp) && ok;
    if (!s.IsSaving()) {
        if (b->mClickSound.size() > kMaxSoundName)
            b->mClickSound.resize(kMaxSoundName);
        // A load drops the captures and the click sound: a press or a wait cannot go on.
        b->mWaitMode = kIdle;
        // kDisabled alone outlives a load; hover and both pressed modes come back as kUp.
        if (b->mMode != kDisabled)
            b->mMode = kUp;
    }
    return ok;
}
