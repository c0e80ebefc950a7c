/*
 * Shows one tip at a time near the pointer, driven by mouse moves and three timers. ShowTip copies
 * a tip into mShown and sizes the box; OnMouseOver starts one of two show timers, and when that
 * fires Notify places the box, shows it and starts the hide timer. Once a show timer has fired,
 * mQuick selects the quick one for the next tip, until HideTip clears it.
 */
#include "app/ui/tool_tip.h"

#include "app/ui/interface_mgr.h"
#include "app/ui/layer.h"
#include "app/ui/text_control.h"
#include "app/ui/tip_style.h"
#include "app/ui/ui_game_hooks.h"
#include "app/ui/ui_paint.h"
#include "app/ui/ui_seams.h"
#include "engine/core/string_utils.h"
#include "engine/core/ui_hooks.h"
#include "engine/core/ventrix.h"
#include "engine/display/font.h"
#include "engine/display/font_mgr.h"

#include <strings.h>

namespace {
GRuntimeClass* const kToolTipBases[] = {&BackgroundControl::sRuntimeClass,
                                        &GNotifyTarget::sRuntimeClass};
constexpr int kToolTipOrder = 501;
constexpr int kAnyButton = kButtonLeft | kButtonMiddle | kButtonRight;

bool SameTip(const ToolTipSpec& a, const ToolTipSpec& b) {
    return a.mFont == b.mFont && a.mText == b.mText;
}
} // namespace

GRuntimeClass ToolTip::sRuntimeClass("ToolTip", 4, sizeof(ToolTip), kToolTipOrder, nullptr, nullptr,
                                     nullptr, 2, kToolTipBases);

ToolTip::ToolTip() : BackgroundControl(GRect(0, 0, 10, 10)) {
    sRuntimeClass.AddInstance(this);
    SetNotifications();
    SetDefaultStyle(false);
}

ToolTip::ToolTip(BroadcastTarget::LoadPath path)
    : BackgroundControl(path), GNotifyTarget(GNotifyTarget::LoadPath{}) {
    sRuntimeClass.AddInstance(this);
}

ToolTip::~ToolTip() {
    sRuntimeClass.RemoveInstance(this);
}

// Each timer reports to Notify under its own code, which is how Notify tells them apart.
void ToolTip::SetNotifications() {
    mQuickTimer.mNotify.Set(this, kQuickTimer);
    mShowTimer.mNotify.Set(this, kShowTimer);
    mHideTimer.mNotify.Set(this, kHideTimer);
    for (Timer* timer : {&mQuickTimer, &mShowTimer, &mHideTimer})
        timer->Activate();
}

void ToolTip::HideIfVisible() {
    if (mVisible)
        Show(false);
}

void ToolTip::SetStyle(const std::string& name, bool force) {
    // Names are compared without regard to case, so "Menu" does not reload "menu"; force reads the
    // file again even for the same name.
    if (!force && strcasecmp(mName.c_str(), name.c_str()) == 0)
        return;
    mName = name;
    ApplyStyle(ReadTipStyle(name));
}

void ToolTip::ApplyStyle(const TipStyle& style) {
    HideIfVisible();
    Ventrix* engine = GetEngine();
    const std::uint32_t bitmap = engine != nullptr && !style.mBackgroundBitmap.empty()
                                     ? engine->LoadSprite(style.mBackgroundBitmap.c_str(), false, 0)
                                     : 0;
    SetBackground(bitmap, GPoint(), style.mBackgroundColor, kAllTiles, kAllTiles);
    mQuickTimer.mPeriod = style.mQuickShowDelay;
    mShowTimer.mPeriod = style.mShowDelay;
    mHideTimer.mPeriod = style.mHideDelay;
    // Without a name the default font is found when the first tip is measured, so an
    // interface without fonts (a tool, a test) can still be made.
    FontMgr* fonts = GetFontMgr();
    mFont = fonts != nullptr && !style.mFontName.empty() ? fonts->GetFont(style.mFontName.c_str())
                                                         : nullptr;
    mShown.mFont = mFont;
    // With the shown text emptied, the next tip that has a text differs from mShown, so ShowTip
    // measures it with the new font and margins.
    mShown.mText.clear();
    mTextBorder = style.mTextBorder;
    mBorderColor = style.mBorderColor;
}

void ToolTip::ShowTip(const ToolTipSpec& tip) {
    if (&tip != mCurrent)
        HideIfVisible();
    if (SameTip(mShown, tip))
        return;
    mCurrent = &tip;
    // The tip's own font comes first, then the style's, then the default.
    mShown.mFont = tip.mFont != nullptr ? tip.mFont : FontOrDefault(mFont);
    mShown.mText = tip.mText;
    GSize size;
    if (Font* font = FontOrDefault(mShown.mFont); font != nullptr && !mShown.mText.empty())
        size = font->GetTextExtent(mShown.mText.c_str(), static_cast<int>(mShown.mText.size()));
    // The corner stays where it is, since Place moves the box before it is shown. With margins of
    // 3, a text of 80 by 12 makes a box of 86 by 18.
    SetRect(GRect(mRect.left, mRect.top,
                  mRect.left + size.cx + mTextBorder.left + mTextBorder.right,
                  mRect.top + size.cy + mTextBorder.top + mTextBorder.bottom));
    Invalidate();
}

// Goes further than HideIfVisible: with the text gone, mouse moves start no timer until ShowTip
// stores a new one.
void ToolTip::HideTip() {
    mQuick = false;
    mShown.mFont = nullptr;
    mShown.mText.clear();
    HideIfVisible();
}

// ShowTip tells tips apart by address, so a spec about to be destroyed should be forgotten here; a
// new one at the same address would otherwise pass for it.
void ToolTip::ForgetTip(const ToolTipSpec* tip) {
    if (tip != nullptr && tip == mCurrent)
        mCurrent = nullptr;
}

void ToolTip::SetEnabled(bool enabled) {
    if (enabled == mEnabled)
        return;
    mEnabled = enabled;
    HideTip();
    if (InterfaceMgr* ui = GetInterfaceMgr()) {
        // HideTip has just dropped the text, so the manager's last tip is cleared too and a
        // refresh is requested.
        ui->mLastToolTip = nullptr;
        ui->mRefreshToolTip = true;
    }
}

bool ToolTip::OnMouseOver(GPoint point) {
    const bool buttonDown = (UIGame().GetGameInputFlags(false) & kAnyButton) != 0;
    // While the tip is hidden, each move restarts the waiting time, so it appears only once the
    // pointer rests. While it is visible, a move puts off hiding instead. A pressed button, an
    // empty text or a disabled tip hides it.
    if (!buttonDown && !mShown.mText.empty() && mEnabled) {
        if (mVisible) {
            mHideTimer.Restart();
        } else {
            mLastMouse = point;
            if (mQuick) {
                mQuickTimer.Restart();
                // Only one show timer may be waiting, so starting one stops the other.
                mShowTimer.Stop();
            } else {
                mShowTimer.Restart();
                mQuickTimer.Stop();
            }
        }
    } else {
        HideIfVisible();
    }
    return false;
}

void ToolTip::Notify(int code) {
    if (code == kQuickTimer || code == kShowTimer) {
        if (!mShown.mText.empty()) {
            Place();
            Show(true);
            mHideTimer.Restart();
        }
        // Set even when the text has gone by the time the timer fires.
        mQuick = true;
    } else if (code == kHideTimer) {
        HideTip();
    }
}

void ToolTip::Place() {
    const GRect pointer = GetPointerRect();
    const GPoint hot = GetPointerHotSpot();
    const GRect screen = GetScreenRect();
    const int width = mRect.right - mRect.left;
    const int height = mRect.bottom - mRect.top;
    // The tip starts at the hot spot's column, just below the pointer picture. Sideways it slides
    // to fit: on a screen ending at 800, a tip 100 wide starts no further right than 700 - kGap.
    GPoint at(pointer.left + hot.x, pointer.bottom + kGap);
    if (at.x < kGap)
        at.x = kGap;
    else if (at.x + width > screen.right - kGap)
        at.x = screen.right - kGap - width;
    // Downwards it does not slide but jumps above the pointer picture, because sliding up would
    // cover the pointer.
    if (at.y < kGap)
        at.y = kGap;
    else if (at.y + height > screen.bottom - kGap)
        at.y = pointer.top - kGap - height;
    // A pointer picture as tall as the screen leaves no room above it either: the tip stays
    // on the screen.
    if (at.y < kGap)
        at.y = kGap;
    MoveWithChildren(at);
}

void ToolTip::HandleMessage(const RefHolder<UIMessage>& message) {
    BackgroundControl::HandleMessage(message);
    RefHolder<UIMessage> forTimers = message;
    // Kind 2 carries a time, which the current layer converts to its own before the timers see it.
    // A new message is made because the original may be shared; without a layer the timers get the
    // original.
    if (message && message->mKind == 2) {
        if (auto* layer = dynamic_cast<Layer*>(GetCurrentLayer())) {
            const int time = static_cast<const UITimeMessage&>(*message).mValue;
            forTimers = CreateTimeMessage(message->mId, layer->GetTime(time));
        }
    }
    for (Timer* timer : {&mQuickTimer, &mShowTimer, &mHideTimer})
        timer->HandleMessage(forTimers);
}

void ToolTip::OnActivate(int time) {
    BroadcastTarget::OnActivate(time);
}

void ToolTip::OnDeactivate(int time) {
    BroadcastTarget::OnDeactivate(time);
    HideIfVisible();
}

void ToolTip::Show(bool show) {
    const bool was = mVisible;
    BackgroundControl::Show(show);
    // Only a real change from visible to hidden stops the timers. Hiding a tip that is already
    // hidden must leave a waiting show timer running.
    if (was && !mVisible)
        for (Timer* timer : {&mQuickTimer, &mShowTimer, &mHideTimer})
            timer->Stop();
}

void ToolTip::Draw(std::uint32_t target, const GRegion* clip) {
    if (!mVisible || !mEnabled || mShown.mText.empty())
        return;
    BackgroundControl::Draw(target, clip);
    Font* font = FontOrDefault(mShown.mFont);
    const std::uint32_t frame = mBorderColor;
    // The frame is four strips one pixel thick, lying inside the rectangle.
    const GRect edges[] = {
        GRect(mRect.left, mRect.top, mRect.right, mRect.top + 1),
        GRect(mRect.left, mRect.bottom - 1, mRect.right, mRect.bottom),
        GRect(mRect.left, mRect.top, mRect.left + 1, mRect.bottom),
        GRect(mRect.right - 1, mRect.top, mRect.right, mRect.bottom),
    };
    for (const GRect& dirty : ClipRects(clip, mRect)) {
        if (font != nullptr)
            font->DrawText(target,
                           GPoint(mRect.left + mTextBorder.left, mRect.top + mTextBorder.top),
                           kCenterAbsoluteTop, mShown.mText.c_str(),
                           static_cast<int>(mShown.mText.size()), &dirty, nullptr);
        // FillColor is given no clip rectangle, so each edge is first cut to the piece being
        // redrawn; the text gets that piece as its clip.
        for (const GRect& edge : edges) {
            GRect part;
            if (part.Intersect(edge, dirty))
                FillColor(target, frame, part, 1.0f);
        }
    }
}
