// The console's two lines: the output line and the command editor with its history and name
// completion.
#include "app/screens/mini_console.h"
#include "app/screens/mini_console_settings.h"
#include "app/ui/interface_mgr.h"
#include "app/ui/layer.h"
#include "app/world/game/app.h"
#include "app/world/script/generics.h"
#include "app/world/script/vexil_engine.h"
#include "engine/display/font.h"
#include "engine/display/font_mgr.h"
#include "engine/script/vexil_export_table.h"
#include "engine/storage/version_info.h"

#include <algorithm>
#include <cctype>

namespace {
GRuntimeClass* const kDisplayBases[] = {&TextControl::sRuntimeClass};
GRuntimeClass* const kCommandBases[] = {&SingleLineEditBox::sRuntimeClass};

constexpr int kKeyEnter = 13;
constexpr int kKeyEscape = 27;
constexpr int kKeyUp = 38;
constexpr int kKeyDown = 40;
constexpr int kSpace = 32;
constexpr int kModifiers = kButtonShift | kButtonCtrl | kButtonAlt;

const XVexilExportTable* gTestExports = nullptr;

void* MakeDisplay() {
    return new MiniConsoleDisplay(BroadcastTarget::LoadPath{});
}
void* MakeCommand() {
    return new MiniConsoleCommand(BroadcastTarget::LoadPath{});
}

// Null without a font manager; FontLineHeight then gives 0 and a line shrinks to its borders.
Font* FontNamed(const std::string& name) {
    FontMgr* fonts = GetFontMgr();
    return fonts != nullptr ? fonts->GetFont(name.c_str()) : nullptr;
}

int FontLineHeight(const Font* font) {
    return font != nullptr ? font->GetLineStep() : 0;
}

GRect Grown(const GRect& r, int by) {
    return GRect(r.left - by, r.top - by, r.right + by, r.bottom + by);
}

// A '?' counts as part of a name. The cast is needed because isalnum is undefined for negative
// char values.
bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '?';
}

std::string Trimmed(const std::string& text) {
    const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    auto first = std::find_if_not(text.begin(), text.end(), space);
    // The base of the reverse search is one past the last non-space character. For blank text
    // first ends up at the end and last at the beginning, so the test below yields an empty
    // string.
    auto last = std::find_if_not(text.rbegin(), text.rend(), space).base();
    return first < last ? std::string(first, last) : std::string();
}

const XVexilExportTable* ExportTable() {
    // A test table takes precedence over the game's. The result is borrowed from its owner, so
    // callers fetch it anew instead of keeping it.
    if (gTestExports != nullptr)
        return gTestExports;
    App* app = GetApp();
    return app != nullptr && app->mVexilEngine != nullptr ? &app->mVexilEngine->GetExportTable()
                                                          : nullptr;
}

// "(", one sample argument per parameter, ")"; '&' marks where the caret stays.
std::string ArgumentTemplate(const XVexilExport& fn) {
    // Parameters of type float, string and int give (1.0&, "", 1), and a single string gives ("&")
    // with the caret between the quotes. Without parameters the result is () with no mark, which
    // leaves the caret behind it.
    std::string text = "(";
    // The clamp keeps a negative or too large count from running the loop outside the parameter
    // types.
    const int count = std::clamp(fn.mParamCount, 0, kXVexilMaxParams);
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            text += ", ";
        const char* mark = i == 0 ? "&" : "";
        switch (fn.mParamTypes[static_cast<std::size_t>(i)]) {
        case XVexilType_Float:
            text += std::string("1.0") + mark;
            break;
        case XVexilType_String:
            text += std::string("\"") + mark + "\"";
            break;
        default:
            text += std::string("1") + mark;
            break;
        }
    }
    return text + ")";
}
} // namespace

GRuntimeClass MiniConsoleDisplay::sRuntimeClass("MiniConsoleDisplay", 1, sizeof(MiniConsoleDisplay),
                                                GRuntimeClass::kDefaultOrder, &MakeDisplay,
                                                &MiniConsoleDisplay::PersistMembers, nullptr, 1,
                                                kDisplayBases, &DeleteInstance<MiniConsoleDisplay>);
GRuntimeClass MiniConsoleCommand::sRuntimeClass("MiniConsoleCommand", 1, sizeof(MiniConsoleCommand),
                                                GRuntimeClass::kDefaultOrder, &MakeCommand,
                                                &MiniConsoleCommand::PersistMembers, nullptr, 1,
                                                kCommandBases, &DeleteInstance<MiniConsoleCommand>);

// ---- the output line ----

MiniConsoleDisplay::MiniConsoleDisplay(int width) {
    sRuntimeClass.AddInstance(this);
    Setup(width);
}

MiniConsoleDisplay::MiniConsoleDisplay(LoadPath path) : TextControl(path) {
    sRuntimeClass.AddInstance(this);
}

MiniConsoleDisplay::~MiniConsoleDisplay() {
    sRuntimeClass.RemoveInstance(this);
}

void MiniConsoleDisplay::Setup(int width) {
    const MiniConsoleSettings settings = ReadMiniConsoleSettings();
    Font* font = FontNamed(settings.displayFont);
    mBorderWidth = settings.displayBorder;
    // For a width of 400 and a border of 2 the text area is 396 wide. The rectangle set next
    // starts at (0, 0) without the border, so MoveInsideBorder has to follow.
    mOriginalWidth = width - 2 * mBorderWidth;
    SetRect(GRect(0, 0, mOriginalWidth, FontLineHeight(font)));
    SetFont(font);
}

void MiniConsoleDisplay::MoveInsideBorder(GPoint point) {
    MoveTo(GPoint(point.x + mBorderWidth, point.y + mBorderWidth));
}

GRect MiniConsoleDisplay::GetOuterRect() const {
    return Grown(mRect, mBorderWidth);
}

void MiniConsoleDisplay::ShowLine(const std::string& text) {
    // Text is cut against mOriginalWidth, so the control gets that width back first, whatever it
    // has now.
    SetSize(GSize(mOriginalWidth, mRect.bottom - mRect.top));
    int count = 0;
    if (const Font* font = GetFont(); font != nullptr && mOriginalWidth > 0 && !text.empty()) {
        GSize size;
        // Count receives how many characters fit into the width. Without a font, a width or any
        // text it stays 0 and the line becomes blank.
        font->MeasureText(&size, &count, mOriginalWidth, text.c_str(),
                          static_cast<int>(text.size()));
    }
    SetText(text.substr(0, static_cast<std::size_t>(std::clamp<int>(count, 0, text.size()))));
}

void MiniConsoleDisplay::ShowBuildInfo() {
    const VersionInfo version;
    if (version.IsValid())
        ShowLine(version.GetBuildText());
}

// ---- the command line ----

MiniConsoleCommand::MiniConsoleCommand(MiniConsoleDisplay* display, int width) : mDisplay(display) {
    sRuntimeClass.AddInstance(this);
    Setup(width);
}

MiniConsoleCommand::MiniConsoleCommand(LoadPath path) : SingleLineEditBox(path) {
    sRuntimeClass.AddInstance(this);
}

MiniConsoleCommand::~MiniConsoleCommand() {
    mHistory.clear();
    sRuntimeClass.RemoveInstance(this);
}

void MiniConsoleCommand::SetExportTableForTest(const XVexilExportTable* table) {
    gTestExports = table;
}

void MiniConsoleCommand::Setup(int width) {
    const MiniConsoleSettings settings = ReadMiniConsoleSettings();
    Font* font = FontNamed(settings.commandFont);
    mBorderWidth = settings.commandBorder;
    mMaxHistory = settings.maxHistory;
    // The entries stay, only the browsing position is dropped. A smaller maxHistory takes effect
    // when FileLine next adds a line.
    mHistoryIndex = -1;
    SetFont(font);
    SetCaretColor(settings.caretColor);
    KeepLineLength();
    // Already inset by the border: width 400, border 2 and a line height of 14 give (2, 2, 398,
    // 16), whose outer frame is (0, 0, 400, 18).
    SetRect(GRect(mBorderWidth, mBorderWidth, width - mBorderWidth,
                  FontLineHeight(font) + mBorderWidth));
}

void MiniConsoleCommand::MoveInsideBorder(GPoint point) {
    MoveTo(GPoint(point.x + mBorderWidth, point.y + mBorderWidth));
}

GRect MiniConsoleCommand::GetOuterRect() const {
    return Grown(mRect, mBorderWidth);
}

void MiniConsoleCommand::Clear() {
    SetText("");
    // No entry is selected any more, so the next Up starts at the newest one.
    mHistoryIndex = -1;
}

void MiniConsoleCommand::KeepLineLength() {
    // A saved line of any limit comes back with the console's own.
    ClearLimits();
    SetMaxChars(kLineLength);
}

void MiniConsoleCommand::AfterLoad() {
    SingleLineEditBox::AfterLoad();
    KeepLineLength();
    Clear();
    // Comes last, so that emptying the text does not leave the line marked as modified.
    ClearModified();
}

bool MiniConsoleCommand::OnKeyDown(int key, int flags) {
    // With a modifier held these keys go to the edit box instead. If it leaves Alt and an arrow
    // alone, MiniConsole::OnKeyDown uses them to move the console.
    if ((flags & kModifiers) == 0) {
        switch (key) {
        case kKeyEnter:
            Execute();
            ClearModified();
            return true;
        case kKeyEscape:
            Clear();
            ClearModified();
            return true;
        case kKeyUp:
            // Index 0 is the newest entry and -1 means none is selected, so Up goes from -1 to 0
            // and on to older lines.
            SetHistoryIndex(mHistoryIndex + 1);
            ClearModified();
            return true;
        case kKeyDown:
            // With nothing selected this asks for -2, which is clamped to 0 and also shows the
            // newest entry.
            SetHistoryIndex(mHistoryIndex - 1);
            ClearModified();
            return true;
        default:
            break;
        }
    }
    // Recalling an entry clears the modified flag, so the first edit after it turns the flag on.
    // That change drops the history position, and FileLine then treats the edited text as a new
    // line.
    const bool wasModified = IsModified();
    const bool taken = SingleLineEditBox::OnKeyDown(key, flags);
    if (!wasModified && IsModified())
        mHistoryIndex = -1;
    return taken;
}

bool MiniConsoleCommand::OnChar(int character, int flags) {
    const bool wasModified = IsModified();
    bool taken = false;
    // A completed name uses up the space. Shift with Space skips completion and goes straight to
    // the edit box.
    if (character == kSpace && (flags & kButtonShift) == 0)
        taken = CompleteName();
    if (!taken)
        taken = SingleLineEditBox::OnChar(character, flags);
    if (!wasModified && IsModified())
        mHistoryIndex = -1;
    return taken;
}

void MiniConsoleCommand::SetHistoryIndex(int index) {
    if (mHistory.empty())
        return;
    index = std::clamp(index, 0, static_cast<int>(mHistory.size()) - 1);
    // The text needs no reload here: an edit would have set mHistoryIndex to -1.
    if (index == mHistoryIndex)
        return;
    mHistoryIndex = index;
    SetText(mHistory[static_cast<std::size_t>(index)]);
    SetScrollPos(0);
    SetCaretPos(static_cast<int>(GetText().size()));
}

void MiniConsoleCommand::Execute() {
    // A copy, still valid for FileLine after the command has run. A blank line is neither run nor
    // filed and stays in the editor.
    const std::string line = Trimmed(GetText());
    if (line.empty())
        return;
    App* app = GetApp();
    // A line that starts with location or time-block codes warps at once and is not a script.
    const bool warped = app != nullptr && app->mGenerics != nullptr &&
                        app->mGenerics->WarpCommand(nullptr, line.c_str(), true) == 0;
    if (!warped && app != nullptr && app->mVexilEngine != nullptr) {
        VexilEngine& scripts = *app->mVexilEngine;
        // Info printing is off only while the command runs; the former setting is put back
        // afterwards.
        const bool printInfos = scripts.GetPrintInfos();
        scripts.SetPrintInfos(false);
        Layer* global =
            app->mInterfaceMgr != nullptr ? app->mInterfaceMgr->GetGlobalLayer() : nullptr;
        scripts.RunCommand("Console", line.c_str(), nullptr, global);
        scripts.SetPrintInfos(printInfos);
    }
    // The line is filed even if it could not run. This must precede Clear, which resets the
    // mHistoryIndex that FileLine reads.
    FileLine(line);
    Clear();
}

void MiniConsoleCommand::FileLine(const std::string& line) {
    const int size = static_cast<int>(mHistory.size());
    // A typed or edited line goes to the front unless it equals the newest entry; older duplicates
    // stay. With c, b, a in the history, typing b gives b, c, b, a.
    if (mHistoryIndex < 0 || mHistoryIndex >= size) {
        if (mHistory.empty() || mHistory.front() != line) {
            mHistory.push_front(line);
            while (mHistory.size() > mMaxHistory)
                mHistory.pop_back();
        }
    } else if (mHistoryIndex > 0) {
        // An unedited older entry moves to the front instead of being added again: running a from
        // c, b, a gives a, c, b. The size does not change, so nothing needs trimming. Entry 0 is
        // already in place.
        mHistory.erase(mHistory.begin() + mHistoryIndex);
        mHistory.push_front(line);
    }
}

std::string MiniConsoleCommand::GetWordBeforeCaret(int& start) const {
    const std::string& text = GetText();
    const int caret = std::clamp(GetCaretPos(), 0, static_cast<int>(text.size()));
    start = caret;
    // Any non-space character right after the caret prevents completion, a closing parenthesis
    // included.
    if (caret < static_cast<int>(text.size()) &&
        std::isspace(static_cast<unsigned char>(text[static_cast<std::size_t>(caret)])) == 0)
        return std::string();
    // In "x = foo" with the caret at 7, start walks back to 4 and the word is "foo". After a space
    // it does not move and the word is empty.
    while (start > 0 && IsNameChar(text[static_cast<std::size_t>(start - 1)]))
        --start;
    return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(caret - start));
}

bool MiniConsoleCommand::CompleteName() {
    int start = 0;
    const std::string word = GetWordBeforeCaret(start);
    const XVexilExportTable* table = ExportTable();
    if (word.empty() || table == nullptr)
        return false;
    // Nothing has been changed up to here, so after a failed lookup OnChar can still type the
    // space normally.
    const XVexilExport* fn = table->Lookup(word.c_str(), static_cast<int>(word.size()));
    if (fn == nullptr)
        return false;
    if (mDisplay != nullptr)
        mDisplay->ShowLine(fn->mSignature != nullptr ? fn->mSignature : "");
    SetCaretPos(start);
    // The typed word gives way to the table's own spelling. With "x = foo" and two int parameters
    // the line becomes "x = foo(1, 1)" and the caret ends at 9, behind the first argument.
    DeleteText(start, static_cast<int>(word.size()));
    const int inserted = InsertText(start, fn->mName != nullptr ? fn->mName : "");
    SetCaretPos(start + inserted);
    InsertMarked(ArgumentTemplate(*fn));
    return true;
}

void MiniConsoleCommand::InsertMarked(const std::string& text) {
    const std::size_t mark = text.find('&');
    // Without a mark the whole text is taken and the caret ends behind it.
    const std::string before = text.substr(0, mark);
    const int inserted = InsertText(GetCaretPos(), before);
    // The caret is advanced by hand past the first part. The part after the mark is then inserted
    // at the caret without advancing it, which leaves it where the mark was.
    SetCaretPos(GetCaretPos() + inserted);
    if (mark != std::string::npos && mark + 1 < text.size())
        InsertText(GetCaretPos(), text.substr(mark + 1));
}
