#pragma once
// The developer's two-line console: an output line over a one-line command editor, floating
// above every screen as the global layer's top child. A confirmed line warps when it starts
// with location/time-block codes and otherwise runs as a script line; the editor keeps a
// history of confirmed lines and completes exported script function names into call
// templates.
#include "app/ui/edit_box.h"
#include "app/ui/text_control.h"
#include "engine/core/parent_control.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

class BackgroundControl;
class GPersistState;
class XVexilExportTable;

class MiniConsoleDisplay : public TextControl {
    G_DECLARE_RUNTIME_CLASS()
    explicit MiniConsoleDisplay(int width);
    explicit MiniConsoleDisplay(LoadPath path);
    ~MiniConsoleDisplay() override;
    static bool PersistMembers(void* object, GPersistState& state, int version);

    // Font and border from the settings; the text area is the width less both borders.
    void Setup(int width);
    void MoveInsideBorder(GPoint point);
    GRect GetOuterRect() const;
    // One line, cut at the right edge.
    void ShowLine(const std::string& text);
    // The program's build text; the line is kept when the program has no version record.
    void ShowBuildInfo();

    int mOriginalWidth = 0;
    int mBorderWidth = 0;
};

class MiniConsoleCommand : public SingleLineEditBox {
    G_DECLARE_RUNTIME_CLASS()
    // The longest command line: a script call with its arguments, with room to spare.
    static constexpr int kLineLength = 512;
    MiniConsoleCommand(MiniConsoleDisplay* display, int width);
    explicit MiniConsoleCommand(LoadPath path);
    ~MiniConsoleCommand() override;
    static bool PersistMembers(void* object, GPersistState& state, int version);

    void Setup(int width);
    void MoveInsideBorder(GPoint point);
    GRect GetOuterRect() const;
    void Clear() override;
    // A loaded command line is empty, whichever of its saved parts is read last.
    void AfterLoad() override;
    bool OnKeyDown(int key, int flags) override;
    bool OnChar(int character, int flags) override;

    // Shows history entry i (clamped); nothing with an empty history or the same entry.
    void SetHistoryIndex(int index);
    // Warps or runs the trimmed line, files it in the history and empties the editor.
    void Execute();
    // Space after an exported function's name: its spelling, its signature on the output line
    // and an argument template with the caret in the first argument. True when it completed.
    bool CompleteName();
    // Inserts at the caret; an '&' marks where the caret stays.
    void InsertMarked(const std::string& text);
    // The word of name characters ending at the caret ("" when the caret is inside a word).
    std::string GetWordBeforeCaret(int& start) const;

    // The functions completion looks names up in; null: the running game's script engine.
    static void SetExportTableForTest(const XVexilExportTable* table);

    MiniConsoleDisplay* mDisplay = nullptr;
    int mBorderWidth = 0;
    std::uint32_t mMaxHistory = 20;
    std::deque<std::string> mHistory;
    int mHistoryIndex = -1;

private:
    void FileLine(const std::string& line);
    void KeepLineLength();
};

class MiniConsole : public ParentControl {
    G_DECLARE_RUNTIME_CLASS()
    MiniConsole();
    explicit MiniConsole(LoadPath path);
    ~MiniConsole() override;
    static bool PersistMembers(void* object, GPersistState& state, int version);
    // The application's slot: an owned console saved as a pointer.
    static bool PersistSlot(GPersistState& state, const char* name, MiniConsole*& slot);

    // Showing makes it the global layer's top child; hiding takes it out.
    void ShowConsole(bool show);
    void Layout();

    void OnScreenChange(GSize oldScreen, const GRect& oldDesign, const GRect& newDesign) override;
    bool OnLButtonDown(GPoint point) override;
    bool OnMButtonDown(GPoint point) override;
    bool OnRButtonDown(GPoint point) override;
    bool OnMouseOver(GPoint point) override;
    bool OnLButtonUp(GPoint point) override;
    bool OnMButtonUp(GPoint point) override;
    bool OnRButtonUp(GPoint point) override;
    bool OnPollKeys() override;
    bool OnKeyDown(int key, int flags) override;
    bool OnClick(GPoint point, int flags) override;
    bool OnRightClick(GPoint point, int flags) override;
    bool OnMouseMove(GPoint point, GPoint movement, int flags) override;
    bool OnDragStart(GPoint point, GPoint pressPoint, int flags) override;
    bool OnDrag(GPoint point, GPoint movement, int flags) override;
    bool OnDragEnd(GPoint point, int flags) override;

    MiniConsoleDisplay* GetDisplay() const { return mDisplay.get(); }
    MiniConsoleCommand* GetCommand() const { return mCommand.get(); }
    BackgroundControl* GetBackground() const { return mBackground.get(); }

    GPoint mOffset;
    std::unique_ptr<MiniConsoleDisplay> mDisplay;
    std::unique_ptr<MiniConsoleCommand> mCommand;
    std::unique_ptr<BackgroundControl> mBackground;
};
