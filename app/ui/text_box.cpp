/*
 * Wraps a text to the width of its rectangle and draws it line by line. SetText stores the text
 * and runs Layout, which records where lines end and how far they are indented; Draw only reads
 * those results. A change of centring therefore shows only after another Layout.
 */
#include "app/ui/text_box.h"

#include "app/ui/ui_paint.h"
#include "engine/display/font.h"
#include "engine/display/font_mgr.h"

#include <algorithm>
#include <array>

namespace {
GRuntimeClass* const kTextBoxBases[] = {&Control::sRuntimeClass};
void* MakeTextBox() {
    return new TextBox(BroadcastTarget::LoadPath{});
}
} // namespace

GRuntimeClass TextBox::sRuntimeClass("TextBox", 4, sizeof(TextBox), GRuntimeClass::kDefaultOrder,
                                     &MakeTextBox, &TextBox::PersistMembers, nullptr, 1,
                                     kTextBoxBases, &DeleteInstance<TextBox>);

// Constructors register the instance with the runtime class and the destructor removes it, so a
// new constructor must register too.
TextBox::TextBox() {
    sRuntimeClass.AddInstance(this);
}

TextBox::TextBox(LoadPath path) : Control(path) {
    sRuntimeClass.AddInstance(this);
}

TextBox::~TextBox() {
    sRuntimeClass.RemoveInstance(this);
}

void TextBox::SetText(const std::string& text, const GRect& rect, Font* font) {
    textData = text;
    if (font == nullptr)
        if (FontMgr* fonts = GetFontMgr())
            font = fonts->GetFont(kDefaultFont);
    mFont = font;
    SetRect(rect);
    Layout();
}

void TextBox::SetText(const std::string& text) {
    textData = text;
    Layout();
}

void TextBox::Layout() {
    if (textData.empty() || mFont == nullptr)
        return;
    const int width = mRect.GetSize().cx;
    std::array<int, kMaxLines> ends{};
    std::array<int, kMaxLines> widths{};
    const int lines = mFont->WrapText(ends.data(), widths.data(), kMaxLines, " \t-/", width,
                                      textData.c_str(), static_cast<int>(textData.size()));
    // Should the wrap report 25 lines, mNumLines and the height count all 25, but only the 20 ends
    // that fit the arrays are recorded.
    mNumLines = std::max(lines, 0);
    const int recorded = std::min(mNumLines, kMaxLines);
    mYOffset = mNumLines * mFont->GetLineStep() + mFont->GetLineExtra();
    mBreakOffsets.assign(ends.begin(), ends.begin() + recorded);
    mXOffsets.clear();
    for (int i = 0; i < recorded; ++i)
        mXOffsets.push_back(mCenter ? width / 2 - widths[static_cast<std::size_t>(i)] / 2 : 0);
    AutoInvalidate();
}

int TextBox::LineEnd(int line) const {
    const int size = static_cast<int>(textData.size());
    if (line < 0 || line >= static_cast<int>(mBreakOffsets.size()))
        return size;
    return std::clamp(mBreakOffsets[static_cast<std::size_t>(line)], 0, size);
}

int TextBox::LineStart(int line) const {
    return line <= 0 ? 0 : std::min(LineEnd(line - 1), LineEnd(line));
}

void TextBox::Draw(std::uint32_t target, const GRegion* clip) {
    if (!mVisible || textData.empty() || mFont == nullptr)
        return;
    const int step = std::max(mFont->GetLineStep(), 1);
    // Lines past the box cannot show; the count is bounded by what was laid out.
    const int lines = std::min(mNumLines, kMaxLines + 1);
    for (const GRect& r : ClipRects(clip, mRect)) {
        // Index 20 has no recorded end, so that extra pass draws all the text left after the
        // twentieth line as one row with no indent.
        for (int i = 0; i < lines; ++i) {
            const int start = LineStart(i);
            const int end = LineEnd(i);
            if (end <= start)
                continue;
            const int x =
                i < static_cast<int>(mXOffsets.size()) ? mXOffsets[static_cast<std::size_t>(i)] : 0;
            mFont->DrawText(target, GPoint(mRect.left + x, mRect.top + i * step), kFontAnchorTop,
                            textData.c_str() + start, end - start, &r, nullptr);
        }
    }
}
