/*
 * Lays text out over several lines and keeps the caret, keys, clicks, insertions and drawing in
 * step with that layout. Wrap fills mBreakOffsets and mNumLines, which LineEnd, LineStart and
 * CaretLine read, so the text must be wrapped before they are asked. Edits are reported through
 * TextEdited, which gathers them into one changed range in mWrapMemo; the next Wrap lays out that
 * part again and moves the lines after it. A box limited by LimitToBox also trims its text and
 * cuts insertions down to what its lines have room for.
 */
#include "app/ui/edit_box_multi.h"

#include "app/ui/ui_paint.h"
#include "engine/display/font.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {
GRuntimeClass* const kEditBoxMultiBases[] = {&SingleLineEditBox::sRuntimeClass};
constexpr int kKeyEnd = 35;
constexpr int kKeyHome = 36;
constexpr int kKeyUp = 38;
constexpr int kKeyDown = 40;
constexpr int kModifiers = kButtonShift | kButtonCtrl | kButtonAlt;

void* MakeMultiLineEditBox() {
    return new MultiLineEditBox(BroadcastTarget::LoadPath{});
}
} // namespace

// A factory for owners that hold a note through a pointer and claim it after a load.
GRuntimeClass MultiLineEditBox::sRuntimeClass("MultiLineEditBox", 4, sizeof(MultiLineEditBox),
                                              GRuntimeClass::kDefaultOrder, &MakeMultiLineEditBox,
                                              &MultiLineEditBox::PersistMembers, nullptr, 1,
                                              kEditBoxMultiBases,
                                              &DeleteInstance<MultiLineEditBox>);

MultiLineEditBox::MultiLineEditBox() {
    sRuntimeClass.AddInstance(this);
    mAutoScroll = false;
}

MultiLineEditBox::MultiLineEditBox(const GRect& rect) : SingleLineEditBox(rect) {
    sRuntimeClass.AddInstance(this);
    mAutoScroll = false;
}

MultiLineEditBox::MultiLineEditBox(LoadPath path) : SingleLineEditBox(path) {
    // mAutoScroll is left alone here, since the base class's saved members carry it.
    sRuntimeClass.AddInstance(this);
}

MultiLineEditBox::~MultiLineEditBox() {
    sRuntimeClass.RemoveInstance(this);
}

void MultiLineEditBox::AfterLoad() {
    // The memo describes the text from before the load, so it is dropped before the base class's
    // step, and a wrap made from there starts from the loaded text.
    mWordWrapDirty = true;
    mWrapMemo.valid = false;
    mWrapMemo.edited = false;
    SingleLineEditBox::AfterLoad();
}

char MultiLineEditBox::SanitizedChar(char c) const {
    return c == '\n' ? c : SingleLineEditBox::SanitizedChar(c);
}

void MultiLineEditBox::SetModified(bool modified) {
    SingleLineEditBox::SetModified(modified);
    mWordWrapDirty = true;
}

int MultiLineEditBox::BoxLines() const {
    // Forgives one missing pixel: at a line step of 20, a height of 59 gives 60 / 20 = 3 lines and
    // 58 gives 2. A box lower than one line still counts as one.
    return std::max((mRect.GetSize().cy + 1) / LineStep(), 1);
}

void MultiLineEditBox::TextEdited(int index, int removed, int inserted) {
    WrapMemo& memo = mWrapMemo;
    if (!memo.valid)
        return;
    if (!memo.edited) {
        memo.edited = true;
        memo.from = index;
        memo.tail = index + inserted;
        memo.shift = inserted - removed;
        return;
    }
    // Before this edit the text from `tail` on was the wrapped one moved; this edit moves what
    // follows it on by inserted - removed.
    memo.from = std::min(memo.from, index);
    // For example, inserting one character at 10 notes from 10, tail 11, shift 1; removing one at
    // 5 then gives from 5, tail max(5, 11 - 1) = 10 and shift 0.
    memo.tail = std::max(index + inserted, memo.tail + inserted - removed);
    memo.shift += inserted - removed;
}

// Even a forced call goes through the memo: with the same font and width and no noted edit it
// changes nothing. A change of mText must therefore reach TextEdited, or the old lines would
// stand.
void MultiLineEditBox::Wrap(bool force) {
    if (mText.empty()) {
        // Empty text counts as no lines, so Draw paints no row and PlaceCaretAt finds none to
        // click, while CaretLine still gives 0. Returning here also lets ShowLines rely on a last
        // character.
        mNumLines = 0;
        mBreakOffsets.clear();
        mWordWrapDirty = false;
        mWrapMemo.valid = false;
        return;
    }
    if (!mWordWrapDirty && !force)
        return;
    mWordWrapDirty = false;
    const int width = mRect.GetSize().cx;
    WrapMemo& memo = mWrapMemo;
    if (memo.valid && memo.font == mFont && memo.width == width) {
        if (memo.edited)
            LayOutEdit(width);
        return;
    }
    if (mFont != nullptr && LayOutWhole(width))
        return;
    memo.valid = false;
    std::array<int, kMaxLines> ends{};
    int lines = 1;
    // Without a font the whole text stands as one line.
    ends[0] = Length();
    if (mFont != nullptr)
        lines = mFont->WrapText(ends.data(), nullptr, kMaxLines, " \t-/", width, mText.c_str(),
                                Length());
    mBreakOffsets.assign(ends.begin(), ends.begin() + std::clamp(lines, 0, kMaxLines));
    // A final line feed opens an empty line that has no break offset of its own, so it is added to
    // the count.
    mNumLines = std::max(lines, 1) + (mText.back() == '\n' ? 1 : 0);
}

bool MultiLineEditBox::LayOutWhole(int width) {
    WrapMemo& memo = mWrapMemo;
    // Stays invalid until every line is in, so a false return sends Wrap on to its own full
    // layout.
    memo.valid = false;
    // A NUL would end the text early for the wrap: such a text is laid out whole each time.
    if (std::memchr(mText.data(), 0, mText.size()) != nullptr)
        return false;
    const Font::WrapTables tables = mFont->MakeWrapTables(" \t-/");
    const char* text = mText.c_str();
    const int end = Length();
    memo.lines.clear();
    for (int pos = 0; pos < end;) {
        memo.lines.push_back(mFont->WrapLine(tables, width, text, pos, end));
        pos = memo.lines.back().next;
    }
    memo.valid = true;
    memo.font = mFont;
    memo.width = width;
    memo.stopsRise = mFont->WrapStopsRise();
    memo.edited = false;
    mBreakOffsets.clear();
    ShowLines(0);
    return true;
}

void MultiLineEditBox::LayOutEdit(int width) {
    WrapMemo& memo = mWrapMemo;
    std::vector<Font::WrappedLine>& lines = memo.lines;
    const int end = Length();
    memo.edited = false;
    const int from = std::clamp(memo.from, 0, end);
    const int tail = std::clamp(memo.tail, from, end);
    if (std::memchr(mText.data() + from, 0, static_cast<std::size_t>(tail - from)) != nullptr) {
        LayOutWhole(width);
        return;
    }
    // The lines that stopped looking before the first changed character stay as they were.
    const auto first =
        memo.stopsRise
            ? std::partition_point(lines.begin(), lines.end(),
                                   [from](const Font::WrappedLine& l) { return l.stop < from; })
            : std::find_if(lines.begin(), lines.end(),
                           [from](const Font::WrappedLine& l) { return l.stop >= from; });
    // Lines before this index are kept untouched; the first one laid out again starts where the
    // last kept one ends.
    const std::size_t kept = static_cast<std::size_t>(first - lines.begin());
    // Lines are laid out again until one starts, past the edits, where one of the old lines
    // started in the old text: from there on the old lines hold, moved.
    std::vector<Font::WrappedLine> laid;
    std::size_t old = kept;
    std::size_t resume = lines.size();
    int pos = kept == 0 ? 0 : lines[kept - 1].next;
    const Font::WrapTables tables = mFont->MakeWrapTables(" \t-/");
    const char* text = mText.c_str();
    while (pos < end) {
        if (pos >= tail) {
            const int was = pos - memo.shift;
            while (old < lines.size() && (old == 0 ? 0 : lines[old - 1].next) < was)
                ++old;
            if (old < lines.size() && (old == 0 ? 0 : lines[old - 1].next) == was) {
                resume = old;
                break;
            }
        }
        laid.push_back(mFont->WrapLine(tables, width, text, pos, end));
        pos = laid.back().next;
    }
    for (std::size_t i = resume; i < lines.size(); ++i) {
        lines[i].next += memo.shift;
        lines[i].stop += memo.shift;
    }
    // The erase comes before the insert, so both can use the same index. If no old line matched,
    // resume is still the old count and everything after the kept lines is replaced.
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(kept),
                lines.begin() + static_cast<std::ptrdiff_t>(resume));
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(kept), laid.begin(), laid.end());
    ShowLines(kept);
}

void MultiLineEditBox::ShowLines(std::size_t from) {
    const std::vector<Font::WrappedLine>& lines = mWrapMemo.lines;
    // Only the first kMaxLines ends are shown, though mNumLines counts all lines; LineEnd then
    // makes the line after the last shown one run to the end of the text.
    const std::size_t shown = std::min(lines.size(), static_cast<std::size_t>(kMaxLines));
    mBreakOffsets.resize(shown);
    for (std::size_t i = from; i < shown; ++i)
        mBreakOffsets[i] = lines[i].next;
    mNumLines = std::max(static_cast<int>(lines.size()), 1) + (mText.back() == '\n' ? 1 : 0);
}

int MultiLineEditBox::LineEnd(int line) const {
    // Lines past those laid out, and the empty line after a final line feed, end with the text.
    if (line < 0 || line >= static_cast<int>(mBreakOffsets.size()))
        return Length();
    return std::clamp(mBreakOffsets[static_cast<std::size_t>(line)], 0, Length());
}

int MultiLineEditBox::LineStart(int line) const {
    // Taking the smaller of the two ends keeps a start from passing its own line's end, so callers
    // never get a negative length from end - start.
    return line <= 0 ? 0 : std::min(LineEnd(line - 1), LineEnd(line));
}

int MultiLineEditBox::LineEndBeforeBreak(int line) const {
    const int end = LineEnd(line);
    if (line >= mNumLines - 1 || end <= LineStart(line))
        return end;
    return end - 1;
}

int MultiLineEditBox::CaretLine() const {
    // The first line ending past the caret: line ends only grow (every line takes a
    // character), so halving the range finds it.
    int low = 0;
    // The last line is the answer when no earlier one ends past the caret, which is how a caret at
    // the very end of the text is placed.
    int high = std::max(mNumLines - 1, 0);
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (LineEnd(middle) > mCaretPos)
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

bool MultiLineEditBox::IsCaretInView() {
    return SingleLineEditBox::IsCaretInView() && mCaretY <= mRect.GetSize().cy;
}

void MultiLineEditBox::UpdateCaretPosition() {
    Wrap(true);
    const int oldX = mCaretX;
    const int oldY = mCaretY;
    if (mCaretPos < mScrollPos) {
        // -1 marks a caret that is not shown; it is set here for one before the scroll position,
        // and below for one that lands out of view.
        mCaretX = -1;
    } else if (mCaretPos == mScrollPos) {
        mCaretX = 0;
        mCaretY = 0;
    } else {
        const int line = CaretLine();
        const int start = LineStart(line);
        mCaretY = LineStep() * line;
        mCaretX =
            mCaretPos == start && line > 0 ? 0 : TextWidth(start, mCaretPos - start) - mBorderWidth;
    }
    if (mCaretX != oldX || mCaretY != oldY) {
        // CaretMoved gets the old place and must run while the new one is still in mCaretX, before
        // an out-of-view caret is marked with -1.
        CaretMoved(oldX, oldY);
        if (!IsCaretInView())
            mCaretX = -1;
    }
}

void MultiLineEditBox::LimitToBox() {
    if (mLimits == kFitBox)
        return;
    mLimits = kFitBox;
    mMaxChars = 0;
    KeepWhatFits();
    ClampPositions();
    Invalidate();
}

void MultiLineEditBox::KeepWhatFits() {
    if (mLimits != kFitBox) {
        SingleLineEditBox::KeepWhatFits();
        return;
    }
    Wrap(true);
    const int room = BoxLines();
    if (mNumLines <= room)
        return;
    // The lines past the box go, with the break that led to them.
    int cut = LineEnd(room - 1);
    // A kept final feed would open one more line. With room for two lines, "a\nb\nc" has its
    // second line end at 4; the feed at 3 goes too, leaving "a\nb".
    if (cut > 0 && mText[static_cast<std::size_t>(cut - 1)] == '\n')
        --cut;
    // Reported before the resize, because the removed count needs the old length.
    TextEdited(cut, Length() - cut, 0);
    mText.resize(static_cast<std::size_t>(cut));
    mWordWrapDirty = true;
    Wrap(true);
}

// Returns how many characters went in. With a line to spare the text goes straight to InsertInBox;
// in a full box it is first cut to the width left on the caret's line, and a leading line feed is
// refused outright.
int MultiLineEditBox::InsertText(int index, const std::string& text) {
    if (mLimits != kFitBox || text.empty())
        return SingleLineEditBox::InsertText(index, text);
    Wrap(false);
    if (mNumLines < BoxLines())
        return InsertInBox(index, text);
    if (text.front() == '\n')
        return 0;
    const int line = CaretLine();
    const int start = LineStart(line);
    // The caret is on the empty line after a final feed, which has its whole width free, so
    // InsertInBox alone decides how much fits.
    if (start == Length() && line > 0)
        return InsertInBox(index, text);
    std::string add = text;
    for (char& c : add)
        c = SanitizedChar(c);
    const int space = InnerWidth() - TextWidth(start, LineEndBeforeBreak(line) - start);
    const int n = FitCount(add.c_str(), static_cast<int>(add.size()), space);
    if (n <= 0)
        return 0;
    // The part that fits stops at its first line break: a new line has no room.
    const std::size_t feed = add.find('\n');
    const int take = feed == std::string::npos ? n : std::min(n, static_cast<int>(feed));
    // The room is the caret's line's; an insertion elsewhere is held to the box as well.
    return take > 0 ? InsertInBox(index, add.substr(0, static_cast<std::size_t>(take))) : 0;
}

// Inserts everything first, then, if the lines run over, searches by halving for the longest start
// that fits.
int MultiLineEditBox::InsertInBox(int index, const std::string& text) {
    // A text that already ran past the foot (a narrower box, a saved text) may keep its lines.
    const int room = std::max(BoxLines(), mNumLines);
    const bool wasModified = mModified;
    const int inserted = SingleLineEditBox::InsertText(index, text);
    if (inserted <= 0)
        return inserted;
    index = std::clamp(index, 0, Length() - inserted);
    // Read back from the text rather than from the argument, so that putting characters back
    // restores the ones that actually went in.
    const std::string added =
        mText.substr(static_cast<std::size_t>(index), static_cast<std::size_t>(inserted));
    auto fits = [&] {
        Wrap(false);
        return mNumLines <= room;
    };
    if (fits())
        return inserted;
    // Keeps `count` of the added characters in the text.
    int held = inserted;
    auto hold = [&](int count) {
        if (count < held) {
            mText.erase(static_cast<std::size_t>(index + count),
                        static_cast<std::size_t>(held - count));
            // Each change made here is reported, since fits() wraps through the memo and would
            // otherwise count the lines of an earlier trial.
            TextEdited(index + count, held - count, 0);
        } else if (count > held) {
            mText.insert(static_cast<std::size_t>(index + held), added,
                         static_cast<std::size_t>(held), static_cast<std::size_t>(count - held));
            TextEdited(index + held, 0, count - held);
        }
        held = count;
        mWordWrapDirty = true;
    };
    // None of it fits for certain (the text before it fitted); all of it does not.
    int low = 0;
    int high = inserted;
    // With 8 characters of which 5 fit, it tries 4 (fits), 6 (too many) and 5 (fits), and ends
    // with low 5 and high 6. The last trial may be one that failed, so hold(low) follows.
    while (high - low > 1) {
        const int middle = low + (high - low) / 2;
        hold(middle);
        (fits() ? low : high) = middle;
    }
    hold(low);
    Wrap(false);
    if (low == 0)
        SetModified(wasModified);
    return low;
}

void MultiLineEditBox::OnEnter() {
    const int n = InsertText(mCaretPos, "\n");
    // A refused feed returns 0 and leaves the caret where it is.
    SetCaretPos(mCaretPos + n);
}

void MultiLineEditBox::PlaceCaretAt(GPoint point) {
    Wrap(false);
    if (point.y < mRect.top || point.y >= mRect.bottom)
        return;
    const int line = (point.y - mRect.top) / LineStep();
    if (line >= mNumLines)
        return;
    const int start = LineStart(line);
    const int end = LineEndBeforeBreak(line);
    const int areaLeft = mRect.left + mBorderWidth;
    if (point.x < areaLeft) {
        SetCaretPos(std::max(mScrollPos - 5, 0) + start);
        return;
    }
    const int distance = point.x - areaLeft;
    const int n = FitCount(mText.c_str() + start, end - start, distance);
    int caret = start + n;
    if (n >= end - start) {
        caret = end;
    } else {
        const int left = distance - TextWidth(start, n);
        const unsigned char next =
            static_cast<unsigned char>(mText[static_cast<std::size_t>(caret)]);
        // A click past the middle of a glyph puts the caret after it: on one 10 wide, 6 pixels in
        // goes after and 5 stays before.
        if (HasGlyph(next) && mFont->GetGlyphWidth(mFont->GetGlyphIndex(next)) / 2 < left)
            ++caret;
    }
    SetCaretPos(caret);
}

void MultiLineEditBox::MoveToLine(int line) {
    const int start = LineStart(line);
    const int end = LineEndBeforeBreak(line);
    // The text's x under the caret: the caret stands a border's width left of it.
    const int x = mCaretX + mBorderWidth;
    // The column is matched by pixels, not by character count, and is taken from the caret's
    // present place on every move.
    const int n = x < 1 ? 0 : FitCount(mText.c_str() + start, end - start, x);
    SetCaretPos(std::min(start + n, end));
}

bool MultiLineEditBox::OnKeyDown(int key, int flags) {
    if ((flags & kModifiers) == 0) {
        Wrap(false);
        const int line = CaretLine();
        switch (key) {
        case kKeyHome:
            // The first press goes to the start of the line; a second, with the caret already at x
            // 0, goes to the start of the text. End works the same way towards the line's end and
            // then the text's.
            SetCaretPos(mCaretX == 0 || mNumLines <= 1 ? 0 : LineStart(line));
            return true;
        case kKeyEnd: {
            const int end = LineEndBeforeBreak(line);
            SetCaretPos(mCaretPos == end || line >= mNumLines - 1 ? Length() : end);
            return true;
        }
        case kKeyUp:
            if (mNumLines >= 2 && line > 0)
                MoveToLine(line - 1);
            // Up on the first line, like Down on the last, still counts as handled and does not
            // reach the base class.
            return true;
        case kKeyDown:
            if (mNumLines >= 2 && line < mNumLines - 1)
                MoveToLine(line + 1);
            return true;
        default:
            break;
        }
    }
    return SingleLineEditBox::OnKeyDown(key, flags);
}

void MultiLineEditBox::Draw(std::uint32_t target, const GRegion* clip) {
    if (!mVisible)
        return;
    Wrap(false);
    const int step = LineStep();
    // Rounds up, unlike BoxLines, so a line cut by the foot is still drawn: a height of 50 at a
    // step of 20 gives 3 rows. The clip rectangle trims it.
    const int rows = std::min(mNumLines, (mRect.GetSize().cy + step - 1) / step);
    const bool caret = mCaretVisible && IsCaretInView();
    for (const GRect& r : ClipRects(clip, mRect)) {
        for (int i = 0; i < rows && mFont != nullptr; ++i) {
            const int start = LineStart(i);
            int end = LineEnd(i);
            if (start >= Length())
                continue;
            // The line feed takes up a place in the line but is not drawn.
            if (end > start && mText[static_cast<std::size_t>(end - 1)] == '\n')
                --end;
            if (end > start)
                mFont->DrawText(target, GPoint(mRect.left + mBorderWidth, mRect.top + i * step),
                                kFontAnchorTop, mText.c_str() + start, end - start, &r, nullptr);
        }
        GRect part;
        if (caret && part.Intersect(CaretRect(), r))
            FillColor(target, mCaretColor, part, 1.0f);
    }
}
