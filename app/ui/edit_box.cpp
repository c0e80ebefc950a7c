/*
 * Holds one line of text with two indices into it, the caret and the first character shown, and
 * derives from them the pixel offset mCaretX at which the caret is drawn. Keys, typed characters,
 * the mouse and the clipboard all end in InsertText, DeleteText, SetText or SetCaretPos, which
 * bring the indices back into the text and restart the blink. Caret size, border and the width
 * left for text follow from the font, so UpdateFontMetrics has to run after a font change or a
 * load before positions can be relied on. OnUpdate toggles the caret by time, and Draw paints only
 * the characters that fit from the scroll position on.
 */
#include "app/ui/edit_box.h"

#include "app/ui/ui_paint.h"
#include "app/ui/ui_seams.h"
#include "engine/core/clipboard.h"
#include "engine/core/ui_hooks.h"
#include "engine/display/font.h"
#include "engine/display/font_mgr.h"
#include "platform/os/key_of_char.h"

#include <algorithm>
#include <cctype>
#include <climits>

namespace {
GRuntimeClass* const kEditBoxBases[] = {&Control::sRuntimeClass};

constexpr int kKeyBack = 8;
constexpr int kKeyEnter = 13;
constexpr int kKeyEnd = 35;
constexpr int kKeyHome = 36;
constexpr int kKeyLeft = 37;
constexpr int kKeyRight = 39;
constexpr int kKeyDelete = 46;
constexpr int kKeyC = 67;
constexpr int kKeyV = 86;
constexpr int kKeyX = 88;
constexpr int kModifiers = kButtonShift | kButtonCtrl | kButtonAlt;
// Characters kept beyond the caret when the text scrolls to it.
constexpr int kScrollMargin = 5;

// The cast matters: the character functions of the C library are undefined for negative values
// other than EOF, which a signed char gives for codes above 127.
bool IsWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}
bool IsSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// The system reports a caret that does not blink as the largest unsigned value, which would not
// fit an int; it becomes kNoBlink, and OnUpdate then leaves the caret alone.
int SystemCaretDelay() {
    const unsigned ms = plat::GetCaretBlinkTime();
    return ms > static_cast<unsigned>(INT_MAX) ? SingleLineEditBox::kNoBlink : static_cast<int>(ms);
}

void* MakeSingleLineEditBox() {
    return new SingleLineEditBox(BroadcastTarget::LoadPath{});
}
} // namespace

GRuntimeClass SingleLineEditBox::sRuntimeClass("SingleLineEditBox", 2, sizeof(SingleLineEditBox),
                                               GRuntimeClass::kDefaultOrder, &MakeSingleLineEditBox,
                                               &SingleLineEditBox::PersistMembers, nullptr, 1,
                                               kEditBoxBases, &DeleteInstance<SingleLineEditBox>);

SingleLineEditBox::SingleLineEditBox() {
    sRuntimeClass.AddInstance(this);
    Init();
}

SingleLineEditBox::SingleLineEditBox(const GRect& rect) : Control(rect) {
    sRuntimeClass.AddInstance(this);
    Init();
}

// Skips Init: the members keep their in-class defaults, and AfterLoad does the measuring once the
// saved values are in place.
SingleLineEditBox::SingleLineEditBox(LoadPath path) : Control(path) {
    sRuntimeClass.AddInstance(this);
}

SingleLineEditBox::~SingleLineEditBox() {
    sRuntimeClass.RemoveInstance(this);
}

void SingleLineEditBox::Init() {
    if (FontMgr* fonts = GetFontMgr())
        mFont = fonts->GetFont(nullptr);
    mAutoScroll = true;
    mLimits = kNoLimit;
    mCaretColor = 0;
    mCaretDelay = SystemCaretDelay();
    mCaretVisible = true;
    UpdateFontMetrics();
}

// ---- measuring ----

int SingleLineEditBox::LineHeight() const {
    // A font without height still gives the caret and the rows a pixel.
    return mFont != nullptr ? std::max(mFont->GetGlyphHeight(), 1) : 1;
}

int SingleLineEditBox::LineStep() const {
    return mFont != nullptr ? std::max(mFont->GetLineStep(), 1) : 1;
}

// Can be negative in a box narrower than its two borders; FitCount takes that as no room.
int SingleLineEditBox::InnerWidth() const {
    return mRect.GetSize().cx - 2 * mBorderWidth;
}

int SingleLineEditBox::TextWidth(int start, int count) const {
    if (mFont == nullptr || count <= 0)
        return 0;
    return mFont->GetTextExtent(mText.c_str() + start, count).cx;
}

// A result above 0 also proves that there is a font, which Draw and PlaceCaretAt rely on before
// they use mFont.
int SingleLineEditBox::FitCount(const char* text, int length, int width) const {
    if (mFont == nullptr || length <= 0 || width <= 0)
        return 0;
    int count = 0;
    mFont->MeasureText(nullptr, &count, width, text, length);
    return std::clamp(count, 0, length);
}

bool SingleLineEditBox::HasGlyph(int character) const {
    // Control characters never count as typed text, even where the font would stand its
    // default glyph in for them (Backspace and Enter also arrive as characters).
    if (character < 0x20 || character == 0x7F || character > 0xFF || mFont == nullptr)
        return false;
    return mFont->GetGlyphIndex(static_cast<unsigned char>(character)) != Font::kNoGlyph;
}

// Without the cast a signed char above 127 would arrive negative, fail the range test in HasGlyph
// and be turned into a space even where the font has a glyph for it.
char SingleLineEditBox::SanitizedChar(char c) const {
    return HasGlyph(static_cast<unsigned char>(c)) ? c : ' ';
}

// Replaces characters in place, so the length never changes, and reports a single span from the
// first to the last one replaced. In "a\tb\nc" the characters at 1 and 3 become spaces, and
// TextEdited gets index 1 with 3 removed and 3 inserted.
void SingleLineEditBox::Sanitize(int index, int count) {
    index = std::clamp(index, 0, Length());
    count = std::clamp(count, 0, Length() - index);
    int first = -1;
    int last = -1;
    for (int i = index; i < index + count; ++i) {
        char& c = mText[static_cast<std::size_t>(i)];
        const char sanitized = SanitizedChar(c);
        if (sanitized != c) {
            c = sanitized;
            first = first < 0 ? i : first;
            last = i;
        }
    }
    if (first >= 0)
        TextEdited(first, last - first + 1, last - first + 1);
}

// Cuts from the end only; kNoLimit and kFitBox leave the text alone here. With a limit of 5, a
// text of 8 characters is reported as 3 removed at index 5.
void SingleLineEditBox::KeepWhatFits() {
    const int before = Length();
    if (mLimits == kMaxChars)
        mText.resize(std::min(mText.size(), static_cast<std::size_t>(std::max(mMaxChars, 0))));
    else if (mLimits == kFitWidth)
        mText.resize(static_cast<std::size_t>(FitCount(mText.c_str(), Length(), InnerWidth())));
    if (Length() < before)
        TextEdited(Length(), before - Length(), 0);
}

void SingleLineEditBox::KeepMaxLength() {
    if (Length() > kMaxLength) {
        TextEdited(kMaxLength, Length() - kMaxLength, 0);
        mText.resize(static_cast<std::size_t>(kMaxLength));
    }
}

// The order counts: replacing characters changes widths, and the border must be known before
// InnerWidth can decide what fits. A glyph height of 12 gives a caret 2 wide and a border of 1; a
// height of 5 gives a caret 1 wide and no border.
void SingleLineEditBox::UpdateFontMetrics() {
    Sanitize(0, Length());
    const int height = LineHeight();
    mCaretSize = GSize(std::max(height / 6, 1), height);
    mBorderWidth = mCaretSize.cx / 2;
    if (mLimits == kFitWidth)
        KeepWhatFits();
    // The caret is measured from the scroll position on: both must lie inside the text first
    // (a loaded box brings the saved ones, which nothing has checked yet).
    KeepIndicesInText();
    UpdateCaretPosition();
    Invalidate();
}

// The length is capped first so that an overlong loaded text is not measured. ClampPositions comes
// last because it may scroll to the caret, which needs the new metrics.
void SingleLineEditBox::AfterLoad() {
    KeepMaxLength();
    UpdateFontMetrics();
    ClampPositions();
}

// ---- text ----

void SingleLineEditBox::SetText(const std::string& text) {
    // Setting an equal text leaves the modified flag and the scroll position as they are and only
    // restarts the blink. A different text keeps the caret at its old index, pulled back to the
    // end if the new text is shorter.
    if (text != mText) {
        SetModified(true);
        const int before = Length();
        mText = text;
        TextEdited(0, before, Length());
        KeepMaxLength();
        Sanitize(0, Length());
        KeepWhatFits();
        ClampPositions();
        Invalidate();
    }
    ResetBlink();
}

int SingleLineEditBox::InsertText(int index, const std::string& text) {
    if (text.empty())
        return 0;
    // An index outside the text is moved to the nearer end, not refused.
    index = std::clamp(index, 0, Length());
    std::string add = text;
    for (char& c : add)
        c = SanitizedChar(c);
    int n = static_cast<int>(add.size());
    // A character or width limit takes the part that still fits: with a limit of 10 and 8
    // characters present, inserting 5 puts in the first 2. A full box gives 0 or less and is
    // caught below.
    if (mLimits == kMaxChars)
        n = std::min(n, mMaxChars - Length());
    else if (mLimits == kFitWidth)
        n = FitCount(add.c_str(), n, InnerWidth() - TextWidth(0, Length()));
    // Comparing with the room left, not with the sum of both lengths, keeps the addition from
    // overflowing.
    if (n <= 0 || n > kMaxLength - Length())
        return 0;
    mText.insert(static_cast<std::size_t>(index), add, 0, static_cast<std::size_t>(n));
    TextEdited(index, 0, n);
    Invalidate();
    SetModified(true);
    ResetBlink();
    return n;
}

void SingleLineEditBox::DeleteText(int index, int count) {
    index = std::clamp(index, 0, Length());
    if (count <= 0)
        return;
    // Taking the count against what follows index avoids index + count, which could overflow for a
    // huge count.
    count = std::min(count, Length() - index);
    if (count <= 0)
        return;
    // The caret index is not shifted for characters removed before it; a caller that needs that
    // moves the caret itself, as Backspace does.
    mText.erase(static_cast<std::size_t>(index), static_cast<std::size_t>(count));
    TextEdited(index, count, 0);
    Invalidate();
    SetModified(true);
    // A caret or scroll position past the new end would be measured from outside the text.
    KeepIndicesInText();
    UpdateCaretPosition();
    ResetBlink();
}

void SingleLineEditBox::Clear() {
    SetText("");
}

void SingleLineEditBox::SetModified(bool modified) {
    mModified = modified;
}

void SingleLineEditBox::ClearModified() {
    SetModified(false);
}

void SingleLineEditBox::SetFont(Font* font) {
    if (font == mFont)
        return;
    // Metrics come before the kFitBox cut, as what fits depends on the new font's line sizes.
    mFont = font;
    UpdateFontMetrics();
    // Another font's lines take other room: a text limited to the box keeps to it. (A load lays
    // its text out without this, as the box it fitted may not be read back yet.)
    if (mLimits == kFitBox) {
        KeepWhatFits();
        ClampPositions();
    }
}

// Only lifts the limit; characters cut earlier do not come back.
void SingleLineEditBox::ClearLimits() {
    mLimits = kNoLimit;
    mMaxChars = 0;
}

// Takes effect on entering this mode: while it is already on, another count is ignored until
// ClearLimits or LimitToWidth has switched it off.
void SingleLineEditBox::SetMaxChars(int count) {
    if (mLimits == kMaxChars)
        return;
    mLimits = kMaxChars;
    mMaxChars = std::max(count, 0);
    KeepWhatFits();
    ClampPositions();
    Invalidate();
}

void SingleLineEditBox::LimitToWidth() {
    if (mLimits == kFitWidth)
        return;
    mLimits = kFitWidth;
    mMaxChars = 0;
    KeepWhatFits();
    ClampPositions();
    Invalidate();
}

// ---- caret and scrolling ----

void SingleLineEditBox::KeepIndicesInText() {
    mScrollPos = std::clamp(mScrollPos, 0, Length());
    mCaretPos = std::clamp(mCaretPos, 0, Length());
}

// Indices first, since UpdateCaretPosition reads the text from mScrollPos on; scrolling last,
// since it needs the fresh mCaretX.
void SingleLineEditBox::ClampPositions() {
    KeepIndicesInText();
    UpdateCaretPosition();
    if (mAutoScroll)
        ScrollToCaret();
}

// The -1 makes the next OnUpdate start a full interval, so the caret stays solid while the user
// types or moves it.
void SingleLineEditBox::ResetBlink() {
    mCaretNextTime = -1;
    mCaretVisible = true;
    InvalidateCaret(false);
}

GRect SingleLineEditBox::CaretRect() const {
    return GRect(GPoint(mRect.left + mCaretX, mRect.top + CaretY()), mCaretSize);
}

// Without force, a caret that is currently hidden needs no repaint. A blink or a move passes true
// because the area must be redrawn whichever state it was in.
void SingleLineEditBox::InvalidateCaret(bool force) {
    if (!force && !(mCaretVisible && mVisible))
        return;
    if (mCaretX >= 0)
        UIHooks().InvalidateRect(CaretRect());
}

void SingleLineEditBox::CaretMoved(int oldX, int oldY) {
    if (oldX == mCaretX && oldY == CaretY())
        return;
    if (oldX >= 0)
        UIHooks().InvalidateRect(GRect(GPoint(mRect.left + oldX, mRect.top + oldY), mCaretSize));
    InvalidateCaret(true);
}

// Tests against the whole box width, borders included, whereas the text is fitted to InnerWidth.
bool SingleLineEditBox::IsCaretInView() {
    return mCaretX >= 0 && mCaretX + mCaretSize.cx <= mRect.GetSize().cx;
}

// Sets mCaretX to -1 when the caret lies before the scroll position or beyond the last character
// that fits. Text starts one border in, so with a border of 1 and a caret 2 wide, 30 pixels of
// text end at 31 and the caret covers 29 to 31.
void SingleLineEditBox::UpdateCaretPosition() {
    const int oldX = mCaretX;
    if (mCaretPos < mScrollPos) {
        mCaretX = -1;
    } else if (mCaretPos == mScrollPos) {
        mCaretX = 0;
    } else {
        const int shown = mCaretPos - mScrollPos;
        const char* from = mText.c_str() + mScrollPos;
        mCaretX = shown <= FitCount(from, Length() - mScrollPos, InnerWidth())
                      ? TextWidth(mScrollPos, shown) - mBorderWidth
                      : -1;
    }
    CaretMoved(oldX, CaretY());
}

// Does nothing while the caret is visible, so the text does not jump on each move. It calls
// SetScrollPos, which never calls back here, so the two cannot recurse.
void SingleLineEditBox::ScrollToCaret() {
    if (IsCaretInView())
        return;
    if (mCaretPos < mScrollPos) {
        SetScrollPos(mCaretPos - kScrollMargin);
    } else {
        const int last = std::min(mCaretPos + kScrollMargin, Length());
        int fit = 0;
        // Walks back from the margin behind the caret, counting the glyphs that fill the box. With
        // caret and length both 30 and 20 glyphs fitting, the scroll position becomes 30 - 20 + 5
        // = 15, which leaves room for about five more characters before the next scroll.
        for (int width = 0; mFont != nullptr && fit < last; ++fit) {
            const unsigned char c = static_cast<unsigned char>(mText[last - fit - 1]);
            width += mFont->GetGlyphWidth(mFont->GetGlyphIndex(c)) +
                     (fit > 0 ? mFont->GetCharExtra() : 0);
            if (width > InnerWidth())
                break;
        }
        SetScrollPos(last - fit + kScrollMargin);
    }
    // A box narrower than the margins: the caret becomes the last character shown, and in a
    // box narrower than that the first.
    if (!IsCaretInView()) {
        int back = 0;
        while (back < mCaretPos && TextWidth(mCaretPos - back - 1, back + 1) <= InnerWidth())
            ++back;
        SetScrollPos(mCaretPos - back);
        if (!IsCaretInView())
            SetScrollPos(mCaretPos);
    }
}

// Leaves the caret index alone, so scrolling can take the caret out of view.
void SingleLineEditBox::SetScrollPos(int index) {
    index = std::clamp(index, 0, Length());
    if (index != mScrollPos) {
        mScrollPos = index;
        UpdateCaretPosition();
        Invalidate();
    }
    ResetBlink();
}

// Accepts an index outside the text and clamps it; PlaceCaretAt depends on this at both ends.
void SingleLineEditBox::SetCaretPos(int index) {
    index = std::clamp(index, 0, Length());
    if (index != mCaretPos) {
        mCaretPos = index;
        UpdateCaretPosition();
    }
    if (mAutoScroll)
        ScrollToCaret();
    ResetBlink();
}

void SingleLineEditBox::SetAutoScroll(bool on) {
    mAutoScroll = on;
    if (on)
        ScrollToCaret();
}

void SingleLineEditBox::SetCaretColor(std::uint32_t color) {
    if (color == mCaretColor)
        return;
    mCaretColor = color;
    InvalidateCaret(false);
}

// Points above or below the text line are ignored. Points left or right of the text area aim
// kScrollMargin characters beyond what is shown, so dragging out of the box scrolls it when
// auto-scroll is on.
void SingleLineEditBox::PlaceCaretAt(GPoint point) {
    const int areaLeft = mRect.left + mBorderWidth;
    const int areaRight = mRect.right - mBorderWidth;
    const int areaBottom = std::min(mRect.top + LineHeight(), mRect.bottom);
    if (point.y < mRect.top || point.y >= areaBottom)
        return;
    const char* from = mText.c_str() + mScrollPos;
    const int rest = Length() - mScrollPos;
    int caret = mCaretPos;
    if (point.x < areaLeft) {
        caret = mScrollPos - kScrollMargin;
    } else if (point.x >= areaRight) {
        caret = mScrollPos + FitCount(from, rest, InnerWidth()) + kScrollMargin;
    } else {
        const int shown = FitCount(from, rest, InnerWidth());
        // Nothing shown may also mean no font, and the glyph lookup below needs one.
        if (shown == 0)
            return;
        const int distance = point.x - areaLeft;
        const int n = FitCount(from, rest, distance);
        caret = std::max(mScrollPos + n, 0);
        // What remains after the whole glyphs picks the nearer side of the next one. With glyphs 8
        // wide and no extra spacing, a distance of 21 gives n = 2 and 5 left over; 5 is more than
        // 4, so the caret goes behind the third glyph. A distance of 19 leaves 3, and it stays
        // behind the second.
        const int left = distance - TextWidth(mScrollPos, n);
        if (n >= shown) {
            ++caret;
        } else {
            const unsigned char next = static_cast<unsigned char>(from[n]);
            if (mFont->GetGlyphWidth(mFont->GetGlyphIndex(next)) / 2 < left)
                ++caret;
        }
    }
    SetCaretPos(caret);
}

// ---- words and clipboard ----

int SingleLineEditBox::WordTarget(int direction) const {
    // Letters and digits form one kind of run, other non-space characters a second. In "foo, bar"
    // going forward stops at 3, 5 and 8, as spaces after a run are skipped too; going back from 8
    // stops at 5, 3 and 0.
    const int length = Length();
    int i = mCaretPos;
    if (direction >= 0) {
        if (i < length && IsWordChar(mText[i])) {
            while (i < length && IsWordChar(mText[i]))
                ++i;
        } else {
            while (i < length && !IsWordChar(mText[i]) && !IsSpace(mText[i]))
                ++i;
        }
        while (i < length && IsSpace(mText[i]))
            ++i;
        return i;
    }
    while (i > 0 && IsSpace(mText[i - 1]))
        --i;
    if (i > 0 && IsWordChar(mText[i - 1])) {
        while (i > 0 && IsWordChar(mText[i - 1]))
            --i;
    } else {
        while (i > 0 && !IsWordChar(mText[i - 1]) && !IsSpace(mText[i - 1]))
            --i;
    }
    return i;
}

void SingleLineEditBox::MoveWord(int direction) {
    SetCaretPos(WordTarget(direction));
}

void SingleLineEditBox::Copy() {
    GClipboard clipboard;
    if (clipboard.Open())
        clipboard.SetText(mText.c_str(), Length());
}

void SingleLineEditBox::Cut() {
    Copy();
    Clear();
}

void SingleLineEditBox::Paste() {
    GClipboard clipboard;
    if (!clipboard.Open())
        return;
    const std::string text = clipboard.GetText();
    // Closed before the insertion, so the clipboard is not held while the text is edited and drawn
    // areas are invalidated.
    clipboard.Close();
    const int n = InsertText(mCaretPos, text);
    // Moves by what actually went in, which a limit can make less than the pasted length, or 0.
    SetCaretPos(mCaretPos + n);
}

// ---- events ----

void SingleLineEditBox::OnUpdate(int time) {
    if (mCaretDelay <= 0)
        return;
    // The first update after a reset only sets the deadline.
    if (mCaretNextTime == -1) {
        mCaretNextTime = time + mCaretDelay;
        return;
    }
    if (time < mCaretNextTime)
        return;
    InvalidateCaret(true);
    mCaretVisible = !mCaretVisible;
    // After a long gap the missed blinks are dropped. With a delay of 500 and a deadline of 1000,
    // an update at 1010 sets 1500, while one at 3000 sets 3000 instead of a time already past.
    mCaretNextTime = std::max(mCaretNextTime + mCaretDelay, time);
}

bool SingleLineEditBox::OnLButtonDown(GPoint point) {
    if (!mVisible)
        return false;
    // With the capture held, OnMouseOver makes the caret follow the pointer until the button is
    // released.
    CaptureMouse(this);
    PlaceCaretAt(point);
    return true;
}

bool SingleLineEditBox::OnMouseOver(GPoint point) {
    if (mVisible && HasMouseCapture(this))
        PlaceCaretAt(point);
    return true;
}

bool SingleLineEditBox::OnLButtonUp(GPoint) {
    if (HasMouseCapture(this))
        ReleaseMouseCaptureOf(this);
    return true;
}

// Modifiers are compared exactly, so Ctrl+Shift+C does not copy and Shift+Left does not move the
// caret. A true result means that the box has used the key.
bool SingleLineEditBox::OnKeyDown(int key, int flags) {
    const int modifiers = flags & kModifiers;
    if (modifiers == kButtonCtrl) {
        switch (key) {
        case kKeyLeft:
            MoveWord(-1);
            return true;
        case kKeyRight:
            MoveWord(1);
            return true;
        case kKeyC:
            Copy();
            return true;
        case kKeyV:
            Paste();
            return true;
        case kKeyX:
            Cut();
            return true;
        default:
            break;
        }
    }
    if (modifiers == 0) {
        switch (key) {
        case kKeyBack:
            if (mCaretPos > 0) {
                // The caret steps back first, because DeleteText removes the character at the
                // index and leaves the caret where it is: from 5 it goes to 4, and character 4 is
                // deleted.
                SetCaretPos(mCaretPos - 1);
                DeleteText(mCaretPos, 1);
            }
            return true;
        case kKeyEnter:
            OnEnter();
            return true;
        case kKeyEnd:
            SetCaretPos(Length());
            return true;
        case kKeyHome:
            SetCaretPos(0);
            return true;
        case kKeyLeft:
            SetCaretPos(std::max(mCaretPos - 1, 0));
            return true;
        case kKeyRight:
            SetCaretPos(std::min(mCaretPos + 1, Length()));
            return true;
        case kKeyDelete:
            if (mCaretPos < Length())
                DeleteText(mCaretPos, 1);
            return true;
        default:
            break;
        }
    }
    // Typing keys stop here; their characters come through OnChar.
    if ((flags & (kButtonCtrl | kButtonAlt)) != 0 || key < 0)
        return false;
    // A key without a character maps to 0 and a dead key has the top bit set; HasGlyph rejects
    // both, so such keys are left to others.
    return HasGlyph(
        static_cast<int>(plat::MapVirtualKey(static_cast<unsigned>(key), plat::MAPVK_VK_TO_CHAR)));
}

// A character that has no glyph or that a limit refuses is still reported as handled; with 0
// inserted the caret stays put.
bool SingleLineEditBox::OnChar(int character, int) {
    if (HasGlyph(character)) {
        const int n = InsertText(mCaretPos, std::string(1, static_cast<char>(character)));
        SetCaretPos(mCaretPos + n);
    }
    return true;
}

void SingleLineEditBox::Draw(std::uint32_t target, const GRegion* clip) {
    if (!mVisible)
        return;
    const char* from = mText.c_str() + mScrollPos;
    const int shown = FitCount(from, Length() - mScrollPos, InnerWidth());
    const bool caret = mCaretVisible && IsCaretInView();
    // Text and caret are painted once per clip rectangle. The text is passed whole with the
    // rectangle as its clip, while the caret is cut to the overlap by hand because FillColor is
    // given only an area.
    for (const GRect& r : ClipRects(clip, mRect)) {
        if (shown > 0)
            mFont->DrawText(target, GPoint(mRect.left + mBorderWidth, mRect.top), kFontAnchorTop,
                            from, shown, &r, nullptr);
        GRect part;
        if (caret && part.Intersect(CaretRect(), r))
            FillColor(target, mCaretColor, part, 1.0f);
    }
}
