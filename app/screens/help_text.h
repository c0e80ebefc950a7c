#pragma once
// A text word-wrapped to a fixed width at a point: the help screen's entries, the controls
// screen's instructions and descriptions. The control is as high as its lines.
#include "engine/core/control.h"

#include <string>
#include <vector>

class Font;
class GPersistState;

class GameHelpText : public Control {
    G_DECLARE_RUNTIME_CLASS()
    GameHelpText();
    explicit GameHelpText(LoadPath path);
    ~GameHelpText() override;
    static bool PersistMembers(void* object, GPersistState& state, int version);

    // A null font means "f_caption_default".
    void SetText(const std::string& text, GPoint pos, int width, Font* font);
    void SetText(const std::string& text);
    void Layout();
    void Draw(std::uint32_t target, const GRegion* clip) override;

    const std::string& GetText() const { return mText; }
    int GetNumLines() const { return mNumLines; }
    // Where each line ends (the next begins there), one per line.
    const std::vector<int>& GetBreakOffsets() const { return mpBreakOffsets; }

    Font* mpFont = nullptr;
    GPoint mPos;
    std::string mText;
    int mNumLines = 0;
    int mWidth = 0;
    std::vector<int> mpBreakOffsets;
};
