/*
 * Draws a single line of text, cut to the characters that fit between its borders, and blinks by
 * showing and hiding itself as updates arrive. SetText resizes the control to the string; Draw
 * asks VisibleCount how much fits, and OnUpdate drives the blink from the state that SetBlink sets
 * up.
 */
#include "app/ui/text_control.h"

#include "app/ui/ui_paint.h"
#include "engine/core/game_clock.h"
#include "engine/display/font.h"
#include "engine/display/font_mgr.h"
#include "engine/storage/member_persist.h"

#include <array>

namespace {
GRuntimeClass* const kTextControlBases[] = {&Control::sRuntimeClass};
// A name's index is its anchoring value, so the order here must match the enum in the header.
constexpr std::array<const char*, 5> kMethodNames = {"Baseline", "Center", "AbsoluteCenter",
                                                     "AbsoluteBottom", "AbsoluteTop"};
void* MakeTextControl() {
    return new TextControl(BroadcastTarget::LoadPath{});
}
} // namespace

GRuntimeClass TextControl::sRuntimeClass("TextControl", 2, sizeof(TextControl),
                                         GRuntimeClass::kDefaultOrder, &MakeTextControl,
                                         &TextControl::PersistMembers, nullptr, 1,
                                         kTextControlBases, &DeleteInstance<TextControl>);

const char* CenterMethodName(int method) {
    return method >= 0 && method < static_cast<int>(kMethodNames.size())
               ? kMethodNames[static_cast<std::size_t>(method)]
               : kMethodNames[0];
}

int CenterMethodFromName(const std::string& name) {
    for (std::size_t i = 0; i < kMethodNames.size(); ++i)
        if (name == kMethodNames[i])
            return static_cast<int>(i);
    return 0;
}

TextControl::TextControl() {
    sRuntimeClass.AddInstance(this);
}

TextControl::TextControl(const GRect& rect) : Control(rect) {
    sRuntimeClass.AddInstance(this);
}

TextControl::TextControl(LoadPath path) : Control(path) {
    sRuntimeClass.AddInstance(this);
}

TextControl::~TextControl() {
    sRuntimeClass.RemoveInstance(this);
}

Font* TextControl::GetFont() const {
    return FontOrDefault(mpFont);
}

void TextControl::SetText(const std::string& text) {
    mText = text;
    AutoInvalidate();
    GSize size;
    if (Font* font = GetFont(); font != nullptr && !mText.empty())
        size = font->GetTextExtent(mText.c_str(), static_cast<int>(mText.size()));
    if (mRect == kUnsetRect)
        SetRect(GRect(0, 0, size.cx, size.cy));
    else
        SetSize(size);
}

void TextControl::SetFontByName(const char* name) {
    if (FontMgr* fonts = GetFontMgr())
        mpFont = fonts->GetFont(name);
}

void TextControl::SetCentering(bool center, int method) {
    mCenter = center;
    mCenterMethod = method;
}

// Begins a fresh interval in the "on" phase, so the first flip that OnUpdate makes is to hidden.
void TextControl::SetBlink(bool blink, unsigned rate) {
    mBlink = blink;
    mBlinkRate = rate;
    mBlinkStartTime = static_cast<unsigned>(EngineTime());
    mBlinkOn = true;
}

// The border is taken off both sides: a control 100 wide with a border of 4 leaves 92 for text.
// Without a font, text or room the count is 0.
int TextControl::VisibleCount() const {
    Font* font = GetFont();
    const int width = mRect.right - mRect.left - 2 * mBorderWidth;
    if (font == nullptr || mText.empty() || width <= 0)
        return 0;
    GSize size;
    int count = 0;
    font->MeasureText(&size, &count, width, mText.c_str(), static_cast<int>(mText.size()));
    return count;
}

void TextControl::Draw(std::uint32_t target, const GRegion* clip) {
    if (!mVisible)
        return;
    const int count = VisibleCount();
    if (count <= 0)
        return;
    // The font needs no null test, because VisibleCount returns 0 without one and Draw has then
    // already left.
    Font* font = GetFont();
    for (const GRect& r : ClipRects(clip, mRect)) {
        // Centred text hangs on the middle of the rectangle, so the border affects only its
        // character count; other text starts just inside the left border.
        if (mCenter)
            font->DrawTextAligned(
                target, GPoint((mRect.left + mRect.right) / 2, (mRect.top + mRect.bottom) / 2),
                mCenterMethod, kAlignCenter | kAlignVCenter, mText.c_str(), count, &r, nullptr);
        else
            font->DrawText(target, GPoint(mRect.left + mBorderWidth, mRect.top), kCenterAbsoluteTop,
                           mText.c_str(), count, &r, nullptr);
    }
}

void TextControl::OnUpdate(int time) {
    const unsigned now = static_cast<unsigned>(time);
    // Unsigned subtraction gives the right elapsed time even when the counter wraps: from
    // 4294967290 to 10 is 16.
    if (!mBlink || now - mBlinkStartTime < mBlinkRate)
        return;
    if (mBlinkOn) {
        // The phase is kept apart from mVisible, as other code may have shown or hidden the
        // control meanwhile; Show is called only when it would change something.
        if (mVisible)
            Show(false);
        mBlinkOn = false;
    } else {
        if (!mVisible)
            Show(true);
        mBlinkOn = true;
    }
    // The next interval counts from this update, not from when the flip was due. With a rate of
    // 500 and a start of 1000, an update at 2300 flips once and the next flip waits until 2800.
    mBlinkStartTime = now;
}

// Blinking has to end as well, or a later OnUpdate would show the control again.
void TextControl::Hide() {
    mBlink = false;
    Show(false);
}

bool TextControl::PersistMembers(void* object, GPersistState& s, int) {
    auto* c = static_cast<TextControl*>(object);
    bool ok = PersistString(s, "mText", c->mText, "");
    ok = PersistInt(s, "mBorderWidth", c->mBorderWidth, 0) && ok;
    ok = PersistFont(s, "mpFont", c->mpFont) && ok;
    ok = PersistBool(s, "mCenter", c->mCenter, false) && ok;
    // The anchoring is stored by name. Saving writes this string; loading replaces it with the
    // stored one, or with the default name, and then turns it back into a number.
    std::string method = CenterMethodName(c->mCenterMethod);
    ok = PersistString(s, "mCenterMethod", method, CenterMethodName(kCenterCenter)) && ok;
    if (!s.IsSaving())
        c->mCenterMethod = CenterMethodFromName(method);
    ok = PersistBool(s, "mBlink", c->mBlink, false) && ok;
    ok = PersistBool(s, "mBlinkOn", c->mBlinkOn, false) && ok;
    ok = PersistUInt(s, "mBlinkStartTime", c->mBlinkStartTime, 0) && ok;
    ok = PersistUInt(s, "mBlinkRate", c->mBlinkRate, 0) && ok;
    return ok;
}
