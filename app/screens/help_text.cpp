/*
 * Wraps a text once and draws it from the stored result. Both forms of SetText store their values
 * and call Layout, which records where each line ends and sizes the control; Draw then cuts the
 * text at those offsets. Code that changes the text, font or width directly must call Layout again
 * before the next Draw. PersistMembers does so after a load.
 */
#include "app/screens/help_text.h"

#include "app/screens/help_keys.h"
#include "app/ui/ui_paint.h"
#include "engine/display/font.h"
#include "engine/display/font_mgr.h"
#include "engine/storage/container_persist.h"
#include "engine/storage/member_persist.h"

#include <algorithm>

namespace {
GRuntimeClass* const kHelpTextBases[] = {&Control::sRuntimeClass};
void* Make() {
    // Built empty; PersistMembers supplies the text and font and lays the lines out.
    return new GameHelpText(BroadcastTarget::LoadPath{});
}
constexpr const char* kDefaultFont = "f_caption_default";
} // namespace

GRuntimeClass GameHelpText::sRuntimeClass("GameHelpText", 2, sizeof(GameHelpText),
                                          GRuntimeClass::kDefaultOrder, &Make,
                                          &GameHelpText::PersistMembers, nullptr, 1, kHelpTextBases,
                                          &DeleteInstance<GameHelpText>);

GameHelpText::GameHelpText() {
    sRuntimeClass.AddInstance(this);
}

GameHelpText::GameHelpText(LoadPath path) : Control(path) {
    sRuntimeClass.AddInstance(this);
}

GameHelpText::~GameHelpText() {
    sRuntimeClass.RemoveInstance(this);
}

void GameHelpText::SetText(const std::string& text, GPoint pos, int width, Font* font) {
    mText = text;
    mPos = pos;
    mWidth = width;
    // This may still be null when there is no font manager; Layout then makes no lines and Draw
    // returns early.
    mpFont = font != nullptr ? font : LayoutFont(kDefaultFont);
    Layout();
}

void GameHelpText::SetText(const std::string& text) {
    // The place, width and font of the earlier call are kept.
    mText = text;
    Layout();
}

void GameHelpText::Layout() {
    mpBreakOffsets.clear();
    mNumLines = 0;
    // The old offsets are already gone here, but the rectangle stays as it was.
    if (mText.empty() || mpFont == nullptr)
        return;
    const char* text = mText.c_str();
    const int length = static_cast<int>(mText.size());
    // Every wrapped line gets its offset, however many short words the text holds.
    const int lines = mpFont->WrapText(nullptr, nullptr, 0, nullptr, mWidth, text, length);
    mpBreakOffsets.assign(static_cast<std::size_t>(lines), 0);
    mNumLines =
        mpFont->WrapText(mpBreakOffsets.data(), nullptr, lines, nullptr, mWidth, text, length);
    // With a glyph height of 12, a line extra of 2 and three lines, the step is 16 and the control
    // is 48 high.
    const int step = mpFont->GetGlyphHeight() + 2 * mpFont->GetLineExtra();
    SetRect(GRect(mPos.x, mPos.y, mPos.x + mWidth, mPos.y + mNumLines * step));
}

void GameHelpText::Draw(std::uint32_t target, const GRegion* clip) {
    if (!mVisible || mText.empty() || mpFont == nullptr)
        return;
    const int step = mpFont->GetGlyphHeight() + mpFont->GetLineExtra();
    const int length = static_cast<int>(mText.size());
    // The whole text is drawn once per clip rectangle, with `area` cutting off what lies outside
    // it.
    for (const GRect& area : ClipRects(clip, mRect)) {
        int start = 0;
        for (int i = 0; i < mNumLines; ++i) {
            // For "Press H now" with offsets 6 and 11, the lines are characters 0 to 5 and 6 to
            // 10. The clamp keeps the length from going negative and the end inside the text.
            const int end = std::clamp(mpBreakOffsets[static_cast<std::size_t>(i)], start, length);
            mpFont->DrawText(target, GPoint(mRect.left, mRect.top + i * step), kFontAnchorTop,
                             mText.c_str() + start, end - start, &area, nullptr);
            start = end;
        }
    }
}

bool GameHelpText::PersistMembers(void* object, GPersistState& s, int) {
    auto* text = static_cast<GameHelpText*>(object);
    bool ok = PersistFont(s, "mpFont", text->mpFont);
    ok = PersistPoint(s, "mPos", text->mPos, GPoint()) && ok;
    ok = PersistStringOrEmpty(s, "mText", text->mText) && ok;
    ok = PersistInt(s, "mNumLines", text->mNumLines, 0) && ok;
    ok = PersistInt(s, "mWidth", text->mWidth, 0) && ok;
    ok = PersistSequence(s, "mpBreakOffsets", text->mpBreakOffsets) && ok;
    if (s.IsSaving())
        return ok;
    // The font must be settled before Layout below, which makes no lines without one.
    if (text->mpFont == nullptr)
        text->mpFont = LayoutFont(kDefaultFont);
    // A saved count or offsets that do not fit the text are never drawn from: the lines are
    // the text's at the saved width, laid out again.
    const GRect saved = text->mRect;
    text->Layout();
    if (text->mText.empty())
        text->mRect = saved;
    return ok;
}
