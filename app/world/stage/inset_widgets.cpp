#include "app/world/stage/inset_widgets.h"

#include "app/actions/action_mgr.h"
#include "app/actions/noun_list.h"
#include "app/ui/button.h"
#include "app/ui/edit_box_multi.h"
#include "app/ui/exit_button.h"
#include "app/ui/list_box.h"
#include "app/ui/menu.h"
#include "app/ui/movie_control.h"
#include "engine/core/parent_control.h"
#include "engine/core/ui_hooks.h"
#include "engine/core/ventrix.h"
#include "engine/display/auto_sprite.h"
#include "engine/display/font_mgr.h"
#include "engine/display/movie.h"
#include "engine/display/sprite.h"
#include "engine/display/surface.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_state.h"

#include <strings.h>

namespace {
// A note is written in the lists' plain lettering.
constexpr const char* kNoteFont = "ruv_text_14";
constexpr std::uint32_t kListBack = 0x202830;
constexpr std::uint32_t kCaretColor = 0xE0E0E0;
constexpr int kKeyEscape = 27;
// Exits notify far below every list's codes (a click on a list off its entries posts the list's
// id minus one), the first at this one and the others below it.
constexpr int kFirstExitCode = -1000000;
int ExitCode(std::size_t index) {
    return kFirstExitCode - static_cast<int>(index);
}

Font* NoteFont() {
    FontMgr* fonts = GetFontMgr();
    return fonts != nullptr ? fonts->GetFont(kNoteFont) : nullptr;
}

// A film on the desk's screen: a click starts it, a click while it plays stops it on the frame
// it shows.
class FilmControl : public MovieControl {
    G_DECLARE_RUNTIME_CLASS()
public:
    explicit FilmControl(GPoint position) : MovieControl(position) {
        sRuntimeClass.AddInstance(this);
    }
    explicit FilmControl(BroadcastTarget::LoadPath path) : MovieControl(path) {
        sRuntimeClass.AddInstance(this);
    }
    ~FilmControl() override { sRuntimeClass.RemoveInstance(this); }
    bool OnClick(GPoint point, int) override {
        if (!IsVisible() || !ContainsPointPlain(point))
            return false;
        if (IsPlaying())
            Stop();
        else
            Play(false, nullptr);
        return true;
    }
    // A movie draws only while it plays: stopped or ended, its frame stayed on the screen only
    // until something drew over the screen (a save's panel, the bar), which left it dark. The
    // screen keeps a copy of the last frame drawn and shows that while the film is at rest.
    void Draw(std::uint32_t target, const GRegion* clip) override {
        if (IsPlaying()) {
            MovieControl::Draw(target, clip);
            KeepStill();
            return;
        }
        if (mVisible && mStill.GetHandle() != 0)
            UIHooks().DrawSprite(target, mStill.GetHandle(), GPoint(mRect.left, mRect.top), nullptr,
                                 clip, nullptr);
    }

private:
    void KeepStill() {
        GMovie* movie = GetMovie();
        Ventrix* engine = GetEngine();
        const GSize size = mRect.GetSize();
        if (movie == nullptr || engine == nullptr || size.cx <= 0 || size.cy <= 0)
            return;
        mStill.SetSize("InsetFilmStill", size.cx, size.cy, kKindScreen);
        GSprite* still = engine->GetSprite(mStill.GetHandle());
        if (still == nullptr)
            return;
        // A copy made from the film, not game state: saves leave it out.
        still->SetLockTracked(false);
        // The movie draws at its own rectangle: the copy's is the control's, at its origin.
        movie->SetRect(GRect(0, 0, size.cx, size.cy));
        movie->Draw(mStill.GetHandle());
        movie->SetRect(mRect);
    }

    GAutoSprite mStill;
};
void* MakeFilmControl() {
    return new FilmControl(BroadcastTarget::LoadPath{});
}
GRuntimeClass* const kFilmBases[] = {&MovieControl::sRuntimeClass};
} // namespace

// Saved as a movie control; the class brings the click back with a load.
GRuntimeClass FilmControl::sRuntimeClass("InsetFilm", 1, sizeof(FilmControl),
                                         GRuntimeClass::kDefaultOrder, &MakeFilmControl, nullptr,
                                         nullptr, 1, kFilmBases, &DeleteInstance<FilmControl>);

bool InsetWidgetLine::Persist(GPersistState& s, const char* group) {
    GPersistScope scope(s, group, GPersistScope::kGroup);
    bool ok = PersistInt(s, "kind", kind, kList);
    ok = PersistString(s, "name", name, "") && ok;
    ok = PersistString(s, "text", text, "") && ok;
    ok = PersistString(s, "script", script, "") && ok;
    ok = PersistRect(s, "rect", rect, GRect()) && ok;
    ok = s.PersistNounAsText("noun", noun, 0) && ok;
    ok = s.PersistVerbAsText("verb", verb, 0) && ok;
    return ok;
}

template <class T> T* InsetWidgets::TakeLoaded() {
    if (mNextLoaded >= mLoaded.size())
        return nullptr;
    T* control = dynamic_cast<T*>(mLoaded[mNextLoaded]);
    if (control != nullptr)
        mLoaded[mNextLoaded++] = nullptr;
    return control;
}

InsetWidgets::InsetWidgets(ParentControl& owner, const std::deque<InsetWidgetLine>& lines,
                           std::vector<Control*> loaded)
    : mOwner(owner), mLoaded(std::move(loaded)) {
    for (const InsetWidgetLine& line : lines) {
        switch (line.kind) {
        case InsetWidgetLine::kList: {
            if (auto* box = TakeLoaded<ListBox>()) {
                box->target.Set(this);
                Adopt(box);
                mLists.push_back({box, line.text, {}});
                break;
            }
            auto* box = new ListBox(line.rect);
            box->SetListBoxId(static_cast<int>(mLists.size()) * kListIdStep);
            // Close code 0: the title bar's button puts the list away. The backdrop comes after
            // the title bar, which makes the list taller.
            box->SetTitleBar(this, true, line.text, 0);
            box->SetBackgroundColor(kListBack);
            Adopt(box);
            mLists.push_back({box, line.text, {}});
            break;
        }
        case InsetWidgetLine::kEntry:
            for (List& list : mLists)
                if (strcasecmp(list.title.c_str(), line.name.c_str()) == 0) {
                    // A loaded list holds its entries already.
                    if (static_cast<int>(list.entries.size()) >= list.box->GetItemCount())
                        list.box->AddText(line.text, nullptr, 0);
                    list.entries.push_back({line.noun, line.verb});
                    break;
                }
            break;
        case InsetWidgetLine::kNote: {
            if (auto* note = TakeLoaded<MultiLineEditBox>()) {
                Adopt(note);
                mNotes.push_back(note);
                break;
            }
            auto* note = new MultiLineEditBox(line.rect);
            if (Font* font = NoteFont())
                note->SetFont(font);
            note->SetCaretColor(kCaretColor);
            // A note is written on the paper the desk shows: what would run past its foot is not
            // taken, as a pen stops at the sheet's edge.
            note->LimitToBox();
            note->SetText(line.text);
            note->ClearModified();
            // The player writes on after what the note holds.
            note->SetCaretPos(static_cast<int>(line.text.size()));
            Adopt(note);
            mNotes.push_back(note);
            break;
        }
        case InsetWidgetLine::kMenu: {
            if (auto* bar = TakeLoaded<Menu>()) {
                Adopt(bar);
                mMenus.push_back({bar, line.text});
                break;
            }
            auto* bar = new Menu(GPoint(line.rect.left, line.rect.top), MenuStyle());
            bar->AddSubMenu(line.text.c_str());
            Adopt(bar);
            mMenus.push_back({bar, line.text});
            break;
        }
        case InsetWidgetLine::kCommand:
            for (MenuBar& menu : mMenus)
                if (strcasecmp(menu.label.c_str(), line.name.c_str()) == 0) {
                    // A loaded menu holds its commands already.
                    Menu* drop = menu.bar->GetSubMenu(0);
                    bool held = false;
                    for (int i = 0; drop != nullptr && i < drop->GetItemCount(); ++i)
                        held = held || drop->GetItem(i).mText == line.text;
                    if (drop != nullptr && !held)
                        drop->AddScriptItem(line.text.c_str(), line.script.c_str());
                    break;
                }
            break;
        case InsetWidgetLine::kFilm: {
            if (auto* film = TakeLoaded<FilmControl>()) {
                Adopt(film);
                mFilms.push_back(film);
                break;
            }
            auto* film = new FilmControl(GPoint(line.rect.left, line.rect.top));
            // The last frame stays on the screen when the film stops or ends.
            film->SetDeleteMovieOnStop(false);
            film->SetMovie(line.name.c_str(), true);
            Adopt(film);
            mFilms.push_back(film);
            break;
        }
        case InsetWidgetLine::kExit: {
            const int code = ExitCode(mExits.size());
            Button* button = TakeLoaded<Button>();
            if (button != nullptr) {
                // The saved notification's target was the widgets of the run that saved.
                button->mNotify = GNotification(this, code);
            } else {
                button = new Button();
                // Without the exit's art the button shows nothing; Escape still leaves.
                if (!LoadExitButton(*button, this, line.name.c_str(), code)) {
                    button->mShortcutKey = kKeyEscape;
                    button->mNotify = GNotification(this, code);
                }
            }
            Adopt(button);
            mExits.push_back({button, {line.noun, line.verb}});
            break;
        }
        default:
            break;
        }
    }
    // What a load gave that no line of the description takes goes.
    for (Control* control : mLoaded)
        if (control != nullptr) {
            mOwner.RemoveChild(control);
            delete control;
        }
    mLoaded.clear();
}

InsetWidgets::~InsetWidgets() {
    for (auto it = mControls.rbegin(); it != mControls.rend(); ++it)
        mOwner.RemoveChild(it->get());
}

void InsetWidgets::Adopt(Control* control) {
    mControls.emplace_back(control);
    // A loaded control is among the owner's children already, in its saved place.
    if (!mOwner.HasChild(control)) {
        mOwner.AddChild(control, true);
        control->Show(true);
    }
}

std::vector<Control*> InsetWidgets::Controls() const {
    std::vector<Control*> controls;
    for (const auto& control : mControls)
        controls.push_back(control.get());
    return controls;
}

void InsetWidgets::Notify(int code) {
    const Entry* found = nullptr;
    if (code <= kFirstExitCode) {
        const std::size_t exit = static_cast<std::size_t>(kFirstExitCode - code);
        if (exit < mExits.size())
            found = &mExits[exit].action;
    } else if (code >= 0) {
        const std::size_t list = static_cast<std::size_t>(code / kListIdStep);
        const std::size_t entry = static_cast<std::size_t>(code % kListIdStep);
        if (list < mLists.size() && entry < mLists[list].entries.size())
            found = &mLists[list].entries[entry];
    }
    if (found == nullptr)
        return;
    const Entry chosen = *found;
    ActionMgr* actions = GetActionMgr();
    NounList* nouns = actions != nullptr ? actions->GetCurrentNouns() : nullptr;
    NounObject* object = nouns != nullptr ? nouns->GetObject(chosen.noun) : nullptr;
    if (object != nullptr && chosen.verb != 0)
        actions->ExecuteAction(chosen.noun, chosen.verb, object, true, false);
}

ListBox* InsetWidgets::FindList(const std::string& title) const {
    for (const List& list : mLists)
        if (strcasecmp(list.title.c_str(), title.c_str()) == 0)
            return list.box;
    return nullptr;
}

MultiLineEditBox* InsetWidgets::FindNote(int index) const {
    return index >= 0 && index < static_cast<int>(mNotes.size()) ? mNotes[index] : nullptr;
}

Menu* InsetWidgets::FindMenu(const std::string& label) const {
    for (const MenuBar& menu : mMenus)
        if (strcasecmp(menu.label.c_str(), label.c_str()) == 0)
            return menu.bar;
    return nullptr;
}

MovieControl* InsetWidgets::FindFilm(int index) const {
    return index >= 0 && index < static_cast<int>(mFilms.size()) ? mFilms[index] : nullptr;
}
