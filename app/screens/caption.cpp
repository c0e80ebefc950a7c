/*
 * Wraps a text once into centred lines, keeps the result as tables of break offsets and x offsets,
 * and draws from those tables. Layout needs the text, font and width in place, and it sets the
 * height that SetLowerLeft relies on. A loaded caption skips Layout, since its tables come back
 * with the save. SetTimeout makes the caption the target of its own timer; Notify answers that
 * timer's code by asking the manager to remove the caption.
 */
#include "app/screens/caption.h"

#include "app/screens/caption_mgr.h"
#include "app/ui/ui_paint.h"
#include "engine/core/parent_control.h"
#include "engine/display/font.h"
#include "engine/display/font_mgr.h"

#include <algorithm>

namespace {
GRuntimeClass* const kCaptionBases[] = {&Control::sRuntimeClass, &GNotifyTarget::sRuntimeClass};
constexpr const char* kBreakChars = " \t-/";
constexpr const char* kDefaultColorFont = "f_cherryred";

// Wraps at the width; the number of lines the text takes (also those past the table).
int Wrap(const Font& font, const std::string& text, int width, std::array<int, 20>& ends,
         std::array<int, 20>& widths) {
    return font.WrapText(ends.data(), widths.data(), Caption::kMaxLines, kBreakChars, width,
                         text.c_str(), static_cast<int>(text.size()));
}

void* MakeCaption() {
    return new Caption(BroadcastTarget::LoadPath{});
}
} // namespace

int Caption::mNextHandle = 1;

GRuntimeClass Caption::sRuntimeClass("Caption", 3, sizeof(Caption), GRuntimeClass::kDefaultOrder,
                                     &MakeCaption, &Caption::PersistMembers,
                                     &Caption::PersistStatic, 2, kCaptionBases,
                                     &DeleteInstance<Caption>);

Caption::Caption(GPoint lowerLeft, int width, std::string text, Font* font)
    : mHandle(mNextHandle++), mText(std::move(text)), mFont(font), mWidth(width),
      mLowerLeft(lowerLeft) {
    sRuntimeClass.AddInstance(this);
    // Handle 0 means "no caption": a counter that wrapped starts again at 1.
    if (mNextHandle <= 0)
        mNextHandle = 1;
    // Without a font manager the font stays null: Layout then gives no lines and no height, and
    // Draw returns at once.
    if (mFont == nullptr)
        if (FontMgr* fonts = GetFontMgr())
            mFont = fonts->GetFont(kDefaultColorFont);
    Layout();
}

Caption::Caption(BroadcastTarget::LoadPath path)
    : Control(path), GNotifyTarget(GNotifyTarget::LoadPath{}) {
    sRuntimeClass.AddInstance(this);
}

Caption::~Caption() {
    // The timer's notification points at this caption, so the timer goes while the caption is
    // still whole.
    mpTimer.reset();
    sRuntimeClass.RemoveInstance(this);
}

void Caption::Layout() {
    mNumLines = 0;
    mYOffset = 0;
    if (!mText.empty() && mFont != nullptr) {
        const Font& font = *mFont;
        std::array<int, kMaxLines> ends{}, widths{};
        int lines = std::min(Wrap(font, mText, mWidth, ends, widths), kMaxLines);
        if (lines > 1) {
            // Balance: the narrowest width that still takes no more lines than the full width.
            int sum = 0;
            for (int i = 0; i < lines; ++i)
                sum += widths[static_cast<std::size_t>(i)];
            // A font without glyphs would never widen: step at least a pixel.
            const int step = std::max(1, font.GetCharExtra() + font.GetWidestGlyph());
            bool kept = false;
            // The search starts at the average line width. Lines of 300 and 100 start it at 200;
            // if 200 takes three lines and the next step, 220, takes two, 220 is kept. The cap at
            // mWidth makes the last step end the loop.
            for (int c = sum / lines; c < mWidth; c = std::min(mWidth, c + step)) {
                std::array<int, kMaxLines> e{}, w{};
                const int n = Wrap(font, mText, c, e, w);
                if (n <= lines) {
                    ends = e;
                    widths = w;
                    lines = std::min(n, kMaxLines);
                    kept = true;
                    break;
                }
            }
            if (!kept)
                lines = std::min(Wrap(font, mText, mWidth, ends, widths), kMaxLines);
        }
        mNumLines = lines;
        mBreakOffsets = ends;
        mYOffset = lines * font.GetLineStep() + font.GetLineExtra();
        for (int i = 0; i < lines; ++i)
            mXOffsets[static_cast<std::size_t>(i)] =
                mWidth / 2 - widths[static_cast<std::size_t>(i)] / 2;
    }
    SetRect(GRect(mLowerLeft.x, mLowerLeft.y - mYOffset, mLowerLeft.x + mWidth, mLowerLeft.y));
}

// Moves without wrapping again, so mYOffset must still be the height of the current text.
void Caption::SetLowerLeft(GPoint point) {
    mLowerLeft = point;
    MoveTo(GPoint(point.x, point.y - mYOffset));
}

// A second call replaces the earlier timer, and its timeout with it.
void Caption::SetTimeout(int ms, int timeBase, ParentControl* parent) {
    mpTimer = std::make_unique<Timer>();
    mpTimer->mUseTime = timeBase;
    mpTimer->mPeriod = ms;
    mpTimer->mAutoRestart = false;
    mpTimer->mNotify = GNotification(static_cast<GNotifyTarget*>(this), kTimeoutCode);
    mpTimer->SetParent(parent);
    mpTimer->Start();
}

void Caption::Draw(std::uint32_t target, const GRegion* clip) {
    if (!mVisible || mText.empty() || mFont == nullptr)
        return;
    const int step = mFont->GetLineStep();
    for (const GRect& r : ClipRects(clip, mRect)) {
        int start = 0;
        // The line tables hold 20 lines whatever a load left in the count.
        for (int i = 0; i < std::min(mNumLines, kMaxLines); ++i) {
            // Each line runs from the previous end to its own. Loaded offsets may be out of order
            // or past the text, and the clamp keeps the length from going negative: in a text of
            // 30, offsets 12 and 40 draw 0 to 12 and 12 to 30.
            const int end = std::clamp(mBreakOffsets[static_cast<std::size_t>(i)], start,
                                       static_cast<int>(mText.size()));
            mFont->DrawText(
                target,
                GPoint(mRect.left + mXOffsets[static_cast<std::size_t>(i)], mRect.top + i * step),
                -1, mText.c_str() + start, end - start, &r, nullptr);
            start = end;
        }
    }
}

void Caption::Notify(int code) {
    if (code != kTimeoutCode)
        return;
    // The manager deletes this caption: nothing of it is touched afterwards.
    if (CaptionMgr* manager = mManager != nullptr ? mManager : GetCaptionMgr())
        manager->RemoveCaption(mHandle);
}
