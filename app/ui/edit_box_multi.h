#pragma once
// The edit box over several lines: the text wraps to the box's width, Enter breaks a line, and
// Home, End, Up and Down move along and between the lines.
#include "app/ui/edit_box.h"

#include <string>
#include <vector>

class MultiLineEditBox : public SingleLineEditBox {
    G_DECLARE_RUNTIME_CLASS()
    static constexpr int kMaxLines = 100;

    MultiLineEditBox();
    explicit MultiLineEditBox(const GRect& rect);
    explicit MultiLineEditBox(LoadPath path);
    ~MultiLineEditBox() override;

    int InsertText(int index, const std::string& text) override;
    void SetModified(bool modified) override;
    void OnEnter() override;
    void PlaceCaretAt(GPoint point) override;
    bool IsCaretInView() override;
    void UpdateCaretPosition() override;
    bool OnKeyDown(int key, int flags) override;
    void Draw(std::uint32_t target, const GRegion* clip) override;
    void AfterLoad() override;

    static bool PersistMembers(void* object, GPersistState& state, int version);

    void LimitToBox();
    // Lays the lines out when the text changed (or always, when forced).
    void Wrap(bool force);
    // The line holding the caret.
    int CaretLine() const;
    int LineStart(int line) const;
    int LineEnd(int line) const;
    // Where the caret stands at the end of a line: before its break character, except on the
    // last line.
    int LineEndBeforeBreak(int line) const;
    // Lines the box has room for.
    int BoxLines() const;

    int mCaretY = 0;
    bool mWordWrapDirty = true;
    int mNumLines = 1;
    std::vector<int> mBreakOffsets;

protected:
    char SanitizedChar(char c) const override;
    void KeepWhatFits() override;
    int CaretY() const override { return mCaretY; }

private:
    void MoveToLine(int line);

    // What the last laid-out wrap was made from and gave. The caret's every move asks for a
    // wrap; over a long text, laying it out each time was most of a key's cost. A wrap whose
    // text, width and font are those of the last, with the lines still as it left them, would
    // give the same lines again, so it is skipped.
    struct WrapMemo {
        bool valid = false;
        const Font* font = nullptr;
        int width = 0;
        std::string text;
        int numLines = 0;
        std::vector<int> breaks;
    };
    WrapMemo mWrapMemo;
};
