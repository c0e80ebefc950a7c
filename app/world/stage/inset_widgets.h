#pragma once
// The widgets an inset's description may lay on its picture: lists with a title bar whose
// entries stand for nouns, notes the player writes in, menus whose commands are script lines,
// films shown in a frame that a click starts and stops, and the way out: the screens' exit
// button, which Escape presses too. The description's lines are kept in the inset's data; an
// open inset builds its widgets from them and deletes them when it goes.
// A save holds the widgets themselves (a note's text, a list's scroll, a film's frame): the
// loaded inset hands them back and they are matched to the description's lines again.
#include "engine/core/notify.h"
#include "engine/core/rect.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

class Button;
class Control;
class ListBox;
class Menu;
class MultiLineEditBox;
class MovieControl;
class GPersistState;
class ParentControl;

struct InsetWidgetLine {
    enum Kind : int { kList, kEntry, kNote, kMenu, kCommand, kFilm, kExit };
    int kind = kList;
    // The list or menu an entry or command belongs to; the movie's file for a film; the key of
    // the exit's tool tip.
    std::string name;
    // The list's title, the entry's or command's label, the note's first text.
    std::string text;
    // The script line of a command.
    std::string script;
    GRect rect;
    int noun = 0;
    int verb = 0;

    bool Persist(GPersistState& state, const char* group);
};

class InsetWidgets : public GNotifyTarget {
public:
    // Lists number their entries from multiples of this in their notifications.
    static constexpr int kListIdStep = 1000;

    // `loaded`: the controls a load gave back, in the order Controls() listed them when saved;
    // they are taken in the description's order, and what is missing or of another kind is
    // made anew (what is left over is deleted).
    InsetWidgets(ParentControl& owner, const std::deque<InsetWidgetLine>& specs,
                 std::vector<Control*> loaded = {});
    ~InsetWidgets() override;
    InsetWidgets(const InsetWidgets&) = delete;
    InsetWidgets& operator=(const InsetWidgets&) = delete;

    // A click on a list's entry, or the exit pressed, runs its noun and verb as a click on a
    // hot spot does.
    void Notify(int code) override;

    ListBox* FindList(const std::string& title) const;
    MultiLineEditBox* FindNote(int index) const;
    Menu* FindMenu(const std::string& label) const;
    MovieControl* FindFilm(int index) const;
    // The controls in the description's order, for a save.
    std::vector<Control*> Controls() const;

private:
    struct Entry {
        int noun = 0;
        int verb = 0;
    };
    struct List {
        ListBox* box = nullptr;
        std::string title;
        std::vector<Entry> entries;
    };
    struct Exit {
        Button* button = nullptr;
        Entry action;
    };
    struct MenuBar {
        Menu* bar = nullptr;
        std::string label;
    };
    void Adopt(Control* control);
    // The next loaded control when it is of type T, else null.
    template <class T> T* TakeLoaded();

    ParentControl& mOwner;
    std::vector<std::unique_ptr<Control>> mControls;
    std::vector<List> mLists;
    std::vector<MultiLineEditBox*> mNotes;
    std::vector<MenuBar> mMenus;
    std::vector<MovieControl*> mFilms;
    std::vector<Exit> mExits;
    std::vector<Control*> mLoaded;
    std::size_t mNextLoaded = 0;
};
