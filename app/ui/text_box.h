#pragma once
// A block of text word-wrapped to its rectangle, each line optionally centred.
#include "engine/core/control.h"

#include <string>
#include <vector>

class GPersistState;
class TextBox : public Control {
    G_DECLARE_RUNTIME_CLASS()
    static constexpr int kMaxLines = 20;
    static constexpr const char* kDefaultFont = "f_caption_default";

    TextBox();
    explicit TextBox(LoadPath path);
    ~TextBox() override;

    // Without a font the caption font is taken.
    void SetText(const std::string& text, const GRect& rect, Font* font);
    void SetText(const std::string& text);
    void SetCenter(bool center) { mCenter = center; }
    void Layout();
    // Where line i starts and ends in the text (a missing offset counts as the text's end).
    int LineStart(int line) const;
    int LineEnd(int line) const;

    void Draw(std::uint32_t target, const GRegion* clip) override;
    static bool PersistMembers(void* object, GPersistState& state, int version);

    Font* mFont = nullptr;
    std::string textData;
    bool mCenter = true;
    int mNumLines = 0;
    std::vector<int> mBreakOffsets;
    std::vector<int> mXOffsets;
    int mYOffset = 0;
};
