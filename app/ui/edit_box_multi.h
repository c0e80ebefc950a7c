#pragma once
// The edit box over several lines: the text wraps to the box's width, Enter breaks a line, and
// Home, End, Up and Down move along and between the lines.
#include "app/ui/edit_box.h"
#include "engine/display/font.h"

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
    void TextEdited(int index, int removed, int inserted) override;

private:
    // Inserts the text, or as much of its start as keeps the lines within the box.
    int InsertInBox(int index, const std::string& text);
    void MoveToLine(int line);
    // Lays every line out anew into the memo; false when the memo cannot be kept.
    bool LayOutWhole(int width);
    // Lays out again only the lines the edits since the last wrap can have changed.
    void LayOutEdit(int width);
    // Shows the memo's lines from this one on in mBreakOffsets and mNumLines; those before
    // show already.
    void ShowLines(std::size_t from);

    // The last wrap's lines, and what they were made from. Typing asks for a wrap at every
    // key; over a long text laying out every line each time was most of a key's cost, so the
    // edits since the wrap are noted and only the lines they can reach are laid out again: a
    // line is the same whenever the text from its start to where it stopped looking is, and
    // lines after it that start at the same text as before are the same lines moved.
    struct WrapMemo {
        // The lines are every line of the text as it was wrapped, at this width and font, and
        // mBreakOffsets and mNumLines show them.
        bool valid = false;
        const Font* font = nullptr;
        int width = 0;
        // Whether the lines' last positions never fall (see Font::WrapStopsRise).
        bool stopsRise = false;
        std::vector<Font::WrappedLine> lines;
        // The text differs from the one wrapped only from `from` to `tail`; from `tail` on it
        // is that text moved on by `shift`.
        bool edited = false;
        int from = 0;
        int tail = 0;
        int shift = 0;
    };
    WrapMemo mWrapMemo;
};
