#pragma once
// A one-line text field with a blinking caret, horizontal scrolling, optional limits, moves by
// word and whole-text copy, cut and paste. There is no selection: copy and cut take the whole
// text, paste inserts at the caret.
#include "engine/core/control.h"

#include <string>

class GPersistState;

class SingleLineEditBox : public Control {
    G_DECLARE_RUNTIME_CLASS()
    enum Limits : int { kNoLimit = 0, kMaxChars = 1, kFitWidth = 2, kFitBox = 3 };
    // A caret that does not blink (the system's blink time is infinite).
    static constexpr int kNoBlink = -1;
    // The longest text any box holds, whatever its limit mode: pasting the text into itself
    // over and over would otherwise double it each time until memory ran out. An insertion
    // that would pass it is refused whole.
    static constexpr int kMaxLength = 4096;

    SingleLineEditBox();
    explicit SingleLineEditBox(const GRect& rect);
    explicit SingleLineEditBox(LoadPath path);
    ~SingleLineEditBox() override;

    virtual void SetText(const std::string& text);
    // Returns how many characters went in; the caret stays where it is.
    virtual int InsertText(int index, const std::string& text);
    virtual void DeleteText(int index, int count);
    virtual void Clear();
    virtual void ScrollToCaret();
    virtual void SetScrollPos(int index);
    virtual void SetCaretPos(int index);
    virtual void SetModified(bool modified);
    virtual void ClearModified();
    virtual void OnEnter() {}
    virtual void PlaceCaretAt(GPoint point);
    virtual void Sanitize(int index, int count);
    virtual bool IsCaretInView();
    virtual void UpdateCaretPosition();
    virtual void InvalidateCaret(bool force);

    void SetFont(Font* font);
    void SetAutoScroll(bool on);
    void ClearLimits();
    void SetMaxChars(int count);
    void LimitToWidth();
    void SetCaretColor(std::uint32_t color);
    // Milliseconds; 0 or less keeps the caret shown.
    void SetCaretDelay(int ms) { mCaretDelay = ms; }
    void Copy();
    void Cut();
    void Paste();
    // direction < 0: to the start of the word before the caret, else past the word after it.
    void MoveWord(int direction);

    const std::string& GetText() const { return mText; }
    int GetCaretPos() const { return mCaretPos; }
    bool IsModified() const { return mModified; }
    // The caret's rectangle on the screen.
    GRect CaretRect() const;

    void OnUpdate(int time) override;
    bool OnLButtonDown(GPoint point) override;
    bool OnMouseOver(GPoint point) override;
    bool OnLButtonUp(GPoint point) override;
    bool OnKeyDown(int key, int flags) override;
    bool OnChar(int character, int flags) override;
    bool OnClick(GPoint, int) override { return true; }
    bool OnMouseMove(GPoint, GPoint, int) override { return true; }
    bool OnDragStart(GPoint, GPoint, int) override { return true; }
    bool OnDrag(GPoint, GPoint, int) override { return true; }
    bool OnDragEnd(GPoint, int) override { return true; }
    void Draw(std::uint32_t target, const GRegion* clip) override;

    // Lays the text out again after a load (fonts, lines, caret).
    virtual void AfterLoad();
    static bool PersistMembers(void* object, GPersistState& state, int version);

    Font* mFont = nullptr;
    std::string mText;
    int mBorderWidth = 0;
    int mCaretX = 0;
    GSize mCaretSize;
    bool mCaretVisible = true;
    int mScrollPos = 0;
    std::uint32_t mCaretColor = 0;
    int mCaretPos = 0;
    int mLimits = kNoLimit;
    int mMaxChars = 0;
    bool mAutoScroll = true;
    int mCaretDelay = 0;
    int mCaretNextTime = 0;
    bool mModified = false;

protected:
    // What a character becomes in the text (control characters and those without a glyph
    // turn into spaces).
    virtual char SanitizedChar(char c) const;
    // Cuts the text to what the limit mode allows.
    virtual void KeepWhatFits();
    // Cuts the text to kMaxLength characters.
    void KeepMaxLength();
    bool HasGlyph(int character) const;
    int Length() const { return static_cast<int>(mText.size()); }
    int TextWidth(int start, int count) const;
    // Characters of text that fit in width (none for no width or no font).
    int FitCount(const char* text, int length, int width) const;
    int InnerWidth() const;
    int LineHeight() const;
    int LineStep() const;
    int WordTarget(int direction) const;
    // Scroll and caret positions into 0..length, without measuring anything.
    void KeepIndicesInText();
    void ClampPositions();
    void ResetBlink();
    void UpdateFontMetrics();
    // The caret's y inside the box.
    virtual int CaretY() const { return 0; }
    // The caret moved from (oldX, oldY): both places are drawn again.
    void CaretMoved(int oldX, int oldY);
    // Every change of the text tells this: `removed` characters at index gave way to
    // `inserted` new ones.
    virtual void TextEdited(int index, int removed, int inserted) {
        (void)index;
        (void)removed;
        (void)inserted;
    }

private:
    void Init();
};
