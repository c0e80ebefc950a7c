// The game's layers, item screens, console and action host behind the world's screen hooks.
#include "app/screens/close_up_layer.h"
#include "app/screens/fingerprint_layer.h"
#include "app/screens/game_actions.h"
#include "app/screens/game_layer.h"
#include "app/screens/inventory_layer.h"
#include "app/screens/lsr_layer.h"
#include "app/screens/mini_console.h"
#include "app/screens/movie_layer.h"
#include "app/screens/time_block_layer.h"
#include "app/screens/verb_chooser.h"
#include "app/screens/world_screen_hooks.h"
#include "app/ui/interface_mgr.h"
#include "app/ui/layer_mgr.h"
#include "app/world/base/game_screen_hooks.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {
// Null when there is no layer manager or when the layer under that type is not a T, which the cast
// checks. Callers pass true for `make` when they are about to show the layer, and false when they
// only query or update it.
template <class T> T* LayerOfType(int type, bool make) {
    LayerMgr* layers = GetLayerMgr();
    return layers != nullptr ? dynamic_cast<T*>(layers->GetLayer(type, make)) : nullptr;
}

// Holds no state: calls that need a layer look it up by type at that moment, so no layer pointer
// is kept between calls. A layer that cannot be found turns into null, false, 0 or no action,
// which the world's code can take as an answer.
class ScreenGameHooks : public GameScreenHooks {
public:
    ParentControl* ShowCenter(int layerType, Control* center) override {
        GameLayer* layer = FindGameLayer(layerType);
        if (layer != nullptr)
            layer->SetCenter(center);
        // Null here tells the caller that the centre was not set.
        return layer;
    }

    Control* GetCenter(int layerType) override {
        const GameLayer* layer = FindGameLayer(layerType);
        return layer != nullptr ? layer->GetCenter() : nullptr;
    }

    void DropCenter(const Control* center) override { GameLayer::DropCenter(center); }

    void OnGameLoaded(int layerType) override {
        if (GameLayer* layer = FindGameLayer(layerType))
            layer->OnGameLoaded();
    }

    void CloseVerbChooser() override { VerbChooser::Close(); }

    bool PreloadMovie(const char* name) override { return MovieLayer::PreloadMovie(name); }

    bool PlayMovie(const char* name, const GNotification* notify, bool fullScreen,
                   bool closeWhenDone) override {
        // The result says only that there was a layer to ask; whether the movie could be played is
        // not reported.
        auto* layer = LayerOfType<MovieLayer>(kLayerMovie, true);
        if (layer == nullptr)
            return false;
        layer->PlayMovie(name, notify, fullScreen, closeWhenDone, true);
        return true;
    }

    // On a false return `ms` is left as the caller set it.
    bool GetMoviePosition(int& ms) override {
        LayerMgr* layers = GetLayerMgr();
        // A movie layer covered by another layer gives no position.
        if (layers == nullptr || !layers->IsLayerOnTop(kLayerMovie))
            return false;
        const auto* layer = LayerOfType<MovieLayer>(kLayerMovie, false);
        if (layer == nullptr || layer->GetMovie() == nullptr)
            return false;
        std::uint32_t position = 0;
        float part = 0.0f;
        layer->GetMoviePosition(position, part);
        // The position is unsigned and the result is an int: 3000000000 is cut to 2147483647
        // instead of turning negative.
        ms = static_cast<int>(std::min<std::uint32_t>(position, INT_MAX));
        return true;
    }

    void SelectInventoryItem() override {
        if (auto* inventory = LayerOfType<InventoryLayer>(kLayerInventory, false))
            inventory->SetActiveItem();
    }

    void RebuildInventory() override {
        if (auto* inventory = LayerOfType<InventoryLayer>(kLayerInventory, false))
            inventory->RebuildPlates();
    }

    int TimeBlockCardTime() override {
        LayerMgr* layers = GetLayerMgr();
        // A layer that exists but is not in the stack answers 0, not the exit time it still holds.
        if (layers == nullptr || !layers->IsLayerInStack(kLayerTimeBlock))
            return 0;
        const auto* screen = LayerOfType<TimeBlockLayer>(kLayerTimeBlock, false);
        return screen != nullptr ? screen->mExitTime : 0;
    }

    bool ShowTimeBlockScreen(const std::function<std::unique_ptr<Callback>()>& makeCallback,
                             int oldTimeBlock, int newTimeBlock, bool movie) override {
        auto* screen = LayerOfType<TimeBlockLayer>(kLayerTimeBlock, true);
        if (screen == nullptr)
            return false;
        // The callback is made only once there is a screen to take it, so after a false return the
        // factory has not run.
        screen->Show(makeCallback(), oldTimeBlock, newTimeBlock, movie);
        return true;
    }

    bool ExamineFingerprint(const char* noun) override { return FingerprintLayer::Examine(noun); }

    bool TurnLsrPage(bool left) override {
        auto* book = LayerOfType<LSRLayer>(kLayerLSR, false);
        if (book == nullptr)
            return false;
        book->TurnPage(left);
        return true;
    }

    bool InspectItem(int row) override { return CloseUpLayer::Inspect(row); }

    void UnInspectItem() override { CloseUpLayer::UnInspect(); }

    // The caller owns the object until it hands it back to DeleteGameActions.
    GameActions* MakeGameActions() override { return new GameActions(); }

    void DeleteGameActions(GameActions* actions) override { delete actions; }

    // The caller keeps the pointer; it comes by reference so that the first toggle can fill it. A
    // console just made goes through the same flip as an old one, so one that starts hidden is
    // shown at once.
    void ToggleConsole(MiniConsole*& console) override {
        if (console == nullptr)
            console = new MiniConsole();
        console->ShowConsole(!console->IsVisible());
    }

    void DeleteConsole(MiniConsole*& console) override {
        delete console;
        // Cleared so that the next toggle makes a new console and a second delete does nothing.
        console = nullptr;
    }

    bool PersistConsole(GPersistState& state, const char* name, MiniConsole*& console) override {
        return MiniConsole::PersistSlot(state, name, console);
    }
};

// Installed by address, so it has to live as long as the hooks are used.
ScreenGameHooks gScreenGameHooks;
} // namespace

void FillGameScreenHooks() {
    InstallGameScreenHooks(&gScreenGameHooks);
}
