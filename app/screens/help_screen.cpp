/*
 * Shows numbered help pages built from a layout file. The constructor reads the layouts and makes
 * the title and buttons; a page's own controls are made when the layer is activated and again at
 * each turn of the page. Arrow keys and button codes both lead to ShowPage, which sizes the panel,
 * places the fixed controls and has AddEntries fill in the rest. ShowPage trusts its page number,
 * so callers check it against mNumPages first. After a load, PersistMembers bounds the saved
 * numbers and rebuilds the frame.
 */
#include "app/screens/help_screen.h"

#include "app/screens/help_keys.h"
#include "app/screens/help_text.h"
#include "app/ui/appearance_util.h"
#include "app/ui/button.h"
#include "app/ui/control_persist.h"
#include "app/ui/cursor_scopes.h"
#include "app/ui/interface_mgr.h"
#include "app/ui/layer_mgr.h"
#include "app/ui/text_control.h"
#include "app/world/base/game_enums.h"
#include "engine/core/report_mgr.h"
#include "engine/core/ventrix.h"
#include "engine/display/font.h"
#include "engine/storage/config_file.h"
#include "engine/storage/container_persist.h"
#include "engine/storage/member_persist.h"

#include <algorithm>
#include <string>

namespace {
GRuntimeClass* const kHelpScreenBases[] = {&Layer::sRuntimeClass, &GNotifyTarget::sRuntimeClass};
void* Make() {
    // The load constructor makes no controls and reads no layout; PersistMembers fills those
    // members.
    return new GameHelpLayer(BroadcastTarget::LoadPath{});
}

constexpr const char* kHelpFile = "HelpScreen";
constexpr const char* kKeyboardFile = "Keyboard";
constexpr int kOrder = 500;
constexpr int kKeyEscape = 27;
constexpr int kKeyLeft = 37;
constexpr int kKeyUp = 38;
constexpr int kKeyRight = 39;
constexpr int kKeyDown = 40;
constexpr int kTitleMargin = 5;

std::string Numbered(const char* key, int page) {
    // Pages count from 0 in the code and from 1 in the file: "Title" for page 0 reads "Title1".
    return key + std::to_string(page + 1);
}

// A picture the game's files lack is left out: the button still takes its clicks.
const char* Present(const std::string& name) {
    Ventrix* engine = GetEngine();
    // The result points into `name`, so the string must outlive its use; MakeButton keeps its
    // three names as locals until LoadSpec has run.
    return !name.empty() && engine != nullptr && engine->TryLoadSprite(name.c_str(), 0) != 0
               ? name.c_str()
               : nullptr;
}

std::unique_ptr<Button> MakeButton(const ConfigFile& file, const char* prefix, int code,
                                   GameHelpLayer* owner, const char* tip) {
    const std::string p = prefix;
    const std::string up = file.GetString(p + "BtnUp", "");
    const std::string down = file.GetString(p + "BtnDown", "");
    const std::string hover = file.GetString(p + "BtnHov", "");
    ButtonSpec look;
    look.mUp = Present(up);
    look.mDown = Present(down);
    look.mHover = Present(hover);
    // Buttons start hidden. The constructor shows Exit, while Place shows Next and Prev when there
    // is a page to turn to.
    look.mVisible = false;
    look.mNotifyCode = code;
    auto button = std::make_unique<Button>();
    button->LoadSpec(look, owner);
    button->SetToolTipId(tip);
    // The layer gets a plain pointer and the returned unique_ptr keeps ownership, so the button
    // must be removed from the layer before it is destroyed.
    owner->AddChild(button.get());
    return button;
}

void Place(Button* button, bool wanted, GPoint at) {
    if (button == nullptr)
        return;
    if (wanted) {
        // Moved before it is shown, so that it never appears at the previous page's place. A
        // button that is not wanted keeps its old place.
        button->MoveTo(at);
        if (!button->IsVisible())
            button->Show(true);
    } else if (button->IsVisible()) {
        button->Show(false);
    }
}

// Blanks, commas, tabs and line feeds part the names of a page's entries.
std::vector<std::string> SplitNames(const std::string& list) {
    std::vector<std::string> names;
    std::size_t pos = 0;
    while (pos < list.size()) {
        // Runs of separators make no empty names: "Move,  Jump" gives "Move" and "Jump".
        const std::size_t start = list.find_first_not_of(" ,\t\r\n", pos);
        if (start == std::string::npos)
            break;
        // The last name has no separator after it; the search then gives npos, which min turns
        // into the list's size.
        const std::size_t end = std::min(list.find_first_of(" ,\t\r\n", start), list.size());
        names.push_back(list.substr(start, end - start));
        pos = end;
    }
    return names;
}
} // namespace

GRect ScreenCentreRect() {
    const GRect screen = GetScreenRect();
    const int w = screen.right - screen.left;
    const int h = screen.bottom - screen.top;
    // On an 800 x 600 screen this is (399, 299, 401, 301).
    return GRect(w / 2 - 1, h / 2 - 1, w / 2 + 1, h / 2 + 1);
}

// The 8 is the class's saved version, which PersistMembers compares against when it loads; the 2
// counts the entries of kHelpScreenBases.
GRuntimeClass GameHelpLayer::sRuntimeClass("GameHelpLayer", 8, sizeof(GameHelpLayer), kOrder, &Make,
                                           &GameHelpLayer::PersistMembers, nullptr, 2,
                                           kHelpScreenBases, &DeleteInstance<GameHelpLayer>);

GameHelpLayer::GameHelpLayer() : Layer(ScreenCentreRect()) {
    sRuntimeClass.AddInstance(this);
    mTitle = std::make_unique<TextControl>();
    // When either file fails, the buttons stay null and mNumPages stays 0. The title is still
    // added and Escape still closes the layer, so later code must test the buttons for null.
    if (OpenLayouts()) {
        BuildAppearance();
        mTitle->SetFont(LayoutFont(mHelpConfig->GetString("TitleFont", "f_arial_t12")));
        mNext = MakeButton(*mHelpConfig, "Next", kNextCode, this, "nextgamehelp");
        mPrev = MakeButton(*mHelpConfig, "Prev", kPrevCode, this, "prevgamehelp");
        mExit = MakeButton(*mHelpConfig, "Exit", kExitCode, this, "exitgamehelp");
        mExit->Show(true);
        mNumPages = std::clamp(mHelpConfig->GetInt("NumPages", 0), 0, kMaxPages);
    }
    AddChild(mTitle.get());
    mTitle->Show(true);
    mCurrPage = 0;
    Show(true);
}

GameHelpLayer::GameHelpLayer(BroadcastTarget::LoadPath path)
    : Layer(path), GNotifyTarget(GNotifyTarget::LoadPath{}) {
    sRuntimeClass.AddInstance(this);
}

GameHelpLayer::~GameHelpLayer() {
    // Everything is detached while the layer is still whole; the unique_ptr members destroy their
    // controls only after this body ends.
    mShowCursor.reset();
    ClearPage();
    for (Control* control :
         std::initializer_list<Control*>{mTitle.get(), mNext.get(), mPrev.get(), mExit.get()})
        if (control != nullptr)
            RemoveChild(control);
    sRuntimeClass.RemoveInstance(this);
}

bool GameHelpLayer::OpenLayouts() {
    // A failed first file skips the second. A failed second one leaves mHelpConfig set with
    // mKeyTextConfig null, a state that AddEntries allows for.
    return OpenLayout(mHelpConfig, "Game Help", kHelpFile) &&
           OpenLayout(mKeyTextConfig, "Keyboard Text", kKeyboardFile);
}

void GameHelpLayer::BuildAppearance() {
    mpAppearance = MakePanelFrame(this, *mHelpConfig);
}

void GameHelpLayer::ClearPage() {
    // AddEntries makes these controls with new and the vectors hold plain pointers, so the layer
    // has to release them itself.
    ReleaseOwnedPointers(*this, mSpriteControls);
    ReleaseOwnedPointers(*this, mTextControls);
}

void GameHelpLayer::ShowPage(int page) {
    // Kept even without a layout, so the page number survives for GetCurrentPage and for saving.
    mCurrPage = page;
    if (mHelpConfig == nullptr)
        return;
    ConfigFile& file = *mHelpConfig;
    file.SetSection("");
    // The panel gets its new rectangle first because every place below is worked out from mRect.
    SetRect(CentredPanel(file.GetSize(Numbered("Size", page), GSize(320, 240)), kMaxPanelSize));
    const GPoint origin(mRect.left, mRect.top);
    auto at = [&](const char* key) {
        // Reads from the unnamed section, so the buttons must be placed before AddEntries starts
        // to change sections.
        return PanelPlace(origin, file.GetPoint(Numbered(key, page), GPoint()), kMaxPanelSize);
    };
    if (mExit != nullptr)
        mExit->MoveTo(at("ExitBtnPos"));
    // Of three pages, the first shows just Next, the second both buttons and the third just Prev.
    Place(mNext.get(), page + 1 < mNumPages, at("NextBtnPos"));
    Place(mPrev.get(), page > 0, at("PrevBtnPos"));

    Font* titleFont = LayoutFont(file.GetString("TitleFont", "f_arial_t12"));
    mTitle->SetFont(titleFont);
    mTitle->SetText(file.GetString(Numbered("Title", page), "Keyboard"));
    // The title is one line high: a glyph height of 12 and a line extra of 2 give 14.
    const int titleHeight =
        titleFont != nullptr ? titleFont->GetGlyphHeight() + titleFont->GetLineExtra() : 0;
    mTitle->SetRect(GRect(mRect.left + kTitleMargin, mRect.top + kTitleMargin,
                          mRect.right - kTitleMargin, mRect.top + kTitleMargin + titleHeight));
    mTitle->SetCentering(true, kCenterAbsoluteCenter);

    // The old page's controls go before AddEntries appends to the same vectors; otherwise both
    // pages would show at once.
    ClearPage();
    AddEntries(page, origin);
}

void GameHelpLayer::AddEntries(int page, GPoint origin) {
    ConfigFile& file = *mHelpConfig;
    file.SetSection("");
    Font* keyFont = LayoutFont(file.GetString("KeyFont", "f_arial_t12"));
    Font* useFont = LayoutFont(file.GetString("UseFont", "f_arial_t8"));
    // The names are copied out before the loop, which changes the current section and so could not
    // read this key again.
    const std::vector<std::string> names =
        SplitNames(file.GetString(Numbered("PageSections", page), ""));
    for (const std::string& name : names) {
        if (!file.SetSection(name)) {
            Report(kStreamSeriousError, 0,
                   "%s.txt: page %d names the section '%s', which the "
                   "file lacks.\n",
                   kHelpFile, page + 1, name.c_str());
            // A missing section ends the page here, as do a zero "Pos", a zero "Width" and an
            // empty text below. Entries already made stay.
            break;
        }
        const GPoint pos = file.GetPoint("Pos", GPoint());
        // (0, 0) is also what a missing "Pos" reads as, so no entry can lie exactly on the panel's
        // corner; (0, 5) is accepted.
        if (pos.x == 0 && pos.y == 0)
            break;
        const GPoint where = PanelPlace(origin, pos, kMaxPanelSize);
        const std::string sprite = file.GetString("Sprite", "");
        if (!sprite.empty()) {
            // A picture the files lack keeps its entry: the sprite table deals with it as
            // with any picture a control names.
            Ventrix* engine = GetEngine();
            const std::uint32_t picture =
                engine != nullptr ? engine->LoadSprite(sprite.c_str(), false, 0) : 0;
            auto* control = new SpriteControl(where, picture);
            mSpriteControls.push_back(control);
            control->Show(true);
            AddChildBack(control);
            // A picture needs neither "Width" nor text, and any given beside "Sprite" are not
            // read.
            continue;
        }
        const int width = file.GetInt("Width", 0);
        if (width == 0)
            break;
        std::string text;
        Font* font = useFont;
        // "KeyCode" goes before "UseText": a section with both shows the key.
        if (!file.GetString("KeyCode", "").empty()) {
            const int type = ReadUIKeyType(file, kHelpFile);
            // A command the game does not know makes no entry, nor does any key when a loaded
            // page's keyboard names could not be read again; the page goes on.
            if (type < 0 || mKeyTextConfig == nullptr)
                continue;
            // The binding is looked up each time the page is built, so a key changed since then
            // shows when the page is next opened or turned to.
            text = KeyDisplayText(BoundKey(type), *mKeyTextConfig);
            font = keyFont;
        } else {
            text = file.GetString("UseText", "");
        }
        if (text.empty())
            break;
        auto* control = new GameHelpText();
        // Only a width of 0 ends the page; -20 becomes 1 and 9000 becomes 4096.
        control->SetText(text, where, std::clamp(width, 1, kMaxPanelSize), font);
        mTextControls.push_back(control);
        control->Show(true);
        AddChildBack(control);
    }
    // Puts back the unnamed section, which other readers of this file expect to be current.
    file.SetSection("");
}

void GameHelpLayer::Close() {
    if (LayerMgr* layers = GetLayerMgr())
        layers->CloseLayer(kLayerGameHelp);
}

void GameHelpLayer::OnActivate(int time) {
    Layer::OnActivate(time);
    // The help opens again on the page last seen.
    ShowPage(mCurrPage);
    // Saved with the layer, as the message box saves its own: the count to give back when the
    // help closes after a load is the one the help found.
    if (!mShowCursor)
        mShowCursor = ForceShowCursor::MakeSaved();
}

void GameHelpLayer::OnDeactivate(int time) {
    Layer::OnDeactivate(time);
    // Only the rectangle shrinks. The controls and mCurrPage stay, and OnActivate sizes and fills
    // the panel again.
    SetRect(ScreenCentreRect());
    mShowCursor.reset();
}

bool GameHelpLayer::OnKeyDown(int key, int flags) {
    if (Layer::OnKeyDown(key, flags))
        return true;
    // Tested before the switch, so a help key is swallowed here and would not turn pages even if
    // it were bound to an arrow.
    if (key == BoundKey(UIKeyType_Help) || key == BoundKey(UIKeyType_Help2))
        return true;
    switch (key) {
    case kKeyEscape:
        Close();
        return true;
    case kKeyLeft:
    case kKeyUp:
        if (mCurrPage > 0) {
            ShowPage(mCurrPage - 1);
            Invalidate();
        }
        // The arrows count as handled on the first and last page too, where nothing turns.
        return true;
    case kKeyRight:
    case kKeyDown:
        if (mCurrPage + 1 < mNumPages) {
            ShowPage(mCurrPage + 1);
            Invalidate();
        }
        return true;
    default:
        return false;
    }
}

void GameHelpLayer::Notify(int code) {
    switch (code) {
    case kNextCode:
        // The same bounds as for the keys, since ShowPage does not check them. With no pages, 0 +
        // 1 < 0 is false and nothing happens.
        if (mCurrPage + 1 < mNumPages) {
            ShowPage(mCurrPage + 1);
            Invalidate();
        }
        break;
    case kPrevCode:
        if (mCurrPage > 0) {
            ShowPage(mCurrPage - 1);
            Invalidate();
        }
        break;
    case kExitCode:
        Close();
        break;
    default:
        break;
    }
}

void GameHelpLayer::Draw(std::uint32_t target, const GRegion* clip) {
    if (!mVisible)
        return;
    // The frame is drawn first so that the title, buttons and entries lie over its background.
    if (mpAppearance != nullptr)
        mpAppearance->Draw(target, clip);
    Layer::Draw(target, clip);
}

void GameHelpLayer::OnRectChanged(const GRect& oldRect, const GRect& newRect) {
    Layer::OnRectChanged(oldRect, newRect);
    // Going from the waiting 2 x 2 rectangle to 320 x 240 rebuilds the frame; a change of place
    // alone does not.
    if (mpAppearance != nullptr && oldRect.GetSize() != newRect.GetSize())
        mpAppearance->Rebuild();
}

bool GameHelpLayer::PersistMembers(void* object, GPersistState& s, int version) {
    auto* help = static_cast<GameHelpLayer*>(object);
    bool ok = PersistSequence(s, "mTextControls", help->mTextControls);
    // The call stands before "&& ok" so that it runs even after a failure, and every member is
    // still visited in the same order.
    ok = PersistSequence(s, "mSpriteControls", help->mSpriteControls) && ok;
    ok = PersistOwned(s, "mTitle", help->mTitle) && ok;
    ok = PersistOwned(s, "mNext", help->mNext) && ok;
    ok = PersistOwned(s, "mPrev", help->mPrev) && ok;
    ok = PersistOwned(s, "mExit", help->mExit) && ok;
    ok = PersistOwned(s, "mHelpConfig", help->mHelpConfig) && ok;
    ok = PersistOwned(s, "mKeyTextConfig", help->mKeyTextConfig) && ok;
    ok = PersistInt(s, "mNumPages", help->mNumPages, 0) && ok;
    ok = PersistInt(s, "mCurrPage", help->mCurrPage, 0) && ok;
    // Version 7 did not save the pointer the help forces on.
    if (s.IsSaving() || version >= 8)
        ok = PersistOwned(s, "mShowCursor", help->mShowCursor) && ok;
    if (s.IsSaving())
        return ok;
    // A loaded count of 900 becomes 256 and a page of -3 becomes 0. The max keeps the upper bound
    // at 0 when there are no pages.
    help->mNumPages = std::clamp(help->mNumPages, 0, kMaxPages);
    help->mCurrPage = std::clamp(help->mCurrPage, 0, std::max(help->mNumPages - 1, 0));
    std::erase(help->mTextControls, nullptr);
    std::erase(help->mSpriteControls, nullptr);
    // ShowPage uses the title without a null test, so a load must always leave one.
    if (help->mTitle == nullptr) {
        help->mTitle = std::make_unique<TextControl>();
        help->AddChild(help->mTitle.get());
    }
    // The layouts are read again from the game's files by their own loads; the frame is made
    // from them.
    if ((help->mHelpConfig != nullptr && help->mKeyTextConfig != nullptr) || help->OpenLayouts())
        help->BuildAppearance();
    // Covers an open help loaded from version 7, which has no saved pointer state; a closed help
    // must not hold one.
    if (help->IsActive() && help->mShowCursor == nullptr)
        help->mShowCursor = ForceShowCursor::MakeSaved();
    else if (!help->IsActive())
        help->mShowCursor.reset();
    return ok;
}
