#pragma once
// What the world asks of the game's screens: the game layers that show a scene or an inset at
// their centre, the verb chooser, the inventory, the time-block screen, the item screens (the
// close-up, the fingerprint kit, the LSR book), the mini console, and the game's answers to the
// actions. The screens install their hooks at start-up. Without them the world runs with no
// screens: no layer shows a centre, nothing opens, the time-block screen is passed at once, and
// there is no console and no action host.
#include <functional>
#include <memory>

class ActionData;
class Callback;
class Control;
class GameActions;
class GNotification;
class GPersistState;
class MiniConsole;
class NounList;
class ParentControl;

class GameScreenHooks {
public:
    virtual ~GameScreenHooks() = default;

    // The game layer of that type shows the centre; the layer, null when there is none.
    virtual ParentControl* ShowCenter(int layerType, Control* center);
    // What the game layer of that type shows, null without the layer.
    virtual Control* GetCenter(int layerType);
    // Every game layer that shows the centre lets it go.
    virtual void DropCenter(const Control* center);
    // The game layer of that type after a load.
    virtual void OnGameLoaded(int layerType);

    virtual void CloseVerbChooser();

    // The inventory's active item and its plates follow the flags, when the inventory is made.
    virtual void SelectInventoryItem();
    virtual void RebuildInventory();
    // A stage's items and their actions for the time block.
    virtual void LoadInventory(int timeBlock, NounList& nouns, ActionData& actions);

    // The time block the time-block screen's card announces while the screen is in the stack,
    // 0 otherwise.
    virtual int TimeBlockCardTime();
    // Shows the time-block screen, which runs the callback (made here only when the screen
    // shows) when its last movie ends; false when there is no screen.
    virtual bool ShowTimeBlockScreen(const std::function<std::unique_ptr<Callback>()>& makeCallback,
                                     int oldTimeBlock, int newTimeBlock, bool movie);

    // The item screens; false when the screen did not open or act.
    virtual bool ExamineFingerprint(const char* noun);
    virtual bool TurnLsrPage(bool left);
    virtual bool InspectItem(int row);
    virtual void UnInspectItem();

    // The game's answers to the action system, made with the action manager.
    virtual GameActions* MakeGameActions();
    virtual void DeleteGameActions(GameActions* actions);

    // The full-screen movies: whether the movie's file is there; a movie played on the movie
    // layer (false without the layer); where the movie on top of the stack stands, in
    // milliseconds (false when no movie layer is on top or it plays nothing).
    virtual bool PreloadMovie(const char* name);
    virtual bool PlayMovie(const char* name, const GNotification* notify, bool fullScreen,
                           bool closeWhenDone);
    virtual bool GetMoviePosition(int& ms);

    // The console is made on the first toggle and only shown and hidden afterwards.
    virtual void ToggleConsole(MiniConsole*& console);
    virtual void DeleteConsole(MiniConsole*& console);
    virtual bool PersistConsole(GPersistState& state, const char* name, MiniConsole*& console);
};

// The installed hooks, or the quiet ones.
GameScreenHooks& GetGameScreenHooks();
// Null puts the quiet hooks back. The caller keeps ownership.
void InstallGameScreenHooks(GameScreenHooks* hooks);
