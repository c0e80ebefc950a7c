/*
 * Builds the lists, notes, menus and films laid over an inset from a queue of specs, in one pass
 * and in the order given. Entries and commands are specs too, and join a list or menu made earlier
 * in the same pass, matched by name without regard to case. A choice in a list comes back to
 * Notify as one number, which is taken apart into list and entry and run as a noun and verb
 * action. The smart pointers in mControls own the controls; the lists, notes, menus and films kept
 * beside them are plain pointers into the same set, used for lookups.
 */
#include "app/world/inset_widgets.h"

#include "app/actions/action_mgr.h"
#include "app/actions/noun_list.h"
#include "app/ui/edit_box_multi.h"
#include "app/ui/list_box.h"
#include "app/ui/menu.h"
#include "app/ui/movie_control.h"
#include "engine/core/parent_control.h"
#include "engine/display/font_mgr.h"

#include <strings.h>

namespace {
// A note is written in the lists' plain lettering.
constexpr const char* kNoteFont = "ruv_text_14";
constexpr std::uint32_t kListBack = 0x202830;
constexpr std::uint32_t kCaretColor = 0xE0E0E0;

// Null without a font manager; the constructor then leaves the note in the box's own font.
Font* NoteFont() {
    FontMgr* fonts = GetFontMgr();
    return fonts != nullptr ? fonts->GetFont(kNoteFont) : nullptr;
}

// A film on the desk's screen: a click starts it, a click while it plays stops it on the frame
// it shows.
class FilmControl : public MovieControl {
public:
    explicit FilmControl(GPoint position) : MovieControl(position) {}
    // A click outside the film, or on a hidden one, is reported as not handled.
    bool OnClick(GPoint point, int) override {
        if (!IsVisible() || !ContainsPointPlain(point))
            return false;
        if (IsPlaying())
            Stop();
        else
            Play(false, nullptr);
        return true;
    }
};
} // namespace

InsetWidgets::InsetWidgets(ParentControl& owner, const std::deque<InsetWidgetSpec>& specs)
    : mOwner(owner) {
    for (const InsetWidgetSpec& spec : specs) {
        switch (spec.kind) {
        case InsetWidgetSpec::kList: {
            auto* box = new ListBox(spec.rect);
            // The id is the list's coming index in mLists times kListIdStep, so it must be set
            // before the push below raises the size. The third list gets 2 * kListIdStep, and
            // Notify divides by the same step to find it again.
            box->SetListBoxId(static_cast<int>(mLists.size()) * kListIdStep);
            // Close code 0: the title bar's button puts the list away. The backdrop comes after
            // the title bar, which makes the list taller.
            box->SetTitleBar(this, true, spec.text, 0);
            box->SetBackgroundColor(kListBack);
            Adopt(box);
            mLists.push_back({box, spec.text, {}});
            break;
        }
        case InsetWidgetSpec::kEntry:
            // The first list with a matching title takes the entry; with no match the entry is
            // dropped, so a list's spec has to stand before its entries.
            for (List& list : mLists)
                if (strcasecmp(list.title.c_str(), spec.name.c_str()) == 0) {
                    list.box->AddText(spec.text, nullptr, 0);
                    // Pushed in step with AddText, so that the entry number in a code also finds
                    // its noun and verb here.
                    list.entries.push_back({spec.noun, spec.verb});
                    break;
                }
            break;
        case InsetWidgetSpec::kNote: {
            auto* note = new MultiLineEditBox(spec.rect);
            if (Font* font = NoteFont())
                note->SetFont(font);
            note->SetCaretColor(kCaretColor);
            note->SetText(spec.text);
            // Comes after SetText, so that the text the note starts with does not count as a
            // change.
            note->ClearModified();
            Adopt(note);
            mNotes.push_back(note);
            break;
        }
        case InsetWidgetSpec::kMenu: {
            auto* bar = new Menu(GPoint(spec.rect.left, spec.rect.top), MenuStyle());
            // The label becomes the bar's one submenu, at index 0, where the commands below look
            // for it.
            bar->AddSubMenu(spec.text.c_str());
            Adopt(bar);
            mMenus.push_back({bar, spec.text});
            break;
        }
        case InsetWidgetSpec::kCommand:
            // As with entries, the menu must already exist, and a command whose menu is not found
            // is dropped.
            for (MenuBar& menu : mMenus)
                if (strcasecmp(menu.label.c_str(), spec.name.c_str()) == 0) {
                    if (Menu* drop = menu.bar->GetSubMenu(0))
                        drop->AddScriptItem(spec.text.c_str(), spec.script.c_str());
                    break;
                }
            break;
        case InsetWidgetSpec::kFilm: {
            auto* film = new FilmControl(GPoint(spec.rect.left, spec.rect.top));
            // The last frame stays on the screen when the film stops or ends.
            film->SetDeleteMovieOnStop(false);
            film->SetMovie(spec.name.c_str(), true);
            Adopt(film);
            mFilms.push_back(film);
            break;
        }
        default:
            break;
        }
    }
}

InsetWidgets::~InsetWidgets() {
    // The owner lets go of the controls, last adopted first, while they still exist: mControls is
    // destroyed after this body has run.
    for (auto it = mControls.rbegin(); it != mControls.rend(); ++it)
        mOwner.RemoveChild(it->get());
}

// Takes ownership of the control first, then hands the owner a plain pointer to it and shows it.
void InsetWidgets::Adopt(Control* control) {
    mControls.emplace_back(control);
    mOwner.AddChild(control, true);
    control->Show(true);
}

void InsetWidgets::Notify(int code) {
    if (code < 0)
        return;
    // Undoes the numbering of the constructor: code 2 * kListIdStep + 3 is entry 3 of list 2, both
    // counted from 0. Codes that fit no list or entry are ignored below.
    const std::size_t list = static_cast<std::size_t>(code / kListIdStep);
    const std::size_t entry = static_cast<std::size_t>(code % kListIdStep);
    if (list >= mLists.size() || entry >= mLists[list].entries.size())
        return;
    const Entry& chosen = mLists[list].entries[entry];
    ActionMgr* actions = GetActionMgr();
    NounList* nouns = actions != nullptr ? actions->GetCurrentNouns() : nullptr;
    NounObject* object = nouns != nullptr ? nouns->GetObject(chosen.noun) : nullptr;
    // Verb 0 marks an entry that does nothing. A non-null object also proves that actions is not
    // null, since it was reached through it.
    if (object != nullptr && chosen.verb != 0)
        actions->ExecuteAction(chosen.noun, chosen.verb, object, true, false);
}

ListBox* InsetWidgets::FindList(const std::string& title) const {
    for (const List& list : mLists)
        if (strcasecmp(list.title.c_str(), title.c_str()) == 0)
            return list.box;
    return nullptr;
}

// Notes are counted from 0 in the order of their specs; an index out of range gives null.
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
