#pragma once
// One line of text in a font: placed at the left inside a border, or centred; it may blink.
#include "engine/core/control.h"

#include <string>

class GPersistState;

// Vertical anchoring of centred text, as the font names its modes.
enum : int {
    kCenterBaseline = 0,
    kCenterCenter = 1,
    kCenterAbsoluteCenter = 2,
    kCenterAbsoluteBottom = 3,
    kCenterAbsoluteTop = 4,
};
// The saved name of an anchoring, and back (an unknown name reads as 0).
const char* CenterMethodName(int method);
int CenterMethodFromName(const std::string& name);

class TextControl : public Control {
    G_DECLARE_RUNTIME_CLASS()
    TextControl();
    explicit TextControl(const GRect& rect);
    explicit TextControl(LoadPath path);
    ~TextControl() override;
    static bool PersistMembers(void* object, GPersistState& state, int version);

    // Sizes the control to the text; an unplaced control goes to (0, 0).
    void SetText(const std::string& text);
    const std::string& GetText() const { return mText; }
    void SetFont(Font* font) { mpFont = font; }
    void SetFontByName(const char* name);
    // The font drawn with: the default font when none was set.
    Font* GetFont() const;
    void SetCentering(bool center, int method);
    void SetBlink(bool blink, unsigned rate);
    void SetBorderWidth(int width) { mBorderWidth = width; }

    void Draw(std::uint32_t target, const GRegion* clip) override;
    void OnUpdate(int time) override;
    void Hide() override;

    // How many characters fit between the borders.
    int VisibleCount() const;

    std::string mText;
    int mBorderWidth = 0;
    Font* mpFont = nullptr;
    bool mCenter = false;
    int mCenterMethod = kCenterCenter;
    bool mBlink = false;
    bool mBlinkOn = false;
    unsigned mBlinkStartTime = 0;
    unsigned mBlinkRate = 0;
};
